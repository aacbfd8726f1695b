// The Linux layer: names without regard to case, plain names, the root rule, sharing, rewrites.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/Ascii.h"
#include "platform/Encoding.h"
#include "platform/FaultSeam.h"
#include "platform/FolderListing.h"
#include "platform/LockFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

TEST(Paths, NamesAreFoundWithoutRegardToCase) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "User/dm/Data");
  WriteFile(dir / "User/dm/Data/NSDATA.dat", "x");
  EXPECT_EQ(ResolvePath(dir / "User/dm/Data/NSDATA.dat"), dir / "User/dm/Data/NSDATA.dat");
  EXPECT_EQ(ResolvePath(dir / "user/DM/data/NsData.dat"), dir / "User/dm/Data/NSDATA.dat");
  EXPECT_EQ(ResolvePath(dir / "USER\\dm\\Data\\new.dat"), dir / "User/dm/Data/new.dat");
  EXPECT_TRUE(FileExists(dir / "User/dm/Data/nsdata.DAT"));
  EXPECT_TRUE(DirExists(dir / "user/dm"));
  // A new file below a missing folder keeps the rest as written.
  EXPECT_EQ(ResolvePath(dir / "User/Other/Data/A.dat"), dir / "User/Other/Data/A.dat");
  // The second byte of a double-byte character is no letter: ア (83 41) is not チ (83 61).
  WriteFile(dir / "User/dm/Data/\x83\x41.dat", "a");
  EXPECT_TRUE(FileExists(dir / "User/dm/Data/\x83\x41.DAT"));
  EXPECT_FALSE(FileExists(dir / "User/dm/Data/\x83\x61.dat"));
  EXPECT_EQ(ResolvePath(dir / "User/dm/Data/\x83\x61.dat"), dir / "User/dm/Data/\x83\x61.dat");
  // A name without a letter (ア's second byte is none) is there as written or not at all.
  for (const std::string name : {"0001", "\x83\x41"}) {
    bool missing = false;
    EXPECT_EQ(ResolvePath(dir / ("User/dm/Data/" + name), missing), dir / ("User/dm/Data/" + name));
    EXPECT_TRUE(missing) << name;
    EXPECT_EQ(ResolvePath(dir / ("user/DM/Data/" + name), missing), dir / ("User/dm/Data/" + name));
    EXPECT_TRUE(missing) << name;
    WriteFile(dir / ("User/dm/Data/" + name), "n");
    EXPECT_TRUE(FileExists(dir / ("User/dm/Data/" + name))) << name;
    EXPECT_TRUE(FileExists(dir / ("USER/dm/data/" + name))) << name;
  }
}

TEST(Paths, NamesMadeDuringTheRunAreFoundAtOnce) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  // Each step looks a name up (reading the folder), then makes it, and looks its case variant
  // up at once, within one tick of the file-time clock: the new name is found every time.
  for (int round = 0; round < 20; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_EQ(ResolvePath(dir / ("site/NEW" + n + "/x.dat")), dir / ("Site/NEW" + n + "/x.dat"));
    ASSERT_TRUE(MakeDir(dir / ("Site/New" + n)));
    EXPECT_EQ(ResolvePath(dir / ("site/NEW" + n + "/x.dat")), dir / ("Site/New" + n + "/x.dat"));
    EXPECT_EQ(ResolvePath(dir / ("Site/new" + n + "/F.dat")), dir / ("Site/New" + n + "/F.dat"));
    WriteFile(dir / ("Site/New" + n + "/f.DAT"), "x");
    EXPECT_EQ(ResolvePath(dir / ("SITE/new" + n + "/F.dat")), dir / ("Site/New" + n + "/f.DAT"));
    ASSERT_TRUE(RemoveFile(dir / ("Site/New" + n + "/f.DAT")));
    EXPECT_EQ(ResolvePath(dir / ("Site/new" + n + "/F.dat")), dir / ("Site/New" + n + "/F.dat"));
  }
  // Relative paths, "." and ".." go through the same lookup.
  EXPECT_EQ(ResolvePath(dir / "site/./NEW0/../new1"), dir / "Site/./New0/../New1");
}

