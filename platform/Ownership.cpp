#include "platform/Ownership.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Ascii.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// The folders of the installation that the web server's user keeps.
constexpr const char* kKeptFolders[] = {"User", "Log", "tmp", "Home/vk/wcount"};

struct Installation {
  std::mutex lock;
  bool known = false;  // root set or derived
  std::string root;
};

Installation& TheInstallation() {
  static Installation i;
  return i;
}

// The root of a program that lies in <root>/Home/vk, else "".
std::string RootOfProgram() {
  const std::string folder = ProgramFolder();
  const std::string tail = "/home/vk";
  if (folder.size() <= tail.size() || FoldAsciiText(folder.substr(folder.size() - tail.size())) != tail)
    return std::string();
  return folder.substr(0, folder.size() - tail.size());
}

std::string InstallationRoot() {
  Installation& i = TheInstallation();
  std::lock_guard<std::mutex> hold(i.lock);
  if (!i.known) {
    i.root = RootOfProgram();
    i.known = true;
  }
  return i.root;
}

// The path with its links and "." / ".." resolved, "" when it cannot be.
std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

bool Below(const std::string& folder, const std::string& path) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// A user's name, or the number when it has none.
std::string NameOfUser(uid_t uid) {
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

void SetInstallationRoot(const std::string& root) {
  Installation& i = TheInstallation();
  std::lock_guard<std::mutex> hold(i.lock);
  i.root = root;
  i.known = true;
}

bool RunsAsRoot() {
  static const bool root = geteuid() == 0;
  return root;
}

void OwnAsInstallation(int fd, const std::string& path) {
  if (!RunsAsRoot()) return;
  const std::string root = InstallationRoot();
  if (root.empty()) return;
  // The new entry's place with its folder's links resolved (the entry itself may be a file
  // that is not linked yet when fd is given).
  const std::string dir = Canonical(DirName(path).empty() ? std::string(".") : DirName(path));
  if (dir.empty()) return;
  const std::string placed = dir + "/" + BaseName(path);
  for (const char* kept : kKeptFolders) {
    const std::string folder = Canonical(ResolvePath(root + "/" + kept));
    struct stat st;
    if (folder.empty() || !Below(folder, placed) || ::stat(folder.c_str(), &st) != 0) continue;
    if (fd >= 0) {
      (void)::fchown(fd, st.st_uid, st.st_gid);
    } else {
      (void)::lchown(placed.c_str(), st.st_uid, st.st_gid);
    }
    return;
  }
}

std::string CurrentUserName() { return NameOfUser(geteuid()); }

bool OwnsPath(const std::string& path, std::string& ownerName) {
  ownerName.clear();
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) != 0) return false;
  ownerName = NameOfUser(st.st_uid);
  return st.st_uid == geteuid();
}

}  // namespace platform
