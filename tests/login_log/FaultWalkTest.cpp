// Quenlo with each of its file steps failing in turn, from outside the process (SUITE_FAIL_AT):
// the login log holds its old bytes, or its old bytes followed by this run's one complete record
// line, never a part of it, and no empty log is left where there was none; a record that is not
// there is accounted for in the program's own way (the "ReadParmError:" answer, the
// "WriteLogError:" answer with the trace line "Cannot Write:" of the log, or the trace line
// "Cannot Create " of the result file); nothing else of the installation changes.
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct LogCase {
  const char* name;
  const char* oldLog;  // nullptr: the site has no login log yet
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class QuenloFaultWalk : public ::testing::TestWithParam<LogCase> {};

TEST_P(QuenloFaultWalk, EveryFailingStepLeavesTheLogOldOrOneLineLonger) {
  const auto started = std::chrono::steady_clock::now();
  testsupport::FaultWalk w;
  const std::string result = w.root + "/tmp/Result.sys", parm = w.root + "/tmp/Parm.sys";
  const std::string loginLog = w.root + "/User/dm/Data/LoginR.dat";
  ASSERT_TRUE(testsupport::WriteFile(
      parm, "15\tmember7\r\n1\tさくら\r\n3\t2026/12/16 10:00\r\n14\tmobile\r\n16\t192.0.2.7\r\n"));
  if (GetParam().oldLog) {
    ASSERT_TRUE(testsupport::WriteFile(loginLog, GetParam().oldLog));
  }
  w.KeepAsPristine();
  const std::string quenlo = testsupport::ProgramPath("Quenlo");
  const std::vector<std::string> args = {result, parm, "dm"};

  const testsupport::Snapshot before = testsupport::TakeSnapshot(w.root);
  ASSERT_EQ(0, w.Run(quenlo, args, "").exitCode);
  const testsupport::Snapshot after = testsupport::TakeSnapshot(w.root);
  const std::string record = "member7\tさくら\t2026/12/16 10:00\tmobile\t192.0.2.7\r\n";
  ASSERT_EQ(std::string(GetParam().oldLog ? GetParam().oldLog : "") + record,
            after.at("/User/dm/Data/LoginR.dat"));
  ASSERT_EQ("", after.at("/tmp/Result.sys"));

  int steps = testsupport::WalkFaults([&](const std::string& at) {
    testsupport::Snapshot now;
    testsupport::RunResult run = w.Step(quenlo, args, at, before, after, {"/tmp/Result.sys"}, now);
    const std::string answer = testsupport::ReadFile(result);
    const std::string trace = testsupport::ReadFile(w.root + "/Log/Quenlo.log");
    auto log = now.find("/User/dm/Data/LoginR.dat");
    const bool written = log != now.end() && log->second == after.at("/User/dm/Data/LoginR.dat");
    if (written) {
      EXPECT_EQ("", answer) << at;
    } else {
      // A parameter file whose read lock fails is answered as unreadable, which it was.
      const bool parmRefused = answer == "ReadParmError:Cannot Read :" + parm + "\r\n";
      EXPECT_TRUE(parmRefused || Holds(trace, "Cannot Write:" + loginLog + "\r\n") ||
                  Holds(trace, "Cannot Create " + result + "\r\n"))
          << at << ": no record and no word of it; answer: " << answer;
      // A record that the log could not take is answered as a failure.
      if (Holds(trace, "Cannot Write:" + loginLog + "\r\n")) {
        EXPECT_EQ("WriteLogError:Cannot Write:" + loginLog + "\r\n", answer) << at;
      }
    }
    return run;
  });
  EXPECT_GT(steps, 5);
  std::printf("fault walk: %d failing steps of a login (%s), %.1f s\n", steps, GetParam().name,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

INSTANTIATE_TEST_SUITE_P(Logs, QuenloFaultWalk,
                         ::testing::Values(LogCase{"Kept", "0001\tmember1\t\t\t\r\n"},
                                           LogCase{"First", nullptr}),
                         [](const ::testing::TestParamInfo<LogCase>& i) { return i.param.name; });

}  // namespace
