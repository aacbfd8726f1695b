#include "platform/FolderListing.h"

#include "platform/Ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// The kept listings: the entries of each folder as a read found them, in the folder's order,
// followed by this process's own changes. Kept under a lock: the layer's memos are safe for a
// caller with threads.
std::mutex gMutex;
std::unordered_map<std::string, std::vector<FolderEntry>> gListings;

// Whether two names are one with ASCII letters folded.
bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

EntryType TypeOf(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryType::File;
    case DT_DIR: return EntryType::Folder;
    case DT_LNK: return EntryType::Link;
    case DT_UNKNOWN: return EntryType::Unknown;
    default: return EntryType::Other;
  }
}

// The folder's entries read now, straight from the kernel into one block: a folder is read for
// every name that is not there as written, so the read costs an open, the reads up to the one
// that finds the end, and a close, and no more.
bool Read(const std::string& dir, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char block[32768];
  bool ok = true;
  entries.reserve(32);
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (long at = 0; at < n;) {
      // The layout of struct linux_dirent64: inode, offset, record length, type, name.
      const char* record = block + at;
      unsigned short length;
      std::memcpy(&length, record + 16, sizeof length);
      const unsigned char type = static_cast<unsigned char>(record[18]);
      entries.push_back({std::string(record + 19), TypeOf(type)});
      at += length;
    }
  }
  ::close(fd);
  return ok;
}

void Keep(const std::string& dir, std::vector<FolderEntry> entries) {
  std::lock_guard<std::mutex> hold(gMutex);
  gListings.insert_or_assign(dir, std::move(entries));
}

}  // namespace

Suggestion Suggest(const std::string& dir, const std::string& name) {
  Suggestion out;
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return out;
  out.kept = true;
  // Of several case variants, the last one listed.
  for (const FolderEntry& e : it->second) {
    if (e.name == name)
      out.exact = true;
    else if (SameFolded(e.name, name))
      out.variant = e.name;
  }
  return out;
}

FoundName LookInFolder(const std::string& dir, const std::string& name) {
  FoundName out;
  std::vector<FolderEntry> entries;
  if (!Read(dir, entries)) return out;
  out.listed = true;
  for (const FolderEntry& e : entries) {
    if (e.name == name) {
      out.name = e.name;
      out.type = e.type;
      break;
    }
    // Of several case variants, the last one listed, as a kept listing suggests it.
    if (SameFolded(e.name, name)) {
      out.name = e.name;
      out.type = e.type;
    }
  }
  Keep(dir, std::move(entries));
  return out;
}

bool ReadFolder(const std::string& dir, std::vector<FolderEntry>& entries) {
  if (!Read(dir, entries)) return false;
  Keep(dir, entries);
  return true;
}

void NoteAdded(const std::string& dir, const std::string& name, EntryType type) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  for (FolderEntry& e : it->second)
    if (e.name == name) {
      e.type = type;
      return;
    }
  it->second.push_back({name, type});
}

void NoteRemoved(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  std::vector<FolderEntry>& v = it->second;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const FolderEntry& e) { return e.name == name; }),
          v.end());
}

}  // namespace platform