TEST(Paths, NamesMadeByOthersAfterTheRunsOwnChangesAreFound) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  // This process makes files and folders in a folder whose listing it keeps; another maker
  // (here plain system calls, as another process would) adds names right after each change.
  // Each of them is found in its case variant at once.
  for (int round = 0; round < 30; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_EQ(ResolvePath(dir / ("site/MINE" + n + ".dat")), dir / ("Site/MINE" + n + ".dat"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / ("Site/Mine" + n + ".dat"), "x", error));
    ASSERT_EQ(0, ::close(::open((dir / ("Site/other" + n + ".DAT")).c_str(), O_CREAT | O_WRONLY, 0644)));
    EXPECT_EQ(ResolvePath(dir / ("SITE/OTHER" + n + ".dat")), dir / ("Site/other" + n + ".DAT"));
    EXPECT_EQ(ResolvePath(dir / ("site/MINE" + n + ".dat")), dir / ("Site/Mine" + n + ".dat"));
    ASSERT_TRUE(MakeDir(dir / ("Site/Dir" + n)));
    ASSERT_EQ(0, ::mkdir((dir / ("Site/theirs" + n)).c_str(), 0755));
    EXPECT_EQ(ResolvePath(dir / ("site/THEIRS" + n + "/f")), dir / ("Site/theirs" + n + "/f"));
    ASSERT_TRUE(RemoveFile(dir / ("site/mine" + n + ".dat")));
    ASSERT_EQ(0, ::unlink((dir / ("Site/other" + n + ".DAT")).c_str()));
    EXPECT_EQ(ResolvePath(dir / ("Site/OTHER" + n + ".dat")), dir / ("Site/OTHER" + n + ".dat"));
    EXPECT_EQ(ResolvePath(dir / ("Site/MINE" + n + ".dat")), dir / ("Site/MINE" + n + ".dat"));
    EXPECT_EQ(ResolvePath(dir / ("SITE/dir" + n)), dir / ("Site/Dir" + n));
  }
}

TEST(Paths, KindsFromAKeptListingFollowOtherMakersChanges) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  WriteFile(dir / "Site/TOPMENU.DAT", "x");
  EXPECT_FALSE(FileExists(dir / "Site/none.dat"));  // the folder's listing is read and kept
  // Another maker (plain system calls) adds files, folders and links beside it; every question
  // about them is answered as the file system stands.
  for (int round = 0; round < 10; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_TRUE(FileExists(dir / "Site/TopMenu.dat"));
    EXPECT_FALSE(DirExists(dir / "Site/TopMenu.dat"));
    EXPECT_FALSE(FileExists(dir / ("Site/plain" + n)));
    ASSERT_EQ(0, ::close(::open((dir / ("Site/plain" + n)).c_str(), O_CREAT | O_WRONLY, 0644)));
    EXPECT_TRUE(FileExists(dir / ("Site/PLAIN" + n)));
    ASSERT_EQ(0, ::mkdir((dir / ("Site/sub" + n)).c_str(), 0755));
    EXPECT_TRUE(DirExists(dir / ("Site/SUB" + n)));
    EXPECT_FALSE(FileExists(dir / ("Site/sub" + n)));
    ASSERT_EQ(0, ::symlink("TOPMENU.DAT", (dir / ("Site/link" + n)).c_str()));
    EXPECT_TRUE(FileExists(dir / ("Site/Link" + n)));
    ASSERT_EQ(0, ::symlink("nowhere", (dir / ("Site/dead" + n)).c_str()));
    EXPECT_FALSE(PathExists(dir / ("Site/dead" + n)));
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / ("Site/Mine" + n), "x", error));
    EXPECT_TRUE(FileExists(dir / ("Site/MINE" + n)));
    ASSERT_EQ(0, ::unlink((dir / ("Site/plain" + n)).c_str()));
    EXPECT_FALSE(PathExists(dir / ("Site/plain" + n)));
    ASSERT_EQ(0, ::rmdir((dir / ("Site/sub" + n)).c_str()));
    ASSERT_EQ(0, ::close(::open((dir / ("Site/sub" + n)).c_str(), O_CREAT | O_WRONLY, 0644)));
    EXPECT_TRUE(FileExists(dir / ("Site/Sub" + n)));
    EXPECT_FALSE(DirExists(dir / ("Site/Sub" + n)));
  }
}

