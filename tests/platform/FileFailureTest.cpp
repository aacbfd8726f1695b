// The file layer tells a failure from an end: a read that fails is answered as a failure, a pipe,
// device or socket where a file belongs is refused at once, a reader of a file that a whole-file
// rewrite replaces reads the old file or the new one whole, and the steps of reading fail on
// request with the errno a failing disk gives.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// A file that blocks or never ends must make the test fail, not hang: the process is ended.
struct Watchdog {
  Watchdog() { alarm(20); }
  ~Watchdog() { alarm(0); }
};

// Lines of a few hundred bytes, more than one block of reading.
std::string ManyLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\t" + std::string(200, 'x') + "\r\n";
  return text;
}

}  // namespace

TEST(FileFailure, AReadErrorIsNoEndOfTheFile) {
  // A process's own memory at address 0 answers a plain read with EIO.
  const std::string mem = "/proc/self/mem";
  TextFile file;
  ASSERT_EQ(FileAnswer::Present, file.OpenRead(mem));
  std::string line;
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_TRUE(file.ReadFailed());
  EXPECT_EQ(EIO, file.ReadError());
  ASSERT_EQ(FileAnswer::Present, file.OpenRead(mem));
  EXPECT_EQ(0, file.SkipLines(5));
  EXPECT_TRUE(file.ReadFailed());
  ASSERT_EQ(FileAnswer::Present, file.OpenRead(mem));
  std::string bytes = "old";
  EXPECT_FALSE(file.ReadRest(bytes));
  EXPECT_EQ("", bytes);
  int error = 0;
  EXPECT_EQ(FileAnswer::Failed, ReadWholeFile(mem, bytes, &error));
  EXPECT_EQ(EIO, error);
  EXPECT_FALSE(NoSuchFile(error));
  EXPECT_FALSE(FileHolds(mem, ""));
  // A file read to its end has no failure.
  ScratchDir dir;
  WriteFile(dir / "a.dat", "one\r\ntwo\r\n");
  ASSERT_EQ(FileAnswer::Present, file.OpenRead(dir / "a.dat"));
  while (file.ReadLine(line)) {
  }
  EXPECT_FALSE(file.ReadFailed());
}

TEST(FileFailure, AReadThatFailsInTheMiddleGivesOnlyWholeLines) {
  ScratchDir dir;
  const std::string path = dir / "big.dat", text = ManyLines(2000);
  WriteFile(path, text);
  struct Case {
    FaultStep step;
    int nth;
  } cases[] = {{FaultStep::Read, 1}, {FaultStep::Read, 2}, {FaultStep::Read, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nth);
    TextFile file;
    ASSERT_EQ(FileAnswer::Present, file.OpenRead(path));
    FailNth(c.step, c.nth);
    std::string line;
    int lines = 0;
    while (file.ReadLine(line)) {
      ++lines;
      EXPECT_EQ(std::to_string(lines) + "\t" + std::string(200, 'x'), line);
    }
    FailNth(c.step, 0);
    EXPECT_TRUE(file.ReadFailed());
    EXPECT_LT(lines, 2000);
  }
  // A whole read takes the file in one read when it can.
  std::string bytes;
  FailNth(FaultStep::Read, 1);
  EXPECT_EQ(FileAnswer::Failed, ReadWholeFile(path, bytes));
  EXPECT_EQ("", bytes);
  FailNth(FaultStep::Read, 0);
  // A whole-file rewrite's read of the file it holds fails the same way.
  FileRewrite rewrite;
  ASSERT_TRUE(rewrite.Hold(path));
  std::unique_ptr<char[]> held;
  size_t size = 1;
  FailNth(FaultStep::Read, 1);
  EXPECT_FALSE(rewrite.ReadAll(held, size));
  EXPECT_EQ(0u, size);
  FailNth(FaultStep::Read, 1);
  const char* data = nullptr;
  EXPECT_FALSE(rewrite.View(data, size));
  FailNth(FaultStep::Read, 0);
  EXPECT_TRUE(rewrite.View(data, size));
  EXPECT_EQ(text, std::string(data, size));
}

