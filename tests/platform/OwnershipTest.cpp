// Root works inside the installation only with the powers of the owner of <root>/User. A program
// that takes the owner for good runs with its user, group and groups and cannot go back; the
// settings tool's thread lends itself the owner's file-system powers, so what it makes below
// the root is the owner's without a chown and a planted link gives no more than the owner has;
// nothing root makes is given away; a child started as the owner runs as it. Runs as root (as
// CI does); skipped otherwise.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

TEST_F(Ownership, WhatTheLentThreadMakesIsTheOwnersAndLinksGiveNoMore) {
  std::string error;
  ASSERT_EQ(0, symlink((dir / "secret").c_str(), (root + "/Log/Ombrane.log").c_str()));
  ASSERT_EQ(0, symlink((dir / "closed/new.dat").c_str(), (root + "/tmp/Dummy.sys").c_str()));
  ASSERT_EQ(0, symlink((dir / "closed").c_str(), (root + "/User/ns0042").c_str()));
  const std::vector<std::string> before = Credentials("/proc/thread-self/status");
  std::vector<std::string> during, otherThread;
  // A thread that was running before the powers were lent looks at itself while they are.
  std::promise<void> lent;
  std::thread other([&, seen = lent.get_future()]() mutable {
    seen.wait();
    otherThread = Credentials("/proc/thread-self/status");
  });
  {
    platform::OwnerPowers owner(root);
    ASSERT_TRUE(owner.Taken()) << owner.Message();
    ASSERT_NE(nullptr, owner.Lent());
    EXPECT_EQ(40001u, owner.Lent()->uid);
    during = Credentials("/proc/thread-self/status");
    lent.set_value();
    other.join();
    struct Case {
      const char* what;
      std::string path;
      std::function<bool(const std::string&)> make;
    };
    auto rewrite = [&](const std::string& p) { return platform::WriteFileAtomic(p, "x\r\n", error); };
    platform::LockFile lock;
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
        {"a lock", root + "/User/ns0043/members.lck", [&](const std::string& p) { return lock.TryAcquire(p); }},
    };
    for (const auto& c : made) {
      ASSERT_TRUE(c.make(c.path)) << c.what;
      EXPECT_EQ(uid, OwnerOf(c.path).uid) << c.what;
      EXPECT_EQ(gid, OwnerOf(c.path).gid) << c.what;
    }
    // Through the planted links only the owner's powers reach: refused.
    const std::vector<Case> refused = {
        {"a log linked to a root-only file", root + "/Log/Ombrane.log", append},
        {"a result file linked into a closed folder", root + "/tmp/Dummy.sys", rewrite},
        {"a site folder linked to a closed folder", root + "/User/ns0042/Data", [](const std::string& p) { return platform::MakeDirs(p); }},
    };
    for (const auto& c : refused) EXPECT_FALSE(c.make(c.path)) << c.what;
    std::string bytes;
    EXPECT_FALSE(platform::ReadWholeFile(root + "/Log/Ombrane.log", bytes)) << "read through the link";
  }
  EXPECT_EQ(std::vector<std::string>({"0\t0\t0\t0", "0\t0\t0\t0", before[2]}), before) << "root before";
  EXPECT_EQ(std::vector<std::string>({"0\t0\t0\t40001", "0\t0\t0\t40011", "40011"}), during);
  EXPECT_EQ(before, otherThread) << "another thread keeps its powers";
  EXPECT_EQ(before, Credentials("/proc/thread-self/status")) << "root again afterwards";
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
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool taken;
    std::string credentials;  // Uid, Gid and Groups lines joined by "|"; empty: refused
  };
  const std::string users = root + "/User";
  const std::vector<Case> cases = {
      {"a user without a name: its number and the folder's group", [] {}, true,
       "40001\t40001\t40001\t40001|40011\t40011\t40011\t40011|40011"},
      {"the web server's user, with its groups", [&] { ASSERT_EQ(0, chown(users.c_str(), 33, 33)); }, true,
       "33\t33\t33\t33|33\t33\t33\t33|33"},
      {"an installation of root's own: root stays", [&] { ASSERT_EQ(0, chown(users.c_str(), 0, 0)); }, true, ""},
      {"no User folder", [&] { ASSERT_EQ(0, rename(users.c_str(), (root + "/User.gone").c_str())); }, false, ""},
      {"User a link", [&] { ASSERT_EQ(0, symlink("User.gone", users.c_str())); }, false, ""},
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
        const std::vector<std::string> now = Credentials("/proc/self/status");
        out += now[0] + "|" + now[1] + "|" + now[2] + "\n";
        out += setuid(0) == 0 || seteuid(0) == 0 || setgid(0) == 0 ? "back to root\n" : "no way back\n";
        out += prctl(PR_GET_DUMPABLE) == 0 ? "not dumpable\n" : "dumpable\n";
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
    if (!c.taken) {
      EXPECT_EQ(0u, got.find("refused:" + users)) << c.what << ": " << got;
    } else if (c.credentials.empty()) {
      EXPECT_EQ("taken\n", got) << c.what;
    } else {
      EXPECT_EQ("taken\n" + c.credentials + "\nno way back\nnot dumpable\n", got) << c.what;
    }
  }
}

TEST_F(Ownership, AChildStartedAsTheOwnerRunsAsIt) {
  platform::Account owner;
  std::string message;
  ASSERT_TRUE(platform::InstallationOwner(root, owner, message)) << message;
  platform::ProcessOptions options;
  options.account = &owner;
  const platform::ProcessResult r =
      platform::RunProcess("/bin/sh", {"-c", "id -u; id -g; id -G; cat /proc/self/status | grep -c '^CapEff:\t0*$'"},
                           options, 10000);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("40001\n40011\n40011\n1\n", r.output);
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
