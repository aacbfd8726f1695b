// Quenlo as a front end starts it: a parameter file in, one login record out.
#include <unistd.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <algorithm>

#include "login_log/LoginLog.h"
#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
struct Site {
  ScratchDir dir{"quenlo"};
  std::string root = MakeInstallation(dir);
  std::string result = root + "/tmp/Result.sys";
  std::string parm = root + "/tmp/Parm.sys";
  std::string loginLog = root + "/User/dm/Data/LoginR.dat";

  RunResult Run(const std::string& parmText, const std::string& user = "dm") {
    WriteFile(parm, parmText);
    return RunProgram(ProgramPath("Quenlo"), {result, parm, user});
  }
};
}  // namespace

TEST(Quenlo, RecordsOfTheParameterFile) {
  struct Case {
    const char* what;
    std::string parm;
    std::string record;
  } cases[] = {
      {"slots 1, 3 and 15 only", "1\tnick\r\n3\tpass\r\n15\t2026/12/16 10:00\r\n",
       "2026/12/16 10:00\tnick\tpass\t\t\r\n"},
      {"every slot, in record order", "16\tq\r\n14\tp\r\n15\tw\r\n3\tc\r\n1\ta\r\n",
       "w\ta\tc\tp\tq\r\n"},
      {"a line without TAB empties its slot", "1\tx\r\n1\r\n15\ty\r\n", "y\t\t\t\t\r\n"},
      {"blank lines and a line without number", "\r\n   \r\nabc\tzero\r\n1\tn\r\n", "\tn\t\t\t\r\n"},
      {"a number above 20 grows the slots", "25\tfar\r\n1\tn\r\n21\tnear\r\n", "\tn\t\t\t\r\n"},
      {"values keep their blanks and Shift-JIS", "1\t 山田ソ \r\n", "\t 山田ソ \t\t\t\r\n"},
  };
  for (const Case& c : cases) {
    Site site;
    RunResult r = site.Run(c.parm);
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_BYTES_EQ(c.record, ReadFile(site.loginLog)) << c.what;
    EXPECT_TRUE(Exists(site.result)) << c.what;
    EXPECT_EQ(ReadFile(site.result), "") << c.what;
  }
}

// A visitor's nickname (or any other value of the login form) never makes fields of its own:
// the level, address and browser fields stay what the front end gave.
TEST(Quenlo, HostileValuesKeepTheFiveFields) {
  struct Case {
    const char* what;
    std::string parm;
    std::string record;
  } cases[] = {
      {"TABs in the nickname", "1\tnick\t0\t127.0.0.1\tforged\r\n15\tw\r\n16\tq\r\n",
       "w\tnick 0 127.0.0.1 forged\t\t\tq\r\n"},
      {"TABs in every slot", "15\t\t\r\n1\ta\tb\r\n3\tc\t\r\n14\t\td\r\n16\te\tf\tg\r\n",
       " \ta b\tc \t d\te f g\r\n"},
      {"other control characters", "1\tn\x01i\x1b" "ck\x7f\r\n14\tv\x0b\x1f\r\n",
       "\tn i ck \t\tv  \t\r\n"},
      {"the stored line-break mark stays", "1\ta\x0C\x0B" "b\r\n", "\ta\x0C\x0B" "b\t\t\t\r\n"},
  };
  for (const Case& c : cases) {
    Site site;
    EXPECT_EQ(site.Run(c.parm).exitCode, 0) << c.what;
    const std::string log = ReadFile(site.loginLog);
    EXPECT_BYTES_EQ(c.record, log) << c.what;
    EXPECT_EQ(4, std::count(log.begin(), log.end(), '\t')) << c.what;
  }
}

TEST(Quenlo, AppendsAndTracesWithoutThePassword) {
  Site site;
  site.Run("1\tfirst\r\n2\tsecret-password\r\n");
  site.Run("1\tsecond\r\n");
  EXPECT_EQ(ReadFile(site.loginLog), "\tfirst\t\t\t\r\n\tsecond\t\t\t\r\n");
  std::string trace = ReadFile(site.root + "/Log/Quenlo.log");
  EXPECT_NE(trace.find("Param[3]:dm\r\n"), std::string::npos);
  EXPECT_NE(trace.find("ArParm[01]:second\r\n"), std::string::npos);
  EXPECT_EQ(trace.find("secret-password"), std::string::npos);
  EXPECT_NE(trace.find("ログ終了\r\n"), std::string::npos);
  EXPECT_EQ(trace.find("first"), std::string::npos);  // the log is rewritten at every run
}

