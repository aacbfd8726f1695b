// Tressik run as a front end runs it, against a real SMTP server on loopback: relay commands with
// their result file, a transfer to a mail list, failures of the server, and the send logs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "MailTestSupport.h"
#include "mail_sender/MailCompose.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FaultSeam.h"
#include "platform/TextFile.h"

namespace {

std::string U8(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

class TressikProcess : public ::testing::Test {
 protected:
  static std::unique_ptr<mailtest::SmtpTestServer> server;
  static void SetUpTestSuite() { server = std::make_unique<mailtest::SmtpTestServer>(); }
  static void TearDownTestSuite() { server.reset(); }

  std::unique_ptr<mailtest::Install> install;
  size_t mark = 0;

  void Use(int port, const std::string& extraSetup = std::string()) {
    install = std::make_unique<mailtest::Install>(port, extraSetup);
    mark = server->Messages().size();
  }
  void SetUp() override {
    ASSERT_GT(server->port(), 0);
    Use(server->port());
  }
  std::vector<mailtest::Received> Fresh() {
    auto all = server->Messages();
    return std::vector<mailtest::Received>(all.begin() + static_cast<long>(mark), all.end());
  }
  // A relay run: result file, parameter file, site dm, then the command's arguments.
  std::string Relay(const std::string& parm, std::vector<std::string> args) {
    std::string result = install->Tmp("result.sys"), parmFile = install->Tmp("parm.sys");
    testsupport::WriteFile(parmFile, parm);
    std::vector<std::string> all{result, parmFile, "dm"};
    all.insert(all.end(), args.begin(), args.end());
    auto r = testsupport::RunProgram(install->Program(), all);
    EXPECT_EQ(0, r.exitCode) << r.out;
    return testsupport::ReadFile(result);
  }
  std::string Register(const std::string& name) { return testsupport::ReadFile(install->Data(name)); }
  std::string Day(bool success) { return Register((success ? "S_" : "E_") + mailtest::Today() + ".dat"); }
  std::string Log() { return testsupport::ReadFile(install->root + "/Log/Tressik.log"); }
};
std::unique_ptr<mailtest::SmtpTestServer> TressikProcess::server;

TEST_F(TressikProcess, RelayMailWithCopyToTheSender) {
  std::string result = Relay("5\tKEY1\r\n7\t件名テスト\r\n8\tこんにちは\r\n二行目\r\n18\ton\r\n",
                             {"TRANS", "yamada", "pw1", "suzuki"});
  EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), result);
  auto got = Fresh();
  ASSERT_EQ(2u, got.size());
  const auto& m = got[0];
  EXPECT_EQ((std::vector<std::string>{"admin@localhost", "suzuki@example.jp"}), m.EnvelopeLines());
  EXPECT_EQ(mail_sender::EncodedWord("取次メールシステム ") + " <admin@localhost>", m.Header("From"));
  EXPECT_EQ(mail_sender::EncodedWord("件名テスト"), m.Header("Subject"));
  EXPECT_EQ("suzuki@example.jp", m.Header("To"));
  EXPECT_EQ(U8("取次メールシステム"), m.ParsedField("FromName").substr(0, U8("取次メールシステム").size()));
  EXPECT_EQ(U8("件名テスト"), m.ParsedField("Subject"));
  EXPECT_EQ(U8("【発信者: yamada】- 【送信先: suzuki】\r\n (当メールに返信しても送信者には届きません)\r\n\r\n"
               "こんにちは\r\n二行目\r\n\r\n---\r\n  送信者に返信する場合は、下記のリンクをクリック！\r\n"
               "http://localhost/vk/Orvo.exe?Parm=dm$TrMail&Init=CALL&Val=KEY!KEY1\r\n\r\n"),
            m.ParsedBody());
  EXPECT_EQ((std::vector<std::string>{"admin@localhost", "yamada@example.jp"}), got[1].EnvelopeLines());
  std::string tail = "\t転送\t取次メールシステム\t件名テスト\tsuzuki@example.jp yamada@example.jp \tadmin@localhost\t2\t0\r\n";
  EXPECT_NE(std::string::npos, Day(true).find(tail)) << U8(Day(true));
  EXPECT_EQ(0u, Day(true).find("0001\t"));
  EXPECT_NE(std::string::npos, Register("S_Rireki.dat").find(tail));
  // The sender's password is never logged, not even as an argument.
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Param[6]:\r\n"));
  EXPECT_EQ(std::string::npos, log.find("pw1"));
  EXPECT_EQ(std::string::npos, log.find("こんにちは"));
}

