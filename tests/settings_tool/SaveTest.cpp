// The save of the settings window without a window: SetupX.dat, the per-user values, the
// administrator record, the group keys and the address list.
#include <gtest/gtest.h>

#include "settings_tool/AdminRecord.h"
#include "settings_tool/SetupSave.h"
#include "settings_tool/ToolTestSupport.h"
#include "platform/FaultSeam.h"

using testsupport::ReadFile;

namespace {

struct SaveFixture : ::testing::Test {
  tooltest::Installation in;
  std::unique_ptr<platform::SettingsStore> store =
      platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
  bool Save(std::string& message) { return settings_tool::SetteiHozon(in.ctx, *store, in.sealer, message); }
};

// The input holds two lines with keys this file does not own, a HOST line with an extra field, a
// lower-case host line and a second HOST line. The expected result replaces the first HOST line
// with the form's host and drops its extra field. It keeps the unowned lines and the lower-case
// one, removes the later HOST duplicate, and appends the owned keys the file lacked at the end.
TEST_F(SaveFixture, SetupFileKeepsTheLinesItDoesNotOwn) {
  in.Write("Home/vk/SetupX.dat",
           "SMTP_HOST\t127.0.0.1\r\nHOST\told\tb\r\nGROUP_PASS\tx\r\nhost\tlower\r\nHOST\tlater\r\n");
  in.ctx.form.host = "www.example.jp";
  std::string message;
  ASSERT_TRUE(settings_tool::WriteSetupFile(in.ctx, message)) << message;
  EXPECT_BYTES_EQ("SMTP_HOST\t127.0.0.1\r\nHOST\twww.example.jp\r\nGROUP_PASS\tx\r\nhost\tlower\r\n"
                  "ROOT\t" + in.root + "\r\nDEFAULT\tindex.htm\r\nKANRI_SITE\tdm\r\nPGM\tUlvard.exe\r\n",
                  in.Read("Home/vk/SetupX.dat"));
}

TEST_F(SaveFixture, AnAddressListThatCouldNotBeReadIsNotReplaced) {
  // Read at the start with a failing read, the list leaves the memo as it was: a save would
  // write that in its place, so the save stops naming the list, and the list stays.
  const std::string list = "10.0.0.1\r\n10.0.0.2\r\n";
  in.Write("User/dm/Data/KanriBK.dat", list);
  in.ctx.form.memoKanri = "127.0.0.1";
  // Step 1 makes the first read fail; setting 0 afterwards lets later reads in this test succeed,
  // as the whole read further down shows.
  platform::FailNth(platform::FaultStep::Read, 1);
  settings_tool::LoadAddressList(in.ctx);
  platform::FailNth(platform::FaultStep::Read, 0);
  EXPECT_EQ("127.0.0.1", in.ctx.form.memoKanri);
  std::string message;
  // The save fails and names the list's path after its prefix, and the file keeps both addresses
  // instead of being replaced by the memo's single one.
  EXPECT_FALSE(Save(message));
  EXPECT_EQ("保存失敗:" + in.root + "/User/dm/Data/KanriBK.dat", message);
  EXPECT_EQ(list, in.Read("User/dm/Data/KanriBK.dat"));
  // Read whole, it is in the memo and saved as it is.
  settings_tool::LoadAddressList(in.ctx);
  EXPECT_EQ(list, in.ctx.form.memoKanri);
  ASSERT_TRUE(Save(message)) << message;
  EXPECT_EQ(list, in.Read("User/dm/Data/KanriBK.dat"));
}

TEST_F(SaveFixture, AWholeSaveWritesEveryRegisterAndNoPasswordInClear) {
  in.ctx.form.ckIP = true;
  // The memo's last line has no line end; the saved files end every line with CR LF, so it gains
  // one.
  in.ctx.form.memoKanri = "127.0.0.1\r\n192.168.";
  std::string message;
  ASSERT_TRUE(Save(message)) << message;
  EXPECT_EQ("設定保存完了", message);
  std::string members = in.Read("User/dm/Data/Members.dat");
  // The administrator's record has 8 tab-separated fields: number 0001, the form's ID, the
  // password as typed, and the date from Today().
  EXPECT_EQ("0001\t管理人\tpw-admin1\t\t0\t管理者\t\t" + settings_tool::Today() + "\r\n", members);
  EXPECT_BYTES_EQ("ファーンキャッスル\tpw-group1\r\n新規入会\tpw-invite1\r\n", in.Read("User/dm/Data/NSDATA.dat"));
  EXPECT_EQ("127.0.0.1\r\n192.168.\r\n", in.Read("User/dm/Data/KanriBK.dat"));
  EXPECT_EQ("127.0.0.1\r\n192.168.\r\n", in.Read("User/dm/Data/KanriIP.dat"));
  std::string ini = ReadFile(store->Location());
  // None of the three passwords may appear as plain text anywhere in the settings store's file.
  for (const char* pw : {"pw-admin1", "pw-group1", "pw-invite1"}) EXPECT_EQ(ini.find(pw), std::string::npos);
  in.ExpectNoPasswordTraced();

  // The values come back, the group password too; the restriction off removes KanriIP.dat.
  settings_tool::ToolForm back;
  // Reopening with the same folder and name reads the file the save wrote, so the values below
  // come from disk and not from the form in memory.
  auto again = platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
  settings_tool::LoadUserValues(*again, in.sealer, back);
  EXPECT_EQ("pw-admin1", back.kanriPass);
  EXPECT_EQ("pw-group1", back.groupPass);
  EXPECT_EQ("pw-invite1", back.shinkiPass);
  EXPECT_TRUE(back.ckIP);
  in.ctx.form.ckIP = false;
  ASSERT_TRUE(Save(message)) << message;
  EXPECT_FALSE(testsupport::Exists(in.root + "/User/dm/Data/KanriIP.dat"));
  EXPECT_TRUE(testsupport::Exists(in.root + "/User/dm/Data/KanriBK.dat"));
  // The second save keeps the same password, so the register stays byte for byte as before, its
  // date included.
  EXPECT_EQ(members, in.Read("User/dm/Data/Members.dat"));  // same password: nothing written
}

// A stored password: missing keeps the box, clear text (an earlier installation's) is taken as
// it stands, a sealed value that will not open empties the box and is noted.
TEST_F(SaveFixture, StoredPasswordsClearSealedAndUnopened) {
  std::string foreign, message;
  // Sealed with another key file, so in.sealer cannot open it; this value is the unopened case.
  ASSERT_TRUE(platform::ProtectValue("other-key", foreign, message, in.dir / "other.key")) << message;
  struct Case {
    const char* stored;  // nullptr: missing
    std::string box;
    bool unopened;
  };
  // A stored empty string empties the box without counting as unopened; only the foreign sealed
  // value is both emptied and recorded.
  const std::vector<Case> cases = {
      {nullptr, "box", false},
      {"not-a-sealed-value", "not-a-sealed-value", false},
      {"やまだpass01", "やまだpass01", false},
      {"", "", false},
      {foreign.c_str(), "", true},
  };
  for (const auto& c : cases) {
    // The key is removed first so that each case starts from a missing value, whatever the
    // previous case stored.
    store->Remove("Setting", "fmFerncastle.KanriPass");
    if (c.stored) store->Write("Setting", "fmFerncastle.KanriPass", c.stored);
    settings_tool::ToolForm f;
    f.kanriPass = "box";
    settings_tool::LoadUserValues(*store, in.sealer, f);
    EXPECT_EQ(c.box, f.kanriPass) << (c.stored ? c.stored : "missing");
    // The unopened list must be exactly the one name, not just non-empty.
    EXPECT_EQ(c.unopened, f.unopened == std::vector<std::string>{"KanriPass"}) << (c.stored ? c.stored : "missing");
    EXPECT_EQ(c.unopened, !settings_tool::UnopenedMessage(f).empty());
  }
}

// Clear per-user passwords reach the registers unchanged and are sealed by the save.
TEST_F(SaveFixture, ClearStoredPasswordsAreKeptAndSealedAtTheSave) {
  // Written as plain text straight into the store, without sealing.
  store->Write("Setting", "fmFerncastle.KanriPass", "やまだpass01");
  store->Write("Setting", "fmFerncastle.ShinkiPass", "招待pass02");
  std::string message;
  // Flushed to the file, so the later check of that file shows that the settings save overwrote
  // the plain values.
  ASSERT_TRUE(store->Save(message)) << message;
  settings_tool::ReadToolSettings(in.ctx);
  settings_tool::LoadUserValues(*store, in.sealer, in.ctx.form);
  ASSERT_TRUE(Save(message)) << message;
  EXPECT_NE(in.Read("User/dm/Data/Members.dat").find("\tやまだpass01\t"), std::string::npos);
  EXPECT_NE(in.Read("User/dm/Data/NSDATA.dat").find("新規入会\t招待pass02\r\n"), std::string::npos);
  std::string ini = ReadFile(store->Location());
  // After the save, neither password remains in the store's file as plain text.
  EXPECT_EQ(ini.find("pass01"), std::string::npos);
  EXPECT_EQ(ini.find("pass02"), std::string::npos);
  settings_tool::ToolForm back;
  settings_tool::LoadUserValues(*platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName),
                                in.sealer, back);
  EXPECT_EQ("やまだpass01", back.kanriPass);
  EXPECT_EQ("招待pass02", back.shinkiPass);
}

