// Keyed registers: messages, order, locks, and what concurrent processes and failures leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Format.h"
#include "foundation/ParmFile.h"
#include "foundation/SetupFile.h"
#include "foundation/pgTextDB.h"
#include "platform/Encoding.h"
#include "platform/FaultSeam.h"
#include "platform/LockFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace foundation;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {
struct Db {
  TextSlots slots;
  TextDB db{slots};
  explicit Db(const std::string& path) {
    db.SetTextDBCount(2);
    std::string message;
    db.InitialTextDB(1, 1, 1, path, message);
  }
  bool Update(int mode, const std::string& key, const std::string& line, std::string& message,
              int descending = 0) {
    return db.UpdateTextDB(1, mode, descending, key, line, message);
  }
};
}  // namespace

TEST(TextDB, MessagesOfEveryOutcome) {
  ScratchDir dir;
  std::string path = dir / "Members.dat";
  Db r(path);
  std::string m;

  ASSERT_TRUE(r.Update(kDbAdd, "0002", "0002\tb", m));
  EXPECT_EQ(m, "新規作成 " + path);
  EXPECT_EQ(ReadFile(path), "0002\tb\r\n");

  ASSERT_TRUE(r.Update(kDbAdd, "0001", "0001\ta", m));
  EXPECT_EQ(m, "登録完了 : 2 件");
  EXPECT_FALSE(r.Update(kDbAdd, "0001", "0001\tx", m));
  EXPECT_EQ(m, "キー登録済み : 0001");

  ASSERT_TRUE(r.Update(kDbChange, "0002", "0002\tB", m));
  EXPECT_EQ(m, "変更完了 : 1 件");
  EXPECT_FALSE(r.Update(kDbChange, "0009", "0009\tz", m));
  EXPECT_EQ(m, "変更失敗 （該当なし）: 0009");
  EXPECT_FALSE(r.Update(kDbDelete, "0009", "", m));
  EXPECT_EQ(m, "削除失敗 （該当なし）: 0009");
  ASSERT_TRUE(r.Update(kDbAddOrChange, "0003", "0003\tc", m));
  ASSERT_TRUE(r.Update(kDbAddOrChange, "0003", "0003\tC", m));
  ASSERT_TRUE(r.Update(kDbDelete, "0001", "", m));
  EXPECT_EQ(m, "削除完了 : 1 件");
  EXPECT_EQ(ReadFile(path), "0002\tB\r\n0003\tC\r\n");

  // A missing register: a change creates it holding the line, a delete has nothing to remove.
  std::string fresh = dir / "Fresh.dat";
  Db f(fresh);
  EXPECT_FALSE(f.Update(kDbDelete, "0001", "", m));
  EXPECT_EQ(m, "削除失敗 （該当なし）: 0001");
  EXPECT_FALSE(testsupport::Exists(fresh));
  ASSERT_TRUE(f.Update(kDbChange, "0001", "0001\tnew", m));
  EXPECT_EQ(m, "新規作成 " + fresh);
  EXPECT_EQ(ReadFile(fresh), "0001\tnew\r\n");

  TextDB unbound(r.slots);
  EXPECT_FALSE(unbound.UpdateTextDB(1, kDbAdd, 0, "1", "1", m));
  EXPECT_EQ(m, "ファイル指定無し");
}

TEST(TextDB, ChangeSortsAndDropsBlankLines) {
  ScratchDir dir;
  std::string path = dir / "r.dat";
  WriteFile(path, "0003\tc\r\n\r\n   \r\n0001\ta\r\nB\tx\r\nb\ty\r\n");
  Db r(path);
  std::string m;
  ASSERT_TRUE(r.Update(kDbChange, "0003", "0003\tcc", m));
  EXPECT_EQ(ReadFile(path), "0001\ta\r\n0003\tcc\r\nB\tx\r\nb\ty\r\n");
}