TEST_F(TressikProcess, InvitationAndReminder) {
  testsupport::WriteFile(install->Data("NsData.dat"), "新規入会\tshin\r\n");
  std::string result = Relay("7\tignored\r\n9\t招待状\r\n8\tどうぞ\r\n",
                             {"Shoutai", "yamada", "pw1", "friend@example.jp", "/vk/Join", "CGI?k=$SHINKI&u=$USER"});
  EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), result);
  result = Relay("", {"PASSWORD", "suzuki@example.jp"});
  EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), result);
  auto got = Fresh();
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(U8("招待状"), got[0].ParsedField("Subject"));
  EXPECT_EQ(U8("ファーンキャッスル"), got[0].ParsedField("FromName").substr(0, U8("ファーンキャッスル").size()));
  EXPECT_EQ(U8("\r\n\r\nどうぞ\r\n\r\nhttp:///vk/Join?k=shin&u=dm\r\n"), got[0].ParsedBody());
  EXPECT_EQ("suzuki@example.jp", got[1].Header("To"));
  EXPECT_EQ(U8("ニックネーム、パスワード送信"), got[1].ParsedField("Subject"));
  EXPECT_NE(std::string::npos, got[1].ParsedBody().find(U8("パスワード　  ：pw2")));
  EXPECT_EQ(std::string::npos, Log().find("pw2"));
  EXPECT_NE(std::string::npos, Day(true).find("\tパスワード\t"));
}

TEST_F(TressikProcess, ParameterFileHeldByItsWriterSendsNothing) {
  // The front end is still writing the parameter file in place (it holds it exclusively): the
  // relay does not go out without its subject and body, it answers with the file it could not
  // read. A missing parameter file is logged and the job goes on, as before.
  const std::string result = install->Tmp("result.sys"), parmFile = install->Tmp("parm.sys");
  testsupport::WriteFile(parmFile, "7\t件名\r\n8\t本文\r\n");
  platform::TextFile writer;
  ASSERT_TRUE(writer.Open(parmFile, platform::OpenMode::Append));
  auto r = testsupport::RunProgram(install->Program(), {result, parmFile, "dm", "TRANS", "yamada", "pw1", "suzuki"});
  writer.Close();
  EXPECT_EQ(0, r.exitCode) << r.out;
  EXPECT_BYTES_EQ("Cannot Read : " + parmFile + "\r\n", testsupport::ReadFile(result));
  EXPECT_TRUE(Fresh().empty());
  EXPECT_EQ("", Day(true));
  EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), Relay("7\t件名\r\n8\t本文\r\n", {"TRANS", "yamada", "pw1", "suzuki"}));
  EXPECT_EQ(1u, Fresh().size());
}

