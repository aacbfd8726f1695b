// Passing over lines of a text file without reading them: the same line ends as ReadLine
// (LF, CR LF, 0x1A ending the file, a last line without its end), across read blocks.
#include <gtest/gtest.h>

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
    ASSERT_TRUE(file.Open(dir / "t.txt", platform::OpenMode::Read));
    EXPECT_EQ(f.second, file.SkipLines(1000000));
    EXPECT_TRUE(file.AtEnd());
  }
  testsupport::WriteFile(dir / "t.txt", big);
  platform::TextFile file;
  ASSERT_TRUE(file.Open(dir / "t.txt", platform::OpenMode::Read));
  EXPECT_EQ(0, file.SkipLines(0));
  EXPECT_EQ(12345, file.SkipLines(12345));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ("line 12345", line);
  EXPECT_EQ(static_cast<long long>(big.find("line 12346")), file.Tell());
}

}  // namespace