TEST(TextDB, DuplicateLinesRefuseTheChange) {
  ScratchDir dir;
  std::string path = dir / "r.dat";
  const std::string twoRecords = "0001\ta\r\n0001\ta\r\n";
  WriteFile(path, twoRecords);
  Db r(path);
  std::string m;
  EXPECT_FALSE(r.Update(kDbChange, "0001", "0001\tz", m));
  EXPECT_EQ(m, "重複データ(a)0001");
  EXPECT_EQ(ReadFile(path), twoRecords);

  const std::string otherDuplicates = "0002\tb\r\n0002\tb\r\n0003\tc\r\n";
  WriteFile(path, otherDuplicates);
  EXPECT_FALSE(r.Update(kDbChange, "0003", "0003\tz", m));
  EXPECT_EQ(m, "重複データ  key(0003) [0002\tb]");
  EXPECT_EQ(ReadFile(path), otherDuplicates);
  // An add whose key stands after a duplicate meets the duplicate first.
  EXPECT_FALSE(r.Update(kDbAdd, "0003", "0003\tz", m));
  EXPECT_EQ(m, "重複データ  key(0003) [0002\tb]");
  EXPECT_EQ(ReadFile(path), otherDuplicates);

  const std::string lastTwoEqual = "a\tx\r\n\r\na\tx\r\n";
  WriteFile(path, lastTwoEqual);
  EXPECT_FALSE(r.Update(kDbAdd, "0002", "0002\tb", m, 1));
  EXPECT_EQ(m, "重複データ  key(0002) [a\tx]");
  EXPECT_EQ(ReadFile(path), lastTwoEqual);

  // The new line itself equals a line of the register.
  const std::string distinct = "0001\tx\r\n0002\tb\r\nab\tx\r\n";
  WriteFile(path, distinct);
  EXPECT_FALSE(r.Update(kDbAdd, "AB", "AB\tx", m));  // keys compare exactly, lines without case
  EXPECT_EQ(m, "KeyERROR(pgTextDB) AB\tx");
  EXPECT_FALSE(r.Update(kDbChange, "0001", "0002\tb", m));  // read after the changed record
  EXPECT_EQ(m, "重複データ  key(0001) [0002\tb]");
  EXPECT_FALSE(r.Update(kDbChange, "0002", "0001\tx", m));  // read before it
  EXPECT_EQ(m, "重複データ(a)0002");
  EXPECT_EQ(ReadFile(path), distinct);

  // A member register's lines are shown with their passwords masked: the messages reach traces
  // and answers.
  const std::string members = dir / "Members.dat";
  Db register_(members);
  WriteFile(members, "0002\tb\tpw-m1\r\n0002\tb\tpw-m1\r\n0003\tc\tpw-m1\r\n");
  EXPECT_FALSE(register_.Update(kDbChange, "0003", "0003\tz\tpw-m1", m));
  EXPECT_EQ(m, "重複データ  key(0003) [0002\tb\t********]");
  WriteFile(members, "0001\tx\tpw-m1\r\nab\tx\tpw-m1\r\n");
  EXPECT_FALSE(register_.Update(kDbAdd, "AB", "AB\tx\tpw-m1", m));
  EXPECT_EQ(m, "KeyERROR(pgTextDB) AB\tx\t********");
}

TEST(TextDB, LettersFoldOnlyWhereTheyAreCharacters) {
  ScratchDir dir;
  std::string path = dir / "NsData.dat";
  WriteFile(path, "k年\t1\r\n");  // 年 is 94 4E; 94 6E is another character
  Db r(path);
  std::string m;
  ASSERT_TRUE(r.Update(kDbAdd, "k\x94\x6E", "k\x94\x6E\t1", m)) << m;
  EXPECT_EQ(ReadFile(path), "k年\t1\r\nk\x94\x6E\t1\r\n");
}

TEST(TextDB, NumberedRegistersOrderByNumberPast9999) {
  ScratchDir dir;
  std::string path = dir / "Thread.dat";
  WriteFile(path, "9999\tlast of four digits\r\n9998\tbefore\r\n");
  Db r(path);
  std::string m, line;
  int number = 0;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(number, 10000);
  EXPECT_EQ(line, "last of four digits");
  ASSERT_TRUE(r.Update(kDbAdd, "10000", "10000\tnew", m, 1));
  number = 0;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(number, 10001);  // newest first: the first line's number plus 1
  EXPECT_EQ(ReadFile(path), "10000\tnew\r\n9999\tlast of four digits\r\n9998\tbefore\r\n");
}