TEST(FileFailure, TheStepsOfReadingFailOnRequestAsADiskDoes) {
  ScratchDir dir;
  const std::string path = dir / "a.dat";
  WriteFile(path, "line\r\n");
  struct Case {
    FaultStep step;
    int error;
  } cases[] = {{FaultStep::Open, EIO}, {FaultStep::Stat, EIO}};
  for (const Case& c : cases) {
    {
      TextFile file;
      int error = 0;
      FailNth(c.step, 1);
      EXPECT_EQ(FileAnswer::Failed, file.OpenRead(path, &error));
      FailNth(c.step, 0);
      EXPECT_EQ(c.error, error);
      EXPECT_FALSE(NoSuchFile(error));
      std::string bytes;
      FailNth(c.step, 1);
      EXPECT_EQ(FileAnswer::Failed, ReadWholeFile(path, bytes));
      FailNth(c.step, 0);
    }
    {
      TextFile file;
      int error = 0;
      FailNth(c.step, 1);
      EXPECT_FALSE(file.Open(path, OpenMode::Append, &error));
      FailNth(c.step, 0);
      EXPECT_EQ(c.error, error);
      EXPECT_FALSE(NoSuchFile(error));
    }
    FileRewrite rewrite;
    FailNth(c.step, 1);
    EXPECT_FALSE(rewrite.Hold(path));
    FailNth(c.step, 0);
    // A source that cannot be opened or looked at is a source that cannot be read.
    EXPECT_EQ(CopyOutcome::SourceFailed, [&] {
      FailNth(c.step, 1);
      CopyOutcome o = CopyFileChecked(path, dir / "copy.dat", false);
      FailNth(c.step, 0);
      return o;
    }());
  }
  EXPECT_EQ("line\r\n", ReadFile(path));
  EXPECT_FALSE(testsupport::Exists(dir / "copy.dat"));
}

TEST(FileFailure, APipeDeviceOrSocketIsRefusedAtOnce) {
  Watchdog watchdog;
  testsupport::FastClock clock;
  ScratchDir dir;
  ASSERT_EQ(0, mkfifo((dir / "fifo.dat").c_str(), 0644));
  ASSERT_EQ(0, symlink("/dev/zero", (dir / "zero.dat").c_str()));
  ASSERT_EQ(0, symlink("/dev/null", (dir / "null.dat").c_str()));
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "sock.dat";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  WriteFile(dir / "source.dat", "x\r\n");
  for (const char* name : {"fifo.dat", "zero.dat", "null.dat", "sock.dat"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    const auto started = std::chrono::steady_clock::now();
    {
      TextFile file;
      int error = 0;
      EXPECT_EQ(FileAnswer::Failed, file.OpenRead(path, &error));
      EXPECT_FALSE(NoSuchFile(error)) << error;
      EXPECT_EQ(FileAnswer::Failed, file.OpenReadWaiting(path, &error));
    }
    for (OpenMode mode : {OpenMode::Rewrite, OpenMode::Append}) {
      TextFile file;
      int error = 0;
      EXPECT_FALSE(file.Open(path, mode, &error));
      EXPECT_FALSE(NoSuchFile(error)) << error;
      EXPECT_FALSE(file.OpenWaiting(path, mode, &error));
    }
    std::string bytes;
    int error = 0;
    EXPECT_EQ(FileAnswer::Failed, ReadWholeFile(path, bytes, &error));
    EXPECT_FALSE(NoSuchFile(error));
    EXPECT_FALSE(FileHolds(path, ""));
    FileRewrite rewrite;
    EXPECT_FALSE(rewrite.Hold(path));
    std::string message;
    EXPECT_FALSE(WriteFileAtomic(path, "new\r\n", message));
    EXPECT_EQ("Cannot Write " + path, message);
    // No regular file at the source is a source that cannot be read, never a missing one.
    EXPECT_EQ(CopyOutcome::SourceFailed, CopyFileChecked(path, dir / "copy.dat", false));
    EXPECT_EQ(CopyOutcome::Failed, CopyFileChecked(dir / "source.dat", path, false));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_FALSE(S_ISREG(st.st_mode));  // still what it was: nothing took its place
  }
  EXPECT_EQ(0u, clock.sleeps());
  EXPECT_FALSE(testsupport::Exists(dir / "copy.dat"));
  close(sock);
}

TEST(FileFailure, AReaderOfAFileBeingReplacedReadsTheOldOrTheNewWhole) {
  testsupport::FastClock clock;
  ScratchDir dir;
  const std::string path = dir / "Members.dat";
  WriteFile(path, "0001\told\r\n");
  FileRewrite rewrite;
  ASSERT_TRUE(rewrite.Hold(path));
  // While the rewrite holds the file, readers read the old one, at once.
  TextFile reader;
  ASSERT_EQ(FileAnswer::Present, reader.OpenRead(path));
  std::string bytes;
  ASSERT_EQ(FileAnswer::Present, ReadWholeFile(path, bytes));
  EXPECT_EQ("0001\told\r\n", bytes);
  EXPECT_EQ(0u, clock.sleeps());
  // Writers in place still wait for the rewrite.
  TextFile appender;
  int error = 0;
  EXPECT_FALSE(appender.Open(path, OpenMode::Append, &error));
  EXPECT_EQ(EWOULDBLOCK, error);
  ASSERT_TRUE(rewrite.Write("0001\tnew\r\n0002\tnew\r\n"));
  ASSERT_TRUE(rewrite.Commit(0644));
  // The reader that opened the old file reads it whole; the next reads the new one.
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ("0001\told", line);
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_FALSE(reader.ReadFailed());
  ASSERT_EQ(FileAnswer::Present, ReadWholeFile(path, bytes));
  EXPECT_EQ("0001\tnew\r\n0002\tnew\r\n", bytes);
}
