#include "platform/Paths.h"
#include "platform/FaultSeam.h"

#include "platform/Ascii.h"
#include "platform/Ownership.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/TextFile.h"

namespace platform {
namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }



std::vector<std::string> SplitComponents(const std::string& p) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Folder listings kept for the run. A listing is used again while its folder's inode and change
// time are those it was read with. Any change of the folder's entries (by this process or
// another) moves the change time, so a listing is kept only when a later change must show as a
// different change time:
// - the folder's change time lies before the moment its reading began (a later change is
//   stamped with a later time of the coarse file-time clock), or
// - the change time lies after that moment: then the file system stamps fine-grained times
//   (no coarse stamp can pass the coarse clock), and a change that follows a look at the change
//   time is always stamped anew.
// A change that this process makes itself (FolderBeforeChange, FolderAfterChange) updates the
// listing in place when the folder was unchanged up to it and the new stamp is a fine-grained one.
struct Listed {
  std::string name;                   // as on disk
  unsigned char type = DT_UNKNOWN;    // the listing's file type (DT_UNKNOWN: look at it)
};
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec ctime {};
  // Names as on disk under their folded form, in the order of the listing.
  std::unordered_map<std::string, std::vector<Listed>> names;
};

bool Same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

std::string Folded(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = FoldAscii(c);
  return f;
}

std::mutex gListingsMutex;
std::unordered_map<std::string, Listing> gListings;

// Devices whose file system has been seen stamping a change with a fine-grained time: a folder's
// change time later than the coarse clock read after the look at it, by less than the clock's
// step could make it (a clock set back leaves older times in the future by far more). Such a
// file system gives a change that follows a look at the change time a stamp of its own even
// within one step of the coarse clock, so a look at a folder tells any later change of it
// apart, whatever the coarse clock read then. Held under gListingsMutex.
std::vector<dev_t> gFineDevices;

bool FineGrained(dev_t dev) {
  return std::find(gFineDevices.begin(), gFineDevices.end(), dev) != gFineDevices.end();
}

// Notes the evidence of a look at a folder (st) and the coarse clock read after it (clock).
void NoteStamp(const struct stat& st, const struct timespec& clock) {
  if (!Later(st.st_ctim, clock)) return;
  const long long ahead =
      (static_cast<long long>(st.st_ctim.tv_sec) - clock.tv_sec) * 1000000000LL +
      (st.st_ctim.tv_nsec - clock.tv_nsec);
  if (ahead < 100000000LL && !FineGrained(st.st_dev)) gFineDevices.push_back(st.st_dev);
}

// Whether a listing read after a look at its folder (st), with the coarse clock read after
// that look (clock), stays in use: any later change of the folder's entries must move its
// change time. It does when the change time lies before the clock (a later change is stamped
// later), after it (fine-grained times), or anywhere on a file system that stamps fine-grained
// times once a change time has been looked at.
bool LaterChangesShow(const struct stat& st, const struct timespec& clock) {
  NoteStamp(st, clock);
  return !Same(st.st_ctim, clock) || FineGrained(st.st_dev);
}

bool Matches(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && Same(l.ctime, st.st_ctim);
}

// What a folder's listing says of one name.
struct LookedUp {
  bool listed = false;  // the folder could be listed: an empty name means there is none
  std::string name;     // the entry matching the name, the exact name first
  unsigned char type = DT_UNKNOWN;
};