TEST(TextDB, NextNumberAndFind) {
  ScratchDir dir;
  std::string path = dir / "Log.dat";
  Db r(path);
  std::string line;
  int number = 0;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));  // missing register
  EXPECT_EQ(number, 1);
  WriteFile(path, "0001\ta\r\n0002\tb\r\nx\tnot numbered\r\n");
  number = 0;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(number, 3);
  number = 2;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(number, 3);  // a smaller wish gives the next free number
  number = 50;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(number, 50);

  EXPECT_TRUE(r.db.FindTextDB(1, "0002", "", line));
  EXPECT_EQ(line, "0002\tb");
  EXPECT_TRUE(r.db.FindTextDB(1, "#FIRST", "", line));
  EXPECT_EQ(line, "0001\ta");
  EXPECT_TRUE(r.db.FindTextDB(1, "#LAST", "", line));
  EXPECT_EQ(line, "x\tnot numbered");
  EXPECT_FALSE(r.db.FindTextDB(1, "0009", "", line));
  WriteFile(path, "");
  EXPECT_FALSE(r.db.FindTextDB(1, "#LAST", "", line));
}

TEST(TextDB, ARegisterThatCannotBeReadIsNoMissingRecord) {
  testsupport::FastClock clock;
  ScratchDir dir;
  std::string path = dir / "Members.dat";
  WriteFile(path, "0001\ta\r\n");
  Db r(path);
  std::string line;
  int number = 0;
  EXPECT_FALSE(r.db.FindTextDB(1, "0009", "", line));
  EXPECT_FALSE(r.db.ReadFailed());  // read, and the key is not there
  {
    platform::TextFile writer;  // written in place, held through every attempt of the slot
    ASSERT_TRUE(writer.Open(path, platform::OpenMode::Append));
    EXPECT_FALSE(r.db.FindTextDB(1, "0001", "", line));
    EXPECT_TRUE(r.db.ReadFailed());
    EXPECT_FALSE(r.db.GetNextTextDB(1, 0, "", number, line));
    EXPECT_TRUE(r.db.ReadFailed());
  }
  EXPECT_TRUE(r.db.FindTextDB(1, "0001", "", line));
  EXPECT_FALSE(r.db.ReadFailed());

  // The settings file: a held file is told apart from a missing one.
  SetupValues setup;
  WriteFile(dir / "SetupX.dat", "HOST\tlocalhost\r\n");
  EXPECT_EQ(platform::FileAnswer::Absent, setup.Read(dir / "none.dat", SetupParse::SecondField));
  {
    platform::TextFile writer;
    ASSERT_TRUE(writer.Open(dir / "SetupX.dat", platform::OpenMode::Append));
    EXPECT_EQ(platform::FileAnswer::Failed, setup.Read(dir / "SetupX.dat", SetupParse::SecondField));
  }
  EXPECT_EQ(platform::FileAnswer::Present, setup.Read(dir / "SetupX.dat", SetupParse::SecondField));
  EXPECT_EQ(setup.Get("HOST"), "localhost");
}

TEST(TextDB, LockPaths) {
  EXPECT_EQ(TextDB::LockPathFor("/r/User/dm/Data/Members.dat"), "/r/User/dm/Data/Members.lck");
  EXPECT_EQ(TextDB::LockPathFor("/r/Data/Members"), "/r/Data/Members.lck");
  // A full stop in a folder name does not move the lock out of its folder.
  EXPECT_EQ(TextDB::LockPathFor("/srv/x.site/Data/a.b.dat"), "/srv/x.site/Data/a.lck");
  EXPECT_EQ(TextDB::LockPathFor("/r/Data/x.ソ"), "/r/Data/x.lck");  // ソ is 83 5C
}