// A stored password that will not open stops the save before anything is written.
TEST_F(SaveFixture, AnUnopenedPasswordStopsTheSave) {
  in.Write("User/dm/Data/Members.dat", "0001\t管理人\tやまだpass01\t\t0\t管理者\t\t2024/01/01\r\n");
  in.Write("User/dm/Data/NSDATA.dat", "新規入会\t招待pass02\r\n");
  // The registers and the setup file get known contents so the test can prove none of them is
  // touched.
  const std::string setup = in.Read("Home/vk/SetupX.dat");
  std::string foreign, message;
  ASSERT_TRUE(platform::ProtectValue("lost", foreign, message, in.dir / "other.key")) << message;
  store->Write("Setting", "fmFerncastle.KanriPass", foreign);
  store->Write("Setting", "fmFerncastle.ShinkiPass", foreign);
  // The store's file is captured after this flush and compared at the end: the failed save must
  // not rewrite it either.
  ASSERT_TRUE(store->Save(message)) << message;
  const std::string ini = ReadFile(store->Location());
  settings_tool::LoadUserValues(*store, in.sealer, in.ctx.form);
  EXPECT_FALSE(Save(message));
  // Both unopened values are named in one message, and the same text is the last line of the
  // trace.
  EXPECT_BYTES_EQ("保存されたパスワードを開けません（入力し直してください）: サイト管理者のパスワード、招待メールのパスワード",
                  message);
  EXPECT_EQ(in.trace.back(), message);
  EXPECT_EQ("0001\t管理人\tやまだpass01\t\t0\t管理者\t\t2024/01/01\r\n", in.Read("User/dm/Data/Members.dat"));
  EXPECT_EQ("新規入会\t招待pass02\r\n", in.Read("User/dm/Data/NSDATA.dat"));
  EXPECT_EQ(setup, in.Read("Home/vk/SetupX.dat"));
  EXPECT_EQ(ini, ReadFile(store->Location()));
}

