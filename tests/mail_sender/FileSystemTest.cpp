// Tressik's send logs as the disk is: relays into one day's send log on a file system that
// keeps whole seconds while other relays, or another writer holding the send logs' lock, create
// it; a full disk; and a send log whose new file can never be put in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>

#include "MailTestSupport.h"
#include "platform/LockFile.h"
#include "platform/Paths.h"
#include "support/ScratchMount.h"

namespace {

class TressikFiles : public ::testing::Test {
 protected:
  static std::unique_ptr<mailtest::SmtpTestServer> server;
  static void SetUpTestSuite() { server = std::make_unique<mailtest::SmtpTestServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { ASSERT_GT(server->port(), 0); }

  // A KANRI relay to address m<n>@example.jp; its answer.
  static std::vector<std::string> RelayArgs(const mailtest::Install& install, const std::string& n) {
    testsupport::WriteFile(install.Tmp("p" + n), "8\tbody\r\n");
    return {install.Tmp("r" + n), install.Tmp("p" + n), "dm", "KANRI", "管理人", "", "m" + n + "@example.jp"};
  }
  static std::string Relay(const mailtest::Install& install, const std::string& n,
                           const std::vector<std::string>& env = {}) {
    auto r = testsupport::RunProgram(install.Program(), RelayArgs(install, n), "", env);
    EXPECT_EQ(0, r.exitCode) << r.out;
    return testsupport::ReadFile(install.Tmp("r" + n));
  }
  static std::string DayLog(const mailtest::Install& install) {
    return testsupport::ReadFile(install.Data("S_" + mailtest::Today() + ".dat"));
  }
};
std::unique_ptr<mailtest::SmtpTestServer> TressikFiles::server;

TEST_F(TressikFiles, RelaysOnAWholeSecondFileSystemNumberEveryRecordOnce) {
  SKIP_UNLESS_ROOT("mounting a file system");
  testsupport::ScratchMount fs(testsupport::ScratchMount::Kind::WholeSecondExt4, 16384);
  ASSERT_TRUE(fs.ok()) << fs.error();
  testsupport::TempDirAt below(fs.path());
  mailtest::Install install(server->port());
  // Relays that start together: all but the first wait for the send log's lock while the first
  // creates the day's register, mostly within the second in which they looked at the folder.
  // The lock's waits keep their real length: a waiter is woken when the lock is let go, so they
  // cost nothing here, and six relays queued on a busy machine cannot outlast them.
  constexpr int kRuns = 6;
  for (int round = 0; round < 3; ++round) {
    platform::RemoveFile(install.Data("S_" + mailtest::Today() + ".dat"));
    platform::RemoveFile(install.Data("S_Rireki.dat"));
    std::vector<testsupport::RunningProgram> children;
    for (int i = 0; i < kRuns; ++i)
      children.push_back(testsupport::StartProgram(install.Program(), RelayArgs(install, std::to_string(i)),
                                                   "", {"SUITE_TIME_SCALE=1"}));
    for (auto& child : children) EXPECT_EQ(0, testsupport::WaitProgram(child)) << round;
    for (int i = 0; i < kRuns; ++i)
      EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), testsupport::ReadFile(install.Tmp("r" + std::to_string(i))))
          << round;
    for (const std::string& reg : {DayLog(install), testsupport::ReadFile(install.Data("S_Rireki.dat"))}) {
      std::set<std::string> numbers;
      size_t lines = 0;
      for (size_t at = 0; at < reg.size(); at = reg.find("\r\n", at) + 2, ++lines) numbers.insert(reg.substr(at, 4));
      EXPECT_EQ(static_cast<size_t>(kRuns), lines) << round << "\n" << reg;
      for (int i = 1; i <= kRuns; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%04d", i);
        EXPECT_EQ(1u, numbers.count(key)) << round << " " << key << "\n" << reg;
      }
      for (int i = 0; i < kRuns; ++i)
        EXPECT_NE(std::string::npos, reg.find("\tm" + std::to_string(i) + "@example.jp \t")) << round << " " << i;
    }
  }
}

