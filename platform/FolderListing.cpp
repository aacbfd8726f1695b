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

// A listing packed into one string: each entry is its name, a zero byte and its file type (one
// byte of EntryType), in the folder's order. A folder is read for every name that is not there
// as written, so a read costs one block of memory, not a string for each entry.
using Packed = std::string;

// The kept listings: each folder as a read found it, followed by this process's own changes.
// Kept under a lock: the layer's memos are safe for a caller with threads.
std::mutex gMutex;
std::unordered_map<std::string, Packed> gListings;

// Whether the n bytes at a are name with ASCII letters folded (never a second byte).
bool SameFolded(const char* a, size_t n, const std::string& name) {
  return SameFoldedCp932(std::string_view(a, n), name);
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

void Append(Packed& packed, const char* name, size_t n, EntryType type) {
  packed.append(name, n);
  packed += '\0';
  packed += static_cast<char>(type);
}

// Calls each(name, length, type, offset of the entry) for the entries of packed, in order,
// until it answers false.
template <typename Each>
void ForEach(const Packed& packed, Each each) {
  for (size_t at = 0; at < packed.size();) {
    const char* name = packed.data() + at;
    const size_t n = std::strlen(name);
    if (!each(name, n, static_cast<EntryType>(packed[at + n + 1]), at)) return;
    at += n + 2;
  }
}

// The folder's entries read now, straight from the kernel into one block: the read costs an
// open, the reads up to the one that finds the end, and a close, and no more.
bool Read(const std::string& dir, Packed& packed) {
  packed.clear();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char block[32768];
  bool ok = true;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    packed.reserve(packed.size() + static_cast<size_t>(n) / 2);
    for (long at = 0; at < n;) {
      // The layout of struct linux_dirent64: inode, offset, record length, type, name.
      const char* record = block + at;
      unsigned short length;
      std::memcpy(&length, record + 16, sizeof length);
      const char* name = record + 19;
      Append(packed, name, std::strlen(name), TypeOf(static_cast<unsigned char>(record[18])));
      at += length;
    }
  }
  ::close(fd);
  return ok;
}

void Keep(const std::string& dir, Packed packed) {
  std::lock_guard<std::mutex> hold(gMutex);
  gListings.insert_or_assign(dir, std::move(packed));
}

// The offset of the entry of exactly this name in packed, or npos.
size_t Offset(const Packed& packed, const std::string& name) {
  size_t found = std::string::npos;
  ForEach(packed, [&](const char* entry, size_t n, EntryType, size_t at) {
    if (n == name.size() && std::memcmp(entry, name.data(), n) == 0) {
      found = at;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace

Suggestion Suggest(const std::string& dir, const std::string& name) {
  Suggestion out;
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return out;
  out.kept = true;
  // Of several case variants, the last one listed.
  ForEach(it->second, [&](const char* entry, size_t n, EntryType, size_t) {
    if (n == name.size() && std::memcmp(entry, name.data(), n) == 0)
      out.exact = true;
    else if (SameFolded(entry, n, name))
      out.variant.assign(entry, n);
    return true;
  });
  return out;
}

FoundName LookInFolder(const std::string& dir, const std::string& name) {
  FoundName out;
  Packed packed;
  if (!Read(dir, packed)) return out;
  out.listed = true;
  ForEach(packed, [&](const char* entry, size_t n, EntryType type, size_t) {
    if (n == name.size() && std::memcmp(entry, name.data(), n) == 0) {
      out.name = name;
      out.type = type;
      return false;
    }
    // Of several case variants, the last one listed, as a kept listing suggests it.
    if (SameFolded(entry, n, name)) {
      out.name.assign(entry, n);
      out.type = type;
    }
    return true;
  });
  Keep(dir, std::move(packed));
  return out;
}

bool ReadFolder(const std::string& dir, std::vector<FolderEntry>& entries) {
  entries.clear();
  Packed packed;
  if (!Read(dir, packed)) return false;
  ForEach(packed, [&](const char* entry, size_t n, EntryType type, size_t) {
    entries.push_back({std::string(entry, n), type});
    return true;
  });
  Keep(dir, std::move(packed));
  return true;
}

void NoteAdded(const std::string& dir, const std::string& name, EntryType type) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  const size_t at = Offset(it->second, name);
  if (at == std::string::npos)
    Append(it->second, name.data(), name.size(), type);
  else
    it->second[at + name.size() + 1] = static_cast<char>(type);
}

void NoteRemoved(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  const size_t at = Offset(it->second, name);
  if (at != std::string::npos) it->second.erase(at, name.size() + 2);
}

}  // namespace platform
