// New files and folders of the file layer: a file asked whether it holds given bytes, the mode a
// new file comes out with whatever the creation mask, folders made where one may be there, and
// names that this process or another maker puts in a folder whose listing is kept, found at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 010000u;
}

}  // namespace

TEST(NewFile, HoldsTellsWhetherTheFileHasExactlyTheBytes) {
  ScratchDir dir;
  WriteFile(dir / "f.htm", "<p>page</p>\r\n");
  WriteFile(dir / "empty", "");
  testsupport::MakeDirs(dir / "folder");
  struct Case {
    const char* what;
    std::string path, bytes;
    bool holds;
  } cases[] = {
      {"the same bytes", dir / "f.htm", "<p>page</p>\r\n", true},
      {"other bytes of the same size", dir / "f.htm", "<p>pagE</p>\r\n", false},
      {"fewer bytes", dir / "f.htm", "<p>page</p>", false},
      {"more bytes", dir / "f.htm", "<p>page</p>\r\n\r\n", false},
      {"an empty file and no bytes", dir / "empty", "", true},
      {"an empty file and some bytes", dir / "empty", "x", false},
      {"no file", dir / "missing", "", false},
      {"a folder", dir / "folder", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.holds, FileHolds(c.path, c.bytes)) << c.what;
}

TEST(NewFile, ComesOutWithTheModeAskedForWhateverTheCreationMask) {
  ScratchDir dir;
  const mode_t saved = ::umask(077);
  for (unsigned mode : {0644u, 0640u, 0600u}) {
    for (mode_t mask : {mode_t(077), mode_t(0), mode_t(027)}) {
      ::umask(mask);
      const std::string path = dir / ("f" + std::to_string(mode) + "_" + std::to_string(mask));
      std::string error;
      ASSERT_TRUE(WriteFileAtomic(path, "x\r\n", error, mode, false)) << error;
      EXPECT_EQ(mode, ModeOf(path)) << std::oct << mode << " under " << mask;
      // A rewrite keeps the mode the file has.
      ASSERT_TRUE(WriteFileAtomic(path, "y\r\n", error, 0666, false)) << error;
      EXPECT_EQ(mode, ModeOf(path)) << std::oct << mode << " rewritten under " << mask;
      EXPECT_EQ("y\r\n", ReadFile(path));
    }
  }
  ::umask(saved);
}

TEST(NewFile, MakeDirTellsWhetherTheFolderWasThere) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  bool existed = true;
  ASSERT_TRUE(MakeDir(dir / "Site/Data", &existed));
  EXPECT_FALSE(existed);
  EXPECT_TRUE(DirExists(dir / "Site/Data"));
  ASSERT_TRUE(MakeDir(dir / "Site/Data", &existed));
  EXPECT_TRUE(existed);
  // A case variant is the folder that is there: nothing new is made.
  ASSERT_TRUE(MakeDir(dir / "site/DATA", &existed));
  EXPECT_TRUE(existed);
  EXPECT_FALSE(testsupport::Exists(dir / "Site/DATA"));
  // A file in the folder's place is no folder.
  WriteFile(dir / "Site/file", "x");
  EXPECT_FALSE(MakeDir(dir / "Site/file", &existed));
  EXPECT_FALSE(existed);
}

TEST(NewFile, NamesInAFolderJustMadeAreFoundAtOnce) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  // Each round makes a folder and, within one tick of the file-time clock, looks into it before
  // and after this process and another maker (plain system calls) put names in it.
  for (int round = 0; round < 30; ++round) {
    const std::string n = std::to_string(round);
    const std::string made = dir / ("Site/New" + n);
    ASSERT_TRUE(MakeDir(made));
    EXPECT_EQ(ResolvePath(dir / ("site/new" + n + "/F.dat")), made + "/F.dat");
    ASSERT_EQ(0, ::close(::open((made + "/f.DAT").c_str(), O_CREAT | O_WRONLY, 0644)));
    EXPECT_EQ(ResolvePath(dir / ("site/new" + n + "/F.dat")), made + "/f.DAT");
    EXPECT_TRUE(FileExists(dir / ("SITE/NEW" + n + "/F.DAT")));
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(made + "/Mine.htm", "m", error, 0644, false)) << error;
    EXPECT_EQ(ResolvePath(made + "/MINE.HTM"), made + "/Mine.htm");
    ASSERT_TRUE(MakeDir(made + "/Sub"));
    ASSERT_EQ(0, ::mkdir((made + "/Sub/theirs").c_str(), 0755));
    EXPECT_TRUE(DirExists(dir / ("site/new" + n + "/SUB/THEIRS")));
    // A name the run added is taken for what it made: a file is no folder, a folder no file.
    EXPECT_TRUE(FileExists(made + "/mine.htm"));
    EXPECT_FALSE(DirExists(made + "/mine.htm"));
    EXPECT_TRUE(DirExists(made + "/sub"));
    EXPECT_FALSE(FileExists(made + "/sub"));
  }
}

TEST(NewFile, AFileAnotherMakerPutsInAListedFolderIsReadAtOnce) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  // A read that finds no file keeps the folder's listing; another maker (plain system calls)
  // then writes the file, in a case variant every other round, and the next read finds it.
  for (int round = 0; round < 30; ++round) {
    const std::string n = std::to_string(round);
    const std::string path = dir / ("Site/f" + n + ".dat");
    TextFile file;
    int error = 0;
    EXPECT_EQ(FileAnswer::Absent, file.OpenRead(path, &error));
    EXPECT_EQ(ENOENT, error);
    const std::string made = dir / (round % 2 ? "Site/F" + n + ".DAT" : "Site/f" + n + ".dat");
    const int fd = ::open(made.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, ::write(fd, "x\r\n", 3));
    ::close(fd);
    ASSERT_EQ(FileAnswer::Present, file.OpenRead(path, &error)) << made << " errno " << error;
    std::string line;
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ("x", line);
    EXPECT_EQ(made, file.Path());
  }
}
