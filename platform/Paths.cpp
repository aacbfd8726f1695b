#include "platform/Paths.h"

#include "platform/Ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/TextFile.h"

namespace platform {
namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }


bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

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

// The entry of dir whose name equals name without regard to ASCII case; empty when none.
std::string FindCaseVariant(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (EqualsNoCase(e->d_name, name)) {
      found = e->d_name;
      if (found == name) break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string ToSlashes(const std::string& path) {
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

std::string ResolvePath(const std::string& input) {
  std::string path = ToSlashes(input);
  if (path.empty()) return path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return path;  // fast path: the exact name exists
  const std::vector<std::string> parts = SplitComponents(path);
  const bool absolute = path[0] == '/';
  const size_t start = absolute ? 1 : 0;
  std::string out;
  bool missing = false;  // once a component is missing, the rest are kept as written
  for (size_t i = start; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool first = (i == start);
    std::string use = part;
    if (!missing && !part.empty() && part != "." && part != "..") {
      std::string candidate = (first && !absolute) ? part : out + "/" + part;
      if (lstat(candidate.c_str(), &st) != 0) {
        std::string dir = out.empty() ? (absolute ? "/" : ".") : out;
        std::string variant = FindCaseVariant(dir, part);
        if (variant.empty())
          missing = true;
        else
          use = variant;
      }
    }
    out = (first && !absolute) ? use : out + "/" + use;
  }
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(ResolvePath(path).c_str(), &st) == 0;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

bool MakeDir(const std::string& path) {
  std::string p = ResolvePath(path);
  if (mkdir(p.c_str(), 0755) == 0) return true;
  return DirExists(p);
}

bool MakeDirs(const std::string& path) {
  std::string p = ResolvePath(path);
  if (DirExists(p)) return true;
  std::string parent = DirName(p);
  if (!parent.empty() && parent != p && !DirExists(parent) && !MakeDirs(parent)) return false;
  return MakeDir(p);
}

bool RemoveFile(const std::string& path) { return unlink(ResolvePath(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  std::string src = ResolvePath(from);
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return false;
  }
  // A copy over a file is a rewrite: it waits for the file's holder and never leaves half a
  // file or a lasting temporary behind.
  FileRewrite rewrite;
  bool ok = rewrite.Hold(to) && !(failIfExists && rewrite.Exists());
  std::unique_ptr<char[]> buf(new char[65536]);
  while (ok) {
    ssize_t n = read(in, buf.get(), 65536);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = rewrite.Write(buf.get(), static_cast<size_t>(n));
  }
  close(in);
  return ok && rewrite.Commit(st.st_mode & 0777, false);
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

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

}  // namespace platform
