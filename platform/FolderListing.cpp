#include "platform/FolderListing.h"

#include "platform/Ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// A kept listing: the folder as a read found it, followed by this process's own changes, and
// the step during which it was read (0: none).
struct Kept {
  Packed packed;
  unsigned long step = 0;
  // The entries by name with letters folded, each with its spellings in the listing's order:
  // made at the first question, so that a folder of many entries answers each question without
  // a walk through all of them.
  std::unordered_map<std::string, std::vector<std::string>> byFolded;
  bool indexed = false;
};

// The kept listings, under a lock: the layer's memos are safe for a caller with threads.
std::mutex gMutex;
std::unordered_map<std::string, Kept> gListings;

// The steps: each one taken gets a number of its own, so a listing read in an earlier step
// never answers for a later one.
std::atomic<unsigned long> gSteps{0};
thread_local unsigned long tStep = 0;  // the thread's step under way, 0 for none
thread_local int tStepDepth = 0;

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
  Kept kept;
  kept.packed = std::move(packed);
  kept.step = tStep;
  std::lock_guard<std::mutex> hold(gMutex);
  gListings.insert_or_assign(dir, std::move(kept));
}

// The spellings under which kept shows name with letters folded, in the listing's order.
std::vector<std::string>* Spellings(Kept& kept, const std::string& name) {
  if (!kept.indexed) {
    kept.byFolded.reserve(kept.packed.size() / 16);
    ForEach(kept.packed, [&](const char* entry, size_t n, EntryType, size_t) {
      std::string spelling(entry, n);
      kept.byFolded[FoldAsciiText(spelling)].push_back(std::move(spelling));
      return true;
    });
    kept.indexed = true;
  }
  auto it = kept.byFolded.find(FoldAsciiText(name));
  return it == kept.byFolded.end() ? nullptr : &it->second;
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

ListingStep::ListingStep() {
  if (tStepDepth++ == 0) tStep = ++gSteps;
}

ListingStep::~ListingStep() {
  if (--tStepDepth == 0) tStep = 0;
}

Suggestion Suggest(const std::string& dir, const std::string& name) {
  Suggestion out;
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return out;
  out.kept = true;
  out.fresh = tStep != 0 && it->second.step == tStep;
  if (const std::vector<std::string>* spellings = Spellings(it->second, name)) {
    // Of several case variants, the last one listed.
    for (const std::string& spelling : *spellings) {
      if (spelling == name)
        out.exact = true;
      else
        out.variant = spelling;
    }
  }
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
  // A kept listing only suggests spellings, so an entry that it shows already stays as it is.
  std::vector<std::string>* spellings = Spellings(it->second, name);
  if (spellings && std::find(spellings->begin(), spellings->end(), name) != spellings->end()) return;
  Append(it->second.packed, name.data(), name.size(), type);
  if (spellings)
    spellings->push_back(name);
  else
    it->second.byFolded[FoldAsciiText(name)].push_back(name);
}

void NoteRemoved(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  std::vector<std::string>* spellings = Spellings(it->second, name);
  if (!spellings) return;
  auto spelling = std::find(spellings->begin(), spellings->end(), name);
  if (spelling == spellings->end()) return;
  spellings->erase(spelling);
  Packed& packed = it->second.packed;
  const size_t at = Offset(packed, name);
  if (at != std::string::npos) packed.erase(at, name.size() + 2);
}

void NoteMadeFolder(const std::string& dir) {
  Packed packed;
  Append(packed, ".", 1, EntryType::Folder);
  Append(packed, "..", 2, EntryType::Folder);
  Keep(dir, std::move(packed));
}

}  // namespace platform