// The entry of dir (whose lstat is dirStat) whose name equals name without regard to ASCII
// case, the exact name first. A listing kept for the folder serves while it is valid; else the
// folder is read when readAnew (and the listing kept when it can be), or nothing is listed.
LookedUp LookUp(const std::string& dir, const struct stat& dirStat, const std::string& name,
                bool readAnew) {
  LookedUp out;
  std::lock_guard<std::mutex> hold(gListingsMutex);
  auto it = gListings.find(dir);
  const bool valid = it != gListings.end() && Matches(it->second, dirStat);
  if (!valid && !readAnew) return out;
  Listing fresh;
  if (!valid) {
    struct timespec began {};
    clock_gettime(CLOCK_REALTIME_COARSE, &began);
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) fresh.names[Folded(e->d_name)].push_back({e->d_name, e->d_type});
    closedir(d);
    fresh.dev = dirStat.st_dev;
    fresh.ino = dirStat.st_ino;
    fresh.ctime = dirStat.st_ctim;
    // A folder reached through a link: the link's own times do not follow its target's entries.
    if (S_ISDIR(dirStat.st_mode) && LaterChangesShow(dirStat, began)) {
      it = gListings.insert_or_assign(dir, std::move(fresh)).first;
    } else {
      if (it != gListings.end()) gListings.erase(it);
      it = gListings.end();
    }
  }
  out.listed = true;
  const Listing& listing = it != gListings.end() ? it->second : fresh;
  auto found = listing.names.find(Folded(name));
  if (found == listing.names.end()) return out;
  const std::vector<Listed>& variants = found->second;
  const Listed* pick = &variants.back();
  for (const Listed& v : variants)
    if (v.name == name) {
      pick = &v;
      break;
    }
  out.name = pick->name;
  out.type = pick->type;
  return out;
}

bool HaveListing(const std::string& dir) {
  std::lock_guard<std::mutex> hold(gListingsMutex);
  return gListings.find(dir) != gListings.end();
}

// Whether the listing kept for the folder of path (as it was read, valid or not) shows no entry
// of the path's exact name: a hint of where to look first, never taken for the answer.
bool ListedWithoutExactName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  std::lock_guard<std::mutex> hold(gListingsMutex);
  auto it = gListings.find(path.substr(0, slash));
  if (it == gListings.end()) return false;
  auto found = it->second.names.find(Folded(name));
  return found == it->second.names.end() ||
         std::none_of(found->second.begin(), found->second.end(),
                      [&](const Listed& e) { return e.name == name; });
}

bool StatFolder(const std::string& dir, int dirFd, struct stat& st) {
  return dirFd >= 0 ? fstat(dirFd, &st) == 0 : lstat(dir.c_str(), &st) == 0;
}

}  // namespace

FolderStamp FolderBeforeChange(const std::string& dir, int dirFd) {
  FolderStamp stamp;
  {
    std::lock_guard<std::mutex> hold(gListingsMutex);
    if (gListings.find(dir) == gListings.end()) return stamp;  // nothing to keep up to date
  }
  struct stat st;
  if (!StatFolder(dir, dirFd, st)) return stamp;
  std::lock_guard<std::mutex> hold(gListingsMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end() || !Matches(it->second, st)) return stamp;
  stamp.kept = true;
  stamp.sec = st.st_ctim.tv_sec;
  stamp.nsec = st.st_ctim.tv_nsec;
  return stamp;
}