TEST(Paths, AStepAnswersFromItsOwnReadAndItsOwnChanges) {
  ScratchDir dir;
  testsupport::MakeDirs(dir / "Site");
  WriteFile(dir / "Site/TOPMENU.DAT", "x");
  for (int round = 0; round < 5; ++round) {
    const std::string n = std::to_string(round);
    {
      const ListingStep step;
      // What another maker (plain system calls) did before the step is seen by its first look.
      if (round > 0) {
        EXPECT_EQ(ResolvePath(dir / ("SITE/OTHER" + n + ".dat")), dir / ("Site/other" + n + ".dat"));
      }
      EXPECT_FALSE(FileExists(dir / ("Site/none" + n + ".dat")));
      // Every change this process makes during the step is found under its own spelling.
      std::string error;
      ASSERT_TRUE(WriteFileAtomic(dir / ("Site/Mine" + n + ".dat"), "x", error));
      EXPECT_EQ(ResolvePath(dir / ("site/MINE" + n + ".dat")), dir / ("Site/Mine" + n + ".dat"));
      TextFile log;
      ASSERT_TRUE(log.Open(dir / ("Site/Log" + n + ".txt"), OpenMode::Append));
      log.Close();
      EXPECT_TRUE(FileExists(dir / ("Site/LOG" + n + ".TXT")));
      ASSERT_TRUE(MakeDir(dir / ("Site/Dir" + n)));
      EXPECT_TRUE(DirExists(dir / ("site/DIR" + n)));
      EXPECT_EQ(ResolvePath(dir / ("Site/dir" + n + "/A.dat")), dir / ("Site/Dir" + n + "/A.dat"));
      {
        LockFile lock;
        ASSERT_TRUE(lock.TryAcquire(dir / ("Site/Reg" + n + ".lck")));
        EXPECT_TRUE(FileExists(dir / ("Site/REG" + n + ".LCK")));
      }
      EXPECT_FALSE(FileExists(dir / ("Site/REG" + n + ".LCK")));
      ASSERT_TRUE(RemoveFile(dir / ("Site/MINE" + n + ".dat")));
      EXPECT_FALSE(FileExists(dir / ("Site/mine" + n + ".dat")));
      // A file written whole under a new name is found under any spelling of it.
      ASSERT_TRUE(WriteFileAtomic(dir / ("Site/new" + n + ".dat"), "x", error));
      EXPECT_TRUE(FileExists(dir / ("Site/NEW" + n + ".DAT")));
      // A name that the step's read showed and another maker took away is looked at again.
      EXPECT_TRUE(FileExists(dir / "Site/TopMenu.dat"));
      ASSERT_EQ(0, ::unlink((dir / "Site/TOPMENU.DAT").c_str()));
      EXPECT_FALSE(FileExists(dir / "Site/TopMenu.dat"));
      WriteFile(dir / "Site/TOPMENU.DAT", "x");
      // A name that another maker made after the step's read is taken by this process's
      // creation (the file is replaced, the folder is there).
      WriteFile(dir / ("Site/Theirs" + n + ".dat"), "theirs");
      ASSERT_TRUE(WriteFileAtomic(dir / ("Site/Theirs" + n + ".dat"), "mine", error));
      EXPECT_EQ("mine", ReadFile(dir / ("Site/Theirs" + n + ".dat")));
      ASSERT_EQ(0, ::mkdir((dir / ("Site/Their" + n)).c_str(), 0755));
      EXPECT_TRUE(MakeDir(dir / ("Site/Their" + n)));
      ASSERT_EQ(0, ::close(::open((dir / ("Site/other" + std::to_string(round + 1) + ".dat")).c_str(),
                                  O_CREAT | O_WRONLY, 0644)));
    }
    // Once the step is over, a question is answered from a new look.
    EXPECT_TRUE(FileExists(dir / ("SITE/Other" + std::to_string(round + 1) + ".DAT")));
  }
}

