// Readers while writers replace their files: a Tressik relay, an Ombrane CM_GEN and a Lantrel
// record list run in rounds while Tallowbrook --save rewrites the settings and the
// administration site's registers and another process rewrites the member register, the group
// keys, the list's register and the settings whole (with the same lines, all held together for
// a while as on a slow disk) and changes a member's record. A reader of a file being
// replaced reads the old file or the new one, which hold the same: every run answers as it
// does with no writer there.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "foundation/pgTextDB.h"
#include "platform/TextFile.h"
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
    // Rewrites of the registers whole, as a record change makes them, with the same lines, all
    // held together for a while as on a slow disk; and a record change through the keyed
    // register between them.
    testsupport::Child changer([&](testsupport::Child& c) {
      foundation::TextSlots slots;
      foundation::TextDB db(slots);
      db.SetTextDBCount(1);
      std::string message, member;
      if (!db.InitialTextDB(0, 1, 1, install.Data("Members.dat"), message) ||
          !db.FindTextDB(0, "0001", "", member))
        return 1;
      c.Ready();
      const std::vector<std::string> files = {install.Data("Members.dat"), install.Data("Shohin.dat"),
                                              install.Data("NSDATA.dat"), vk + "/SetupX.dat"};
      while (access(stop.c_str(), F_OK) != 0) {
        // All four held at once, most of the time: a reader nearly always meets a rewrite.
        std::vector<platform::FileRewrite> rewrites(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
          const char* bytes = nullptr;
          size_t size = 0;
          if (!rewrites[i].Hold(files[i]) || !rewrites[i].View(bytes, size) ||
              !rewrites[i].Write(bytes, size))
            return 2;
        }
        usleep(30000);
        for (platform::FileRewrite& rewrite : rewrites)
          if (!rewrite.Commit(rewrite.ExistingMode())) return 3;
        if (!db.UpdateTextDB(0, foundation::kDbChange, 0, "0001", member, message)) return 4;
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