void FolderAfterChange(const FolderStamp& before, const std::string& dir, int dirFd,
                       const std::string& added, const std::string& removed, AddedKind kind) {
  if (!before.kept) return;
  struct stat st;
  const bool have = StatFolder(dir, dirFd, st);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  std::lock_guard<std::mutex> hold(gListingsMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  Listing& l = it->second;
  // The listing must still be the one this change started from, and the folder's new stamp a
  // fine-grained one, or one of a file system known to stamp fine-grained times: a change by
  // anybody after this look then shows as another change time.
  if (have) NoteStamp(st, now);
  const bool keep = have && l.dev == st.st_dev && l.ino == st.st_ino &&
                    l.ctime.tv_sec == before.sec && l.ctime.tv_nsec == before.nsec &&
                    (Later(st.st_ctim, now) || FineGrained(st.st_dev));
  if (!keep) {
    gListings.erase(it);
    return;
  }
  if (!removed.empty()) {
    auto r = l.names.find(Folded(removed));
    if (r != l.names.end()) {
      std::vector<Listed>& v = r->second;
      v.erase(std::remove_if(v.begin(), v.end(), [&](const Listed& e) { return e.name == removed; }),
              v.end());
      if (v.empty()) l.names.erase(r);
    }
  }
  if (!added.empty()) {
    std::vector<Listed>& v = l.names[Folded(added)];
    if (std::none_of(v.begin(), v.end(), [&](const Listed& e) { return e.name == added; }))
      v.push_back({added, kind == AddedKind::File     ? static_cast<unsigned char>(DT_REG)
                          : kind == AddedKind::Folder ? static_cast<unsigned char>(DT_DIR)
                                                      : static_cast<unsigned char>(DT_UNKNOWN)});
  }
  l.ctime = st.st_ctim;
}

std::string ToSlashes(const std::string& path) {
  if (path.find('\\') == std::string::npos) return path;  // most paths: nothing to turn
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLead(c) && i + 1 < out.size()) {
      ++i;  // the trail byte stays whatever it is
    } else if (c == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

namespace {

// What a resolution saw of the path it answers.
enum class Kind { Unknown, Missing, File, Dir, Other };  // Unknown: a link, or not looked at

Kind KindOfMode(mode_t mode) {
  if (S_ISLNK(mode)) return Kind::Unknown;
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Dir;
  return Kind::Other;
}

Kind KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG: return Kind::File;
    case DT_DIR: return Kind::Dir;
    case DT_LNK:
    case DT_UNKNOWN: return Kind::Unknown;
    default: return Kind::Other;
  }
}

struct Resolved {
  std::string path;
  Kind kind = Kind::Unknown;  // Missing only when a listing of the folders showed no such entry
  bool inFolder = false;      // Missing, and the folder above is there
  FolderStamp folder;         // the folder's kept listing, found valid by this look
};

// ResolvePath. exactMissing: the caller has just found that the path as written is not there
// (a failed open), so it is not looked at again.
Resolved Resolve(const std::string& input, bool exactMissing = false) {
  Resolved res;
  res.path = ToSlashes(input);
  std::string& path = res.path;
  if (path.empty()) return res;
  struct stat st;
  // A folder whose listing is kept answers for its names with one look at the folder: the
  // listing holds while the folder's change time is the one it was read with.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    if (!name.empty() && name != "." && name != ".." && HaveListing(dir) &&
        lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const LookedUp seen = LookUp(dir, st, name, false);
      if (seen.listed) {
        res.folder.kept = true;
        res.folder.sec = st.st_ctim.tv_sec;
        res.folder.nsec = st.st_ctim.tv_nsec;
        if (seen.name.empty()) {
          res.kind = Kind::Missing;
          res.inFolder = true;
        } else {
          if (seen.name != name) path = slash == 0 ? "/" + seen.name : dir + "/" + seen.name;
          res.kind = KindOfType(seen.type);
        }
        return res;
      }
    }
  }
  if (!exactMissing && lstat(path.c_str(), &st) == 0) {  // the exact name exists
    res.kind = KindOfMode(st.st_mode);
    return res;
  }
  const std::vector<std::string> parts = SplitComponents(path);
  const bool absolute = path[0] == '/';
  const size_t start = absolute ? 1 : 0;
  auto join = [absolute](const std::string& dir, const std::string& part) {
    return dir.empty() ? (absolute ? "/" + part : part) : dir + "/" + part;
  };
  // The nearest folder above that exists as written: a new file in an existing folder costs
  // two stats, not one for every folder from the top.
  size_t base = parts.size() - 1;
  std::string out;
  struct stat dirStat {};
  bool haveDir = false;
  while (base > start) {
    std::string prefix;
    for (size_t i = start; i < base; ++i) prefix = join(prefix, parts[i]);
    if (lstat(prefix.c_str(), &dirStat) == 0) {
      out = prefix;
      haveDir = true;
      break;
    }
    --base;
  }
  bool missing = false;  // once a component is missing, the rest are kept as written
  bool listedMissing = false;  // and a listing showed it
  unsigned char lastType = DT_UNKNOWN;
  for (size_t i = base; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string use = part;
    lastType = DT_UNKNOWN;
    if (!missing && !part.empty() && part != "." && part != "..") {
      // The component at base is known not to exist as written; later ones are tried first.
      const std::string candidate = join(out, part);
      bool exact = i != base && lstat(candidate.c_str(), &st) == 0;
      if (!exact) {
        const std::string dir = out.empty() ? (absolute ? "/" : ".") : out;
        if (!haveDir) haveDir = lstat(dir.c_str(), &dirStat) == 0;
        const LookedUp seen = haveDir ? LookUp(dir, dirStat, part, true) : LookedUp();
        if (seen.name.empty()) {
          missing = true;
          listedMissing = seen.listed;
          res.inFolder = seen.listed && i + 1 == parts.size();
        } else {
          use = seen.name;
          lastType = seen.type;
        }
      }
      out = join(out, use);
      if (missing) {
        haveDir = false;
      } else if (exact) {
        dirStat = st;
        haveDir = true;
      } else if (i + 1 == parts.size() && KindOfType(lastType) != Kind::Unknown) {
        // The last component: the listing's type is all that is asked of it.
        haveDir = false;
      } else {
        haveDir = lstat(out.c_str(), &dirStat) == 0;
        lastType = DT_UNKNOWN;
      }
      continue;
    }
    out = join(out, use);
    haveDir = false;
  }
  path = out;
  if (missing) {
    if (listedMissing) res.kind = Kind::Missing;
  } else if (haveDir) {  // the last component's own lstat
    res.kind = KindOfMode(dirStat.st_mode);
  } else {
    res.kind = KindOfType(lastType);
  }
  return res;
}