TEST(Paths, CopyTellsWhyNothingWasCopied) {
  ScratchDir dir;
  WriteFile(dir / "from.txt", "bytes");
  WriteFile(dir / "there.txt", "old");
  ASSERT_EQ(0, ::mkfifo((dir / "pipe").c_str(), 0644));
  const struct {
    const char* from;
    const char* to;
    bool failIfExists;
    CopyOutcome outcome;
    const char* after;  // the target's bytes afterwards ("" when there is none)
  } cases[] = {
      {"missing.txt", "new1.txt", false, CopyOutcome::NoSource, ""},
      // No regular file: a source that cannot be read, never a missing one, and never waited for.
      {"pipe", "new2.txt", false, CopyOutcome::SourceFailed, ""},
      {".", "new3.txt", false, CopyOutcome::SourceFailed, ""},
      {"from.txt", "there.txt", true, CopyOutcome::TargetExists, "old"},
      {"FROM.txt", "new4.txt", true, CopyOutcome::Copied, "bytes"},
      {"from.txt", "THERE.txt", false, CopyOutcome::Copied, "bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyFileChecked(dir / c.from, dir / c.to, c.failIfExists), c.outcome) << c.from;
    const std::string target = ResolvePath(dir / c.to);
    EXPECT_EQ(testsupport::Exists(target) ? ReadFile(target) : std::string(), c.after) << c.to;
  }
}

TEST(Paths, BackslashOnlyAtCharacterBoundaries) {
  EXPECT_EQ(ToSlashes("a\\ソ\\b"), "a/ソ/b");  // ソ is 83 5C: its trail byte stays
  EXPECT_EQ(ToSlashes("\x82\x5c\x81\x09\\"), "\x82\x5c\x81\x09/");  // a lead byte and 5C: one character
  EXPECT_EQ(BaseName("dir\\表.dat"), "表.dat");  // 表 is 95 5C
}

TEST(Paths, PlainNames) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"dm", true},     {"サイト", true},  {"ソ", true},  {"a.b", true},
      {"", false},      {".", false},      {"..", false}, {"../x", false},
      {"a/b", false},   {"a\\b", false},   {"c:x", false}, {std::string("a\0b", 3), false},
      {"\x83/..", false},  // a "/" after a lead byte still cuts the path
      {"\x83:x", false},   // a byte that cannot follow a lead byte is a character of its own
      {"\x83\x5c", true},  // ソ
      {"x\x83", true},     // a lead byte at the end is a character of its own
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
}

TEST(Paths, RootFromTheResultFile) {
  struct Case {
    std::string result, root;
  } cases[] = {
      {"/srv/suite/tmp/Dummy.sys", "/srv/suite"},
      {"/tmp/x/root/tmp/Dummy.sys", "/tmp/x/root"},  // a root below /tmp
      {"/site/TMP/r.txt", "/site"},                  // letters without regard to case
      {"/site/out/r.txt", "/site/out/r.txt"},        // no tmp folder: the whole argument
  };
  for (const Case& c : cases) EXPECT_EQ(RootFromResultFile(c.result), c.root) << c.result;
}

TEST(Paths, CallerPathsStayBelowTheirBase) {
  std::string out;
  EXPECT_TRUE(ResolveCallerPath("/root/tmp", "/abs/file", out));
  EXPECT_EQ(out, "/abs/file");
  EXPECT_TRUE(ResolveCallerPath("/root/tmp", "sub/file", out));
  EXPECT_EQ(out, "/root/tmp/sub/file");
  EXPECT_FALSE(ResolveCallerPath("/root/tmp", "../etc/passwd", out));
  EXPECT_FALSE(ResolveCallerPath("/root/tmp", "a\\..\\..\\b", out));
}

TEST(Paths, Wildcards) {
  EXPECT_TRUE(WildcardMatch("*.dat", "Members.DAT"));
  EXPECT_TRUE(WildcardMatch("*.*", "noext"));
  EXPECT_TRUE(WildcardMatch("a?c.txt", "abc.txt"));
  EXPECT_FALSE(WildcardMatch("*.dat", "a.txt"));
  EXPECT_TRUE(WildcardMatch("Start*.htm", "StartO.htm"));
  EXPECT_TRUE(WildcardMatch("\x83\x41*.DAT", "\x83\x41x.dat"));
  EXPECT_FALSE(WildcardMatch("\x83\x61*", "\x83\x41.dat"));  // ア is not チ
}

TEST(Ascii, LettersFoldOnlyWhereTheyAreCharacters) {
  EXPECT_EQ(FoldAsciiText("NsData.DAT"), "nsdata.dat");
  EXPECT_EQ(FoldAsciiText("\x83\x41X\x81\x5A\x81\x31Y"), "\x83\x41x\x81\x5A\x81\x31y");
  EXPECT_TRUE(SameFoldedCp932("\x83\x41.DAT", "\x83\x41.dat"));
  EXPECT_FALSE(SameFoldedCp932("\x83\x41.dat", "\x83\x61.dat"));
}

