// The parameter file, the member register, the relay checks and the site's operation options.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail_sender/MailParm.h"
#include "platform/FaultSeam.h"

using namespace mail_sender;

namespace {

// Each test gets its own scratch installation and a run prepared from it in SetUp.
class Members : public ::testing::Test {
 protected:
  testsupport::FastClock clock;
  mailtest::Install install{25};
  TressikRun run;
  void SetUp() override { mailtest::PrepareRun(run, install); }
  // The program name is put in front as params[0], so the given arguments start at params[1].
  void Args(std::vector<std::string> args) {
    run.params = {"Tressik"};
    run.params.insert(run.params.end(), args.begin(), args.end());
  }
  // This closes the run's log before reading the file, so call it after the steps whose logging is
  // checked.
  std::string Log() {
    run.log.LogClose();
    return testsupport::ReadFile(install.root + "/Log/Tressik.log");
  }
};

// Under TRANS, parameter 7 fills slot 15, 5 fills replyKey and 18 fills copyToSender. Parameter 8
// starts the body, and the lines after it, including the empty line, join the body with CRLF.
// "3\tgone" stays out of the body.
TEST_F(Members, RelayParameterFile) {
  std::string path = install.Tmp("parm.sys");
  testsupport::WriteFile(path,
                         "abc\r\n5\tKEY1\r\n7\t件名\r\n8\tfirst\r\nsecond\r\n0312345678\r\n3\tgone\r\n"
                         "\r\n18\ton\r\n");
  run.glCommand = "TRANS";
  std::string message;
  ASSERT_EQ(platform::FileAnswer::Present, ReadParm(run, path, message));
  EXPECT_EQ("KEY1", run.replyKey);
  EXPECT_EQ("件名", run.arSMTP[15]);
  EXPECT_EQ("on", run.copyToSender);
  // A digits-only line after the body began is body text; a numbered line is a parameter.
  EXPECT_BYTES_EQ(std::string("first\r\nsecond\r\n0312345678\r\n\r\n"), run.glHonbun);
  std::string log = Log();
  // Body text isn't logged, but the path of the file that was read is.
  EXPECT_EQ(std::string::npos, log.find("second"));
  EXPECT_NE(std::string::npos, log.find("○○○.ReadParm :" + path));
}

TEST_F(Members, TransferParameterFileFillsSlots) {
  std::string path = install.Tmp("parm.prm");
  testsupport::WriteFile(path, "1\tdm\r\n3\t127.0.0.1\r\n15\t件名\r\n21\tx\r\nnone\r\n");
  run.glCommand = "SEND";
  std::string message;
  ASSERT_EQ(platform::FileAnswer::Present, ReadParm(run, path, message));
  EXPECT_EQ("dm", run.arSMTP[1]);
  EXPECT_EQ("127.0.0.1", run.arSMTP[3]);
  EXPECT_EQ("件名", run.arSMTP[15]);
  EXPECT_EQ("", run.arSMTP[0]);  // "none" has no TAB: all number part, no rest
  EXPECT_EQ(platform::FileAnswer::Absent, ReadParm(run, install.Tmp("missing.prm"), message));
  EXPECT_EQ("Cannot Open : " + install.Tmp("missing.prm"), message);
}

// Rows are stored by member number. "0003" goes to row 3 and "0007" to row 7, so glMemCt is 7 even
// though ct counts the three lines read, "bad" among them. Lookup ignores case, both by nickname
// (column 1) and by address (column 3), and an empty key never matches. A site name containing
// "../" is refused with a "Cannot Read" message.
TEST_F(Members, RegisterRowsAndLookup) {
  testsupport::WriteFile(install.Data("Members.dat"),
                         "0003\tAlice\tp\ta@example.jp\r\nbad\tx\r\n0007\tbob\tq\tB@Example.jp\r\n");
  std::string message;
  ASSERT_TRUE(MemberInit(run, "dm", message));
  EXPECT_EQ(7, run.glMemCt);
  EXPECT_EQ("読込完了: ct:3   glMemCt:7", message);
  int row = 0;
  EXPECT_TRUE(GetMeber(run, 1, "ALICE", row));
  EXPECT_EQ(3, row);
  EXPECT_TRUE(GetMeber(run, 3, "b@example.JP", row));
  EXPECT_EQ(7, row);
  EXPECT_FALSE(GetMeber(run, 1, "", row));
  EXPECT_EQ("Alice", run.members[3][1]);  // the table keeps its case
  EXPECT_FALSE(MemberInit(run, "../dm", message));
  EXPECT_EQ(0u, message.find("Cannot Read : "));
}

TEST_F(Members, RelayChecks) {
  struct Case {
    std::vector<std::string> args;
    std::string copy;
    bool ok;
    std::string messageOrRecipient;
  };
  // Each row gives the arguments, where args[3] is the command, the copyToSender value, and either
  // the expected recipient (when accepted) or the expected message (when refused).
  const Case cases[] = {
      {{"r", "p", "dm", "TRANS", "YAMADA", "pw1", "suzuki"}, "", true, "suzuki@example.jp"},
      {{"r", "p", "dm", "TRANS", "nobody", "pw1", "suzuki"}, "", false, "発信元 ニックネーム該当なし :nobody"},
      {{"r", "p", "dm", "TRANS", "yamada", "wrong", "suzuki"}, "", false, "パスワード　アンマッチ"},
      {{"r", "p", "dm", "TRANS", "yamada", "", "suzuki"}, "", false, "パスワード　アンマッチ"},
      {{"r", "p", "dm", "TRANS", "closed", "pw4", "suzuki"}, "", false,
       "メール取次サービス未設定　【 closed 】"},
      {{"r", "p", "dm", "TRANS", "yamada", "pw1", "closed"}, "", false,
       "メール取次サービス利用不可　【 取次不可 】"},
      {{"r", "p", "dm", "TRANS", "yamada", "pw1", "ghost"}, "", false, "送信先 ニックネーム該当なし : ghost"},
      {{"r", "p", "dm", "TRANS", "nomail", "pw3", "suzuki"}, "on", false,
       "発信者：メールアドレス未設定、送信不可"},
      {{"r", "p", "dm", "Shoutai", "yamada", "pw1", "friend@example.jp", "/vk/J", "CGI"}, "", true,
       "friend@example.jp"},
      {{"r", "p", "dm", "KANRI", "管理人", "", "member@example.jp"}, "", true, "member@example.jp"},
      {{"r", "p", "dm", "PASSWORD", "SUZUKI@example.jp"}, "", true, "SUZUKI@example.jp"},
      {{"r", "p", "dm", "PASSWORD", "none@example.jp"}, "", false,
       "メールアドレス該当なし :none@example.jp"},
      {{"r", "p", "dm", "OTHER"}, "", false, "コマンドエラー : OTHER"},
  };
  run.log.LogClose();  // each case opens the log anew
  for (const Case& c : cases) {
    TressikRun fresh;
    mailtest::PrepareRun(fresh, install);
    fresh.params = {"Tressik"};
    fresh.params.insert(fresh.params.end(), c.args.begin(), c.args.end());
    fresh.copyToSender = c.copy;
    std::string recipient, message;
    // Each case runs on a new run with its own params, so a failed check leaves nothing behind for
    // the next one.
    bool ok = CheckDataBase(fresh, c.args[3], recipient, message);
    EXPECT_EQ(c.ok, ok) << c.args[3] << " " << c.args[4];
    EXPECT_EQ(c.messageOrRecipient, ok ? recipient : message) << c.args[3] << " " << c.args[4];
    fresh.log.LogClose();
    std::string log = testsupport::ReadFile(install.root + "/Log/Tressik.log");
    // The log must never contain the sender's password, whether the check passes or fails.
    EXPECT_EQ(std::string::npos, log.find("pw1"));
  }
}

// The register holds the password scrambled by XorString with passwordKey, and CheckDataBase
// accepts the plain text "secret" against it. A default-constructed run has the same key, so the
// key doesn't depend on the settings file. A successful check fills the display name in slot 6 and
// the sender's own address.
TEST_F(Members, ScrambledPasswordAndDisplayNames) {
  std::string stored = XorString(run.passwordKey, "secret");
  ASSERT_NE("secret", stored);
  EXPECT_EQ(run.passwordKey, TressikRun().passwordKey);  // the same key without a settings file
  testsupport::WriteFile(install.Data("Members.dat"),
                         "0001\tyamada\t" + stored + "\ty@example.jp\ton\t3\t\t\t\t1\r\n"
                         "0002\tsuzuki\tpw\ts@example.jp\ton\t3\t\t\t\t1\r\n");
  Args({"r", "p", "dm", "TRANS", "yamada", "secret", "suzuki"});
  run.copyToSender = "on";
  std::string recipient, message;
  ASSERT_TRUE(CheckDataBase(run, "TRANS", recipient, message)) << message;
  EXPECT_EQ("s@example.jp", recipient);
  EXPECT_EQ("取次メールシステム", run.arSMTP[6]);
  EXPECT_EQ("y@example.jp", run.senderOwnAddress);
  EXPECT_TRUE(run.senderHasAddress);
  EXPECT_EQ(std::string::npos, Log().find("secret"));
}

// The reminder body carries the member number, nickname and password, with the subject in slot 15
// and the address as receiverLabel. The password still stays out of the log.
TEST_F(Members, PasswordReminderBody) {
  Args({"r", "p", "dm", "PASSWORD", "yamada@example.jp"});
  std::string recipient, message;
  ASSERT_TRUE(CheckDataBase(run, "PASSWORD", recipient, message));
  EXPECT_BYTES_EQ(std::string("ユーザーNo　　:0001\r\nニックネーム  :yamada\r\nパスワード　  ：pw1\r\n\r\n"
                              "(パスワード問合せ）"),
                  run.glHonbun);
  EXPECT_EQ("ニックネーム、パスワード送信", run.arSMTP[15]);
  EXPECT_EQ("yamada@example.jp", run.receiverLabel);
  EXPECT_EQ(std::string::npos, Log().find("pw1"));
}

// The options line is "0001" followed by fields 2 to 41, all empty except these: 12 is the front
// host, 17 the switch, 18 the SMTP host, 19 the user, 20 the address and 21 the name. With no
// file, the call succeeds. "off" refuses. With "行う", arSMTP[18] == "MailList" sets host to
// "localhost" and leaves slot 3 empty. Otherwise fields 18, 19, 20 and 21 fill slots 3, 1, 5 and
// 6, and host becomes field 12.
TEST_F(Members, SiteOperationOptions) {
  auto options = [](const std::string& switchValue) {
    std::string line = "0001";
    for (int f = 2; f <= 41; ++f) {
      std::string v = f == 12 ? "front.example.jp" : f == 17 ? switchValue : f == 18 ? "smtp.example.jp"
                    : f == 19 ? "siteuser" : f == 20 ? "site@example.jp" : f == 21 ? "サイト名" : "";
      line += "\t" + v;
    }
    return line + "\r\n";
  };
  std::string message;
  EXPECT_TRUE(ReadMbSettei(run, "dm", message));
  EXPECT_EQ("メール転送指定(MbSite)なし", message);

  testsupport::WriteFile(install.Data("MbSite.dat"), options("off"));
  EXPECT_FALSE(ReadMbSettei(run, "dm", message));
  EXPECT_EQ("メール転送不可指定", message);
  EXPECT_EQ("", run.arSMTP[3]);

  testsupport::WriteFile(install.Data("MbSite.dat"), options("行う"));
  run.arSMTP[18] = "MailList";
  EXPECT_TRUE(ReadMbSettei(run, "dm", message));
  EXPECT_EQ("front.example.jp", run.cgiHost);
  EXPECT_EQ("", run.arSMTP[3]);
  EXPECT_EQ("localhost", run.host);

  run.arSMTP[18].clear();
  EXPECT_TRUE(ReadMbSettei(run, "dm", message));
  EXPECT_EQ("サイト運営属性 読込完了 :dm", message);
  EXPECT_EQ("smtp.example.jp", run.arSMTP[3]);
  EXPECT_EQ("siteuser", run.arSMTP[1]);
  EXPECT_EQ("site@example.jp", run.arSMTP[5]);
  EXPECT_EQ("サイト名", run.arSMTP[6]);
  EXPECT_EQ("front.example.jp", run.host);

  // There and unreadable: a failure of its own, told apart from transfer switched off.
  platform::FailNth(platform::FaultStep::Read, 1);
  EXPECT_FALSE(ReadMbSettei(run, "dm", message));
  platform::FailNth(platform::FaultStep::Read, 0);
  EXPECT_EQ("Cannot Read : " + install.Data("MbSite.dat"), message);
}

// A single address with one "@", text on both sides, and no separator, space, line break or
// brackets is accepted. A path to an existing file is refused even though its last part reads as
// an address.
TEST(MailAddress, OnlyOnePlainAddress) {
  EXPECT_TRUE(IsOneMailAddress("a@example.jp"));
  for (const char* bad : {"", "a", "@example.jp", "a@", "a@b,c@d", "a@b;c@d", "a@b c", "a@b\r\nBcc: x@y",
                          "<a@b>", "a@b@c"})
    EXPECT_FALSE(IsOneMailAddress(bad)) << bad;
  testsupport::ScratchDir dir;
  std::string file = dir / "list@example.jp";
  testsupport::WriteFile(file, "x@example.jp\r\n");
  EXPECT_FALSE(IsOneMailAddress(file));
}

// jLowerCase lowers single-byte letters only. A two-byte pair, including one whose trail byte lies
// in the ASCII range, is copied unchanged. jCaseString also lowers the two-byte letters. jCaseChar
// returns the number of bytes of the character it handled: 1 for "a" at index 0, and 0 at the end
// of the string.
TEST(CaseRoutines, ShiftJisAware) {
  EXPECT_EQ("abcソ\x83\x5C", jLowerCase("ABCソ\x83\x5C"));
  EXPECT_EQ("ａＡ", jLowerCase("ａＡ"));  // two-byte characters stay
  std::string s = "ＡｂC";
  jCaseString(s, true);
  EXPECT_EQ("ａｂc", s);
  std::string t = "a";
  EXPECT_EQ(1u, jCaseChar(t, 0, true, false));
  EXPECT_EQ("A", t);
  EXPECT_EQ(0u, jCaseChar(t, 1, true, false));
}

}  // namespace
