// What a process running as root makes below the installation belongs to the owner and group of
// the installation's folder it lands in (User, Log, tmp, Home/vk/wcount), whichever way the
// file layer makes it; elsewhere, and for a process that is not root, nothing changes. Runs as
// root (as CI does); skipped otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LockFile.h"
#include "platform/Ownership.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

struct Owner {
  long uid = -1, gid = -1;
  unsigned mode = 0;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Owner();
  return Owner{static_cast<long>(st.st_uid), static_cast<long>(st.st_gid), st.st_mode & 07777u};
}

class Ownership : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"ownership"};
  std::string root = dir / "root";
  // Owners as an operator's chown leaves them: numbers of no user on the machine will do.
  const std::vector<std::pair<std::string, Owner>> kept = {
      {"User", {40001, 40011}}, {"Log", {40002, 40012}}, {"tmp", {40003, 40013}},
      {"Home/vk/wcount", {40004, 40014}}};

  void SetUp() override {
    SKIP_UNLESS_ROOT("giving files to another owner");
    for (const auto& k : kept) {
      testsupport::MakeDirs(root + "/" + k.first);
      ASSERT_EQ(0, chown((root + "/" + k.first).c_str(), k.second.uid, k.second.gid)) << k.first;
    }
    platform::SetInstallationRoot(root);
  }
  void TearDown() override { platform::SetInstallationRoot(std::string()); }
};

TEST_F(Ownership, WhatRootMakesBelowAKeptFolderIsThatFoldersOwners) {
  std::string error;
  struct Case {
    const char* what;
    std::string path;  // what is made
    std::function<bool(const std::string&)> make;
    Owner want;        // uid and gid; mode when not 0
  };
  auto rewrite = [&](unsigned mode) {
    return [&, mode](const std::string& p) { return platform::WriteFileAtomic(p, "x\r\n", error, mode); };
  };
  auto textFile = [](platform::OpenMode mode) {
    return [mode](const std::string& p) {
      platform::TextFile f;
      return f.Open(p, mode) && f.WriteLine("x") && f.Close();
    };
  };
  const std::vector<Case> cases = {
      {"a site folder", root + "/User/ns0042", [](const std::string& p) { return platform::MakeDir(p); },
       {40001, 40011, 0755}},
      {"folders made level by level", root + "/User/ns0043/Data",
       [](const std::string& p) { return platform::MakeDirs(p); }, {40001, 40011, 0}},
      {"a register rewritten into being", root + "/User/ns0042/Members.dat", rewrite(0640), {40001, 40011, 0640}},
      {"a page", root + "/User/ns0042/index.htm", rewrite(0644), {40001, 40011, 0644}},
      {"a log", root + "/Log/Ombrane.log", textFile(platform::OpenMode::Rewrite), {40002, 40012, 0}},
      {"an appended record", root + "/User/ns0042/LoginR.dat", textFile(platform::OpenMode::Append),
       {40001, 40011, 0}},
      {"a result file", root + "/tmp/Dummy.sys", rewrite(0644), {40003, 40013, 0}},
      {"a copy", root + "/Home/vk/wcount/ns0042.dat",
       [&](const std::string& p) {
         return platform::WriteFileAtomic(root + "/tmp/count.src", "0001\r\n", error) &&
                platform::CopyFile(root + "/tmp/count.src", p, false);
       },
       {40004, 40014, 0}},
      {"through a link to the installation", dir / "link/User/ns0044",
       [&](const std::string& p) { return symlink(root.c_str(), (dir / "link").c_str()) == 0 && platform::MakeDir(p); },
       {40001, 40011, 0}},
      // Outside the folders that the web server's user keeps, root's file stays root's.
      {"the CGI folder", root + "/Home/vk/new.dat", rewrite(0640), {0, 0, 0640}},
      {"the folder above", root + "/other.dat", rewrite(0644), {0, 0, 0}},
      {"another installation", dir / "elsewhere/User",
       [](const std::string& p) { return platform::MakeDirs(p); }, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.make(c.path)) << c.what;
    const Owner got = OwnerOf(c.path);
    EXPECT_EQ(c.want.uid, got.uid) << c.what;
    EXPECT_EQ(c.want.gid, got.gid) << c.what;
    if (c.want.mode) {
      EXPECT_EQ(c.want.mode, got.mode) << c.what << ": the mode stays as asked";
    }
  }
}

TEST_F(Ownership, ALockLeftBehindBelongsToTheFoldersOwner) {
  testsupport::MakeDirs(root + "/User/dm/Data");
  platform::LockFile lock;
  ASSERT_TRUE(lock.TryAcquire(root + "/User/dm/Data/Members.lck"));
  EXPECT_EQ(40001, OwnerOf(root + "/User/dm/Data/members.lck").uid);  // made in small letters
}

TEST_F(Ownership, AFileThatWasThereKeepsItsOwner) {
  const std::string path = root + "/User/kept.dat";
  testsupport::WriteFile(path, "old\r\n");
  ASSERT_EQ(0, chown(path.c_str(), 40009, 40019));
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomic(path, "new\r\n", error));
  EXPECT_EQ(40009, OwnerOf(path).uid);
  platform::TextFile f;
  ASSERT_TRUE(f.Open(path, platform::OpenMode::Append) && f.WriteLine("more") && f.Close());
  EXPECT_EQ(40009, OwnerOf(path).uid);
  EXPECT_EQ(40019, OwnerOf(path).gid);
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
