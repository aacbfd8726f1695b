#include "platform/Ownership.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Paths.h"

namespace platform {

namespace {

// A user's name, or the number when it has none.
std::string NameOfUser(uid_t uid) {
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

// "user:group" for a chown that gives a folder to uid (its primary group; the number where the
// database has no name).
std::string ChownOwner(uid_t uid, gid_t fallbackGid) {
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  gid_t gid = fallbackGid;
  std::string user = std::to_string(uid);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) {
    user = found->pw_name;
    gid = found->pw_gid;
  }
  std::vector<char> gbuf(16384);
  struct group gr, *group = nullptr;
  if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &group) == 0 && group) return user + ":" + group->gr_name;
  return user + ":" + std::to_string(gid);
}

std::string Reason(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The folders whose owner root works as; the first is the one that names the owner.
const char* const kOwnedFolders[] = {"User", "Log", "tmp", "Home/vk/wcount"};

// Log, tmp and Home/vk/wcount, where they are there, belong to the owner of User: else the
// reason names the folder and the chown that gives all four one owner.
bool OneOwner(const std::string& root, const struct stat& users, std::string& message) {
  for (const char* name : kOwnedFolders) {
    if (std::strcmp(name, "User") == 0) continue;
    const std::string folder = ResolvePath(root + "/" + name);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) continue;  // made later by whoever makes it
      message = folder + " を調べられません" + Reason(errno);
      return false;
    }
    if (st.st_uid == users.st_uid) continue;
    // The web server's user is the one to keep: the owner of User unless that is root.
    const bool userIsRoot = users.st_uid == 0;
    const std::string to = userIsRoot ? ChownOwner(st.st_uid, st.st_gid) : ChownOwner(users.st_uid, users.st_gid);
    std::string all;
    for (const char* each : kOwnedFolders) all += " " + root + "/" + each;
    message = folder + " の所有者（" + NameOfUser(st.st_uid) + "）が " + root + "/User の所有者（" +
              NameOfUser(users.st_uid) + "）と違います。root は所有者が一人のときだけその権限で作業します: chown -R " +
              to + all;
    return false;
  }
  return true;
}

// Whether every group of want is among have and the other way round.
bool SameGroups(const gid_t* want, size_t n, const gid_t* have, size_t m) {
  auto among = [](gid_t g, const gid_t* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (list[i] == g) return true;
    return false;
  };
  for (size_t i = 0; i < n; ++i)
    if (!among(want[i], have, m)) return false;
  for (size_t i = 0; i < m; ++i)
    if (!among(have[i], want, n)) return false;
  return true;
}

constexpr size_t kMaxGroups = 1024;

}  // namespace

bool InstallationOwner(const std::string& root, Account& owner, std::string& message) {
  if (root.empty()) {
    message = "インストール先のフォルダが分かりません";
    return false;
  }
  const std::string users = ResolvePath(root + "/User");
  struct stat st;
  if (::lstat(users.c_str(), &st) != 0) {
    message = users + " を調べられません" + Reason(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    message = users + " がフォルダではありません";
    return false;
  }
  if (!OneOwner(root, st, message)) return false;
  owner = Account();
  owner.uid = st.st_uid;
  if (st.st_uid == 0) {
    // Root's own installation: nothing is switched, so the user database is not asked (its
    // look-up loads modules that cost a short run more than its work).
    owner.name = "root";
    owner.groups = {owner.gid};
    return true;
  }
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(st.st_uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) {
    owner.name = std::to_string(st.st_uid);
    owner.gid = st.st_gid;
    owner.groups = {owner.gid};
    return true;
  }
  owner.name = found->pw_name;
  owner.gid = found->pw_gid;
  owner.home = found->pw_dir ? found->pw_dir : "/";
  int n = 32;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0) groups.resize(static_cast<size_t>(n));
  owner.groups.assign(groups.begin(), groups.begin() + n);
  return true;
}