TEST(TextDB, LockHeldTooLongMakesTheUpdateFail) {
  ScratchDir dir;
  std::string path = dir / "r.dat";
  WriteFile(path, "0001\ta\r\n");
  platform::LockFile other;
  ASSERT_TRUE(other.TryAcquire(dir / "r.lck"));
  testsupport::FastClock clock;
  Db r(path);  // binding does not remove a live lock
  std::string m;
  EXPECT_FALSE(r.Update(kDbAdd, "0002", "0002\tb", m));
  EXPECT_EQ(m, "サーバー Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ ");
  EXPECT_EQ(clock.sleeps(), 40u);
  EXPECT_EQ(ReadFile(path), "0001\ta\r\n");
}

TEST(TextDB, StaleLockIsRemovedLiveLockSurvivesAnotherProcess) {
  ScratchDir dir;
  std::string path = dir / "r.dat";
  std::string lock = dir / "r.lck";
  WriteFile(lock, "");  // left behind: nobody holds it
  { Db r(path); }
  EXPECT_FALSE(testsupport::Exists(lock));

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    Db holder(path);
    std::string m;
    holder.db.LockTextDB(1, m);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    holder.db.UnlockTextDB(1);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  { Db another(path); }  // another process binds the same register meanwhile
  EXPECT_TRUE(testsupport::Exists(lock));
  (void)!write(release[1], &c, 1);
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(testsupport::Exists(lock));
}

TEST(TextDB, FailedRewriteLeavesTheRegisterWhole) {
  ScratchDir dir;
  std::string path = dir / "r.dat";
  const std::string before = "0001\ta\r\n0002\tb\r\n";
  WriteFile(path, before);
  Db r(path);
  std::string m;
  platform::FailNth(platform::FaultStep::Rename, 1);
  EXPECT_FALSE(r.Update(kDbChange, "0001", "0001\tchanged", m));
  EXPECT_EQ(m, "Cannot Write " + path);
  platform::FailNth(platform::FaultStep::Write, 1);
  EXPECT_FALSE(r.Update(kDbAdd, "0003", "0003\tc", m));
  EXPECT_EQ(m, "Cannot Write " + path);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(testsupport::Exists(dir / "r.lck"));  // the lock went with the failure
  EXPECT_EQ(platform::ListDir(dir.path(), "*.*").size(), 1u);  // no temporary file left
}

TEST(TextDB, ConcurrentWritersKeepEveryRecord) {
  ScratchDir dir;
  std::string path = dir / "Numbers.dat";
  constexpr int kProcesses = 8, kRecords = 20;
  // Each writer draws a number and adds its record, and checks at once that the record is
  // there: the first wrong record ends the test.
  std::vector<std::unique_ptr<testsupport::Child>> writers;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<testsupport::Child>([&, p](testsupport::Child&) {
      platform::SetSleepHook([](unsigned) { usleep(2000); });
      // Half of them spell the register otherwise: names compare without regard to case.
      Db r(p % 2 ? dir / "NUMBERS.dat" : path);
      for (int i = 0; i < kRecords; ++i) {
        int lostRaces = 0;
        for (;;) {
          int number = 0;
          std::string line, m, found;
          r.db.GetNextTextDB(1, 0, "", number, line);
          char key[16];
          std::snprintf(key, sizeof key, "%4.4d", number);
          const std::string mine = std::string(key) + "\tp" + std::to_string(p);
          if (r.Update(kDbAdd, key, mine, m)) {
            // The fast clock also shortens the reader's waits: under a heavy load another
            // writer's rewrite (its data sync above all) can outlast them, so the record is
            // looked for again until the deadline. A lost record stays lost.
            bool seen;
            while (!(seen = r.db.FindTextDB(1, key, "", found)) && std::chrono::steady_clock::now() < until)
              usleep(2000);
            if (!seen || found != mine) return 2;  // lost
            break;
          }
          // The fast clock makes the waits for the lock and the register short: a writer that
          // waited them out tries again. A number drawn by another writer meanwhile may refuse
          // an add now and then; nothing else may.
          if (std::chrono::steady_clock::now() > until) return 4;
          if (m == "サーバー Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ " || m == "Cannot Write " + r.db.TextFile(1) ||
              m.rfind("Cannot Open LockFile : ", 0) == 0)
            continue;
          // Each add of another writer can take a drawn number from this one at most once.
          if (m != "キー登録済み : " + std::string(key) || ++lostRaces > kProcesses * kRecords) {
            std::fprintf(stderr, "writer %d: %s\n", p, platform::Cp932ToUtf8(m).c_str());
            return 3;
          }
        }
      }
      return 0;
    }));
  }
  for (auto& w : writers) EXPECT_EQ(w->Wait(60), 0) << "a writer lost a record or gave up";
  std::string bytes = ReadFile(platform::ResolvePath(path));
  std::set<std::string> keys;
  size_t lines = 0, pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find("\r\n", pos);
    ASSERT_NE(nl, std::string::npos);
    keys.insert(bytes.substr(pos, bytes.find('\t', pos) - pos));
    ++lines;
    pos = nl + 2;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kProcesses * kRecords));
  EXPECT_EQ(keys.size(), lines);
}