TEST(TextFile, RewriteThatCannotLockLeavesTheFile) {
  ScratchDir dir;
  std::string path = dir / "shared.dat";
  WriteFile(path, "content\r\n");
  TextFile reader;
  ASSERT_EQ(FileAnswer::Present, reader.OpenRead(path));
  TextFile second;
  EXPECT_EQ(FileAnswer::Present, second.OpenRead(path));  // readers admit readers
  TextFile writer;
  int err = 0;
  EXPECT_FALSE(writer.Open(path, OpenMode::Rewrite, &err));
  EXPECT_EQ(ReadFile(path), "content\r\n");
  reader.Close();
  second.Close();
  ASSERT_TRUE(writer.Open(path, OpenMode::Rewrite));
  EXPECT_EQ(FileAnswer::Failed, reader.OpenRead(path));  // a writer admits nobody
  writer.WriteLine("new");
  writer.Close();
  EXPECT_EQ(ReadFile(path), "new\r\n");
  EXPECT_EQ(FileAnswer::Failed, reader.OpenRead(dir.path()));  // a folder is no text file
}

TEST(TextFile, AReadThatCannotBeHadIsNoAbsentFile) {
  testsupport::FastClock clock;
  ScratchDir dir;
  const std::string path = dir / "held.dat";
  WriteFile(path, "content\r\n");
  testsupport::MakeDirs(dir / "folder");
  TextFile writer;  // a writer in place holds the file exclusively
  ASSERT_TRUE(writer.Open(path, OpenMode::Append));
  struct Case {
    std::string path;
    bool absent;
  } cases[] = {
      {path, false},                      // held by a writer
      {dir / "missing.dat", true},        // not there
      {dir / "nofolder/x.dat", true},     // below a missing folder
      {dir / "folder", false},            // a folder is no text file, and no missing one
  };
  for (const Case& c : cases) {
    std::string bytes;
    int error = 0;
    const unsigned sleeps = clock.sleeps();
    EXPECT_EQ(c.absent ? FileAnswer::Absent : FileAnswer::Failed, ReadWholeFile(c.path, bytes, &error))
        << c.path;
    EXPECT_EQ(c.absent, NoSuchFile(error)) << c.path << " errno " << error;
    // A file held by its writer is waited for through the attempts of a text file; a file
    // that is not there answers at once.
    EXPECT_EQ(c.path == path ? 29u : 0u, clock.sleeps() - sleeps) << c.path;
    TextFile file;
    error = 0;
    EXPECT_EQ(c.absent ? FileAnswer::Absent : FileAnswer::Failed, file.OpenRead(c.path, &error))
        << c.path;
    EXPECT_EQ(c.absent, NoSuchFile(error)) << c.path << " errno " << error;
  }
  writer.Close();
  // A lock that fails on request is a file that cannot be had for that attempt: the next
  // attempt reads it.
  FailNth(FaultStep::Lock, 1);
  std::string bytes;
  int error = 0;
  const unsigned sleeps = clock.sleeps();
  EXPECT_EQ(FileAnswer::Present, ReadWholeFile(path, bytes, &error));
  EXPECT_EQ(1u, clock.sleeps() - sleeps);
  EXPECT_EQ(bytes, "content\r\n");
}

TEST(TextFile, AtomicRewriteKeepsOldContentOnFailure) {
  ScratchDir dir;
  std::string path = dir / "page.htm", error;
  WriteFile(path, "old");
  FailNth(FaultStep::Write, 1);
  EXPECT_FALSE(WriteFileAtomic(path, "new", error));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_TRUE(WriteFileAtomic(path, "new", error));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ListDir(dir.path(), "*").size(), 1u);
}

