// Text-file slots and the small text routines every program leans on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "foundation/pgCommon.h"
#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace foundation;
using testsupport::FastClock;
using testsupport::ScratchDir;

namespace {
std::vector<std::string> Fields(std::string text, const std::string& delimiter, int calls) {
  std::vector<std::string> out;
  for (int i = 0; i < calls; ++i) {
    std::string head;
    SplitAt(delimiter, text, head);
    out.push_back(head);
  }
  return out;
}
}  // namespace

TEST(SplitAt, TakesFieldsInTurn) {
  EXPECT_EQ(Fields("a\t\tc", "\t", 5), (std::vector<std::string>{"a", "", "c", "", ""}));
  EXPECT_EQ(Fields("2026年12月16日", "年", 2), (std::vector<std::string>{"2026", "12月16日"}));
}

TEST(SplitAt, CasesOfTheDelimiter) {
  struct Case {
    std::string text, delimiter, head, rest;
  } cases[] = {
      {"xaY", "A", "x", "Y"},                    // ASCII letters match without regard to case
      {"\x94\x6E" "x年y", "年", "\x94\x6E" "x", "y"},  // 94 6E is not 年 (94 4E)
      {"ソ\\b", "\\", "ソ", "b"},                // never the trail byte of ソ
      {"ソb", "\\", "ソb", ""},
      {"a$MAX=5", "$max=", "a", "5"},
      {"abc", "", "abc", ""},                     // an empty delimiter takes the whole text
      {"abc", ";", "abc", ""},
      {"", ";", "", ""},
      {std::string("a\tb\0c", 5), "\t", "a", "b"},  // the text ends at its first zero byte
  };
  for (const Case& c : cases) {
    std::string text = c.text, head;
    SplitAt(c.delimiter, text, head);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(ReplaceAll, OnePassAtCharacterBoundaries) {
  struct Case {
    std::string from, to, text, expected;
  } cases[] = {
      {"ab", "b", "aab", "ab"},  // the replacement is not searched again
      {"a", "aa", "aba", "aabaa"},
      {"\\", "/", "ソ\\", "ソ/"},
      {"", "x", "abc", "abc"},
      {"A", "x", "a", "a"},      // case-sensitive
      {"%name", "太郎", "[%name][%name]", "[太郎][太郎]"},
      {"\\", "/", std::string(40, 'x') + "ソソ\\ソ", std::string(40, 'x') + "ソソ/ソ"},
      {"x", "y", std::string("ax\0x", 4), std::string("ay\0y", 4)},  // past a zero byte too
      // A quote after a lead byte that it cannot follow as a second byte is a character.
      {"'", "&#39;", "x\x81');", "x\x81&#39;);"},
      {"\"", "&quot;", "\xFC\"\x9F\"", "\xFC&quot;\x9F&quot;"},
      {"$A", "v", "\xE0$A", "\xE0v"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(c.from, c.to, text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(StrToBuf, FillsAFixedFieldWithoutCuttingACharacter) {
  char field[32];
  std::memset(field, 'X', sizeof field);
  StrToBuf("abcdefghijklmnopqrstuvwxy", field, 20);  // 25 bytes into 21
  EXPECT_EQ(std::string(field, 21), "abcdefghijklmnopqrstu");
  EXPECT_EQ(field[21], 'X');  // nothing written past the field

  StrToBuf("abc", field, 20);
  EXPECT_EQ(std::string(field), "abc");
  EXPECT_EQ(field[20], '\0');

  // 20 ASCII bytes and a double-byte character: the character does not fit and stays out whole.
  StrToBuf("abcdefghijklmnopqrsソ", field, 19);
  EXPECT_EQ(std::string(field, 20), std::string("abcdefghijklmnopqrs") + '\0');
}

TEST(TextSlots, ReadingAnswersAbsentAtOnceAndAFailureByItsOwnMessage) {
  ScratchDir dir;
  FastClock clock;
  TextSlots slots;
  std::string message = "kept";
  std::string missing = dir / "missing.dat";
  // Not there: answered at once, no attempt can make it appear.
  EXPECT_EQ(platform::FileAnswer::Absent, slots.OpenTextFileRead(2, missing, message));
  EXPECT_EQ(message, std::string("ファイル Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ! : ") + missing);
  EXPECT_EQ(clock.sleeps(), 0u);
  EXPECT_FALSE(slots[2].IsOpen());
  // There and failing (a device error at the open, or at the look at it): no busy file, and no
  // missing one either.
  const std::string path = dir / "there.dat";
  testsupport::WriteFile(path, "x\r\n");
  for (platform::FaultStep step : {platform::FaultStep::Open, platform::FaultStep::Stat}) {
    message = "kept";
    platform::FailNth(step, 1);
    EXPECT_EQ(platform::FileAnswer::Failed, slots.OpenTextFileRead(2, path, message));
    platform::FailNth(step, 0);
    EXPECT_EQ(message, "Cannot Read : " + path);
    EXPECT_FALSE(slots[2].IsOpen());
  }
  EXPECT_EQ(clock.sleeps(), 0u);
}

TEST(TextSlots, AppendModeCreatesOrExtends) {
  ScratchDir dir;
  TextSlots slots;
  std::string message;
  std::string path = dir / "log.dat";
  // A missing file is created.
  ASSERT_TRUE(slots.OpenTextFileRetry(5, platform::OpenMode::Append, path, message));
  slots[5].WriteLine("one");
  slots[5].Close();
  ASSERT_TRUE(slots.OpenTextFileRetry(5, platform::OpenMode::Append, path, message));
  slots[5].WriteLine("two");
  slots[5].Close();
  EXPECT_EQ(testsupport::ReadFile(path), "one\r\ntwo\r\n");
  EXPECT_TRUE(message.empty());
}

TEST(TextSlots, AppendKeepsWhatAnotherWriterWroteWhileItWaited) {
  ScratchDir dir;
  std::string folder = dir / "Data", path = folder + "/LoginR.dat";
  // Missing at the first attempt; meanwhile another process creates the file and writes to it.
  int pauses = 0;
  platform::SetSleepHook([&](unsigned) {
    if (++pauses == 1) {
      testsupport::MakeDirs(folder);
      testsupport::WriteFile(path, "other\r\n");
    }
  });
  TextSlots slots;
  std::string message;
  EXPECT_TRUE(slots.OpenTextFileRetry(5, platform::OpenMode::Append, path, message));
  platform::SetSleepHook(nullptr);
  slots[5].WriteLine("mine");
  slots[5].Close();
  EXPECT_EQ(testsupport::ReadFile(path), "other\r\nmine\r\n");
}

TEST(TextSlots, ReadingFollowsTheTextConventions) {
  ScratchDir dir;
  std::string path = dir / "t.txt";
  testsupport::WriteFile(path, "a\rb\r\nc\nd\x1A" "after\r\n");
  TextSlots slots;
  std::string message, line;
  ASSERT_EQ(platform::FileAnswer::Present, slots.OpenTextFileRead(3, path, message));
  std::vector<std::string> lines;
  while (slots[3].ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "c", "d"}));
}

TEST(TextSlots, FileHeldByAnotherProcessIsObtainedOnceReleased) {
  ScratchDir dir;
  std::string path = dir / "held.dat";
  testsupport::WriteFile(path, "old\r\n");
  testsupport::Child writer([&](testsupport::Child& self) {
    platform::TextFile file;
    if (!file.Open(path, platform::OpenMode::Append)) return 1;
    self.Ready();
    self.WaitForGo();
    file.Close();
    return 0;
  });
  ASSERT_TRUE(writer.WaitReady());
  // While the other process writes, every attempt fails; the fourth pause lets it go.
  int pauses = 0;
  platform::SetSleepHook([&](unsigned) {
    if (++pauses == 4) {
      writer.Go();
      writer.Wait();
    }
  });
  TextSlots slots;
  std::string message;
  EXPECT_EQ(platform::FileAnswer::Present, slots.OpenTextFileRead(2, path, message));
  platform::SetSleepHook(nullptr);
  EXPECT_EQ(pauses, 4);
  std::string line;
  EXPECT_TRUE(slots[2].ReadLine(line));
  EXPECT_EQ(line, "old");
}

TEST(FileRoutines, SizeAndTime) {
  ScratchDir dir;
  std::string path = dir / "f.dat";
  EXPECT_EQ(GetFileSizeBytes(path), 0);
  platform::LocalTime stamp;
  stamp.year = 1;
  EXPECT_FALSE(GetFileDateTime(path, stamp));
  EXPECT_EQ(stamp.year, 1);
  testsupport::WriteFile(path, "12345");
  EXPECT_EQ(GetFileSizeBytes(path), 5);
  EXPECT_TRUE(GetFileDateTime(path, stamp));
  EXPECT_EQ(stamp.second % 2, 0);
  EXPECT_GE(stamp.year, 2024);
}
