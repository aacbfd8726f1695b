// The trace log: only with the marker Log.Out, emptied at every run, never stopping the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/LogCommon.h"
#include "platform/Clock.h"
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
  EXPECT_EQ(path, log.LogFileName());  // the path last given, opened or not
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

TEST(TraceLog, GatheredLinesGoOutAtTheFlushAsTheyWouldHave) {
  ScratchDir dir;
  PinnedClock clock;
  WriteFile(dir / "Log.Out", "");
  const std::string path = dir / "Tressik.log";
  TraceLog log;
  ASSERT_TRUE(log.LogOpen(1, path));
  log.LogOut("alone");
  log.Gather(true);
  log.LogOut("one");
  log.LogOut("two");
  EXPECT_EQ(ReadFile(path), "12/14 09:05:03 alone\r\n");
  log.Flush();
  EXPECT_EQ(ReadFile(path), "12/14 09:05:03 alone\r\n12/14 09:05:03 one\r\n12/14 09:05:03 two\r\n");
  log.LogOut("three");
  log.Gather(false);
  log.LogOut("four");
  log.Gather(true);
  log.LogOut("five");
  log.LogClose();  // the close writes what waits
  EXPECT_EQ(ReadFile(path),
            "12/14 09:05:03 alone\r\n12/14 09:05:03 one\r\n12/14 09:05:03 two\r\n12/14 09:05:03 three\r\n"
            "12/14 09:05:03 four\r\n12/14 09:05:03 five\r\n12/14 09:05:03 ログ終了\r\n");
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
