// Paths: how the suite's Windows-style paths reach the Linux file system.
// A "\" that stands at a character boundary is a separator (the 0x5C trail byte of a Shift-JIS
// character never is); names are matched without regard to ASCII case when the exact path does
// not exist, as Windows does. The fast path, an exact name that exists, costs one stat; that
// there is no such file is answered only from a look at its folder made after the question
// (platform/FolderListing.h).
#pragma once
#include <string>
#include <vector>

namespace platform {

// "\" at character boundaries becomes "/"; nothing else changes.
std::string ToSlashes(const std::string& path);

// The path as it exists on disk: each component matched exactly, else with ASCII letters folded.
// Components that do not exist are kept as written (a new file takes its name as written).
std::string ResolvePath(const std::string& path);

// ResolvePath, telling also whether its folder is there and, read just now, holds no such name
// (false when unsure).
std::string ResolvePath(const std::string& path, bool& missing);

// Opens path (flags without O_CREAT) as resolved by ResolvePath; real is the path opened. -1
// with errno on failure.
int OpenResolved(const std::string& path, int flags, std::string& real);

bool PathExists(const std::string& path);   // file or folder
// A file: a regular file, or a pipe, device or socket in a file's place, which is there (not
// missing) and which every open of the file layer refuses, so that its reader answers its error.
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
bool IsAbsolutePath(const std::string& path);  // a leading "/" (or "\")

// The folder part (without the last separator) and the last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);
// The folder of a resolved path as a listing of it is kept: DirName, or "." for a bare name.
std::string FolderOf(const std::string& resolved);

// A name from outside that becomes one path component: not empty, not "." or "..", and without
// "/", a "\" at a character boundary, ":" or a NUL byte.
bool IsPlainName(const std::string& name);

// A caller's path, resolved against base when relative; false when a relative path would leave
// base (a ".." component), so nothing outside the tree is opened.
bool ResolveCallerPath(const std::string& base, const std::string& path, std::string& out);

// True when path, with ".", ".." and symbolic links resolved, is folder or lies below it; false
// when either does not exist.
bool LiesBelow(const std::string& folder, const std::string& path);

// The file that path leads to with every symbolic link on the way resolved, or path itself
// (resolved as above) when it is no link. False for a link that leads nowhere.
bool FollowLinks(const std::string& path, std::string& target);

// The installation root from a result-file path: the text before the last "/tmp/" (or "\tmp\"),
// letters compared without regard to case; the whole argument when there is none.
std::string RootFromResultFile(const std::string& resultFile);

// The folder that holds the running program (from /proc/self/exe).
std::string ProgramFolder();
// The process's current folder ("" when it cannot be had).
std::string CurrentFolder();

// Folder operations (paths resolved as above).
// One level; true when it exists afterwards. existed, when given, tells whether a folder was
// there already (then nothing is made, as after a DirExists that answers true).
bool MakeDir(const std::string& path, bool* existed = nullptr);
bool MakeDirs(const std::string& path);       // every missing level
bool RemoveFile(const std::string& path);
// Renames a file, the kept listings of both folders following the change.
long long FileSize(const std::string& path);  // -1 when missing
bool FileMTime(const std::string& path, long long& epochSeconds);

// Names in a folder that match a Windows wildcard pattern ("*.dat", "*.*", "a?c.txt"),
// compared without regard to ASCII case, sorted by name. Folders are included when wanted.
std::vector<std::string> ListDir(const std::string& dir, const std::string& pattern,
                                 bool wantFiles = true, bool wantDirs = false);
bool WildcardMatch(const std::string& pattern, const std::string& name);

// One entry of a directory search.
struct FoundEntry {
  std::string name;    // as it is on disk
  bool isDir = false;  // a folder, or a link to one
  bool isLink = false; // a symbolic link
};
// Windows' directory search (FindFirstFile): the last component of pattern is matched with
// wildcards, letters without regard to case, against the entries of its folder, "." and ".."
// included ("*" and "*.*" match them); a last component without wildcards finds that one path.
// Entries come "." and ".." first, then by name with letters folded.
std::vector<FoundEntry> FindEntries(const std::string& pattern);

std::string GetEnv(const std::string& name);

}  // namespace platform
