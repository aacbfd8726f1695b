// A register update through Ombrane with each of its file steps failing in turn, from outside the
// process (SUITE_FAIL_AT): CM_50 rewrites the site's group keys and then changes the site's record
// in the administration site's register MkSite.dat (the keyed register's change under its lock).
// After every step the run ends normally, every file holds its old or its new content (no lock
// file or temporary is left), and the answer agrees with the register: the change is answered
// "OK(PGM)" and "変更完了 : 1 件" only when the record is changed, and a failed change leaves the
// register as it was and answers NG. The trace is off (no Log.Out), as in an installation that
// does not trace: with it on, every trace line would be a step of its own.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TEST(RegisterFaultWalk, EveryFailingStepOfARecordChangeLeavesTheRegisterOldOrNew) {
  const auto started = std::chrono::steady_clock::now();
  testsupport::FaultWalk w;
  const std::string result = w.root + "/tmp/Dummy.sys", parm = w.root + "/tmp/FOut.sys";
  const std::string data = w.root + "/User/dm/Data/";
  std::remove((w.root + "/Log/Log.Out").c_str());
  ASSERT_TRUE(testsupport::WriteFile(parm, "01\tx\r\n"));
  // Group keys other than the defaults, so that their rewrite changes the file too.
  ASSERT_TRUE(testsupport::WriteFile(data + "ns0012NsData.dat", "管理用\told-key\r\n"));
  w.KeepAsPristine();
  const std::string ombrane = testsupport::ProgramPath("Ombrane");
  const std::vector<std::string> args = {result, parm, "dm", "CM_50", "ns0012", "4"};

  const testsupport::Snapshot before = testsupport::TakeSnapshot(w.root);
  ASSERT_EQ(0, w.Run(ombrane, args, "").exitCode);
  const testsupport::Snapshot after = testsupport::TakeSnapshot(w.root);
  const std::string changed = "OK(PGM)\r\n変更完了 : 1 件\r\n";
  ASSERT_EQ(changed, after.at("/tmp/Dummy.sys"));
  const std::string reg = "/User/dm/Data/MkSite.dat";
  ASSERT_NE(before.at(reg), after.at(reg));
  ASSERT_NE(before.at("/User/dm/Data/ns0012NsData.dat"), after.at("/User/dm/Data/ns0012NsData.dat"));

  int steps = testsupport::WalkFaults([&](const std::string& at) {
    testsupport::Snapshot now;
    testsupport::RunResult run = w.Step(ombrane, args, at, before, after, {"/tmp/Dummy.sys"}, now);
    const std::string answer = testsupport::ReadFile(result);
    const bool isNew = now.at(reg) == after.at(reg);
    if (answer == changed) {
      EXPECT_TRUE(isNew) << at << ": answered changed, register as it was";
    } else if (answer.rfind("<!----- NG(PGM) ----->\r\n", 0) == 0) {
      EXPECT_FALSE(isNew) << at << ": answered NG, register changed: " << answer;
    } else if (answer == "OK(PGM)\r\nCannot Read : " + data + "Haishoku.dat\r\n") {
      // The colour table whose read lock fails is answered as unreadable, and the command then
      // saves nothing, as it does for a table that is not there.
      EXPECT_FALSE(isNew) << at;
    } else {
      // The result file itself could not be made or written: no answer, so no claim either way.
      EXPECT_EQ("", answer) << at;
    }
    // The group keys are a step of their own before the change: the command answers by the
    // record's save, so a key file that could not be rewritten keeps its old content under an
    // answer about the record.
    return run;
  });
  EXPECT_GT(steps, 10);
  std::printf("fault walk: %d failing steps of a register change, %.1f s\n", steps,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