// The kind of what path names, links followed: File, Dir, Other, or Missing for nothing.
Kind KindResolved(const std::string& path) {
  if (path.empty()) return Kind::Missing;
  const Resolved r = Resolve(path);
  if (r.kind != Kind::Unknown) return r.kind;
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Kind::Missing;
  return KindOfMode(st.st_mode);
}

}  // namespace

std::string ResolvePath(const std::string& input) { return Resolve(input).path; }

std::string ResolvePath(const std::string& input, bool& missing, FolderStamp& folder) {
  Resolved r = Resolve(input);
  missing = r.kind == Kind::Missing && r.inFolder;
  folder = r.folder;
  return std::move(r.path);
}

int OpenResolved(const std::string& path, int flags, std::string& real) {
  real = ToSlashes(path);
  // A folder whose kept listing shows no entry of this exact name: the look at the folder that
  // tells whether the listing holds comes first, and answers for a file that is not there (or
  // finds its case variant) without an open that fails.
  if (ListedWithoutExactName(real)) {
    Resolved resolved = Resolve(real);
    if (resolved.kind == Kind::Missing && resolved.inFolder) {
      errno = ENOENT;
      return -1;
    }
    real = std::move(resolved.path);
    return open(real.c_str(), flags);
  }
  // The open itself is the look at the exact name: a file that is there as written costs no
  // stat before it.
  int fd = open(real.c_str(), flags);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  const int error = errno;
  Resolved resolved = Resolve(path, true);
  if (resolved.path == real || resolved.kind == Kind::Missing) {
    errno = error;
    return -1;
  }
  real = std::move(resolved.path);
  return open(real.c_str(), flags);
}

bool PathExists(const std::string& path) { return KindResolved(path) != Kind::Missing; }

bool FileExists(const std::string& path) { return KindResolved(path) == Kind::File; }

bool DirExists(const std::string& path) { return KindResolved(path) == Kind::Dir; }

