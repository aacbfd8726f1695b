#include "platform/Ownership.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Paths.h"

namespace platform {

namespace {

// The scopes of OwnerPowers open on this thread.
thread_local int powersLent = 0;

// A user's name, or the number when it has none.
std::string NameOfUser(uid_t uid) {
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string Reason(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The calls below change the calling thread's credentials only (the C library's wrappers of
// setgroups would change every thread's). setfsuid and setfsgid answer the value before the
// call; asked for an impossible id they change nothing and so tell the current one.
long ThreadSetGroups(const std::vector<unsigned>& groups) {
  std::vector<gid_t> list(groups.begin(), groups.end());
  return syscall(SYS_setgroups, list.size(), list.data());
}
unsigned ThreadFsuid(long uid) { return static_cast<unsigned>(syscall(SYS_setfsuid, uid)); }
unsigned ThreadFsgid(long gid) { return static_cast<unsigned>(syscall(SYS_setfsgid, gid)); }

std::vector<unsigned> ThreadGroups() {
  int n = getgroups(0, nullptr);
  std::vector<gid_t> list(n > 0 ? static_cast<size_t>(n) : 0);
  if (n > 0) n = getgroups(n, list.data());
  std::vector<unsigned> out(list.begin(), list.begin() + (n > 0 ? n : 0));
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the thread's groups are these (the kernel keeps them sorted).
bool HasGroups(std::vector<unsigned> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return ThreadGroups() == groups;
}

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
  int n = 32;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0) groups.resize(static_cast<size_t>(n));
  owner.groups.assign(groups.begin(), groups.begin() + n);
  return true;
}

bool TakeInstallationOwner(const std::string& root, std::string& message) {
  if (geteuid() != 0) return true;
  Account owner;
  if (!InstallationOwner(root, owner, message)) return false;
  if (owner.uid == 0) return true;
  std::vector<gid_t> groups(owner.groups.begin(), owner.groups.end());
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(owner.gid) != 0 || setuid(owner.uid) != 0) {
    message = owner.name + " の権限に切り替えられません" + Reason(errno);
    return false;
  }
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  const bool taken = getresuid(&ru, &eu, &su) == 0 && ru == owner.uid && eu == owner.uid && su == owner.uid &&
                     getresgid(&rg, &eg, &sg) == 0 && rg == owner.gid && eg == owner.gid && sg == owner.gid &&
                     ThreadFsuid(-1) == owner.uid && ThreadFsgid(-1) == owner.gid && HasGroups(owner.groups);
  // No way back: root's user and group stay out of reach.
  if (!taken || setuid(0) == 0 || setgid(0) == 0) {
    message = owner.name + " の権限に切り替わりませんでした";
    return false;
  }
  // A change of user makes a process dumpable again on some systems.
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return true;
}

OwnerPowers::OwnerPowers(const std::string& root) {
  if (geteuid() != 0 || powersLent > 0) {
    taken_ = true;
    return;
  }
  if (!InstallationOwner(root, owner_, message_)) return;
  if (owner_.uid == 0) {
    taken_ = true;
    return;
  }
  savedGroups_ = ThreadGroups();
  savedFsgid_ = ThreadFsgid(-1);
  if (ThreadSetGroups(owner_.groups) != 0) {
    message_ = owner_.name + " の権限に切り替えられません" + Reason(errno);
    return;
  }
  ThreadFsgid(owner_.gid);
  ThreadFsuid(owner_.uid);
  switched_ = true;
  ++powersLent;
  if (ThreadFsuid(-1) != owner_.uid || ThreadFsgid(-1) != owner_.gid || !HasGroups(owner_.groups)) {
    message_ = owner_.name + " の権限に切り替わりませんでした";
    return;
  }
  taken_ = true;
}

OwnerPowers::~OwnerPowers() {
  if (!switched_) return;
  // Root's file-system user first: it brings back the powers that the groups' change needs.
  ThreadFsuid(0);
  ThreadFsgid(savedFsgid_);
  (void)ThreadSetGroups(savedGroups_);
  --powersLent;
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
