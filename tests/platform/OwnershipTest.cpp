// Root works inside the installation only with the powers of the owner of <root>/User, and only
// where User, Log, tmp and Home/vk/wcount have that one owner. A program that takes the owner
// for good runs with its user, group and groups (none of root's), no capability, and cannot go
// back; work that root does as the owner runs in a child that has taken the owner so, and what
// it makes below the root is the owner's without a chown, and a planted link gives no more than
// the owner has; nothing root makes is given away; a program started as the owner runs as it,
// outside root's session, with nothing of root's (terminal, environment, folder, open files) for
// the owner to take when it attaches to it. Runs as root (as CI does); skipped otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#if defined(__x86_64__)
#include <sys/ptrace.h>
#include <sys/user.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FaultSeam.h"
#include "platform/LockFile.h"
#include "platform/Ownership.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

struct Owner {
  long uid = -1, gid = -1;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Owner();
  return Owner{static_cast<long>(st.st_uid), static_cast<long>(st.st_gid)};
}

// The "Uid:", "Gid:" and "Groups:" lines of a status file of /proc, without their names.
std::vector<std::string> Credentials(const std::string& status) {
  std::vector<std::string> out;
  const std::string text = testsupport::ReadFile(status);
  for (const char* key : {"\nUid:\t", "\nGid:\t", "\nGroups:\t"}) {
    size_t at = text.find(key);
    if (at == std::string::npos) {
      out.push_back("?");
      continue;
    }
    at += std::string(key).size();
    std::string line = text.substr(at, text.find('\n', at) - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Root's groups as an administrator's login has them (root, adm, sudo), while a test runs: a
// child started as the owner must keep none of them.
struct RootGroups {
  std::vector<gid_t> saved;
  RootGroups() {
    const int n = getgroups(0, nullptr);
    saved.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) getgroups(n, saved.data());
    const gid_t admin[] = {0, 4, 27};
    EXPECT_EQ(0, setgroups(3, admin));
    EXPECT_EQ("0 4 27", Credentials("/proc/self/status")[2]);
  }
  ~RootGroups() { (void)setgroups(saved.size(), saved.data()); }
};

// The value of a "Name:\t..." line of a status file of /proc.
std::string StatusValue(const std::string& text, const std::string& name) {
  size_t at = text.find("\n" + name + ":\t");
  if (at == std::string::npos) return "?";
  at += name.size() + 3;
  std::string value = text.substr(at, text.find('\n', at) - at);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The kind of an open file as /proc names its target.
std::string Kind(const std::string& target) {
  for (const char* k : {"pipe:", "socket:", "anon_inode:"})
    if (target.rfind(k, 0) == 0) return std::string(k, std::strlen(k) - 1);
  return target;
}

// What of a process (pid, or "self" from inside) another user could take or use: its ids and
// groups, its capabilities, whether it may gain any, its open files, its terminal and whether
// its session is its own.
std::string Facts(const std::string& pid) {
  const std::string proc = "/proc/" + pid, status = testsupport::ReadFile(proc + "/status");
  std::string out = "uid " + StatusValue(status, "Uid") + "\ngid " + StatusValue(status, "Gid") + "\ngroups " +
                    StatusValue(status, "Groups") + "\n";
  for (const char* k : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb", "NoNewPrivs"})
    out += std::string(k) + " " + StatusValue(status, k) + "\n";
  if (pid == "self") out += "dumpable " + std::to_string(prctl(PR_GET_DUMPABLE)) + "\n";
  DIR* fds = opendir((proc + "/fd").c_str());
  std::map<int, std::string> open;
  for (struct dirent* e; fds && (e = readdir(fds));) {
    if (e->d_name[0] == '.' || (pid == "self" && std::atoi(e->d_name) == dirfd(fds))) continue;
    char target[4096];
    const ssize_t n = readlink((proc + "/fd/" + e->d_name).c_str(), target, sizeof target - 1);
    open[std::atoi(e->d_name)] = Kind(std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
  }
  if (fds) closedir(fds);
  out += "fds";
  std::map<std::string, int> more;
  for (const auto& f : open) {
    if (f.first < 3) out += " " + std::to_string(f.first) + ":" + f.second;
    else ++more[f.second];
  }
  for (const auto& m : more) out += " +" + std::to_string(m.second) + " " + m.first;
  // stat: pid (comm) state ppid pgrp session tty_nr ...
  const std::string stat = testsupport::ReadFile(proc + "/stat");
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string state, ppid, pgrp, session, tty;
  rest >> state >> ppid >> pgrp >> session >> tty;
  const std::string self = pid == "self" ? std::to_string(getpid()) : pid;
  out += "\ntty_nr " + tty + "\nsession " + (session == self ? "own" : session) + "\n";
  return out;
}

// The facts' lines of a process that has taken the owner for good with nothing of root's.
std::string OwnerFacts(const std::string& uid, const std::string& gid, const std::string& groups) {
  const std::string none = "0000000000000000";
  return "uid " + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\ngid " + gid + "\t" + gid + "\t" + gid + "\t" + gid +
         "\ngroups " + groups + "\nCapInh " + none + "\nCapPrm " + none + "\nCapEff " + none + "\nCapBnd " + none +
         "\nCapAmb " + none + "\nNoNewPrivs 1\n";
}

class Ownership : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"ownership", true};  // others may enter it
  std::string root = dir / "root";
  // A user without a name on the machine will do as the owner.
  const long uid = 40001, gid = 40011;

  void SetUp() override {
    SKIP_UNLESS_ROOT("giving files to another owner");
    for (const char* kept : {"User", "Log", "tmp", "Home/vk/wcount"}) {
      testsupport::MakeDirs(root + "/" + kept);
      ASSERT_EQ(0, chown((root + "/" + kept).c_str(), uid, gid)) << kept;
    }
    chmod(root.c_str(), 0755);
    // A root-only file and folder outside the installation.
    testsupport::WriteFile(dir / "secret", "root only\n");
    chmod((dir / "secret").c_str(), 0600);
    testsupport::MakeDirs(dir / "closed");
    chmod((dir / "closed").c_str(), 0700);
  }
};

TEST_F(Ownership, WhatTheOwnersChildMakesIsTheOwnersAndLinksGiveNoMore) {
  RootGroups rootGroups;
  ASSERT_EQ(0, symlink((dir / "secret").c_str(), (root + "/Log/Ombrane.log").c_str()));
  ASSERT_EQ(0, symlink((dir / "closed/new.dat").c_str(), (root + "/tmp/Dummy.sys").c_str()));
  ASSERT_EQ(0, symlink((dir / "closed").c_str(), (root + "/User/ns0042").c_str()));
  const std::vector<std::string> before = Credentials("/proc/self/status");
  struct Case {
    const char* what;
    std::string path;
    std::function<bool(const std::string&)> make;
  };
  auto rewrite = [](const std::string& p) {
    std::string error;
    return platform::WriteFileAtomic(p, "x\r\n", error);
  };
  auto append = [](const std::string& p) {
    platform::TextFile f;
    return f.Open(p, platform::OpenMode::Append) && f.WriteLine("x") && f.Close();
  };
  const std::vector<Case> made = {
      {"a site folder", root + "/User/ns0043", [](const std::string& p) { return platform::MakeDir(p); }},
      {"folders made level by level", root + "/User/ns0044/Data",
       [](const std::string& p) { return platform::MakeDirs(p); }},
      {"a register rewritten into being", root + "/User/ns0043/Members.dat", rewrite},
      {"an appended record", root + "/User/ns0043/LoginR.dat", append},
      {"a counter's copy", root + "/Home/vk/wcount/ns0043.dat",
       [&](const std::string& p) { return rewrite(root + "/tmp/count.src") && platform::CopyFile(root + "/tmp/count.src", p, false); }},
  };
  // Through the planted links only the owner's powers reach: refused.
  const std::vector<Case> refused = {
      {"a log linked to a root-only file", root + "/Log/Ombrane.log", append},
      {"a result file linked into a closed folder", root + "/tmp/Dummy.sys", rewrite},
      {"a site folder linked to a closed folder", root + "/User/ns0042/Data", [](const std::string& p) { return platform::MakeDirs(p); }},
  };
  std::string answer, message;
  ASSERT_TRUE(platform::RunAsOwner(
      root,
      [&]() {
        std::string out;
        for (const auto& c : made) out += std::string(c.make(c.path) ? "made " : "not made ") + c.what + "\n";
        for (const auto& c : refused) out += std::string(c.make(c.path) ? "made " : "refused ") + c.what + "\n";
        std::string bytes;
        out += platform::ReadWholeFile(root + "/Log/Ombrane.log", bytes) == platform::FileAnswer::Present ? "read the link\n" : "not read\n";
        return out + "==\n" + Facts("self");
      },
      answer, message))
      << message;
  const std::string report = answer.substr(0, answer.find("==\n"));
  std::string expected;
  for (const auto& c : made) expected += std::string("made ") + c.what + "\n";
  for (const auto& c : refused) expected += std::string("refused ") + c.what + "\n";
  EXPECT_EQ(expected + "not read\n", report);
  for (const auto& c : made) {
    EXPECT_EQ(uid, OwnerOf(c.path).uid) << c.what;
    EXPECT_EQ(gid, OwnerOf(c.path).gid) << c.what;
  }
  // The child as it saw itself: the owner's ids and group alone (root's 0, 4 and 27 gone), no
  // capability left, not even in the bounding set, no terminal and no session of root's.
  const std::string facts = answer.substr(answer.find("==\n") + 3);
  EXPECT_EQ(OwnerFacts("40001", "40011", "40011") + "dumpable 0\nfds 0:/dev/null 1:/dev/null 2:/dev/null +1 pipe\n"
            "tty_nr 0\nsession own\n", facts);
  EXPECT_EQ(before, Credentials("/proc/self/status")) << "this process stays as it was";
  EXPECT_EQ("root only\n", testsupport::ReadFile(dir / "secret"));
  EXPECT_EQ(0, OwnerOf(dir / "secret").uid);
  EXPECT_FALSE(testsupport::Exists(dir / "closed/new.dat"));
  EXPECT_FALSE(testsupport::Exists(dir / "closed/Data"));
}

TEST_F(Ownership, NothingRootMakesIsGivenAway) {
  std::string error;
  ASSERT_TRUE(platform::MakeDir(root + "/User/ns0045"));
  ASSERT_TRUE(platform::WriteFileAtomic(root + "/Log/root.log", "x\r\n", error));
  platform::LockFile lock;
  ASSERT_TRUE(lock.TryAcquire(root + "/tmp/held.lck"));
  for (const char* made : {"User/ns0045", "Log/root.log", "tmp/held.lck"}) {
    EXPECT_EQ(0, OwnerOf(root + "/" + made).uid) << made;
    EXPECT_EQ(0, OwnerOf(root + "/" + made).gid) << made;
  }
  // A file that was there keeps its owner when it is rewritten.
  const std::string kept = root + "/User/kept.dat";
  testsupport::WriteFile(kept, "old\r\n");
  ASSERT_EQ(0, chown(kept.c_str(), 40009, 40019));
  ASSERT_TRUE(platform::WriteFileAtomic(kept, "new\r\n", error));
  EXPECT_EQ(40009, OwnerOf(kept).uid);
  EXPECT_EQ(40019, OwnerOf(kept).gid);
}

TEST_F(Ownership, AProgramTakesTheOwnerForGood) {
  RootGroups rootGroups;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string facts;    // what the program is afterwards; empty: root stays
    std::string refusal;  // the start of the reason when it is refused
    std::string hint;     // and the chown that reason gives
  };
  const std::string users = root + "/User";
  auto give = [&](std::vector<const char*> folders, uid_t u, gid_t g) {
    for (const char* f : folders) ASSERT_EQ(0, chown((root + "/" + f).c_str(), u, g)) << f;
  };
  const std::vector<const char*> all = {"User", "Log", "tmp", "Home/vk/wcount"};
  const std::string four = " " + root + "/User " + root + "/Log " + root + "/tmp " + root + "/Home/vk/wcount";
  const std::vector<Case> cases = {
      {"a user without a name: its number and the folder's group", [] {}, OwnerFacts("40001", "40011", "40011"), "", ""},
      {"the web server's user, with its groups", [&] { give(all, 33, 33); }, OwnerFacts("33", "33", "33"), "", ""},
      {"tmp another user's", [&] { give({"tmp"}, 40001, 40011); }, "", root + "/tmp の所有者（40001）が",
       "chown -R www-data:www-data" + four},
      {"an installation of root's own: root stays", [&] { give(all, 0, 0); }, "", "", ""},
      {"Log the web server's user's in root's installation", [&] { give({"Log"}, 33, 33); }, "",
       root + "/Log の所有者（www-data）が", "chown -R www-data:www-data" + four},
      {"wcount a link to another user's folder", [&] {
         give({"Log"}, 0, 0);
         testsupport::MakeDirs(dir / "elsewhere");
         ASSERT_EQ(0, chown((dir / "elsewhere").c_str(), 40001, 40011));
         ASSERT_EQ(0, rename((root + "/Home/vk/wcount").c_str(), (root + "/Home/vk/wcount.old").c_str()));
         ASSERT_EQ(0, symlink((dir / "elsewhere").c_str(), (root + "/Home/vk/wcount").c_str()));
       }, "", root + "/Home/vk/wcount の所有者（40001）が", "chown -R 40001:40011" + four},
      {"no User folder", [&] { ASSERT_EQ(0, rename(users.c_str(), (root + "/User.gone").c_str())); }, "", users, ""},
      {"User a link", [&] { ASSERT_EQ(0, symlink("User.gone", users.c_str())); }, "", users, ""},
  };
  for (const auto& c : cases) {
    c.arrange();
    int report[2];
    ASSERT_EQ(0, pipe(report));
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      std::string message, out;
      const bool taken = platform::TakeInstallationOwner(root, message);
      out = std::string(taken ? "taken" : "refused:" + message) + "\n";
      if (taken && geteuid() != 0) {
        out += Facts("self");
        out += setuid(0) == 0 || seteuid(0) == 0 || setgid(0) == 0 ? "back to root\n" : "no way back\n";
      }
      (void)!write(report[1], out.data(), out.size());
      _exit(0);
    }
    close(report[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(report[0]);
    waitpid(child, nullptr, 0);
    if (!c.refusal.empty()) {
      EXPECT_EQ(0u, got.find("refused:" + c.refusal)) << c.what << ": " << got;
      if (!c.hint.empty()) {
        EXPECT_NE(std::string::npos, got.find(c.hint + "\n")) << c.what << ": " << got;
      }
    } else if (c.facts.empty()) {
      EXPECT_EQ("taken\n", got) << c.what;
    } else {
      // A program keeps its terminal and open files: what it leaves behind is its own business.
      const std::string facts = got.substr(0, got.find("dumpable"));
      EXPECT_EQ("taken\n" + c.facts, facts) << c.what;
      EXPECT_NE(std::string::npos, got.find("dumpable 0\n")) << c.what;
      EXPECT_NE(std::string::npos, got.find("no way back\n")) << c.what;
    }
  }
}

#if defined(__x86_64__)
// Makes the stopped tracee pid run one system call with the arguments and answers its result.
long CallIn(pid_t pid, const user_regs_struct& saved, long nr, long a, long b, long c) {
  user_regs_struct r = saved;
  r.rip = saved.rip - 2;  // its syscall instruction
  r.rax = static_cast<unsigned long>(nr);
  r.orig_rax = static_cast<unsigned long>(-1);  // no restart of the call it was in
  r.rdi = static_cast<unsigned long>(a);
  r.rsi = static_cast<unsigned long>(b);
  r.rdx = static_cast<unsigned long>(c);
  int st = 0;
  if (ptrace(PTRACE_SETREGS, pid, nullptr, &r) != 0 || ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr) != 0 ||
      waitpid(pid, &st, __WALL) != pid || ptrace(PTRACE_GETREGS, pid, nullptr, &r) != 0)
    return -9999;
  return static_cast<long>(r.rax);
}

// What a user who may attach to pid makes of it: attached with ptrace, it is made to type a
// character into a terminal (TIOCSTI) on each of its standard files and on the /dev/tty it
// opens. "0:<r> 1:<r> 2:<r> tty:<r>", each r the call's result (0, or minus the error number).
std::string TypeInto(pid_t pid) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) return "attach:" + std::to_string(errno);
  int st = 0;
  if (ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0 || waitpid(pid, &st, __WALL) != pid) return "stop";
  user_regs_struct saved;
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &saved) != 0) return "regs";
  errno = 0;
  if ((ptrace(PTRACE_PEEKTEXT, pid, saved.rip - 2, nullptr) & 0xffff) != 0x050f) return "not in a system call";
  // "x" and "/dev/tty" below its stack pointer.
  const unsigned long at = (saved.rsp - 1024) & ~15UL;
  long kept[3];
  for (int i = 0; i < 3; ++i) kept[i] = ptrace(PTRACE_PEEKDATA, pid, at + 8 * i, nullptr);
  long words[3] = {'x', 0, 0};
  std::memcpy(&words[1], "/dev/tty", 8);
  for (int i = 0; i < 3; ++i) ptrace(PTRACE_POKEDATA, pid, at + 8 * i, words[i]);
  std::string out;
  for (int fd = 0; fd < 3; ++fd)
    out += std::to_string(fd) + ":" + std::to_string(CallIn(pid, saved, SYS_ioctl, fd, TIOCSTI, static_cast<long>(at))) + " ";
  const long tty = CallIn(pid, saved, SYS_open, static_cast<long>(at + 8), O_RDWR | O_NOCTTY, 0);
  out += "tty:" + std::to_string(tty < 0 ? tty : CallIn(pid, saved, SYS_ioctl, tty, TIOCSTI, static_cast<long>(at)));
  if (tty >= 0) CallIn(pid, saved, SYS_close, tty, 0, 0);
  for (int i = 0; i < 3; ++i) ptrace(PTRACE_POKEDATA, pid, at + 8 * i, kept[i]);
  ptrace(PTRACE_SETREGS, pid, nullptr, &saved);
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return out;
}