// A flush whose write fails (a full disk) takes back its own bytes only: what earlier flushes of
// the same opening wrote stays, after the bytes the file had when it was opened.
TEST(TextFile, FailedFlushKeepsWhatEarlierFlushesWrote) {
  struct Case {
    const char* name;
    OpenMode mode;
    const char* after;
  } cases[] = {
      {"append", OpenMode::Append, "old\r\nfirst\r\n"},
      {"rewrite", OpenMode::Rewrite, "first\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir / "Log.txt";
    WriteFile(path, "old\r\n");
    TextFile file;
    ASSERT_TRUE(file.Open(path, c.mode));
    ASSERT_TRUE(file.WriteLine("first") && file.Flush());
    FailNth(FaultStep::Write, 1);
    EXPECT_FALSE(file.WriteLine("a second record, longer than the first") && file.Flush());
    FailNth(FaultStep::Write, 0);
    file.Close();
    EXPECT_BYTES_EQ(c.after, ReadFile(path)) << c.name;
  }
}

// The folder sync after the new file is in place is the last step of a rewrite: when it fails,
// the rewrite answers false, so the file must be as it was (or absent again), with no temporary.
TEST(TextFile, FailedFolderSyncPutsTheOldStateBack) {
  struct Case {
    const char* old;  // nullptr: no file before
  } cases[] = {{"old\r\n"}, {""}, {nullptr}};
  for (bool unnamed : {true, false})
  for (const Case& c : cases) {
    SetUnnamedTemporaries(unnamed);
    ScratchDir dir;
    std::string path = dir / "Reg.dat", error;
    if (c.old) {
      WriteFile(path, c.old);
      ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    }
    FailNth(FaultStep::Sync, 2);  // 1: the new content, 2: the folder
    EXPECT_FALSE(WriteFileAtomic(path, "new\r\n", error));
    FailNth(FaultStep::Sync, 0);
    if (c.old) {
      EXPECT_EQ(ReadFile(path), c.old);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u);
    } else {
      EXPECT_FALSE(FileExists(path));
    }
    size_t names = 0;  // hidden ones (temporaries) counted too
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names += e.exists();
    EXPECT_EQ(names, c.old ? 1u : 0u) << unnamed;
    SetUnnamedTemporaries(true);
  }
}

TEST(Encoding, Cp932RoundTrip) {
  const std::string sjis = "ソ～①";
  EXPECT_EQ(sjis, std::string("\x83\x5C\x81\x60\x87\x40"));
  EXPECT_EQ(Cp932ToUtf8(sjis), u8"ソ～①");
  EXPECT_EQ(Utf8ToCp932(u8"ソ～①"), sjis);
}

namespace {
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

TEST(TextFile, WriterKilledBeforeItsRenameLeavesNothingAfterTheNextWriter) {
  // With unnamed temporaries and, as in a folder without them, with named ones; over an old file
  // and for a new one. A writer dies with its temporary written; the next writer of the file
  // leaves the file alone in its folder. A live writer's temporary stays: its rename still works.
  for (bool unnamed : {true, false}) {
    SetUnnamedTemporaries(unnamed);
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") +
                   (existing ? ", old file" : ", new file"));
      ScratchDir dir;
      const std::string path = dir / "r.dat";
      if (existing) WriteFile(path, "old");
      {
        testsupport::Child writer([&](testsupport::Child& self) {
          FileRewrite w;
          if (!w.Hold(path) || !w.Write(std::string(300000, 'x'))) return 1;
          self.Ready();
          self.WaitForGo();
          _exit(0);  // dies before its commit
        });
        ASSERT_TRUE(writer.WaitReady());
      }
      EXPECT_EQ(Names(dir.path()).size(), unnamed ? (existing ? 1u : 0u) : (existing ? 2u : 1u));
      std::string error;
      EXPECT_TRUE(WriteFileAtomic(path, "new", error)) << error;
      EXPECT_EQ(ReadFile(path), "new");
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"r.dat"});
      if (existing) continue;
      const std::string other = dir / "n.dat";
      testsupport::Child live([&](testsupport::Child& self) {
        FileRewrite w;
        if (!w.Hold(other) || !w.Write("theirs")) return 1;
        self.Ready();
        self.WaitForGo();
        return w.Commit(0644) ? 0 : 2;
      });
      ASSERT_TRUE(live.WaitReady());
      EXPECT_TRUE(WriteFileAtomic(other, "mine", error)) << error;
      live.Go();
      EXPECT_EQ(live.Wait(), 0);
      EXPECT_EQ(ReadFile(other), "theirs");
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"n.dat", "r.dat"}));
    }
  }
  SetUnnamedTemporaries(true);
}