TEST_F(SaveFixture, TheFirstFailingStepIsReported) {
  struct Case {
    const char* what;
    std::function<void(tooltest::Installation&)> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no administrator", [](tooltest::Installation& i) { i.ctx.form.kanriID.clear(); },
       "管理者ＩＤ（パスワード）未設定"},
      {"no administration site", [](tooltest::Installation& i) { i.ctx.form.kanriSite = "zz"; },
       "管理者サイトが存在しません"},
      {"SetupX.dat not writable",
       [](tooltest::Installation& i) { i.ctx.programFolder = i.root + "/missing"; },
       "設定保存失敗:"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh installation and a fresh store, so one case's change cannot reach the
    // next.
    tooltest::Installation fresh;
    c.arrange(fresh);
    auto s = platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
    std::string message;
    EXPECT_FALSE(settings_tool::SetteiHozon(fresh.ctx, *s, fresh.sealer, message)) << c.what;
    // A position of 0 means the message begins with the expected text; the third case's message
    // goes on with text that is not fixed here.
    EXPECT_EQ(0u, message.find(c.message)) << c.what << ": " << message;
    // In the third case the setup file cannot be written and Members.dat is still absent, so the
    // setup file step comes before the administrator's record.
    EXPECT_FALSE(testsupport::Exists(fresh.root + "/User/dm/Data/Members.dat")) << c.what;
  }
}