TEST_F(TressikProcess, RelayRecipientMustBeOneAddress) {
  std::string list = install->Tmp("x@example.jp");
  testsupport::WriteFile(list, "a@example.jp\r\n");
  for (const std::string& to : {std::string("a@example.jp,b@example.jp"), list, std::string("a@x\r\nBcc: b@x")}) {
    EXPECT_BYTES_EQ(std::string("Invalid To アドレス\r\n"), Relay("8\tbody\r\n", {"KANRI", "管理人", "", to}));
  }
  EXPECT_BYTES_EQ(std::string("コマンドエラー : XYZ\r\n"), Relay("", {"XYZ"}));
  EXPECT_BYTES_EQ(std::string("パスワード　アンマッチ\r\n"), Relay("", {"TRANS", "yamada", "bad", "suzuki"}));
  // The front end shows the answer in a page: an argument in it is text there.
  EXPECT_BYTES_EQ(std::string("コマンドエラー : &lt;svg onload=alert(1)&gt;\r\n"),
                  Relay("", {"<svg onload=alert(1)>"}));
  EXPECT_BYTES_EQ(std::string("送信先 ニックネーム該当なし : &lt;b onclick=&quot;x()&quot;&gt;\r\n"),
                  Relay("", {"TRANS", "yamada", "pw1", "<b onclick=\"x()\">"}));
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(TressikProcess, ThirdArgumentInCapitalsIsRelayMode) {
  std::string result = install->Tmp("r.sys");
  auto r = testsupport::RunProgram(install->Program(), {result, install->Tmp("p"), ".TMP", ".prm", "0"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_BYTES_EQ(std::string("コマンドエラー : .prm\r\n"), testsupport::ReadFile(result));
}

TEST_F(TressikProcess, RefusedRelayMessage) {
  std::string result = Relay("8\tbody\r\n", {"TRANS", "yamada", "pw1", "bad"});
  EXPECT_BYTES_EQ(std::string("ERROR（メール送信）\r\n"), result);
  EXPECT_TRUE(Fresh().empty());
  EXPECT_NE(std::string::npos, Day(false).find("\t0\t1\r\n"));
  EXPECT_NE(std::string::npos, Register("E_SendError.dat").find("\t0\t1\r\n"));
}

TEST_F(TressikProcess, UnreachableServer) {
  // Nothing went out, so the relay must not answer OK.
  Use(mailtest::ClosedPort());
  EXPECT_BYTES_EQ(std::string("ERROR（メール送信）\r\n"),
                  Relay("8\tbody\r\n", {"KANRI", "管理人", "", "m@example.jp"}));
  EXPECT_NE(std::string::npos, Day(false).find("\t管理用\t"));
  EXPECT_NE(std::string::npos, Day(false).find("\t0\t1\r\n"));
  EXPECT_NE(std::string::npos, Register("E_SendError.dat").find("\t0\t1\r\n"));
}

TEST_F(TressikProcess, StalledServerEndsWithinTheTimeout) {
  Use(server->silentPort(), "SMTP_TIMEOUT\t1\r\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_BYTES_EQ(std::string("ERROR（メール送信）\r\n"),
                  Relay("8\tbody\r\n", {"KANRI", "管理人", "", "m@example.jp"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_NE(std::string::npos, Day(false).find("\t0\t1\r\n"));
}

TEST_F(TressikProcess, TransferToAMailList) {
  std::string tmp = install->root + "/tmp";
  std::string list = install->Tmp("Members.lst");
  testsupport::WriteFile(list,
                         "0001\ta\tzqPass\ta@example.jp\t\t3\r\n"   // sent
                         "0002\tb\tzqPass\tb@example.jp\ton\t3\r\n"  // forwarding refused
                         "0003\tc\tzqPass\tc@example.jp\t\t5\r\n"    // level above 3
                         "0004\td\tzqPass\td@example.jp\t\t1\r\n"    // administrator
                         "x@example.jp\tfixed\r\n");                 // a fixed address
  testsupport::WriteFile(install->Tmp("Job1.prm"),
                         "1\tdm\r\n8\t" + list + "\r\n6\t運営事務局\r\n15\t一斉のお知らせ\r\n9\t--\tフッター\r\n");
  testsupport::WriteFile(install->Tmp("Job1.tmp"), "会員の皆様へ\r\n");
  testsupport::WriteFile(install->Tmp("Job1.txt"), "管理者の方へ\r\n");
  auto r = testsupport::RunProgram(install->Program(), {tmp, "Job1", ".tmp", ".prm", "0", "", "3", ""});
  EXPECT_EQ(0, r.exitCode);
  auto got = Fresh();
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ("a@example.jp", got[0].Header("To"));
  EXPECT_EQ(U8("会員の皆様へ\r\n\r\n--\r\nフッター\r\n"), got[0].ParsedBody());
  EXPECT_EQ("d@example.jp", got[1].Header("To"));
  EXPECT_EQ(U8("管理者の方へ\r\n\r\n--\r\nフッター\r\n"), got[1].ParsedBody());
  EXPECT_EQ("x@example.jp", got[2].Header("To"));
  EXPECT_EQ(U8("運営事務局"), got[2].ParsedField("FromName").substr(0, U8("運営事務局").size()));
  EXPECT_EQ(U8("一斉のお知らせ"), got[2].ParsedField("Subject"));
  EXPECT_EQ((std::vector<std::string>{"admin@localhost", "x@example.jp"}), got[2].EnvelopeLines());
  // The body file of the arguments is gone; everything else stays.
  EXPECT_FALSE(testsupport::Exists(install->Tmp("Job1.tmp")));
  EXPECT_TRUE(testsupport::Exists(install->Tmp("Job1.txt")));
  EXPECT_TRUE(testsupport::Exists(install->Tmp("Job1.prm")));
  EXPECT_TRUE(testsupport::Exists(list));
  EXPECT_FALSE(testsupport::Exists(install->Tmp("result.sys")));
  EXPECT_NE(std::string::npos, Day(true).find("\t送信\t運営事務局\t一斉のお知らせ\ta@example.jp d@example.jp x@example.jp \tadmin@localhost\t3\t0\r\n"))
      << U8(Day(true));
  std::string log = Log();
  EXPECT_EQ(std::string::npos, log.find("zqPass"));
  EXPECT_EQ(std::string::npos, log.find("フッター"));
  EXPECT_EQ(std::string::npos, log.find("皆様"));
}

TEST_F(TressikProcess, ABroadcastSendsItsWholeListOrNothing) {
  // A list long enough to be read in more than one read: its first and last lines are sent, the
  // lines between are refused (a level above the job's). Every read, open and look at an open
  // file of the run fails in turn: a run sends to the whole list or to nobody, never to the
  // part read before a failure, and never without its settings or its body.
  std::string tmp = install->root + "/tmp";
  std::string list = install->Tmp("Long.lst");
  std::string text = "0001\ta\tzqPass\ta@example.jp\t\t3\r\n";
  for (int i = 0; i < 600; ++i) text += "0003\tc\tzqPass\tc@example.jp\t\t5\r\n";
  text += "0009\tz\tzqPass\tz@example.jp\t\t3\r\n";
  ASSERT_GT(text.size(), 16384u);
  const std::string parm = "1\tdm\r\n8\t" + list + "\r\n6\t運営事務局\r\n15\t一斉のお知らせ\r\n";
  auto run = [&](const std::string& failAt) {
    testsupport::WriteFile(list, text);
    testsupport::WriteFile(install->Tmp("Job7.prm"), parm);
    testsupport::WriteFile(install->Tmp("Job7.tmp"), "会員の皆様へ\r\n");
    mark = server->Messages().size();
    std::vector<std::string> env;
    if (!failAt.empty()) env.push_back("SUITE_FAIL_AT=" + failAt);
    return testsupport::RunProgram(install->Program(), {tmp, "Job7", ".tmp", ".prm", "0", "", "3", ""},
                                   std::string(), env);
  };
  ASSERT_EQ(0, run("").exitCode);
  std::vector<std::string> whole;
  for (const auto& m : Fresh()) whole.push_back(m.Header("To"));
  ASSERT_EQ((std::vector<std::string>{"a@example.jp", "z@example.jp"}), whole);
  const int steps = testsupport::WalkFaults(
      [&](const std::string& at) {
        testsupport::RunResult r = run(at);
        EXPECT_EQ(0, r.exitCode) << at;
        std::vector<std::string> to;
        for (const auto& m : Fresh()) to.push_back(m.Header("To"));
        EXPECT_TRUE(to.empty() || to == whole) << at << ": sent to " << to.size();
        return r;
      },
      {"open", "read", "stat"});
  EXPECT_GT(steps, 5);
}

TEST_F(TressikProcess, SettingsThatCannotBeReadSendNothing) {
  // The settings file there and unreadable (a pipe, a link to a device, a failing open, look or
  // read): a relay answers its error naming the file and sends nothing, to no port; a transfer
  // sends nothing and keeps the caller's files.
  const std::string setup = install->root + "/Home/vk/SetupX.dat";
  const std::string result = install->Tmp("result.sys"), parmFile = install->Tmp("parm.sys");
  const std::string tmp = install->root + "/tmp";
  struct Case {
    const char* kind;    // a non-regular file in its place, or
    const char* failAt;  // the first step of a kind failing
  } cases[] = {{"fifo", ""}, {"zero", ""}, {"", "open:1"}, {"", "stat:1"}, {"", "read:1"}};
  // The transfer as it goes with its settings: one message.
  testsupport::WriteFile(install->Tmp("Job8.prm"), "1\tdm\r\n8\tx@example.jp\r\n15\t件名\r\n");
  testsupport::WriteFile(install->Tmp("Job8.tmp"), "本文\r\n");
  ASSERT_EQ(0, testsupport::RunProgram(install->Program(), {tmp, "Job8", ".tmp", ".prm", "0", "", "9", ""})
                   .exitCode);
  ASSERT_EQ(1u, Fresh().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + c.failAt);
    std::vector<std::string> env;
    if (*c.failAt) env.push_back(std::string("SUITE_FAIL_AT=") + c.failAt);
    std::unique_ptr<testsupport::NonRegularAt> place;
    if (*c.kind) {
      place = std::make_unique<testsupport::NonRegularAt>(setup, c.kind);
      ASSERT_TRUE(place->ok());
    }
    testsupport::WriteFile(parmFile, "5\tKEY1\r\n7\t件名\r\n8\t本文\r\n");
    mark = server->Messages().size();
    auto r = testsupport::RunProgram(install->Program(),
                                     {result, parmFile, "dm", "TRANS", "yamada", "pw1", "suzuki"},
                                     std::string(), env);
    EXPECT_EQ(0, r.exitCode) << r.out;
    EXPECT_EQ("Cannot Read : " + setup + "\r\n", testsupport::ReadFile(result));
    EXPECT_TRUE(Fresh().empty());
    testsupport::WriteFile(install->Tmp("Job8.prm"), "1\tdm\r\n8\tx@example.jp\r\n15\t件名\r\n");
    testsupport::WriteFile(install->Tmp("Job8.tmp"), "本文\r\n");
    r = testsupport::RunProgram(install->Program(), {tmp, "Job8", ".tmp", ".prm", "0", "", "9", ""},
                                std::string(), env);
    EXPECT_EQ(0, r.exitCode) << r.out;
    EXPECT_TRUE(Fresh().empty());
    EXPECT_TRUE(testsupport::Exists(install->Tmp("Job8.tmp")));
  }
}

TEST_F(TressikProcess, BroadcastAndABodyPathFromTheParameterFile) {
  std::string tmp = install->root + "/tmp";
  std::string other = install->Tmp("Other.tmp");
  testsupport::WriteFile(other, "別の本文\r\n");
  testsupport::WriteFile(install->Tmp("Job2.prm"),
                         "1\tdm\r\n8\t" + install->Tmp("L.lst") + "\r\n10\t" + other + "\r\n15\tall\r\n");
  testsupport::WriteFile(install->Tmp("L.lst"), "0001\ta\tzqPass\ta@example.jp\ton\t3\r\n");
  testsupport::WriteFile(install->Tmp("Job2.tmp"), "本文\r\n");
  auto r = testsupport::RunProgram(install->Program(), {tmp, "Job2", ".tmp", ".prm", "x", "3;0;;4", "y", "A#ALLB"});
  EXPECT_EQ(0, r.exitCode);
  auto got = Fresh();
  ASSERT_EQ(0u, got.size());  // address columns without a permission column: no line is taken
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("arMailField[0]:3"));
  EXPECT_NE(std::string::npos, log.find("arMailField[1]:4"));
  EXPECT_EQ(std::string::npos, log.find("arMailField[2]"));
  EXPECT_NE(std::string::npos, log.find("glCommand: #ALL"));
  // The parameter file's body path was read, but only the arguments' body file is deleted.
  EXPECT_TRUE(testsupport::Exists(other));
  EXPECT_FALSE(testsupport::Exists(install->Tmp("Job2.tmp")));

  testsupport::WriteFile(install->Tmp("Job3.prm"), "1\tdm\r\n8\t" + install->Tmp("L.lst") + "\r\n");
  r = testsupport::RunProgram(install->Program(), {tmp, "Job3", ".tmp", ".prm", "0", "", "9", "#ALL"});
  got = Fresh();
  ASSERT_EQ(1u, got.size());  // a broadcast passes over the forwarding switch
  EXPECT_NE(std::string::npos, Day(true).find("\t一斉連絡\t"));
}

TEST_F(TressikProcess, HtmlTransferTakesTheBodyFromTheParameterFile) {
  std::string tmp = install->root + "/tmp";
  std::string body = install->Tmp("Page.htm");
  testsupport::WriteFile(body, "<p>ページ</p>\r\n");
  testsupport::WriteFile(install->Tmp("Job4.prm"), "1\tdm\r\n8\tone@example.jp\r\n10\t" + body + "\r\n");
  testsupport::WriteFile(install->Tmp("Job4.tmp"), "not this one\r\n");
  auto r = testsupport::RunProgram(install->Program(), {tmp, "Job4", ".tmp", ".prm", ".htm", "", "9", ""});
  EXPECT_EQ(0, r.exitCode);
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(U8("<p>ページ</p>\r\n\r\n\r\n"), got[0].ParsedBody());
  // No body file came from the arguments, so nothing is deleted.
  EXPECT_TRUE(testsupport::Exists(body));
  EXPECT_TRUE(testsupport::Exists(install->Tmp("Job4.tmp")));
}

TEST_F(TressikProcess, ConcurrentRunsKeepEveryRecord) {
  // The send log's lock waits at their real length: they end when the lock is let go, so a busy
  // machine cannot run them out while six runs queue up.
  constexpr int kRuns = 6;
  std::vector<testsupport::RunningProgram> children;
  for (int i = 0; i < kRuns; ++i) {
    std::string n = std::to_string(i);
    testsupport::WriteFile(install->Tmp("p" + n), "8\tbody\r\n");
    children.push_back(testsupport::StartProgram(install->Program(),
                                             {install->Tmp("r" + n), install->Tmp("p" + n), "dm", "KANRI",
                                              "管理人", "", "m" + n + "@example.jp"},
                                             "", {"SUITE_TIME_SCALE=1"}));
  }
  for (auto& child : children) EXPECT_EQ(0, testsupport::WaitProgram(child));
  for (int i = 0; i < kRuns; ++i)
    EXPECT_BYTES_EQ(std::string("OK(PGM)\r\n"), testsupport::ReadFile(install->Tmp("r" + std::to_string(i))));
  for (const std::string& reg : {Day(true), Register("S_Rireki.dat")}) {
    for (int i = 1; i <= kRuns; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "%04d\t", i);
      EXPECT_NE(std::string::npos, reg.find(key)) << i << "\n" << U8(reg);
    }
    for (int i = 0; i < kRuns; ++i)
      EXPECT_NE(std::string::npos, reg.find("\tm" + std::to_string(i) + "@example.jp \t"));
  }
}

TEST_F(TressikProcess, ListLinesWhoseAddressIsNotPlain) {
  // Address columns 3 and 4 with column 6 as the one to be filled: in the member register's
  // layout column 3 is the password, which must never become a recipient.
  std::string tmp = install->root + "/tmp";
  std::string list = install->Tmp("Odd.lst");
  testsupport::WriteFile(list,
                         "m@example.jp> NOTIFY=SUCCESS\tx\r\n"
                         "with blank@example.jp\tx\r\n"
                         "0001\tnick\tlistpw-21\tok@example.jp\ton\t3\r\n"
                         "good@example.jp\tx\r\n");
  testsupport::WriteFile(install->Tmp("Job5.prm"), "1\tdm\r\n8\t" + list + "\r\n15\tsubject\r\n");
  testsupport::WriteFile(install->Tmp("Job5.tmp"), "body\r\n");
  auto r = testsupport::RunProgram(install->Program(), {tmp, "Job5", ".tmp", ".prm", "6", "3;4", "9", ""});
  EXPECT_EQ(0, r.exitCode);
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ((std::vector<std::string>{"admin@localhost", "good@example.jp"}), got[0].EnvelopeLines());
  std::string log = Log();
  for (int line = 1; line <= 3; ++line)
    EXPECT_NE(std::string::npos, log.find("invalid address in line " + std::to_string(line))) << line;
  for (const std::string& file : {log, Day(true), Register("S_Rireki.dat")}) {
    for (const char* text : {"NOTIFY", "with blank", "listpw-21", "ok@example.jp"})
      EXPECT_EQ(std::string::npos, file.find(text)) << text << "\n" << U8(file);
  }
  EXPECT_NE(std::string::npos, Day(true).find("\tgood@example.jp \tadmin@localhost\t1\t3\r\n")) << U8(Day(true));
}

TEST_F(TressikProcess, SenderAddressFromTheSiteMustBePlain) {
  // The site's operation options name the sender: one that carries SMTP parameters sends nothing.
  std::vector<std::string> fields(41);
  fields[0] = "0001";
  fields[16] = "on";
  fields[17] = "127.0.0.1";
  fields[18] = "site";
  fields[19] = "from@example.jp> SIZE=1 X";
  fields[20] = "運営";
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
  testsupport::WriteFile(install->Data("MbSite.dat"), line + "\r\n");
  EXPECT_BYTES_EQ(std::string("ERROR（メール送信）\r\n"),
                  Relay("8\tbody\r\n", {"KANRI", "管理人", "", "m@example.jp"}));
  EXPECT_TRUE(Fresh().empty());
  EXPECT_NE(std::string::npos, Day(false).find("\t0\t1\r\n"));
}

TEST_F(TressikProcess, AbsoluteTransferBaseNameDeletesNothing) {
  std::string outside = install->root + "/User/dm/Data/Victim";
  testsupport::WriteFile(outside + ".tmp", "keep me\r\n");
  testsupport::WriteFile(outside + ".prm", "1\tdm\r\n8\tone@example.jp\r\n");
  for (const std::string& base : {outside, std::string("sub/Victim"), std::string("..")}) {
    auto r = testsupport::RunProgram(install->Program(), {install->root + "/tmp", base, ".tmp", ".prm", "0", "", "9", ""});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_TRUE(testsupport::Exists(outside + ".tmp")) << base;
    EXPECT_NE(std::string::npos, Log().find("Invalid base name : ")) << base;
  }
  EXPECT_TRUE(Fresh().empty());
}

// A transfer run in <root>/tmp whose names lead out of their folder: the exchange folder outside
// the installation (its body file would be deleted), and the parameter file's body file and mail
// lists (To, CC, BCC) by relative names that climb out of the current folder. Each is refused in
// the log, and nothing is sent or deleted; the same files inside the installation go through.
TEST_F(TressikProcess, TransferNamesThatLeaveTheirFolder) {
  const std::string tmp = install->root + "/tmp", outside = install->dir / "outside";
  testsupport::MakeDirs(outside);
  testsupport::MakeDirs(tmp + "/Sub");
  for (const std::string& folder : {outside, tmp + "/Sub"}) {
    testsupport::WriteFile(folder + "/b.txt", "本文 b\r\n");
    testsupport::WriteFile(folder + "/list.txt", "0001\ta\tx\tlist@example.jp\t\t3\r\n");
  }
  const struct {
    const char* name;
    std::string folder;  // argument 1
    std::string lines;   // of the parameter file besides the site user
    const char* refusal; // empty: the mail goes out
    const char* to;
    const char* body;    // the body sent
  } cases[] = {
      {"exchange folder outside", outside, "8\tone@example.jp\r\n", "Invalid body file : ", "", ""},
      {"exchange folder inside", tmp, "8\tone@example.jp\r\n", "", "one@example.jp", "引数の本文"},
      {"body file climbing out", tmp, "8\tone@example.jp\r\n10\t../../outside/b.txt\r\n",
       "Invalid body file : ../../outside/b.txt", "", ""},
      {"body file below", tmp, "8\tone@example.jp\r\n10\tSub/b.txt\r\n", "", "one@example.jp",
       "本文 b"},
      {"mail list climbing out", tmp, "8\t../../outside/list.txt\r\n",
       "Invalid mail list : ../../outside/list.txt", "", ""},
      {"mail list below", tmp, "8\tSub/list.txt\r\n", "", "list@example.jp", "引数の本文"},
      {"CC list climbing out", tmp, "7\t../../outside/list.txt\r\n8\tone@example.jp\r\n",
       "Invalid mail list : ../../outside/list.txt", "", ""},
      {"BCC list climbing out", tmp, "2\t../../outside/list.txt\r\n8\tone@example.jp\r\n",
       "Invalid mail list : ../../outside/list.txt", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark = server->Messages().size();
    const std::string body = c.folder + "/Job.tmp";
    testsupport::WriteFile(body, "引数の本文\r\n");
    testsupport::WriteFile(c.folder + "/Job.prm", "1\tdm\r\n" + c.lines);
    auto r = testsupport::RunProgram(install->Program(), {c.folder, "Job", ".tmp", ".prm", "0", "", "9", ""}, tmp);
    EXPECT_EQ(0, r.exitCode);
    auto got = Fresh();
    if (*c.refusal) {
      EXPECT_TRUE(got.empty());
      EXPECT_NE(std::string::npos, Log().find(c.refusal)) << U8(Log());
      EXPECT_TRUE(testsupport::Exists(body));
    } else {
      ASSERT_EQ(1u, got.size());
      EXPECT_EQ(c.to, got[0].Header("To"));
      EXPECT_EQ(0u, got[0].ParsedBody().find(U8(c.body))) << got[0].ParsedBody();
      EXPECT_FALSE(testsupport::Exists(body));
    }
    for (const std::string& folder : {outside, tmp + "/Sub"}) {
      EXPECT_TRUE(testsupport::Exists(folder + "/b.txt"));
      EXPECT_TRUE(testsupport::Exists(folder + "/list.txt"));
    }
  }
}

TEST_F(TressikProcess, PasswordArgumentLeavesTheProcessList) {
  // A relay that waits on a server which never answers: its argument list, as every local user
  // sees it, holds blanks where the password was.
  Use(server->silentPort(), "SMTP_TIMEOUT\t30\r\n");
  testsupport::WriteFile(install->Tmp("p"), "8\tbody\r\n");
  const std::string password = "SecretPw-77";
  testsupport::WriteFile(install->Data("Members.dat"),
                         mailtest::MembersFixture() + "0007\tsender\t" + password +
                             "\tsender@example.jp\ton\t3\t\t2024/01/01\t\t1\t\r\n");
  testsupport::RunningProgram relay = testsupport::StartProgram(
      install->Program(), {install->Tmp("r"), install->Tmp("p"), "dm", "TRANS", "sender", password, "suzuki"});
  ASSERT_TRUE(relay.Running());
  // Waiting for the SMTP exchange to begin: the argument was read long before.
  bool waiting = false;
  for (int i = 0; i < 400 && !waiting; ++i) {
    waiting = Log().find("SMTP.Host: ") != std::string::npos;
    if (!waiting) platform::SleepMs(25);
  }
  std::string cmdline = testsupport::ReadFile("/proc/" + std::to_string(platform::ProcessId(relay)) + "/cmdline");
  relay.Kill();
  ASSERT_TRUE(waiting) << U8(Log());
  EXPECT_EQ(std::string::npos, cmdline.find(password));
  EXPECT_NE(std::string::npos, cmdline.find(std::string("sender\0", 7) + std::string(password.size(), ' ') +
                                            std::string("\0suzuki", 7)));
}

// The files of a folder whose names begin "core" (a core file, named with the process number or
// not).
std::vector<std::string> CoreFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("core", 0) == 0) out.push_back(entry.path().string());
  return out;
}

// A relay killed by a signal while it waits for its mail server, holding every member password
// of the site and the sender's, leaves no core file. The system's own core pattern is left as it
// is: where it writes no core file into the process's folder, there is nothing to see; a
// control process killed the same way shows that it does.
TEST_F(TressikProcess, AKilledRelayLeavesNoCoreFile) {
  const std::string pattern = testsupport::ReadFile("/proc/sys/kernel/core_pattern");
  if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos)
    GTEST_SKIP() << "core files do not go into the process's folder here: " << pattern;
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &saved));
  if (saved.rlim_max == 0) GTEST_SKIP() << "core files are switched off here";
  struct rlimit open = saved;
  open.rlim_cur = saved.rlim_max;
  ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &open));  // inherited by the programs started here
  testsupport::ScratchDir cores("cores");
  testsupport::MakeDirs(cores / "control");
  testsupport::MakeDirs(cores / "relay");

  testsupport::RunningProgram control = testsupport::StartProgram("/bin/sleep", {"30"}, cores / "control");
  ASSERT_TRUE(control.Running());  // started means the program runs: the spawn returns after it
  ::kill(platform::ProcessId(control), SIGQUIT);
  testsupport::WaitProgram(control);
  const std::vector<std::string> controlCores = CoreFiles(cores / "control");
  for (const std::string& f : controlCores) std::filesystem::remove(f);
  if (controlCores.empty()) {
    setrlimit(RLIMIT_CORE, &saved);
    GTEST_SKIP() << "a process killed here leaves no core file in its folder";
  }

  Use(server->silentPort(), "SMTP_TIMEOUT\t30\r\n");
  testsupport::WriteFile(install->Tmp("p"), "8\tbody\r\n");
  testsupport::RunningProgram relay = testsupport::StartProgram(
      install->Program(), {install->Tmp("r"), install->Tmp("p"), "dm", "TRANS", "yamada", "pw1", "suzuki"},
      cores / "relay", {"ASAN_OPTIONS=disable_coredump=0"});  // the sanitizer would switch them off
  ASSERT_TRUE(relay.Running());
  bool waiting = false;
  for (int i = 0; i < 400 && !waiting; ++i) {
    waiting = Log().find("SMTP.Host: ") != std::string::npos;
    if (!waiting) platform::SleepMs(25);
  }
  ::kill(platform::ProcessId(relay), SIGQUIT);
  const int status = testsupport::WaitProgram(relay);
  setrlimit(RLIMIT_CORE, &saved);
  ASSERT_TRUE(waiting) << U8(Log());
  EXPECT_EQ(128 + SIGQUIT, status);
  const std::vector<std::string> relayCores = CoreFiles(cores / "relay");
  for (const std::string& f : relayCores) std::filesystem::remove(f);
  EXPECT_TRUE(relayCores.empty()) << relayCores.size() << " core file(s)";
}

TEST_F(TressikProcess, WindowModeWithoutADisplay) {
  // Without a display the window cannot open: one line says so, and the run ends normally.
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  auto r = testsupport::RunProgram(install->Program(), {});
  for (const auto& v : saved) setenv(v.first.c_str(), v.second.c_str(), 1);
  EXPECT_EQ(0, r.exitCode) << r.out;
  const std::string line = "no display: the window of Tressik cannot open (DISPLAY is not set)";
  EXPECT_EQ(line + "\n", r.out);
  EXPECT_NE(std::string::npos, Log().find(line)) << U8(Log());
}

TEST_F(TressikProcess, ResultFileThatCannotBeCreated) {
  auto r = testsupport::RunProgram(install->Program(),
                                   {install->root + "/nofolder/r.sys", install->Tmp("p"), "dm", "KANRI", "a", "",
                                    "m@example.jp"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_TRUE(Fresh().empty());
}

}  // namespace