TEST(Quenlo, MissingParameterFile) {
  Site site;
  RunResult r = RunProgram(ProgramPath("Quenlo"), {site.result, site.root + "/tmp/none.sys", "dm"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_BYTES_EQ("ReadParmError:Cannot Read :" + site.root + "/tmp/none.sys\r\n",
                  ReadFile(site.result));
  EXPECT_FALSE(Exists(site.loginLog));
}

TEST(Quenlo, SiteUserThatIsNotAPlainNameIsRefused) {
  // The answer shows the name as text (the front end puts it into a page).
  const std::pair<std::string, std::string> users[] = {
      {"../x", "../x"}, {"a/b", "a/b"}, {"", ""}, {"..", ".."},
      {"<svg onload=alert(1)>/x", "&lt;svg onload=alert(1)&gt;/x"}};
  for (const auto& [user, shown] : users) {
    Site site;
    RunResult r = site.Run("1\tnick\r\n", user);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_BYTES_EQ("ReadParmError:サイトユーザー名が不正です : " + shown + "\r\n",
                    ReadFile(site.result));
    EXPECT_FALSE(Exists(site.root + "/User/x"));
    EXPECT_FALSE(Exists(site.loginLog));
  }
}

TEST(Quenlo, ResultFileThatCannotBeCreatedEndsTheRun) {
  Site site;
  WriteFile(site.parm, "1\tn\r\n");
  RunResult r = RunProgram(ProgramPath("Quenlo"), {site.root + "/nofolder/tmp/r.sys", site.parm, "dm"});
  // Started as root it finds no owner below that root whose powers to take, and refuses.
  EXPECT_EQ(r.exitCode, geteuid() == 0 ? 1 : 0) << r.out;
  EXPECT_FALSE(Exists(site.loginLog));
}

TEST(Quenlo, RelativePathsStayBelowTheCurrentFolder) {
  Site site;
  WriteFile(site.parm, "1\tn\r\n");
  const std::string exchange = site.root + "/tmp";
  RunProgram(ProgramPath("Quenlo"), {"../Result.sys", "Parm.sys", "dm"}, exchange);
  EXPECT_FALSE(Exists(site.root + "/Result.sys"));
  RunProgram(ProgramPath("Quenlo"), {"Result.sys", "../tmp/Parm.sys", "dm"}, exchange);
  if (geteuid() == 0) {
    // A relative result file names no installation: root finds no owner and writes nothing.
    EXPECT_FALSE(Exists(site.result));
  } else {
    EXPECT_BYTES_EQ("ReadParmError:Cannot Read :../tmp/Parm.sys\r\n", ReadFile(site.result));
  }
  EXPECT_FALSE(Exists(site.loginLog));
}

TEST(Quenlo, SiteWithoutDataFolderFailsAtOnce) {
  ScratchDir dir;
  FastClock clock;
  login_log::QuenloRun run;
  run.root = dir.path();
  std::string message;
  EXPECT_FALSE(login_log::MakeLogRireki(run, "nosite", message));
  EXPECT_EQ(message, "Cannot Write:" + dir.path() + "/User/nosite/Data/LoginR.dat");
  EXPECT_EQ(clock.sleeps(), 0u);
}

TEST(Quenlo, RootFoundWithoutRegardToCase) {
  Site site;
  WriteFile(site.parm, "1\tcase\r\n");
  // The front end may spell the exchange folder TMP.
  RunResult r = RunProgram(ProgramPath("Quenlo"), {site.root + "/TMP/Result.sys", site.parm, "dm"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(site.loginLog), "\tcase\t\t\t\r\n");
}

TEST(Quenlo, ConcurrentLoginsKeepEveryRecord) {
  // The waits for the login log run at a fifth of their length (thirty of 100 ms): twenty
  // appenders queued on a busy machine stay well within them.
  Site site;
  constexpr int kRuns = 20;
  std::vector<testsupport::RunningProgram> children;
  for (int i = 0; i < kRuns; ++i) {
    std::string parm = site.root + "/tmp/P" + std::to_string(i) + ".sys";
    std::string result = site.root + "/tmp/R" + std::to_string(i) + ".sys";
    WriteFile(parm, "1\tmember" + std::to_string(i) + "\r\n15\t" + std::string(200, 'x') + "\r\n");
    children.push_back(StartProgram(ProgramPath("Quenlo"), {result, parm, "dm"}, "",
                                {"SUITE_TIME_SCALE=0.2"}));
  }
  for (auto& child : children) EXPECT_EQ(WaitProgram(child), 0);
  std::string log = ReadFile(site.loginLog);
  const std::string tail = "\t\t\t\r\n";
  for (int i = 0; i < kRuns; ++i) {
    std::string record = std::string(200, 'x') + "\tmember" + std::to_string(i) + tail;
    size_t at = log.find(record);
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_TRUE(at == 0 || log[at - 1] == '\n') << i;
  }
  EXPECT_EQ(log.size(), kRuns * (200 + 1 + 7 + tail.size()) + 10);  // 10 two-digit numbers
}

TEST(Quenlo, FailedWriteLeavesTheLoginLogAsItWas) {
  // Whichever write fails, the login log holds its old bytes or the old bytes and the whole new
  // record with its line end: a record is never split from its line end.
  const std::string before = "old\trecord\r\n";
  const std::string record = "when\tnick\tpass\t\t\r\n";
  for (int n = 1; n <= 3; ++n) {
    Site site;
    WriteFile(site.loginLog, before);
    login_log::QuenloRun run;
    run.root = site.root;
    run.ArParm.assign(22, std::string());
    run.ArParm[15] = "when";
    run.ArParm[1] = "nick";
    run.ArParm[3] = "pass";
    std::string message;
    platform::FailNth(platform::FaultStep::Write, n);
    const bool ok = login_log::MakeLogRireki(run, "dm", message);
    platform::FailNth(platform::FaultStep::Write, 0);
    EXPECT_BYTES_EQ(ok ? before + record : before, ReadFile(site.loginLog)) << "write " << n;
    if (!ok) {
      EXPECT_EQ("Cannot Write:" + site.loginLog, message) << "write " << n;
    }
  }
}

TEST(Quenlo, FullDiskLeavesTheLogAsItWasAndAnswersWithItsError) {
  Site site;
  // The old log fills its page but for a few bytes: the record fits only in part, and the rest
  // of it finds no room.
  std::string before;
  while (before.size() + 30 < 4090) before += "0000\tmember\t2026/01/01 00:00\t\t\r\n";
  before += std::string(4090 - before.size() - 2, 'x') + "\r\n";
  WriteFile(site.loginLog, before);
  SKIP_UNLESS_ROOT("mounting a file system");
  SmallFolder data(site.root + "/User/dm/Data", 2048);
  ASSERT_TRUE(data.ok()) << data.error();
  ASSERT_TRUE(data.Fill());
  const std::string parm = "15\tmember7\r\n1\tさくら\r\n3\t2026/12/16 10:00\r\n14\tmobile\r\n16\t192.0.2.7\r\n";
  ASSERT_EQ(0, site.Run(parm).exitCode);
  EXPECT_BYTES_EQ("WriteLogError:Cannot Write:" + site.loginLog + "\r\n", ReadFile(site.result));
  EXPECT_BYTES_EQ(before, ReadFile(site.loginLog));
  data.MakeRoom();
  ASSERT_EQ(0, site.Run(parm).exitCode);
  EXPECT_EQ("", ReadFile(site.result));
  EXPECT_BYTES_EQ(before + "member7\tさくら\t2026/12/16 10:00\tmobile\t192.0.2.7\r\n", ReadFile(site.loginLog));
}

TEST(Quenlo, RunsFindTheLogWhileOthersChangeItsFolderOnAWholeSecondFileSystem) {
  SKIP_UNLESS_ROOT("mounting a file system");
  ScratchMount fs(ScratchMount::Kind::WholeSecondExt4, 16384);
  ASSERT_TRUE(fs.ok()) << fs.error();
  TempDirAt below(fs.path());
  Site site;
  // The log is there in another spelling: each run finds it only by looking at the folder.
  const std::string log = site.root + "/User/dm/Data/LOGINR.DAT";
  WriteFile(log, "");
  const std::string data = site.root + "/User/dm/Data/";
  // Makers create, rename to another case and delete files beside it, within the seconds in
  // which the runs look at the folder.
  auto maker = [&](const std::string& tag) {
    return [data, tag](Child& c) {
      c.Ready();
      c.WaitForGo();
      for (int r = 0; r < 400; ++r) {
        const std::string a = data + tag + std::to_string(r % 7) + ".DAT", b = data + tag + std::to_string(r % 7) + ".dat";
        if (!WriteFile(a, "x") || ::rename(a.c_str(), b.c_str()) != 0 || ::unlink(b.c_str()) != 0) return 1;
      }
      return 0;
    };
  };
  Child m1(maker("loginr")), m2(maker("Other"));
  ASSERT_TRUE(m1.WaitReady());
  ASSERT_TRUE(m2.WaitReady());
  m1.Go();
  m2.Go();
  constexpr int kRuns = 12;
  std::string expected;
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(0, site.Run("15\tmember" + n + "\r\n1\tnick\r\n").exitCode) << i;
    EXPECT_EQ("", ReadFile(site.result)) << i;
    expected += "member" + n + "\tnick\t\t\t\r\n";
  }
  EXPECT_EQ(0, m1.Wait(60));
  EXPECT_EQ(0, m2.Wait(60));
  EXPECT_BYTES_EQ(expected, ReadFile(log));
  EXPECT_FALSE(Exists(site.loginLog));
}