bool IsAbsolutePath(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string DirName(const std::string& input) {
  std::string path = ToSlashes(input);
  size_t p = path.rfind('/');
  if (p == std::string::npos) return std::string();
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string BaseName(const std::string& input) {
  std::string path = ToSlashes(input);
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLead(c) && i + 1 < name.size()) {
      // Linux cuts a path at every "/" byte, also at one that follows a lead byte.
      if (name[i + 1] == '\0' || name[i + 1] == '/') return false;
      ++i;
      continue;
    }
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

bool ResolveCallerPath(const std::string& base, const std::string& path, std::string& out) {
  if (path.empty()) return false;
  std::string p = ToSlashes(path);
  if (p[0] == '/') {
    out = p;
    return true;
  }
  for (const std::string& part : SplitComponents(p))
    if (part == "..") return false;
  out = JoinPath(base, p);
  return true;
}

bool LiesBelow(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  char realFolder[PATH_MAX], realPath[PATH_MAX];
  if (!realpath(ResolvePath(folder).c_str(), realFolder)) return false;
  if (!realpath(ResolvePath(path).c_str(), realPath)) return false;
  const std::string f = realFolder, p = realPath;
  if (p == f) return true;
  const std::string prefix = f == "/" ? f : f + "/";
  return p.compare(0, prefix.size(), prefix) == 0;
}

bool FollowLinks(const std::string& path, std::string& target) {
  const std::string p = ResolvePath(path);
  struct stat st;
  if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    target = p;
    return true;
  }
  char real[PATH_MAX];
  if (!realpath(p.c_str(), real)) return false;
  target = real;
  return true;
}

std::string RootFromResultFile(const std::string& resultFile) {
  std::string p = ToSlashes(resultFile);
  std::string folded = p;
  for (char& c : folded) c = FoldAscii(c);
  size_t pos = folded.rfind("/tmp/");
  if (pos == std::string::npos) return resultFile;
  return resultFile.substr(0, pos);
}

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return DirName(buf);
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

namespace {

// The listing of a folder that this process has just made: "." and ".." alone, kept on the
// stamp of a look at it now, as a listing read then would be.
void KeepNewFolderListing(const std::string& dir) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  std::lock_guard<std::mutex> hold(gListingsMutex);
  if (!LaterChangesShow(st, now)) return;
  Listing fresh;
  fresh.dev = st.st_dev;
  fresh.ino = st.st_ino;
  fresh.ctime = st.st_ctim;
  fresh.names["."].push_back({".", DT_DIR});
  fresh.names[".."].push_back({"..", DT_DIR});
  gListings.insert_or_assign(dir, std::move(fresh));
}

// mkdir of a resolved path, keeping its folder's listing up to date; stamp is the folder's kept
// listing as a look just before found it valid (or not kept: the folder is looked at now).
bool MakeResolvedDir(const std::string& p, FolderStamp stamp) {
  if (StepFails(FaultStep::MakeDir)) return false;
  const std::string parent = DirName(p).empty() ? std::string(".") : DirName(p);
  if (!stamp.kept) stamp = FolderBeforeChange(parent, -1);
  if (mkdir(p.c_str(), 0755) == 0) {
    OwnAsInstallation(-1, p);
    FolderAfterChange(stamp, parent, -1, BaseName(p), std::string(), AddedKind::Folder);
    KeepNewFolderListing(p);
    return true;
  }
  return DirExists(p);
}

}  // namespace

bool MakeDir(const std::string& path, bool* existed) {
  Resolved r = Resolve(path);
  if (existed) {
    *existed = r.kind == Kind::Dir || (r.kind == Kind::Unknown && DirExists(r.path));
    if (*existed) return true;
  }
  return MakeResolvedDir(r.path, r.kind == Kind::Missing && r.inFolder ? r.folder : FolderStamp());
}

bool MakeDirs(const std::string& path) {
  const Resolved r = Resolve(path);
  if (r.kind == Kind::Dir || (r.kind == Kind::Unknown && DirExists(r.path))) return true;
  const std::string parent = DirName(r.path);
  if (!parent.empty() && parent != r.path && !DirExists(parent) && !MakeDirs(parent)) return false;
  return MakeResolvedDir(r.path, FolderStamp());
}