TEST_F(TressikFiles, RelayWaitingForTheSendLogWhileAnotherWriterCreatesIt) {
  SKIP_UNLESS_ROOT("mounting a file system");
  testsupport::ScratchMount fs(testsupport::ScratchMount::Kind::WholeSecondExt4, 16384);
  ASSERT_TRUE(fs.ok()) << fs.error();
  testsupport::TempDirAt below(fs.path());
  mailtest::Install install(server->port());
  const std::string day = install.Data("S_" + mailtest::Today() + ".dat");
  const std::string trace = install.root + "/Log/Tressik.log";
  for (int round = 0; round < 5; ++round) {
    platform::RemoveFile(day);
    platform::RemoveFile(trace);
    // Another writer holds the send logs' lock: the relay looks at the site's folder, then
    // waits for the lock while the writer creates the day's register with its record.
    platform::LockFile other;
    ASSERT_TRUE(other.TryAcquire(install.Data("SendLog.lck")));
    // The real length of the lock's waits, which end when the lock is let go.
    auto relay = testsupport::StartProgram(install.Program(), RelayArgs(install, "0"), "",
                                           {"SUITE_TIME_SCALE=1"});
    for (int i = 0; i < 2000 && testsupport::ReadFile(trace).find("InitTextDB") == std::string::npos; ++i)
      ::usleep(1000);
    const std::string first = "0001\t01/01 00:00\t管理用\t\t\t\t\t1\t0\r\n";
    ASSERT_TRUE(testsupport::WriteFile(day, first));
    other.Release();
    EXPECT_EQ(0, testsupport::WaitProgram(relay)) << round;
    EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), testsupport::ReadFile(install.Tmp("r0"))) << round;
    const std::string reg = DayLog(install);
    EXPECT_EQ(0u, reg.find(first)) << round << "\n" << reg;
    EXPECT_EQ(first.size(), reg.find("0002\t", first.size())) << round << "\n" << reg;
  }
}

TEST_F(TressikFiles, FullDiskLeavesTheSendLogsAndAnswersWithTheFailure) {
  SKIP_UNLESS_ROOT("mounting a file system");
  mailtest::Install install(server->port());
  ASSERT_EQ("OK(PGM)\r\n", Relay(install, "0"));
  const std::string day = DayLog(install), history = testsupport::ReadFile(install.Data("S_Rireki.dat"));
  testsupport::SmallFolder data(install.root + "/User/dm/Data", 2048);
  ASSERT_TRUE(data.ok()) << data.error();
  ASSERT_TRUE(data.Fill());
  const std::string answer = Relay(install, "1");
  EXPECT_EQ(0u, answer.find("Cannot Write " + install.Data("S_"))) << answer;
  EXPECT_BYTES_EQ(day, DayLog(install));
  EXPECT_BYTES_EQ(history, testsupport::ReadFile(install.Data("S_Rireki.dat")));
  data.MakeRoom();
  EXPECT_EQ("OK(PGM)\r\n", Relay(install, "2"));
  const std::string after = DayLog(install);
  ASSERT_EQ(0u, after.find(day));
  EXPECT_EQ(day.size(), after.find("0002\t", day.size())) << after;
  EXPECT_NE(std::string::npos, after.find("\tm2@example.jp \t", day.size()));
  EXPECT_EQ(after.size() - 2, after.find("\r\n", day.size()));  // one whole line
}

TEST_F(TressikFiles, SendLogWhoseNameIsAlwaysTakenEndsWithAFailure) {
  mailtest::Install install(server->port());
  // Every link of a new register finds its name taken, and every look finds none there.
  const std::string answer = Relay(install, "0", {"SUITE_FAIL_AT=create:-1"});
  EXPECT_EQ(0u, answer.find("Cannot Write " + install.Data("S_"))) << answer;
  EXPECT_FALSE(testsupport::Exists(install.Data("S_" + mailtest::Today() + ".dat")));
  EXPECT_EQ("OK(PGM)\r\n", Relay(install, "1"));
  EXPECT_EQ(0u, DayLog(install).find("0001\t"));
}

}  // namespace