// A register whole: every line ends in CR LF and there are records lines of "key\t...".
bool WholeRegister(const std::string& bytes, int records) {
  int lines = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find("\r\n", pos);
    if (nl == std::string::npos || bytes.find('\t', pos) > nl) return false;
    ++lines;
    pos = nl + 2;
  }
  return lines == records;
}

TEST(TextDB, RewritesKilledAtRandomMomentsLeaveNoTornFileAndNoTemporary) {
  ScratchDir dir;
  const std::string path = dir / "r.dat", copy = dir / "copy.dat";
  constexpr int kRecords = 400;
  std::string start;
  for (int i = 1; i <= kRecords; ++i) start += Format("%4.4d\tmember%d\tpw\r\n", i, i);
  WriteFile(path, start);
  // A writer changing records, copying the register and taking its lock, killed at random
  // moments: a few hundred times, within a time bound.
  auto body = [&](testsupport::Child&) {
    Db r(path);
    for (unsigned i = static_cast<unsigned>(getpid());; ++i) {
      std::string key = Format("%4.4d", static_cast<int>(i % kRecords) + 1), m;
      r.Update(kDbChange, key, key + "\tchanged" + std::to_string(i) + "\tpw", m);
      platform::CopyFile(path, copy, false);
    }
    return 0;
  };
  std::srand(12345);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int kills = 0;
  for (; kills < 300 && std::chrono::steady_clock::now() < until; ++kills) {
    {
      testsupport::Child writer(body);
      usleep(static_cast<useconds_t>(300 + std::rand() % 4000));
    }  // killed here
    ASSERT_TRUE(WholeRegister(ReadFile(path), kRecords)) << "torn after kill " << kills;
    if (testsupport::Exists(copy)) {
      ASSERT_TRUE(WholeRegister(ReadFile(copy), kRecords)) << "torn copy after kill " << kills;
    }
  }
  // A slow or loaded machine gets through fewer kills in the time; a few dozen still hit every
  // step of the rewrite many times over.
  EXPECT_GE(kills, 30);
  // The next run is never blocked past its retries and leaves nothing but the two files.
  testsupport::FastClock clock;
  Db next(path);
  std::string m;
  EXPECT_TRUE(next.Update(kDbChange, "0001", "0001\tlast\tpw", m)) << m;
  EXPECT_TRUE(platform::CopyFile(path, copy, false));
  EXPECT_EQ(clock.sleeps(), 0u);
  EXPECT_EQ(platform::ListDir(dir.path(), "*"), (std::vector<std::string>{"copy.dat", "r.dat"}));
}

TEST(TextDB, UpdateWaitsForAnotherProcessWritingTheRegister) {
  ScratchDir dir;
  const std::string path = dir / "r.dat";
  WriteFile(path, "0001\ta\r\n");
  // Another process has the register open for writing and appends a record when let go: the
  // update waits for it (the slot's attempts) and keeps that record.
  testsupport::Child appender([&](testsupport::Child& self) {
    platform::TextFile file;
    if (!file.Open(path, platform::OpenMode::Append)) return 1;
    self.Ready();
    self.WaitForGo();
    file.WriteLine("0005\te");
    return file.Close() ? 0 : 1;
  });
  ASSERT_TRUE(appender.WaitReady());
  int pauses = 0;
  platform::SetSleepHook([&](unsigned) {
    if (++pauses == 3) {
      appender.Go();
      appender.Wait();
    }
  });
  Db r(path);
  std::string m;
  EXPECT_TRUE(r.Update(kDbAdd, "0003", "0003\tc", m)) << m;
  platform::SetSleepHook(nullptr);
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(ReadFile(path), "0001\ta\r\n0003\tc\r\n0005\te\r\n");
}