int DropToAccount(const Account& account) {
  const size_t n = account.groups.size();
  if (n > kMaxGroups) return EINVAL;
  gid_t want[kMaxGroups];
  for (size_t i = 0; i < n; ++i) want[i] = account.groups[i];
  const long uid = account.uid, gid = account.gid;
  // What a program started later could get back: the bounding set and the ambient set.
  for (int cap = 0; cap < 64; ++cap) {
    if (prctl(PR_CAPBSET_READ, cap, 0, 0, 0) < 0) break;  // beyond the last capability
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return errno;
  }
  (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  if (prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0) return errno;
  // Groups, group, user: each change needs the powers the next one takes away. The system
  // calls themselves change this thread, which is the whole process here.
  if (syscall(SYS_setgroups, n, want) != 0) return errno;
  if (syscall(SYS_setresgid, gid, gid, gid) != 0) return errno;
  if (syscall(SYS_setresuid, uid, uid, uid) != 0) return errno;
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  if (syscall(SYS_getresuid, &ru, &eu, &su) != 0 || ru != uid || eu != uid || su != uid) return EPERM;
  if (syscall(SYS_getresgid, &rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid) return EPERM;
  gid_t have[kMaxGroups];
  const long m = syscall(SYS_getgroups, kMaxGroups, have);
  if (m < 0 || !SameGroups(want, n, have, static_cast<size_t>(m))) return EPERM;
  // No way back.
  if (syscall(SYS_setuid, 0) == 0 || syscall(SYS_setgid, 0) == 0) return EPERM;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return errno;
  for (const auto& d : data)
    if (d.effective || d.permitted || d.inheritable) return EPERM;
  for (int cap = 0; cap < 64; ++cap) {
    const int held = prctl(PR_CAPBSET_READ, cap, 0, 0, 0);
    if (held < 0) break;
    if (held > 0) return EPERM;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  // A change of user makes a process dumpable again on some systems.
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return errno;
  return 0;
}

bool TakeInstallationOwner(const std::string& root, std::string& message) {
  if (geteuid() != 0) return true;
  Account owner;
  if (!InstallationOwner(root, owner, message)) return false;
  if (owner.uid == 0) return true;
  if (const int error = DropToAccount(owner)) {
    message = owner.name + " の権限に切り替えられません" + Reason(error);
    return false;
  }
  return true;
}

bool RunAsOwner(const std::string& root, const std::function<std::string()>& work, std::string& answer,
                std::string& message) {
  Account owner;
  if (geteuid() == 0) {
    if (!InstallationOwner(root, owner, message)) return false;
  }
  if (geteuid() != 0 || owner.uid == 0) {
    answer = work();
    return true;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    message = owner.name + " の権限で作業できません" + Reason(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: no terminal, none of root's open files, then the owner for good.
    (void)setsid();
    const int out = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd) (void)dup2(null, fd);
    if (out > 3) syscall(SYS_close_range, 3, out - 1, 0);
    syscall(SYS_close_range, out + 1, ~0U, 0);
    std::string frame;
    if (out < 0 || null < 0) {
      frame = "E" + std::to_string(EBADF);
    } else if (const int error = DropToAccount(owner)) {
      frame = "E" + std::to_string(error);
    } else {
      try {
        frame = "A" + work();
      } catch (...) {
        frame = "X";
      }
    }
    for (size_t done = 0; done < frame.size();) {
      const ssize_t w = write(out, frame.data() + done, frame.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    _exit(0);
  }
  const int forkError = errno;
  close(fds[1]);
  std::string frame;
  if (pid > 0) {
    char buf[8192];
    for (;;) {
      const ssize_t r = read(fds[0], buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      frame.append(buf, static_cast<size_t>(r));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that did not end by itself may have sent half an answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) frame.clear();
  }
  close(fds[0]);
  if (pid < 0) {
    message = owner.name + " の権限で作業できません" + Reason(forkError);
    return false;
  }
  if (frame.empty() || frame[0] == 'X') {
    message = owner.name + " の権限の作業が答えずに終わりました";
    return false;
  }
  if (frame[0] == 'E') {
    message = owner.name + " の権限に切り替えられません" + Reason(std::atoi(frame.c_str() + 1));
    return false;
  }
  answer = frame.substr(1);
  return true;
}

bool RunsAsRoot() { return geteuid() == 0; }

std::string CurrentUserName() { return NameOfUser(geteuid()); }

bool OwnsPath(const std::string& path, std::string& ownerName) {
  ownerName.clear();
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) != 0) return false;
  ownerName = NameOfUser(st.st_uid);
  return st.st_uid == geteuid();
}

}  // namespace platform
