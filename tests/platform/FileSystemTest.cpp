// The file layer on a file system that keeps time stamps in whole seconds (an ext4 image with
// 128-byte inodes): a change within the second of a look leaves the folder's stamps as they
// were, and every file is still found as it is. And a new file whose name is taken at every
// attempt ends in a bounded number of rounds with a failure, not a crash.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/FaultSeam.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ScratchMount;

namespace {

bool Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  return fd >= 0 && ::close(fd) == 0;
}

}  // namespace

TEST(WholeSecondFileSystem, ChangesWithinTheSecondOfALookAreSeen) {
  SKIP_UNLESS_ROOT("mounting a file system");
  ScratchMount fs(ScratchMount::Kind::WholeSecondExt4, 8192);
  ASSERT_TRUE(fs.ok()) << fs.error();
  const std::string site = fs / "Site";
  testsupport::MakeDirs(site);
  // Another maker's changes (plain system calls, as another process makes them) follow each of
  // this process's looks at once, mostly within one second: the folder's stamp stays the same.
  for (int round = 0; round < 40; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_FALSE(FileExists(site + "/made" + n + ".dat")) << n;  // the folder is read
    ASSERT_TRUE(Touch(site + "/MADE" + n + ".DAT"));
    EXPECT_TRUE(FileExists(site + "/made" + n + ".dat")) << n;
    EXPECT_EQ(site + "/MADE" + n + ".DAT", ResolvePath(site + "/Made" + n + ".dat"));
    ASSERT_EQ(0, ::rename((site + "/MADE" + n + ".DAT").c_str(), (site + "/Made" + n + ".dat").c_str()));
    EXPECT_EQ(site + "/Made" + n + ".dat", ResolvePath(site + "/MADE" + n + ".DAT")) << n;
    std::string bytes;
    EXPECT_EQ(FileAnswer::Present, ReadWholeFile(site + "/made" + n + ".DAT", bytes)) << n;
    ASSERT_EQ(0, ::unlink((site + "/Made" + n + ".dat").c_str()));
    EXPECT_FALSE(PathExists(site + "/MADE" + n + ".dat")) << n;
    // A register written anew where another maker put its file just before: the other's file
    // is the one replaced, under its own spelling.
    ASSERT_TRUE(Touch(site + "/Reg" + n + ".dat"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(site + "/REG" + n + ".DAT", "0001\r\n", error)) << error;
    EXPECT_EQ("0001\r\n", testsupport::ReadFile(site + "/Reg" + n + ".dat"));
    EXPECT_FALSE(testsupport::Exists(site + "/REG" + n + ".DAT"));
  }
}

TEST(WholeSecondFileSystem, ConcurrentMakersAndLookersInOneFolder) {
  SKIP_UNLESS_ROOT("mounting a file system");
  ScratchMount fs(ScratchMount::Kind::WholeSecondExt4, 8192);
  ASSERT_TRUE(fs.ok()) << fs.error();
  const std::string site = fs / "Site";
  testsupport::MakeDirs(site);
  constexpr int kKept = 8, kRounds = 150;
  for (int k = 0; k < kKept; ++k) ASSERT_TRUE(testsupport::WriteFile(site + "/Keep" + std::to_string(k) + ".dat", "k"));
  // Two makers create, rename to another case and delete files of their own names; two
  // lookers ask, in other spellings, for the files that stay, and for each maker's file while
  // it is there for certain (between its own steps, a maker's name is looked for by itself).
  auto maker = [&](const std::string& tag) {
    return [&site, tag](testsupport::Child& c) {
      c.Ready();
      c.WaitForGo();
      for (int r = 0; r < kRounds; ++r) {
        const std::string a = site + "/" + tag + std::to_string(r) + ".DAT";
        const std::string b = site + "/" + tag + std::to_string(r) + ".dat";
        if (!Touch(a)) return 1;
        if (!FileExists(site + "/" + tag + std::to_string(r) + ".Dat")) return 2;
        if (::rename(a.c_str(), b.c_str()) != 0) return 3;
        if (ResolvePath(a) != b) return 4;
        if (::unlink(b.c_str()) != 0) return 5;
        if (PathExists(a)) return 6;
      }
      return 0;
    };
  };
  auto looker = [&](testsupport::Child& c) {
    c.Ready();
    c.WaitForGo();
    for (int r = 0; r < kRounds * 2; ++r) {
      const std::string k = std::to_string(r % kKept);
      if (!FileExists(site + "/KEEP" + k + ".DAT")) return 10;
      if (ResolvePath(site + "/keep" + k + ".DAT") != site + "/Keep" + k + ".dat") return 11;
      std::string bytes;
      if (ReadWholeFile(site + "/kEEP" + k + ".dat", bytes) != FileAnswer::Present || bytes != "k") return 12;
      if (FileExists(site + "/none" + k)) return 13;
    }
    return 0;
  };
  testsupport::Child m1(maker("ma")), m2(maker("mb")), l1(looker), l2(looker);
  for (testsupport::Child* c : {&m1, &m2, &l1, &l2}) ASSERT_TRUE(c->WaitReady());
  for (testsupport::Child* c : {&m1, &m2, &l1, &l2}) c->Go();
  EXPECT_EQ(0, m1.Wait(120));
  EXPECT_EQ(0, m2.Wait(120));
  EXPECT_EQ(0, l1.Wait(120));
  EXPECT_EQ(0, l2.Wait(120));
}

TEST(NewFileName, TakenAtEveryAttemptEndsInAFailure) {
  testsupport::ScratchDir dir;
  FailNth(FaultStep::Create, -1);  // every link of a new file finds its name taken
  std::string error;
  const bool written = WriteFileAtomic(dir / "New.dat", "x\r\n", error);
  FailNth(FaultStep::Create, 0);
  EXPECT_FALSE(written);
  EXPECT_EQ("Cannot Write " + (dir / "New.dat"), error);
  EXPECT_FALSE(testsupport::Exists(dir / "New.dat"));
  // The next writer, with nothing in its way, makes the file.
  ASSERT_TRUE(WriteFileAtomic(dir / "New.dat", "x\r\n", error)) << error;
  EXPECT_EQ("x\r\n", testsupport::ReadFile(dir / "New.dat"));
}
