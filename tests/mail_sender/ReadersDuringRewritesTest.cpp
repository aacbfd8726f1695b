// Readers while writers replace their files: a Tressik relay, an Ombrane CM_GEN and a Lantrel
// record list run in rounds while Tallowbrook --save rewrites the settings and the
// administration site's registers and another process changes records of the member register
// and the list's register (rewritten whole, with the same lines). A reader of a file being
// replaced reads the old file or the new one, which hold the same: every run answers as it
// does with no writer there.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "foundation/pgTextDB.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;

TEST(ReadersDuringRewrites, EveryRunAnswersAsIfTheWritersWereNotThere) {
  mailtest::SmtpTestServer server;
  mailtest::Install install(server.port());
  const std::string root = install.root, vk = root + "/Home/vk";
  // Tallowbrook finds SetupX.dat beside itself: a copy in the installation, not a link.
  const std::string tallowbrook = vk + "/Tallowbrook";
  std::error_code ec;
  std::filesystem::remove(tallowbrook, ec);
  std::filesystem::copy_file(testsupport::ProgramPath("Tallowbrook"), tallowbrook, ec);
  if (ec) GTEST_SKIP() << "no Tallowbrook built: " << ec.message();
  const std::vector<std::string> saveEnv = {"XDG_CONFIG_HOME=" + install.dir / "config",
                                            "HOME=" + install.dir.path()};
  // A first save settles what the tool owns in SetupX.dat: later saves write the same bytes.
  ASSERT_EQ(0, testsupport::RunProgram(tallowbrook, {"--save"}, vk, saveEnv).exitCode);

  const std::string parm = install.Tmp("parm.sys"), relayResult = install.Tmp("result.sys");
  testsupport::WriteFile(parm, "7\t件名\r\n8\t本文\r\n");
  auto relay = [&] {
    testsupport::RunProgram(vk + "/Tressik",
                            {relayResult, parm, "dm", "TRANS", "yamada", "pw1", "suzuki"});
    return ReadFile(relayResult);
  };
  auto generate = [&] {
    testsupport::RunProgram(vk + "/Ombrane", {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys",
                                              "dm", "CM_GEN", "ns0012", "127.0.0.1"});
    return ReadFile(root + "/tmp/Dummy.sys");
  };
  auto list = [&] {
    const std::string out = root + "/tmp/Shohin.htm";
    std::remove(out.c_str());
    testsupport::RunProgram(vk + "/Lantrel",
                            {"/cgi/front", "dm", "", "Shohin", "tmp/Shohin.htm", "Shohin.dat",
                             "Shohin", "", "", "", "", "0", "", "-0", "-0", "", "", ""},
                            vk);
    return ReadFile(out);
  };
  const std::string relayAnswer = relay(), genAnswer = generate(), listPage = list();
  ASSERT_EQ("OK(PGM)\r\n", relayAnswer);
  ASSERT_EQ(0u, genAnswer.rfind("OK(PGM)\r\n", 0)) << genAnswer;
  ASSERT_NE(std::string::npos, listPage.find("<TABLE")) << listPage.substr(0, 400);

  const std::string stop = install.dir / "stop";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::remove(stop.c_str());
    // Changes of a record to the line it has: each rewrites the register whole.
    testsupport::Child changer([&](testsupport::Child& c) {
      foundation::TextSlots slots;
      foundation::TextDB db(slots);
      db.SetTextDBCount(2);
      std::string message;
      if (!db.InitialTextDB(0, 1, 1, install.Data("Members.dat"), message) ||
          !db.InitialTextDB(1, 1, 1, install.Data("Shohin.dat"), message))
        return 1;
      std::string member, item;
      if (!db.FindTextDB(0, "0001", "", member) || !db.FindTextDB(1, "0001", "", item)) return 2;
      c.Ready();
      while (access(stop.c_str(), F_OK) != 0) {
        if (!db.UpdateTextDB(0, foundation::kDbChange, 0, "0001", member, message)) return 3;
        if (!db.UpdateTextDB(1, foundation::kDbChange, 0, "0001", item, message)) return 4;
      }
      return 0;
    });
    ASSERT_TRUE(changer.WaitReady());
    testsupport::RunningProgram save =
        testsupport::StartProgram(tallowbrook, {"--save"}, vk, saveEnv);
    EXPECT_EQ(relayAnswer, relay());
    EXPECT_EQ(genAnswer, generate());
    EXPECT_TRUE(listPage == list());
    EXPECT_EQ(0, testsupport::WaitProgram(save));
    testsupport::WriteFile(stop, "");
    EXPECT_EQ(0, changer.Wait(60));
  }
  // Every relay went out, the first and one a round.
  EXPECT_EQ(4u, server.Messages().size());
}

}  // namespace