// TypeInto from a process of uid and gid without any capability (the owner's own login).
std::string TypeIntoAs(pid_t pid, uid_t uid, gid_t gid) {
  int report[2];
  if (pipe(report) != 0) return "pipe";
  const pid_t attacker = fork();
  if (attacker == 0) {
    close(report[0]);
    const gid_t g = gid;
    const std::string out =
        setgroups(1, &g) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0 ? "ids" : TypeInto(pid);
    (void)!write(report[1], out.data(), out.size());
    _exit(0);
  }
  close(report[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(report[0]);
  waitpid(attacker, nullptr, 0);
  return got;
}
#endif

// A session whose controlling terminal is a pseudo-terminal, as root's login shell has it, with
// root's environment: a root process there starts /bin/sleep as the owner, the way the settings
// tool starts its site generator (asOwner: through the platform's start; else the way of a
// program that only changes its ids and execs). Answers the pid of the sleep.
struct TerminalSession {
  int master = -1, done[2] = {-1, -1};
  pid_t leader = -1;
  pid_t Start(const platform::Account& owner, const std::string& workDir, bool platformStart) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const std::string slave = ptsname(master);
    int report[2];
    if (pipe(report) != 0 || pipe(done) != 0) return -1;
    leader = fork();
    if (leader == 0) {
      close(report[0]);
      close(done[1]);
      setsid();
      const int tty = open(slave.c_str(), O_RDWR);  // becomes the session's terminal
      for (int fd = 0; fd < 3; ++fd) dup2(tty, fd);
      pid_t pid = -1;
      if (platformStart) {
        platform::ProcessOptions options;
        options.account = &owner;
        options.workDir = workDir;
        platform::Process sleeper;
        std::string message;
        if (sleeper.Start("/bin/sleep", {"60"}, options, message)) pid = platform::ProcessId(sleeper);
        sleeper.Detach();
      } else {
        pid = fork();
        if (pid == 0) {
          std::vector<gid_t> groups(owner.groups.begin(), owner.groups.end());
          if (setgroups(groups.size(), groups.data()) == 0 && setresgid(owner.gid, owner.gid, owner.gid) == 0 &&
              setresuid(owner.uid, owner.uid, owner.uid) == 0)
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
          _exit(127);
        }
      }
      (void)!write(report[1], &pid, sizeof pid);
      char c;
      (void)!read(done[0], &c, 1);  // until the test is over
      if (pid > 0) kill(pid, SIGKILL);
      _exit(0);
    }
    close(report[1]);
    close(done[0]);
    pid_t pid = -1;
    if (read(report[0], &pid, sizeof pid) != sizeof pid) pid = -1;
    close(report[0]);
    // Until the sleep sleeps (its start has opened and closed what it needed).
    for (int i = 0; pid > 0 && i < 500; ++i) {
      const std::string call = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/syscall");
      if (call.rfind(std::to_string(SYS_clock_nanosleep) + " ", 0) == 0 || call.rfind(std::to_string(SYS_nanosleep) + " ", 0) == 0)
        break;
      usleep(10000);
    }
    return pid;
  }
  ~TerminalSession() {
    if (done[1] >= 0) close(done[1]);
    if (leader > 0) waitpid(leader, nullptr, 0);
    if (master >= 0) close(master);
  }
};

// The names of a process's environment.
std::string EnvironmentNames(pid_t pid) {
  const std::string text = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> names;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\0', at);
    const std::string entry = text.substr(at, end - at);
    names.push_back(entry.substr(0, entry.find('=')));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

TEST_F(Ownership, AProgramStartedAsTheOwnerHasNothingOfRoots) {
  RootGroups rootGroups;
  platform::Account owner;
  std::string message;
  ASSERT_TRUE(platform::InstallationOwner(root, owner, message)) << message;
  // Root's environment holds what the owner must not see.
  setenv("ROOT_ONLY_NOTE", "root's own", 1);
  setenv("SUITE_TIME_SCALE", "1", 1);
  const std::string vk = root + "/Home/vk";
  TerminalSession session;
  const pid_t pid = session.Start(owner, vk, true);
  unsetenv("ROOT_ONLY_NOTE");
  ASSERT_GT(pid, 0);
  const std::string proc = "/proc/" + std::to_string(pid);
  // Outside root's session, without a terminal, reading /dev/null and writing nowhere of root's,
  // in the installation, with the fixed environment and none of root's groups or capabilities.
  EXPECT_EQ(OwnerFacts("40001", "40011", "40011") + "fds 0:/dev/null 1:/dev/null 2:/dev/null\ntty_nr 0\nsession own\n",
            Facts(std::to_string(pid)));
  char cwd[4096] = {};
  ASSERT_GT(readlink((proc + "/cwd").c_str(), cwd, sizeof cwd - 1), 0);
  EXPECT_EQ(vk, cwd);
  std::string names = EnvironmentNames(pid);
  for (const char* passed : {"TZ ", "SUITE_FAIL_AT ", "ASAN_OPTIONS ", "UBSAN_OPTIONS ", "LSAN_OPTIONS "})
    if (names.find(passed) != std::string::npos) names.erase(names.find(passed), std::strlen(passed));
  EXPECT_EQ("HOME LANG PATH SUITE_TIME_SCALE ", names);
  EXPECT_EQ(std::string::npos, testsupport::ReadFile(proc + "/environ").find("root's own"));
#if defined(__x86_64__)
  // The owner may attach to it (its own program), and finds no terminal to type into.
  const std::string typed = TypeIntoAs(pid, 40001, 40011);
  EXPECT_EQ("0:" + std::to_string(-ENOTTY) + " 1:" + std::to_string(-ENOTTY) + " 2:" + std::to_string(-ENOTTY) +
                " tty:" + std::to_string(-ENXIO),
            typed);

  // The control: the same program, started by a root process in that session that only changes
  // its ids, is the owner's to attach to too, and there the owner types into root's terminal.
  TerminalSession plain;
  const pid_t exposed = plain.Start(owner, vk, false);
  ASSERT_GT(exposed, 0);
  const std::string facts = Facts(std::to_string(exposed));
  EXPECT_EQ(std::string::npos, facts.find("tty_nr 0\n")) << facts;
  EXPECT_NE(std::string::npos, facts.find("0:/dev/pts/")) << facts;
  const std::string control = TypeIntoAs(exposed, 40001, 40011);
  if (testsupport::ReadFile("/proc/sys/dev/tty/legacy_tiocsti").rfind("0", 0) == 0) {
    EXPECT_EQ(0u, control.find("0:" + std::to_string(-EIO))) << control;
    GTEST_SKIP() << "this system has typing into a terminal switched off (dev.tty.legacy_tiocsti=0): the control "
                    "run attaches, but cannot type";
  }
  EXPECT_EQ(0u, control.find("0:0 1:0 2:0 tty:0")) << control;
  pollfd p{plain.master, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 5000));
  char echo[16] = {};
  EXPECT_GT(read(plain.master, echo, sizeof echo), 0);
  EXPECT_EQ('x', echo[0]) << "the typed character reaches root's terminal";
#endif
}

TEST_F(Ownership, AChildStartedAsTheOwnerRunsAsIt) {
  RootGroups rootGroups;
  platform::Account owner;
  std::string message;
  ASSERT_TRUE(platform::InstallationOwner(root, owner, message)) << message;
  platform::ProcessOptions options;
  options.account = &owner;
  const platform::ProcessResult r = platform::RunProcess(
      "/bin/sh", {"-c", "id -u; id -g; id -G; grep -c '^Cap\\(Prm\\|Eff\\|Bnd\\|Amb\\):\t0*$' /proc/self/status; pwd"},
      options, 10000);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ("40001\n40011\n40011\n4\n/\n", r.output);
  options.workDir = dir / "closed";  // not the owner's to enter
  platform::Process refused;
  EXPECT_FALSE(refused.Start("/bin/true", {}, options, message));
  EXPECT_NE(std::string::npos, message.find("Permission denied")) << message;
}

TEST_F(Ownership, WhoMayCreateSites) {
  std::string owner;
  EXPECT_TRUE(platform::RunsAsRoot());
  EXPECT_EQ("root", platform::CurrentUserName());
  EXPECT_FALSE(platform::OwnsPath(root + "/User", owner));
  EXPECT_EQ("40001", owner) << "a user without a name goes by its number";
  EXPECT_TRUE(platform::OwnsPath(root, owner));
  EXPECT_EQ("root", owner);
}

}  // namespace