TEST_F(SaveFixture, APasswordChangeChangesOnlyThePasswordField) {
  in.Write("User/dm/Data/Members.dat",
           "0003\t管理人\told\tadmin@example.jp\ton\t管理者\t\t2024/01/01\t\t1\r\n"
           "0007\tother\tpw\t\t0\t9\t\t2024/01/02\r\n");
  std::string message;
  ASSERT_TRUE(settings_tool::AddKanrishaID(in.ctx, message)) << message;
  EXPECT_BYTES_EQ("0003\t管理人\tpw-admin1\tadmin@example.jp\ton\t管理者\t\t2024/01/01\t\t1\r\n"
                  "0007\tother\tpw\t\t0\t9\t\t2024/01/02\r\n",
                  in.Read("User/dm/Data/Members.dat"));
  in.ctx.form.kanriID = "新管理人";
  ASSERT_TRUE(settings_tool::AddKanrishaID(in.ctx, message)) << message;
  // An ID not yet in the file gets the number after the highest one: 0007 becomes 0008, not the
  // record count plus one (0003).
  EXPECT_NE(in.Read("User/dm/Data/Members.dat").find("0008\t新管理人\tpw-admin1\t"), std::string::npos);
  in.ExpectNoPasswordTraced();
}

TEST_F(SaveFixture, StartUpPathsAndSettingsFile) {
  in.ctx.form = settings_tool::ToolForm();
  in.ctx.programFolder = in.root + "/Home/vk";
  // The system root is the program folder without its trailing /Home/vk.
  settings_tool::InitialPaths(in.ctx);
  EXPECT_EQ(in.root, in.ctx.form.sysRoot);
  EXPECT_EQ(in.root + "/User", in.ctx.form.user);
  // Below a user's home folder, with a folder name that begins like it.
  for (const char* root : {"/home/tester/suite", "/srv/homes/x", "/HOME/a/Homepage"}) {
    in.ctx.form = settings_tool::ToolForm();
    in.ctx.programFolder = std::string(root) + "/Home/vk";
    settings_tool::InitialPaths(in.ctx);
    EXPECT_EQ(root, in.ctx.form.sysRoot);
  }
  in.ctx.form = settings_tool::ToolForm();
  in.ctx.programFolder = in.root + "/Home/vk";
  settings_tool::InitialPaths(in.ctx);
  // ROOT in the setup file replaces the derived root, and bin follows it: /srv/other plus
  // /Home/vk. HOST takes only its second field, a.
  in.Write("Home/vk/SetupX.dat", "ROOT\t/srv/other\r\nHOST\ta\tb\r\nADMIN_PASS\tfrom-settings\r\n");
  std::string message;
  ASSERT_TRUE(settings_tool::ReadSettei(in.ctx, message));
  settings_tool::ReadToolSettings(in.ctx);
  EXPECT_EQ("読込完了", message);
  EXPECT_EQ("/srv/other", in.ctx.form.sysRoot);
  EXPECT_EQ("/srv/other/Home/vk", in.ctx.form.bin);
  EXPECT_EQ("a", in.ctx.form.host);
  EXPECT_EQ("from-settings", in.ctx.form.kanriPass);
  // The group password gets a value although the setup file has none.
  EXPECT_EQ("むぎのーた", in.ctx.form.groupPass);
  in.ExpectNoPasswordTraced();
}

}  // namespace

namespace {

// Starting with defaults reads the window position and the switch, and no other stored value.
TEST_F(SaveFixture, StartingWithDefaultsLeavesTheBoxes) {
  std::string message;
  in.ctx.form.kanriID = "someone";
  // The ID "someone" is saved to the store.
  ASSERT_TRUE(settings_tool::SaveValuesOnSave(*store, in.sealer, in.ctx.form, message)) << message;
  in.ctx.form.ckInit = true;
  in.ctx.form.left = 17;
  settings_tool::SaveValuesOnClose(*store, in.ctx.form);
  auto again = platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
  settings_tool::ToolForm f;
  // With ckInit on, only the position and the switch are taken from the store; the saved ID and
  // the empty password box show that the other values were not read.
  settings_tool::LoadUserValues(*again, in.sealer, f);
  EXPECT_TRUE(f.ckInit);
  EXPECT_EQ(17, f.left);
  EXPECT_EQ("管理人", f.kanriID);
  EXPECT_EQ("", f.kanriPass);
}

TEST(ToolForm, CommasBecomeLineBreaks) {
  // Every comma becomes CR LF, a trailing one too; a text that does not end in a comma gets no
  // final line break.
  EXPECT_EQ("a\r\nb\r\n", settings_tool::CommaToCrLf("a,b,"));
  EXPECT_EQ("ソ\r\nx", settings_tool::CommaToCrLf("ソ,x"));
}

}  // namespace
