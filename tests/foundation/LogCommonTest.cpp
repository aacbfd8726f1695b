// The trace log: only with the marker Log.Out, emptied at every run, never stopping the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "foundation/LogCommon.h"
#include "platform/Clock.h"
#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace foundation;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {
struct PinnedClock {
  PinnedClock() {
    platform::SetNowHook([] {
      platform::LocalTime t;
      t.year = 2026;
      t.month = 12;
      t.day = 14;
      t.hour = 9;
      t.minute = 5;
      t.second = 3;
      return t;
    });
  }
  ~PinnedClock() { platform::SetNowHook(nullptr); }
};
}  // namespace

TEST(TraceLog, WithoutMarkerNoFileIsTouched) {
  ScratchDir dir;
  std::string path = dir / "Quenlo.log";
  TraceLog log;
  EXPECT_FALSE(log.LogOpen(1, path));
  EXPECT_FALSE(log.LogEnabled());
  log.LogOut("nothing");
  log.LogClose();
  EXPECT_FALSE(testsupport::Exists(path));

  WriteFile(path, "old trace\r\n");
  EXPECT_FALSE(log.LogOpen(1, path));
  log.LogClose();
  EXPECT_EQ(ReadFile(path), "old trace\r\n");
}

TEST(TraceLog, MarkerEmptiesTheOldLogAndLinesCarryTheTime) {
  ScratchDir dir;
  PinnedClock clock;
  WriteFile(dir / "Log.Out", "");
  std::string path = dir / "Lantrel.log";
  WriteFile(path, "previous run\r\n");
  TraceLog log;
  ASSERT_TRUE(log.LogOpen(1, path));
  EXPECT_TRUE(log.LogEnabled());
  log.LogOut(".Routine : detail");
  log.LogClose();
  EXPECT_FALSE(log.LogEnabled());
  EXPECT_EQ(ReadFile(path), "12/14 09:05:03 .Routine : detail\r\n12/14 09:05:03 ログ終了\r\n");
}

TEST(TraceLog, CloseWithoutOpenWritesNothing) {
  TraceLog log;
  log.LogLine("no file");
  log.LogClose();
  EXPECT_FALSE(log.LogEnabled());
}

TEST(TraceLog, LogHeldByAnotherProcessGivesUpAfterTenTries) {
  ScratchDir dir;
  WriteFile(dir / "Log.Out", "");
  std::string path = dir / "Ombrane.log";
  WriteFile(path, "first run\r\n");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    platform::TextFile holder;
    holder.Open(path, platform::OpenMode::Append);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  testsupport::FastClock clock;
  TraceLog log;
  EXPECT_FALSE(log.LogOpen(1, path));
  EXPECT_EQ(clock.sleeps(), 10u);
  EXPECT_EQ(clock.sleptMs(), 1000u);
  log.LogOut("lost");
  log.LogClose();
  (void)!write(release[1], &c, 1);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(ReadFile(path), "first run\r\n");  // the first run's log was not emptied
}

TEST(TraceLog, LinesWaitForTheFlushTheCloseOrAFullBlock) {
  ScratchDir dir;
  PinnedClock clock;
  WriteFile(dir / "Log.Out", "");
  const std::string path = dir / "Tressik.log";
  TraceLog log;
  ASSERT_TRUE(log.LogOpen(1, path));
  log.LogOut("one");
  log.LogOut("two");
  EXPECT_EQ(ReadFile(path), "");
  log.Flush();
  EXPECT_EQ(ReadFile(path), "12/14 09:05:03 one\r\n12/14 09:05:03 two\r\n");
  log.Gather(true);
  log.LogOut("three");
  log.Gather(false);  // writes what waits, as a flush
  EXPECT_EQ(ReadFile(path), "12/14 09:05:03 one\r\n12/14 09:05:03 two\r\n12/14 09:05:03 three\r\n");
  // Many lines: the full blocks go out as they fill, whole lines only; the close writes the rest.
  const std::string text(100, 'x');
  for (int i = 0; i < 2000; ++i) log.LogOut(text);
  const std::string partial = ReadFile(path);
  EXPECT_GT(partial.size(), 62u);
  EXPECT_LT(partial.size(), 62u + 2000u * 117u);
  EXPECT_EQ(partial.compare(partial.size() - 2, 2, "\r\n"), 0);
  log.LogOut(std::string(200000, 'y'));  // a line longer than a block
  log.LogClose();
  const std::string all = ReadFile(path), last = "12/14 09:05:03 ログ終了\r\n";
  EXPECT_EQ(all.size(), 62u + 2000u * 117u + 200017u + last.size());
  EXPECT_EQ(all.compare(all.size() - last.size(), last.size(), last), 0);
}

// A run that ends without its close keeps the lines that wait: at its exit, or before a signal
// ends it. A child made by a fork does not write its parent's lines.
TEST(TraceLog, LinesThatWaitReachTheFileWhenTheProgramEnds) {
  ScratchDir dir;
  PinnedClock clock;
  WriteFile(dir / "Log.Out", "");
  const std::string path = dir / "Lantrel.log";
  struct Ending {
    const char* name;
    std::function<void()> end;
    int signal;  // 0: exits
  } endings[] = {
      {"exit", [] { std::exit(3); }, 0},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"terminated", [] { ::raise(SIGTERM); }, SIGTERM},
      {"broken pipe", [] { ::raise(SIGPIPE); }, SIGPIPE},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    const pid_t pid = fork();
    if (pid == 0) {
      TraceLog log;
      if (!log.LogOpen(1, path)) _exit(1);
      log.LogOut("before");
      log.LogOut(e.name);
      // A child of this run that ends as it likes writes nothing of the lines.
      const pid_t child = fork();
      if (child == 0) std::exit(0);
      int childStatus = 0;
      waitpid(child, &childStatus, 0);
      e.end();
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (e.signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), e.signal);  // ended by the signal as without the handler
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_EQ(ReadFile(path), "12/14 09:05:03 before\r\n12/14 09:05:03 " + std::string(e.name) + "\r\n");
  }
}

TEST(TraceLog, ConcealedSecretsAreStarredInEveryLineUntilTheNextCall) {
  PinnedClock clock;
  ScratchDir dir;
  std::string path = dir / "Lantrel.log";
  WriteFile(dir / "Log.Out", "");
  TraceLog log;
  ASSERT_TRUE(log.LogOpen(1, path));
  log.ConcealForNow({"pw-1", "", "合言葉"});
  log.LogOut("value:pw-1 again pw-1;合言葉");
  log.LogLine("12/14 pw-1");
  log.ConcealForNow({"other", "longpassword"});
  log.LogOut("pw-1 other");
  // The search goes on right after each mask, which is shorter than the secret it stands for.
  log.LogOut("pass:longpassword conf:longpassword");
  log.LogClose();
  EXPECT_BYTES_EQ(std::string("12/14 09:05:03 value:*** again ***;***\r\n"
                              "12/14 09:05:03 12/14 ***\r\n"
                              "12/14 09:05:03 pw-1 ***\r\n"
                              "12/14 09:05:03 pass:*** conf:***\r\n"
                              "12/14 09:05:03 ログ終了\r\n"),
                  ReadFile(path));
}
