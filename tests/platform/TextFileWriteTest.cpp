// Writing a text file: blocks handed over (moved) and blocks copied reach the file in the order
// written, whether the buffer was empty or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

TEST(TextFileWrite, MovedAndCopiedBlocksKeepTheirOrder) {
  testsupport::ScratchDir dir("write");
  const std::string page(40000, 'p');
  // true: the block is moved in; false: copied.
  const std::vector<std::vector<std::pair<std::string, bool>>> runs = {
      {{page, true}},
      {{page, true}, {"tail", true}},
      {{"head", false}, {page, true}},
      {{"a", true}, {"b", false}, {"", true}, {"c", true}},
  };
  int n = 0;
  for (const auto& blocks : runs) {
    const std::string path = dir / ("out" + std::to_string(++n) + ".htm");
    platform::TextFile file;
    ASSERT_TRUE(file.Open(path, platform::OpenMode::Rewrite));
    std::string expected;
    for (const auto& [text, moved] : blocks) {
      expected += text;
      std::string block = text;
      EXPECT_TRUE(moved ? file.Write(std::move(block)) : file.Write(block));
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(expected, testsupport::ReadFile(path)) << n;
  }
}

TEST(TextFileWrite, AMovedBlockNeedsAFileOpenForWriting) {
  testsupport::ScratchDir dir("writeclosed");
  platform::TextFile file;
  EXPECT_FALSE(file.Write(std::string("x")));
  testsupport::WriteFile(dir / "in.txt", "keep");
  ASSERT_EQ(platform::FileAnswer::Present, file.OpenRead(dir / "in.txt"));
  EXPECT_FALSE(file.Write(std::string("x")));
  file.Close();
  EXPECT_EQ("keep", testsupport::ReadFile(dir / "in.txt"));
}

// An answer file is emptied as a rewrite empties it, and the second opening that spares it the
// write-out at its close does not give up the lock: another opening cannot take the file while
// the answer is being written.
TEST(TextFileWrite, AnAnswerFileIsEmptiedAndStaysHeld) {
  testsupport::ScratchDir dir("answer");
  const std::string path = dir / "Result.sys";
  ASSERT_TRUE(testsupport::WriteFile(path, "OK(PGM)\r\nthe last run's answer\r\n"));
  platform::TextFile file;
  ASSERT_TRUE(file.Open(path, platform::OpenMode::Answer));
  EXPECT_EQ("", testsupport::ReadFile(path));
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(0, ::flock(other, LOCK_SH | LOCK_NB));
  platform::TextFile second;
  int error = 0;
  EXPECT_FALSE(second.Open(path, platform::OpenMode::Answer, &error));
  EXPECT_EQ(EWOULDBLOCK, error);
  ASSERT_TRUE(file.WriteLine("OK(PGM)"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(0, ::flock(other, LOCK_SH | LOCK_NB));
  ::close(other);
  EXPECT_EQ("OK(PGM)\r\n", testsupport::ReadFile(path));
}

}  // namespace
