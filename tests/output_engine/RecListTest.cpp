// The record-list file (read, then deleted), the keyword list and the hidden-item list.
#include <gtest/gtest.h>
#include <unistd.h>

#include "output_engine/RecList.h"
#include "platform/FaultSeam.h"
#include "support/TestSupport.h"

namespace {

using namespace output_engine;

// The file holds four lines, and the test expects four records. A line with no "REC:" mark still
// counts and is stored as item 0, key 0 and empty text. A key that is not a number ("ab") gives
// key 0 but keeps its item and text. A two-byte text whose second byte is a backslash is stored
// exactly as read.
TEST(RecList, RecordListFileIsReadAndDeleted) {
  testsupport::ScratchDir dir("reclist");
  LantrelRun run;
  run.ROOT = dir.path();
  testsupport::MakeDirs(dir / "tmp");
  // Lines end in CR LF, and a TAB separates the "REC:<item>-<key>" name from the text.
  testsupport::WriteFile(dir / "tmp/rec.sys", "REC:3-0012\ton\r\nno mark here\r\nREC:x-5\tt\r\n"
                                              "REC:12-ab\t\x83\x5c\r\n");
  std::string message;
  ASSERT_TRUE(ReadRecordFile(run, "tmp/rec.sys", message));
  EXPECT_FALSE(testsupport::Exists(dir / "tmp/rec.sys"));
  ASSERT_EQ(4, run.RecCount);
  // The three record arrays hold one entry more than RecCount; here it is five entries for four
  // records.
  ASSERT_EQ(5u, run.arRecItem.size());
  EXPECT_EQ(3, run.arRecItem[0]);
  EXPECT_EQ(12, run.arRecNum[0]);
  EXPECT_EQ("on", run.arRecText[0]);
  EXPECT_EQ(0, run.arRecItem[1]);
  EXPECT_EQ(0, run.arRecNum[1]);
  EXPECT_EQ("", run.arRecText[1]);
  EXPECT_EQ(0, run.arRecItem[2]);  // a failed item number leaves the key number 0 too
  EXPECT_EQ(0, run.arRecNum[2]);
  EXPECT_EQ(12, run.arRecItem[3]);
  EXPECT_EQ(0, run.arRecNum[3]);
  EXPECT_EQ("\x83\x5c", run.arRecText[3]);
  // The extra last entry is item 0 with empty text, after the four read records.
  EXPECT_EQ(0, run.arRecItem[4]);
  EXPECT_EQ("", run.arRecText[4]);
}

// A path is refused when it names a missing file or resolves outside ROOT. That covers relative
// and absolute ".." steps, a symlink to a file outside, and a symlink to a directory outside.
TEST(RecList, RecordListFileMissingOrOutsideTheRoot) {
  testsupport::ScratchDir dir("reclist");
  LantrelRun run;
  run.ROOT = dir.path() + "/root";
  testsupport::MakeDirs(run.ROOT + "/tmp");
  testsupport::WriteFile(dir / "outside.sys", "REC:1-1\ton\r\n");
  // Both links lie inside ROOT but point outside it: one to the file, one to the scratch directory
  // above ROOT.
  ASSERT_EQ(0, symlink((dir / "outside.sys").c_str(), (run.ROOT + "/tmp/link.sys").c_str()));
  ASSERT_EQ(0, symlink(dir.path().c_str(), (run.ROOT + "/tmp/up").c_str()));
  // Each of these names the file outside the root (or nothing): it is neither read nor deleted.
  const std::string outside[] = {
      "missing.sys",
      "../outside.sys",
      dir / "outside.sys",
      run.ROOT + "/../outside.sys",
      run.ROOT + "/tmp/./../../outside.sys",
      run.ROOT + "/tmp/link.sys",
      run.ROOT + "/tmp/up/outside.sys",
  };
  // A refused path leaves message empty, unlike a read failure, and RecCount stays 0. The outside
  // file is never deleted.
  for (const std::string& name : outside) {
    std::string message;
    EXPECT_FALSE(ReadRecordFile(run, name, message)) << name;
    EXPECT_EQ("", message) << name;
    EXPECT_EQ(0, run.RecCount) << name;
    EXPECT_TRUE(testsupport::Exists(dir / "outside.sys")) << name;
  }
  // An absolute path below the root is the caller's file: read and deleted.
  testsupport::WriteFile(run.ROOT + "/tmp/rec.sys", "REC:1-1\ton\r\n");
  std::string message;
  // The ".." here stays below ROOT, so the path resolves to ROOT/tmp/rec.sys and is accepted.
  EXPECT_TRUE(ReadRecordFile(run, run.ROOT + "/tmp/../tmp/rec.sys", message));
  EXPECT_EQ(1, run.RecCount);
  EXPECT_FALSE(testsupport::Exists(run.ROOT + "/tmp/rec.sys"));
}

TEST(RecList, ARecordListCutShortByAFailedReadIsNeitherListedNorDeleted) {
  // A list longer than one read, whose second read (or its open, or the look at it) fails: no
  // record of it is taken and the file stays for a run that can read it whole.
  testsupport::ScratchDir dir("reclist");
  LantrelRun run;
  run.ROOT = dir.path();
  testsupport::MakeDirs(dir / "tmp");
  std::string text;
  // Each line is 13 to 16 bytes, so 2000 lines exceed 20000 bytes and need more than one read.
  for (int i = 1; i <= 2000; ++i) text += "REC:3-" + std::to_string(i) + "\ton\r\n";
  ASSERT_GT(text.size(), 20000u);
  const struct {
    platform::FaultStep step;
    int nth;
  } cases[] = {{platform::FaultStep::Read, 2}, {platform::FaultStep::Read, 1},
               {platform::FaultStep::Open, 1}, {platform::FaultStep::Stat, 1}};
  for (const auto& c : cases) {
    // The trace number tells the four cases apart in a failure report.
    SCOPED_TRACE(static_cast<int>(c.step) * 10 + c.nth);
    testsupport::WriteFile(dir / "tmp/rec.sys", text);
    // Reset for each case, since one LantrelRun serves every case.
    run.RecCount = 0;
    std::string message;
    // Arms a failure of the nth call of that step; the call with 0 below disarms it before the
    // next expectation.
    platform::FailNth(c.step, c.nth);
    EXPECT_FALSE(ReadRecordFile(run, "tmp/rec.sys", message));
    platform::FailNth(c.step, 0);
    EXPECT_EQ("Cannot Read tmp/rec.sys", message);
    EXPECT_EQ(0, run.RecCount);
    EXPECT_TRUE(testsupport::Exists(dir / "tmp/rec.sys"));
  }
  // With no fault armed the same file is read whole: all 2000 records are taken and the file is
  // deleted.
  std::string message;
  EXPECT_TRUE(ReadRecordFile(run, "tmp/rec.sys", message));
  EXPECT_EQ(2000, run.RecCount);
  EXPECT_FALSE(testsupport::Exists(dir / "tmp/rec.sys"));
}

// Words split at commas and stop at the first empty field, so "a,b,,c" keeps only a and b. A
// trailing comma adds nothing. With 7 as the last argument, at most eight words are kept.
// Multi-byte words stay whole.
TEST(RecList, Keywords) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"a,b,,c", {"a", "b"}},
      {"single", {"single"}},
      {"1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"x,", {"x"}},
      {"", {}},
      {"ソ,表", {"ソ", "表"}},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    SetKeyword(run, c.text, run.keywordCount, run.keywords, 7);
    ASSERT_EQ(static_cast<int>(c.words.size()), run.keywordCount) << c.text;
    for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(c.words[k], run.keywords[k]) << c.text;
  }
}

// Item numbers follow "=" and are separated by ";". The list stops at the first empty or
// non-numeric field. Text without "=" gives none, and 99999 gives none. arHideItem always holds
// one entry more than HideCount, and that last entry is 0.
TEST(RecList, HiddenItems) {
  struct Case {
    const char* text;
    std::vector<short> items;
  };
  const Case cases[] = {
      {"x=3;5;7", {3, 5, 7}}, {"x=3;;7", {3}},  {"3;5", {}},
      {"x=", {}},             {"h=4;a;5", {4}}, {"h=99999;1", {}},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    SetHihyoujiItem(run, c.text);
    ASSERT_EQ(static_cast<int>(c.items.size()), run.HideCount) << c.text;
    ASSERT_EQ(c.items.size() + 1, run.arHideItem.size()) << c.text;
    for (size_t k = 0; k < c.items.size(); ++k) EXPECT_EQ(c.items[k], run.arHideItem[k]);
    EXPECT_EQ(0, run.arHideItem.back());
  }
}

}  // namespace
