#include "platform/Paths.h"
#include "platform/FaultSeam.h"

#include "platform/Ascii.h"

#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {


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

}  // namespace

std::string ToSlashes(const std::string& path) {
  if (path.find('\\') == std::string::npos) return path;  // most paths: nothing to turn
  std::string out = path;
  // The second byte of a character stays whatever it is (0x5C in "ソ").
  for (size_t i = 0, step; (step = Cp932CharSize(out, i)) != 0; i += step)
    if (step == 1 && out[i] == '\\') out[i] = '/';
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

Kind KindOfEntry(EntryType type) {
  switch (type) {
    case EntryType::File: return Kind::File;
    case EntryType::Folder: return Kind::Dir;
    case EntryType::Other: return Kind::Other;
    default: return Kind::Unknown;
  }
}

struct Resolved {
  std::string path;
  Kind kind = Kind::Unknown;  // Missing only when a folder read after the question showed no
                              // such entry
  bool inFolder = false;      // Missing, and the folder above is there
};

// Whether name holds an ASCII letter where it is a character (a second byte is none): a name
// without one has no case variant.
bool HasLetter(const std::string& name) {
  for (size_t i = 0, step; (step = Cp932CharSize(name, i)) != 0; i += step)
    if (step == 1 && FoldAscii(name[i]) != UpperAscii(name[i])) return true;
  return false;
}

// The fast path of ResolvePath: the folder is there as written and only the last name is in
// question. True when that answers the question; res.path may then name a case variant.
// exactMissing: the caller has just found that the path as written is not there (a failed
// open), so it is not looked at again.
bool ResolveLastName(Resolved& res, bool exactMissing) {
  std::string& path = res.path;
  struct stat st;
  // What a kept listing of the folder shows tells where to look first: a case variant that it
  // shows is looked at, and a folder whose listing shows no entry of the exact name is read at
  // once (the read answers for the exact name too). Only a listing read now may say that there
  // is no such name.
  const size_t slash = path.rfind('/');
  const std::string lastDir = slash == 0 ? std::string("/") : path.substr(0, slash == std::string::npos ? 0 : slash);
  const std::string lastName = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  const bool plain = slash != std::string::npos && !lastName.empty() && lastName != "." && lastName != "..";
  const Suggestion hint = plain ? Suggest(lastDir, lastName) : Suggestion();
  const bool readFirst = hint.kept && !hint.exact && hint.variant.empty();
  if (readFirst && hint.fresh) {
    // Read during the step under way, which this question is part of: no such name.
    res.kind = Kind::Missing;
    res.inFolder = true;
    return true;
  }
  if (plain && !HasLetter(lastName)) {
    // No case variant: the look at the name itself answers, once its folder is there as written.
    if (!exactMissing && lstat(path.c_str(), &st) == 0) {
      res.kind = KindOfMode(st.st_mode);
      return true;
    }
    if ((exactMissing || errno == ENOENT) && stat(lastDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      res.kind = Kind::Missing;
      res.inFolder = true;
      return true;
    }
  } else if (!exactMissing && !readFirst && lstat(path.c_str(), &st) == 0) {  // the exact name exists
    res.kind = KindOfMode(st.st_mode);
    return true;
  }
  if (plain) {
    const std::string hinted = hint.variant.empty() ? std::string() : path.substr(0, slash + 1) + hint.variant;
    if (!hinted.empty() && lstat(hinted.c_str(), &st) == 0) {
      path = hinted;
      res.kind = KindOfMode(st.st_mode);
      return true;
    }
    const FoundName seen = LookInFolder(lastDir, lastName);
    if (seen.listed) {
      if (seen.name.empty()) {
        res.kind = Kind::Missing;
        res.inFolder = true;
      } else {
        path = path.substr(0, slash + 1) + seen.name;
        res.kind = KindOfEntry(seen.type);
      }
      return true;
    }
  }
  return false;
}

// The walk of ResolvePath: from the nearest folder above that exists as written, each component
// as written or as the case variant that its folder holds; the rest as written once one is
// missing.
void ResolveWalk(Resolved& res) {
  std::string& path = res.path;
  struct stat st;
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
  while (base > start) {
    std::string prefix;
    for (size_t i = start; i < base; ++i) prefix = join(prefix, parts[i]);
    if (lstat(prefix.c_str(), &st) == 0) {
      out = prefix;
      break;
    }
    --base;
  }
  bool missing = false;        // once a component is missing, the rest are kept as written
  bool listedMissing = false;  // and a listing read now showed it
  bool looked = false;         // the last component's own lstat is in st
  Kind lastKind = Kind::Unknown;
  for (size_t i = base; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string use = part;
    looked = false;
    lastKind = Kind::Unknown;
    if (!missing && !part.empty() && part != "." && part != "..") {
      // The component at base is known not to exist as written; later ones are tried first.
      looked = i != base && lstat(join(out, part).c_str(), &st) == 0;
      if (!looked) {
        const std::string dir = out.empty() ? (absolute ? "/" : ".") : out;
        const Suggestion kept = Suggest(dir, part);
        const std::string& variant = kept.variant;
        if (!variant.empty() && lstat(join(out, variant).c_str(), &st) == 0) {
          use = variant;
          looked = true;
        } else if (kept.fresh && !kept.exact && variant.empty()) {
          // Read during the step under way: no such name.
          missing = listedMissing = true;
          res.inFolder = i + 1 == parts.size();
        } else {
          const FoundName seen = LookInFolder(dir, part);
          if (seen.name.empty()) {
            missing = true;
            listedMissing = seen.listed;
            res.inFolder = seen.listed && i + 1 == parts.size();
          } else {
            use = seen.name;
            lastKind = KindOfEntry(seen.type);
          }
        }
      }
    }
    out = join(out, use);
  }
  if (missing) {
    if (listedMissing) res.kind = Kind::Missing;
  } else if (looked) {
    res.kind = KindOfMode(st.st_mode);
  } else {
    res.kind = lastKind;
  }
  path = out;
}

// ResolvePath; exactMissing as for ResolveLastName.
Resolved Resolve(const std::string& input, bool exactMissing = false) {
  Resolved res;
  res.path = ToSlashes(input);
  if (!res.path.empty() && !ResolveLastName(res, exactMissing)) ResolveWalk(res);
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

std::string FolderOf(const std::string& resolved) {
  const std::string parent = DirName(resolved);
  return parent.empty() ? std::string(".") : parent;
}

std::string ResolvePath(const std::string& input) { return Resolve(input).path; }

std::string ResolvePath(const std::string& input, bool& missing) {
  Resolved r = Resolve(input);
  missing = r.kind == Kind::Missing && r.inFolder;
  return std::move(r.path);
}

int OpenResolved(const std::string& path, int flags, std::string& real) {
  real = ToSlashes(path);
  const size_t slash = real.rfind('/');
  if (slash != std::string::npos && slash + 1 < real.size()) {
    // A folder whose kept listing shows no entry of this exact name is read first: the read
    // answers for a file that is not there, or finds it or its case variant, without an open
    // that fails.
    const Suggestion hint = Suggest(slash == 0 ? std::string("/") : real.substr(0, slash), real.substr(slash + 1));
    if (hint.kept && !hint.exact && hint.variant.empty()) {
      Resolved resolved = Resolve(real);
      if (resolved.kind == Kind::Missing) {
        errno = ENOENT;
        return -1;
      }
      real = std::move(resolved.path);
      return open(real.c_str(), flags);
    }
  }
  // The open itself is the look at the exact name: a file that is there as written costs no
  // stat before it.
  int fd = open(real.c_str(), flags);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  const int error = errno;
  // Not there as written: its folder read now tells whether a case variant is there, or the
  // name itself, made since the open looked.
  Resolved resolved = Resolve(path, true);
  if (resolved.kind == Kind::Missing) {
    errno = error;
    return -1;
  }
  real = std::move(resolved.path);
  return open(real.c_str(), flags);
}

bool PathExists(const std::string& path) { return KindResolved(path) != Kind::Missing; }

bool FileExists(const std::string& path) {
  const Kind kind = KindResolved(path);
  return kind == Kind::File || kind == Kind::Other;
}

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
  for (size_t i = 0, step; (step = Cp932CharSize(name, i)) != 0; i += step) {
    const char c = name[i];
    if (step == 1 && (c == '/' || c == '\\' || c == ':' || c == '\0')) return false;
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
  const std::string folded = FoldAsciiText(p);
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

// mkdir of a resolved path; its folder's kept listing follows.
bool MakeResolvedDir(const std::string& p) {
  if (StepFails(FaultStep::MakeDir)) return false;
  if (mkdir(p.c_str(), 0755) == 0) {
    NoteAdded(FolderOf(p), BaseName(p), EntryType::Folder);
    NoteMadeFolder(p);
    return true;
  }
  // Made by somebody else: the name is there, which a listing kept of the folder shows, so the
  // question below looks at it.
  if (errno == EEXIST) NoteAdded(FolderOf(p), BaseName(p), EntryType::Unknown);
  return DirExists(p);
}

}  // namespace

bool MakeDir(const std::string& path, bool* existed) {
  Resolved r = Resolve(path);
  if (existed) {
    *existed = r.kind == Kind::Dir || (r.kind == Kind::Unknown && DirExists(r.path));
    if (*existed) return true;
  }
  return MakeResolvedDir(r.path);
}

bool MakeDirs(const std::string& path) {
  const Resolved r = Resolve(path);
  if (r.kind == Kind::Dir || (r.kind == Kind::Unknown && DirExists(r.path))) return true;
  const std::string parent = DirName(r.path);
  if (!parent.empty() && parent != r.path && !DirExists(parent) && !MakeDirs(parent)) return false;
  return MakeResolvedDir(r.path);
}

bool RemoveFile(const std::string& path) {
  const std::string p = ResolvePath(path);
  if (unlink(p.c_str()) != 0) return false;
  NoteRemoved(FolderOf(p), BaseName(p));
  return true;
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

bool WildcardMatch(const std::string& rawPattern, const std::string& rawName) {
  if (rawPattern == "*.*" || rawPattern == "*") return true;
  // Letters compare without regard to case where they are characters.
  const std::string pattern = FoldAsciiText(rawPattern), name = FoldAsciiText(rawName);
  // Iterative match with backtracking over the last "*".
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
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
  const std::string d = ResolvePath(dir);
  std::vector<FolderEntry> entries;
  if (!ReadFolder(d.empty() ? std::string(".") : d, entries)) return names;
  for (const FolderEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    struct stat st;
    if (stat(JoinPath(d, e.name).c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if ((isDir && !wantDirs) || (!isDir && !wantFiles)) continue;
    if (WildcardMatch(pattern, e.name)) names.push_back(e.name);
  }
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
  std::vector<FolderEntry> entries;
  if (!ReadFolder(d, entries)) return found;
  for (const FolderEntry& entry : entries) {
    FoundEntry e;
    if (WildcardMatch(last, entry.name) && describe(JoinPath(d, entry.name), entry.name, e))
      found.push_back(e);
  }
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