TEST(TextDB, LockWaiterIsWokenWhenTheLockIsReleased) {
  ScratchDir dir;
  const std::string path = dir / "r.dat";
  WriteFile(path, "0001\ta\r\n");
  testsupport::Child holder([&](testsupport::Child& self) {
    Db r(path);
    std::string m;
    if (!r.db.LockTextDB(1, m)) return 1;
    self.Ready();
    self.WaitForGo();
    usleep(50000);
    r.db.UnlockTextDB(1);
    return 0;
  });
  ASSERT_TRUE(holder.WaitReady());
  Db r(path);
  std::string m;
  holder.Go();
  // The real clock: the pause of 500 ms ends as soon as the holder lets go.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(r.db.LockTextDB(1, m)) << m;
  const auto waited = std::chrono::steady_clock::now() - start;
  r.db.UnlockTextDB(1);
  EXPECT_LT(waited, std::chrono::milliseconds(450));
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(TextDB, AWaiterTakesOverTheLockOfAHolderThatDied) {
  // The holder is killed (its lock file stays) before the waiter's first attempt, or while the
  // waiter waits: either way the waiter takes the lock within its attempts, as a new run would.
  for (int killAtPause : {0, 3}) {
    SCOPED_TRACE(killAtPause);
    ScratchDir dir;
    const std::string path = dir / "r.dat";
    WriteFile(path, "0001\ta\r\n");
    Db r(path);  // bound before the holder takes the lock: no stale lock to remove then
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t pid = fork();
    if (pid == 0) {
      Db holder(path);
      std::string m;
      char c = holder.db.LockTextDB(1, m) ? 1 : 0;
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ(1, c);
    auto kill9 = [&] {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    };
    if (killAtPause == 0) kill9();
    ASSERT_TRUE(testsupport::Exists(dir / "r.lck"));
    unsigned pauses = 0;
    platform::SetSleepHook([&](unsigned) {
      if (++pauses == static_cast<unsigned>(killAtPause)) kill9();
    });
    std::string m;
    EXPECT_TRUE(r.Update(kDbAdd, "0002", "0002\tb", m)) << m;
    platform::SetSleepHook(nullptr);
    EXPECT_LT(pauses, 10u);
    EXPECT_EQ("0001\ta\r\n0002\tb\r\n", ReadFile(path));
    EXPECT_FALSE(testsupport::Exists(dir / "r.lck"));
    close(ready[0]);
    close(ready[1]);
  }
}

TEST(LockFile, NeverTwoHoldersWhileOthersRemoveStaleLocks) {
  ScratchDir dir;
  const std::string lock = dir / "r.lck";
  // The certain races, one a row: a cleaner's stale-lock check and a new holder's take put
  // exactly between the steps of the check or of the holder's release. Each row ends with the
  // new holder's lock in place and nobody else able to take it.
  struct Race {
    platform::LockSeam seam;
    bool cleanerInSeam;  // the cleaner runs inside the seam (else it opens the seam)
  };
  for (const Race& race : {Race{platform::LockSeam::StaleCheck, false},
                           Race{platform::LockSeam::Release, true}}) {
    platform::LockFile first, second, third;
    ASSERT_TRUE(first.TryAcquire(lock));
    bool ran = false;
    platform::SetLockSeam(race.seam, [&] {
      if (ran) return;  // only the step under test
      ran = true;
      if (race.cleanerInSeam) {
        platform::RemoveStaleLock(lock);
      } else {
        first.Release();
      }
      EXPECT_TRUE(second.TryAcquire(lock));
    });
    if (race.cleanerInSeam)
      first.Release();
    else
      platform::RemoveStaleLock(lock);
    platform::SetLockSeam(race.seam, nullptr);
    EXPECT_TRUE(platform::LockPathExists(lock));
    EXPECT_FALSE(third.TryAcquire(lock)) << "two holders at once, seam " << int(race.seam);
    second.Release();
  }

  // Processes take and release the lock, each removing stale locks before every try: a holder
  // that finds another holder's mark ends the test.
  const std::string mark = dir / "holder";
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::vector<std::unique_ptr<testsupport::Child>> takers;
  for (int p = 0; p < 6; ++p) {
    takers.push_back(std::make_unique<testsupport::Child>([&](testsupport::Child&) {
      platform::LockFile mine;
      while (std::chrono::steady_clock::now() < until) {
        platform::RemoveStaleLock(lock);
        if (!mine.TryAcquire(lock)) continue;
        int fd = open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) return 1;
        close(fd);
        unlink(mark.c_str());
        mine.Release();
      }
      return 0;
    }));
  }
  for (auto& t : takers) EXPECT_EQ(t->Wait(20), 0) << "two holders of one lock at once";
}

TEST(TextDB, AReadThatFailsInTheMiddleOfARegisterIsNoEnd) {
  testsupport::FastClock clock;
  ScratchDir dir;
  const std::string path = dir / "Members.dat";
  std::string text;
  for (int i = 1; i <= 2000; ++i)
    text += Format("%4.4d", i) + "\t" + std::string(100, 'm') + "\r\n";
  WriteFile(path, text);
  WriteFile(dir / "SetupX.dat", text);
  Db r(path);
  std::string line, message;
  int number = 0;
  std::vector<std::string> values;
  struct Reader {
    const char* name;
    std::vector<int> reads;  // the reads that fail in turn: the first, and one in the middle
    std::function<bool()> fails;  // true when the reader answers its error
  } readers[] = {
      {"find", {1, 2}, [&] { return !r.db.FindTextDB(1, "2000", "", line) && r.db.ReadFailed(); }},
      {"next number", {1, 2},
       [&] { return !r.db.GetNextTextDB(1, 0, "", number, line) && r.db.ReadFailed(); }},
      // A change reads this register in one block, and a second read finds its end.
      {"add", {1, 2}, [&] { return !r.Update(kDbAdd, "2001", "2001\tnew", message); }},
      {"change", {1, 2}, [&] { return !r.Update(kDbChange, "0001", "0001\tchanged", message); }},
      {"numbered add", {1, 2},
       [&] {
         return !r.db.AddNumberedTextDB(
             1, 0, [](int n) { return Format("%4.4d\tdrawn", n); }, number, message);
       }},
      {"parameters", {1, 2},
       [&] {
         return ReadNumberedParms(path, values, nullptr, message) == platform::FileAnswer::Failed;
       }},
      {"settings", {1, 2},
       [&] {
         SetupValues setup;
         return setup.Read(dir / "SetupX.dat", SetupParse::SecondField) == platform::FileAnswer::Failed;
       }},
  };
  for (const Reader& reader : readers) {
    for (int nth : reader.reads) {
      SCOPED_TRACE(std::string(reader.name) + " " + std::to_string(nth));
      platform::FailNth(platform::FaultStep::Read, nth);
      EXPECT_TRUE(reader.fails());
      platform::FailNth(platform::FaultStep::Read, 0);
      EXPECT_TRUE(text == ReadFile(path));  // the register as it was
    }
  }
  // Without the failure the same readers read to the end.
  EXPECT_TRUE(r.db.FindTextDB(1, "2000", "", line));
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(2001, number);
}

// A register of several blocks: a read that fails at any of them, the last one that finds the
// end included, fails the change and leaves the register byte for byte; in order, and out of
// order (read in blocks to its end before it is found out of order, then read whole).
TEST(TextDB, AReadThatFailsAtAnyBlockOfAChangeLeavesTheRegisterAsItWas) {
  testsupport::FastClock clock;
  ScratchDir dir;
  const std::string path = dir / "Members.dat";
  std::vector<std::string> lines;
  for (size_t bytes = 0; bytes < kRegisterBlock * 7 / 2;) {
    lines.push_back(Format("%6.6d", static_cast<int>(lines.size()) + 1) + "\t" +
                    std::string(100, 'm') + "\r\n");
    bytes += lines.back().size();
  }
  const size_t blocks = 4;  // 3.5 blocks, and the read that finds the end
  const std::string middle = Format("%6.6d", static_cast<int>(lines.size() / 2));
  struct Form {
    const char* name;
    bool inOrder;
  } forms[] = {{"in order", true}, {"out of order", false}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    std::vector<std::string> written = lines;
    if (!form.inOrder) std::swap(written[written.size() - 1], written[written.size() - 2]);
    std::string text;
    for (const std::string& l : written) text += l;
    WriteFile(path, text);
    Db r(path);
    std::string message;
    size_t failures = 0;
    bool changed = false;
    for (int nth = 1; nth <= 20 && !changed; ++nth) {
      SCOPED_TRACE(nth);
      platform::FailNth(platform::FaultStep::Read, nth);
      changed = r.Update(kDbChange, middle, middle + "\tchanged", message);
      platform::FailNth(platform::FaultStep::Read, 0);
      if (changed) break;
      ++failures;
      EXPECT_EQ("(UpdateTextDB) Cannot Read : " + path, message);
      ASSERT_TRUE(text == ReadFile(path));  // the register as it was
    }
    EXPECT_GE(failures, form.inOrder ? blocks : blocks + 1);
    ASSERT_TRUE(changed) << message;
    EXPECT_EQ("変更完了 : 1 件", message);
    std::string expected;
    for (const std::string& l : lines)
      expected += l.compare(0, middle.size() + 1, middle + "\t") == 0 ? middle + "\tchanged\r\n" : l;
    EXPECT_TRUE(expected == ReadFile(path));  // sorted again where it was out of order
  }
}

TEST(TextDB, TheNextNumberAfterTheLargestIntIsNoWrap) {
  ScratchDir dir;
  const std::string path = dir / "Log.dat";
  WriteFile(path, "2147483646\ta\r\n2147483647\tb\r\n");
  Db r(path);
  std::string line, message;
  int number = 0;
  ASSERT_TRUE(r.db.GetNextTextDB(1, 0, "", number, line));
  EXPECT_EQ(2147483647, number);
  RegisterNumbers numbers;
  TextSlots slots;
  ASSERT_TRUE(ReadRegisterNumbers(slots, path, 2147483647, numbers));
  EXPECT_EQ(2147483647, numbers.next);
  EXPECT_TRUE(numbers.found);
  // The number drawn again is a duplicate: the add fails and the register stays.
  EXPECT_FALSE(r.db.AddNumberedTextDB(
      1, 0, [](int n) { return std::to_string(n) + "\tc"; }, number, message));
  EXPECT_EQ("2147483646\ta\r\n2147483647\tb\r\n", ReadFile(path));
}

TEST(TextSlots, APipeOrDeviceIsRefusedWithoutTheAttempts) {
  testsupport::FastClock clock;
  ScratchDir dir;
  ASSERT_EQ(0, mkfifo((dir / "fifo.dat").c_str(), 0644));
  ASSERT_EQ(0, symlink("/dev/zero", (dir / "zero.dat").c_str()));
  TextSlots slots;
  for (const char* name : {"fifo.dat", "zero.dat"}) {
    std::string message;
    // Read: a file that is there and cannot be read, never a missing one.
    EXPECT_EQ(platform::FileAnswer::Failed, slots.OpenTextFileRead(0, dir / name, message)) << name;
    EXPECT_EQ(std::string(kReadFailedMessage) + (dir / name), message);
    for (platform::OpenMode mode : {platform::OpenMode::Rewrite, platform::OpenMode::Append}) {
      EXPECT_FALSE(slots.OpenTextFileRetry(0, mode, dir / name, message)) << name << int(mode);
      EXPECT_EQ(std::string(kBusyMessage) + (dir / name), message);
    }
  }
  EXPECT_EQ(0u, clock.sleeps());
}
