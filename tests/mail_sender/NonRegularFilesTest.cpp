// A Tressik relay with a named pipe or a link to /dev/zero in the place of its parameter file,
// its settings, a register it reads, the site's operation options or its trace log. Each is
// refused at once: the relay answers its error within a second of its usual time, sends nothing
// and writes no file; settings that cannot be read send nothing either (no default mail server
// is tried). The trace log is written only when it can be: a relay whose log is no file goes out
// without it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "support/TestSupport.h"

namespace {

struct Place {
  const char* file;  // below the root
  // The trace log: the relay goes out as usual.
  bool goesOut;
  // A failed send goes to the failure logs.
  bool failureLogged;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.file; }

class TressikNonRegular : public ::testing::TestWithParam<Place> {};

TEST_P(TressikNonRegular, IsRefusedAtOnceAndNothingIsWritten) {
  mailtest::SmtpTestServer server;
  mailtest::Install install(server.port());
  testsupport::WriteFile(install.root + "/User/dm/Data/MbSite.dat", "0001\r\n");
  const std::string result = install.Tmp("result.sys"), parm = install.Tmp("parm.sys");
  testsupport::WriteFile(parm, "7\t件名\r\n8\t本文\r\n");
  const std::vector<std::string> args = {result, parm, "dm", "TRANS", "yamada", "pw1", "suzuki"};
  long long usual = 0;
  ASSERT_EQ(0, testsupport::TimedRun(install.Program(), args, usual).exitCode);
  ASSERT_EQ("OK(PGM)\r\n", testsupport::ReadFile(result));
  for (const char* kind : testsupport::kNonRegularKinds) {
    SCOPED_TRACE(kind);
    const size_t sent = server.Messages().size();
    const testsupport::Snapshot before = testsupport::TakeSnapshot(install.root);
    long long ms = 0;
    testsupport::RunResult run;
    {
      testsupport::NonRegularAt place(install.root + "/" + GetParam().file, kind);
      ASSERT_TRUE(place.ok());
      std::remove(result.c_str());
      run = testsupport::TimedRun(install.Program(), args, ms);
    }
    EXPECT_EQ(0, run.exitCode) << run.out;
    EXPECT_LT(ms, usual + 1000) << "the run waited";
    const std::string answer = testsupport::ReadFile(result);
    testsupport::Snapshot after = testsupport::TakeSnapshot(install.root);
    if (GetParam().goesOut) {
      EXPECT_EQ("OK(PGM)\r\n", answer);
      EXPECT_EQ(sent + 1, server.Messages().size());
      continue;
    }
    EXPECT_NE("OK(PGM)\r\n", answer);
    EXPECT_FALSE(answer.empty());
    EXPECT_EQ(sent, server.Messages().size());
    after.erase("/tmp/result.sys");
    testsupport::Snapshot expected = before;
    expected.erase("/tmp/result.sys");
    if (GetParam().failureLogged) {
      for (const std::string& log : {"E_" + mailtest::Today() + ".dat", std::string("E_SendError.dat")}) {
        EXPECT_EQ(1u, after.erase("/User/dm/Data/" + log)) << log;
        expected.erase("/User/dm/Data/" + log);
      }
    }
    for (const auto& [path, bytes] : after) {
      auto was = expected.find(path);
      EXPECT_TRUE(was != expected.end() && was->second == bytes) << path << " was written";
    }
    EXPECT_EQ(expected.size(), after.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TressikNonRegular,
                         ::testing::Values(Place{"tmp/parm.sys", false, false},
                                           Place{"Home/vk/SetupX.dat", false, false},
                                           Place{"User/dm/Data/Members.dat", false, false},
                                           Place{"User/dm/Data/MbSite.dat", false, false},
                                           Place{"Log/Tressik.log", true, false}),
                         [](const ::testing::TestParamInfo<Place>& i) {
                           std::string name = i.param.file;
                           for (char& c : name)
                             if (c == '/' || c == '.') c = '_';
                           return name;
                         });

}  // namespace