bool RemoveFile(const std::string& path) {
  const std::string p = ResolvePath(path);
  const std::string parent = DirName(p).empty() ? std::string(".") : DirName(p);
  const FolderStamp stamp = FolderBeforeChange(parent, -1);
  if (unlink(p.c_str()) != 0) return false;
  FolderAfterChange(stamp, parent, -1, std::string(), BaseName(p));
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (StepFails(FaultStep::Rename)) return false;
  return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

CopyOutcome CopyFileChecked(const std::string& from, const std::string& to, bool failIfExists,
                            int mode) {
  std::string src;
  // Not blocking: a named pipe in the source's place is no file to copy, and must not hang.
  int in = OpenResolved(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC, src);
  if (in < 0) return CopyOutcome::NoSource;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return CopyOutcome::NoSource;
  }
  // A copy over a file is a rewrite: it waits for the file's holder and never leaves half a
  // file or a lasting temporary behind.
  FileRewrite rewrite;
  if (!rewrite.Hold(to)) {
    close(in);
    return CopyOutcome::Failed;
  }
  if (failIfExists && rewrite.Exists()) {
    close(in);
    return CopyOutcome::TargetExists;
  }
  bool ok = true;
  std::unique_ptr<char[]> buf(new char[65536]);
  long long copied = 0;
  while (ok) {
    ssize_t n = read(in, buf.get(), 65536);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = rewrite.Write(buf.get(), static_cast<size_t>(n));
    copied += n;
    // Less than asked, with the whole opened size in: the end, without a read to hear so.
    if (n < 65536 && copied >= st.st_size) break;
  }
  close(in);
  const unsigned perm = mode >= 0 ? static_cast<unsigned>(mode) : (st.st_mode & 0777);
  return ok && rewrite.Commit(perm, false) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists, int mode) {
  return CopyFileChecked(from, to, failIfExists, mode) == CopyOutcome::Copied;
}

bool SetFileMode(const std::string& path, unsigned mode) {
  return chmod(ResolvePath(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool FileMTime(const std::string& path, long long& epochSeconds) {
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) return false;
  epochSeconds = st.st_mtime;
  return true;
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative match with backtracking over the last "*".
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches "name" without an extension, as on Windows.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

std::vector<std::string> ListDir(const std::string& dir, const std::string& pattern,
                                 bool wantFiles, bool wantDirs) {
  std::vector<std::string> names;
  std::string d = ResolvePath(dir);
  DIR* h = opendir(d.empty() ? "." : d.c_str());
  if (!h) return names;
  while (dirent* e = readdir(h)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (stat(JoinPath(d, name).c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if ((isDir && !wantDirs) || (!isDir && !wantFiles)) continue;
    if (WildcardMatch(pattern, name)) names.push_back(name);
  }
  closedir(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<FoundEntry> FindEntries(const std::string& pattern) {
  std::vector<FoundEntry> found;
  std::string p = ToSlashes(pattern);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  if (last.empty()) return found;
  auto describe = [](const std::string& path, const std::string& name, FoundEntry& e) {
    struct stat ls, st;
    if (lstat(path.c_str(), &ls) != 0) return false;
    e.name = name;
    e.isLink = S_ISLNK(ls.st_mode);
    e.isDir = S_ISDIR(ls.st_mode) || (e.isLink && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    return true;
  };
  if (last.find_first_of("*?") == std::string::npos) {
    std::string resolved = ResolvePath(p);
    FoundEntry e;
    if (describe(resolved, BaseName(resolved), e)) found.push_back(e);
    return found;
  }
  std::string d = dir.empty() ? std::string(".") : ResolvePath(dir);
  DIR* h = opendir(d.c_str());
  if (!h) return found;
  while (dirent* de = readdir(h)) {
    std::string name = de->d_name;
    FoundEntry e;
    if (WildcardMatch(last, name) && describe(JoinPath(d, name), name, e)) found.push_back(e);
  }
  closedir(h);
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(found.begin(), found.end(), [&](const FoundEntry& a, const FoundEntry& b) {
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(FoldAscii(a.name[i]));
      unsigned char y = static_cast<unsigned char>(FoldAscii(b.name[i]));
      if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  });
  return found;
}

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

}  // namespace platform
