// Ombrane on a file system that keeps whole seconds: CM_GEN regenerates a site again and again
// while another process adds records to a register of the same site's Data folder. Every run
// finds every file, and no record is lost or numbered twice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "foundation/pgTextDB.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

TEST(OmbraneWholeSeconds, CmGenWhileTheSitesRegisterChanges) {
  SKIP_UNLESS_ROOT("mounting a file system");
  testsupport::ScratchMount fs(testsupport::ScratchMount::Kind::WholeSecondExt4, 32768);
  ASSERT_TRUE(fs.ok()) << fs.error();
  testsupport::TempDirAt below(fs.path());
  testsupport::ScratchDir dir{"ombrane"};
  const std::string root = testsupport::MakeInstallation(dir);
  const std::vector<std::string> args = {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm",
                                         "CM_GEN", "ns0012", "127.0.0.1"};
  const std::string ombrane = testsupport::ProgramPath("Ombrane");
  ASSERT_EQ(0, testsupport::RunProgram(ombrane, args).exitCode);
  ASSERT_NE(std::string::npos, testsupport::ReadFile(root + "/tmp/Dummy.sys").find("OK(PGM)"));
  const std::string topics = root + "/User/ns0012/Data/Topics.dat";
  constexpr int kRecords = 40;
  testsupport::Child writer([&](testsupport::Child& c) {
    foundation::TextSlots slots;
    foundation::TextDB db(slots);
    db.SetTextDBCount(1);
    std::string message;
    // Spelled in another case than the register is made: the file that is there is the one used.
    if (!db.InitialTextDB(1, 1, 1, root + "/User/NS0012/data/TOPICS.DAT", message)) return 1;
    c.Ready();
    c.WaitForGo();
    for (int i = 0; i < kRecords; ++i) {
      int number = 0;
      auto line = [](int n) { return foundation::Format("%4.4d\tpost %d", n, n); };
      if (!db.AddNumberedTextDB(1, 0, line, number, message)) return 2;
    }
    return 0;
  });
  testsupport::WriteFile(topics, "");
  ASSERT_TRUE(writer.WaitReady());
  writer.Go();
  for (int run = 0; run < 4; ++run) {
    ASSERT_EQ(0, testsupport::RunProgram(ombrane, args).exitCode) << run;
    EXPECT_NE(std::string::npos, testsupport::ReadFile(root + "/tmp/Dummy.sys").find("OK(PGM)")) << run;
  }
  EXPECT_EQ(0, writer.Wait(120));
  const std::string reg = testsupport::ReadFile(topics);
  std::string expected;
  for (int i = 1; i <= kRecords; ++i) expected += foundation::Format("%4.4d\tpost %d\r\n", i, i);
  EXPECT_EQ(expected, reg);
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0012/Data/TOPICS.DAT"));
}
