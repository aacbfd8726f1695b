// Passing over lines of a text file without reading them: the same line ends as ReadLine
// (LF, CR LF, 0x1A ending the file, a last line without its end), across read blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

TEST(TextFileSkip, SkipsAsManyLinesAsReadLineWouldRead) {
  testsupport::ScratchDir dir("skip");
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  const std::pair<std::string, long long> files[] = {
      {"a\r\nb\nc", 3}, {"a\r\nb\r\n", 2}, {"", 0}, {"a\r\n\x1A" "b\r\n", 1},
      {"a\r\nb\x1A" "c\r\n", 2}, {big, 20000},
  };
  for (const auto& f : files) {
    testsupport::WriteFile(dir / "t.txt", f.first);
    platform::TextFile file;
    ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
    EXPECT_EQ(f.second, file.SkipLines(1000000));
    EXPECT_TRUE(file.AtEnd());
  }
  testsupport::WriteFile(dir / "t.txt", big);
  platform::TextFile file;
  ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
  EXPECT_EQ(0, file.SkipLines(0));
  EXPECT_EQ(12345, file.SkipLines(12345));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ("line 12345", line);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ("line 12346", line);
}


// Passing over k lines and then reading one gives the line that reading k+1 lines ends on, for
// line lengths around the counted spans and read blocks, lines longer than both, lone CRs and
// an end mark far into the file.
TEST(TextFileSkip, LandsOnTheLineReadingWouldReach) {
  testsupport::ScratchDir dir("skipmix");
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    const size_t length = i % 97 == 0 ? 200000 + i : static_cast<size_t>((i * 37) % 300);
    std::string line = std::to_string(i) + std::string(length, i % 5 == 0 ? '\r' : 'x');
    text += line + (i % 3 == 0 ? "\n" : "\r\n");
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(line);
  }
  testsupport::WriteFile(dir / "t.txt", text + "last\x1A" "after\r\n");
  for (long long k : {0LL, 1LL, 44LL, 97LL, 98LL, 1000LL, 2998LL, 2999LL}) {
    platform::TextFile file;
    ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
    ASSERT_EQ(k, file.SkipLines(k));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(lines[static_cast<size_t>(k)], line) << k;
    if (k != 2999) continue;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ("last", line);  // up to the mark, which ends the file
    EXPECT_FALSE(file.ReadLine(line));
  }
  platform::TextFile file;
  ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
  EXPECT_EQ(3001, file.SkipLines(5000));  // the line before the mark counts, nothing after it
  EXPECT_TRUE(file.AtEnd());
}
}  // namespace

namespace {

// Reading goes through a block that grows for long lines and holds a small file whole: lines,
// skips and the raw rest come out the same whatever the sizes.
TEST(TextFileRead, LinesAcrossBlocksAndTheRawRest) {
  testsupport::ScratchDir dir("read");
  const std::string longLine(300000, 'x');  // longer than a read block
  std::string text = "first\r\n" + longLine + "\r\nlone\rcr\nlast";
  testsupport::WriteFile(dir / "t.txt", text);
  platform::TextFile file;
  ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ("first", line);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(longLine, line);
  std::string rest;
  ASSERT_TRUE(file.ReadRest(rest));
  EXPECT_EQ("lone\rcr\nlast", rest);
  EXPECT_FALSE(file.ReadLine(line));

  // A whole file read raw, larger than one block, and an empty one.
  for (const std::string& bytes : {text + text, std::string()}) {
    testsupport::WriteFile(dir / "w.txt", bytes);
    std::string all;
    ASSERT_EQ(platform::FileAnswer::Present, platform::ReadWholeFile(dir / "w.txt", all));
    EXPECT_EQ(bytes, all);
  }
}

// The lines ReadLine gives: CRs dropped wherever they stand, 0x1A ending the file within a line,
// long lines with CRs across read blocks.
TEST(TextFileRead, LinesAsRead) {
  testsupport::ScratchDir dir("lines");
  std::string longCr;
  for (int i = 0; i < 40000; ++i) longCr += "ab\rc";
  std::string longPlain;
  for (int i = 0; i < 40000; ++i) longPlain += "abc";
  const std::pair<std::string, std::vector<std::string>> files[] = {
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"\r\r\n\rx\ry\r\n\n", {"", "xy", ""}},
      {"a\rb\x1A" "c\r\nd", {"ab"}},
      {"\x1A", {}},
      {"one\r\n\x1A", {"one"}},
      {longCr + "\r\n" + longCr + "\x1A", {longPlain, longPlain}},
  };
  for (const auto& f : files) {
    testsupport::WriteFile(dir / "t.txt", f.first);
    platform::TextFile file;
    ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "t.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(f.second, lines) << f.first.substr(0, 40);
  }
}

// A file's stamp tells a file that was changed, also within one tick of the file-time clock,
// when the stamp was steady: rewritten in place with as many bytes, replaced, appended to.
TEST(TextFileRead, StampShowsEveryChange) {
  testsupport::ScratchDir dir("stamp");
  const std::string path = dir / "s.txt";
  for (int round = 0; round < 50; ++round) {
    testsupport::WriteFile(path, "aaaa\r\n");
    platform::FileStamp read;
    {
      platform::TextFile file;
      ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(path));
      read = file.Stamp();
    }
    platform::FileStamp now;
    ASSERT_TRUE(platform::StampOf(path, now));
    if (!read.Steady()) continue;  // the caller may not keep what it read
    EXPECT_TRUE(now == read);
    const int change = round % 3;
    if (change == 0) testsupport::WriteFile(path, "bbbb\r\n");  // in place, same size
    if (change == 1) {
      std::string error;
      ASSERT_TRUE(platform::WriteFileAtomic(path, "cccc\r\n", error));
    }
    if (change == 2) {
      platform::TextFile out;
      ASSERT_TRUE(out.Open(path, platform::OpenMode::Append));
      ASSERT_TRUE(out.Write("d"));
    }
    ASSERT_TRUE(platform::StampOf(path, now));
    EXPECT_FALSE(now == read) << "round " << round;
  }
}

}  // namespace
