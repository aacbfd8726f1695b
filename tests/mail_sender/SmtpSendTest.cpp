// Sending through a real SMTP server on loopback: direct and list sending, the envelope, the
// headers and body as received and as a standard mail parser reads them, refusals, an
// unreachable and a stalled server, and header injection.
#include <gtest/gtest.h>

#include <memory>

#include "MailTestSupport.h"
#include "mail_sender/MailCompose.h"
#include "mail_sender/MailSend.h"
#include "platform/Encoding.h"

using namespace mail_sender;

namespace {

class SmtpSend : public ::testing::Test {
 protected:
  static std::unique_ptr<mailtest::SmtpTestServer> server;
  static void SetUpTestSuite() { server = std::make_unique<mailtest::SmtpTestServer>(); }
  static void TearDownTestSuite() { server.reset(); }

  testsupport::FastClock clock;
  std::unique_ptr<mailtest::Install> install;
  TressikRun run;
  size_t mark = 0;

  void SetUp() override {
    ASSERT_GT(server->port(), 0);
    install = std::make_unique<mailtest::Install>(server->port());
    mailtest::PrepareRun(run, *install);
    run.glCommand = "KANRI";
    run.senderLabel = "管理人";
    run.receiverLabel = "会員";
    run.glHonbun = "お知らせです。\r\n";
    run.arSMTP[3] = "127.0.0.1";
    run.arSMTP[1] = "siteuser";
    run.arSMTP[5] = "site@example.jp";
    run.arSMTP[6] = "サイト管理";
    run.arSMTP[15] = "件名のテスト";
    mark = server->Messages().size();
  }
  std::vector<mailtest::Received> Fresh() {
    auto all = server->Messages();
    return std::vector<mailtest::Received>(all.begin() + static_cast<long>(mark), all.end());
  }
  std::string ListFile(const std::string& lines) {
    std::string path = install->Tmp("list.dat");
    testsupport::WriteFile(path, lines);
    return path;
  }
  // A sending step that runs through; its closing message.
  std::string Send(const std::string& to) {
    std::string message;
    bool raised = false;
    EXPECT_TRUE(MailSend(run, to, message, raised));
    EXPECT_FALSE(raised);
    return message;
  }
  std::string DayLog(bool success) {
    return testsupport::ReadFile(install->Data((success ? "S_" : "E_") + mailtest::Today() + ".dat"));
  }
};
std::unique_ptr<mailtest::SmtpTestServer> SmtpSend::server;

std::string U8(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

TEST_F(SmtpSend, DirectMessageAsReceived) {
  std::string message = Send("member@example.jp");
  EXPECT_EQ("# 送信完了 OK:1 件  NG:0 件", message);
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  const auto& m = got[0];
  EXPECT_EQ((std::vector<std::string>{"site@example.jp", "member@example.jp"}), m.EnvelopeLines());
  EXPECT_EQ(EncodedWord("サイト管理 ") + " <site@example.jp>", m.Header("From"));
  EXPECT_EQ(EncodedWord("件名のテスト"), m.Header("Subject"));
  EXPECT_EQ("member@example.jp", m.Header("To"));
  EXPECT_EQ("Ferncastle(Server)", m.Header("X-Mailer"));
  EXPECT_EQ("text/plain; charset=Shift_JIS", m.Header("Content-Type"));
  EXPECT_EQ("", m.Header("X-Priority"));
  EXPECT_EQ("", m.Header("Bcc"));
  EXPECT_FALSE(m.Header("Date").empty());
  EXPECT_FALSE(m.Header("Message-ID").empty());
  // What a mail program shows.
  EXPECT_EQ(U8("サイト管理"), m.ParsedField("FromName").substr(0, U8("サイト管理").size()));
  EXPECT_EQ("site@example.jp", m.ParsedField("FromAddr"));
  EXPECT_EQ(U8("件名のテスト"), m.ParsedField("Subject"));
  EXPECT_EQ(U8("【発信者: 管理人】- 【送信先: 会員】\r\n\r\nお知らせです。\r\n\r\n\r\n"), m.ParsedBody());
  std::string day = DayLog(true);
  EXPECT_NE(std::string::npos, day.find("\t管理用\tサイト管理\t件名のテスト\tmember@example.jp \tsite@example.jp\t1\t0\r\n"))
      << U8(day);
}

TEST_F(SmtpSend, CcStandsInForAnEmptyTo) {
  run.arSMTP[7] = "cc@example.jp";
  Send("");
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("cc@example.jp", got[0].Header("To"));
  EXPECT_EQ("cc@example.jp", got[0].Header("Cc"));
  // The address is one recipient of the envelope, so it gets the message once.
  EXPECT_EQ((std::vector<std::string>{"site@example.jp", "cc@example.jp"}), got[0].EnvelopeLines());
}

TEST_F(SmtpSend, ListThenCcAddressAlone) {
  run.glCommand = "SEND";
  std::string list = ListFile("0001\ta\tpw\ta@example.jp\t\t3\r\n0002\tb\tpw\tb@example.jp\ton\t3\r\n"
                              "0003\tc\tpw\trefuse-c@example.jp\t\t3\r\n0004\td\tpw\td@example.jp\t\t3\r\n");
  run.arSMTP[7] = "boss@example.jp";
  run.arSMTP[14] = "reply@example.jp";
  std::string message = Send(list);
  // The refused line counts as failed and the list goes on.
  EXPECT_EQ("# 送信完了 OK:3 件  NG:1 件", message);
  auto got = Fresh();
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ("a@example.jp", got[0].Header("To"));
  EXPECT_EQ("d@example.jp", got[1].Header("To"));
  EXPECT_EQ("", got[2].Header("To"));
  EXPECT_EQ("boss@example.jp", got[2].Header("Cc"));
  for (const auto& m : got) EXPECT_EQ("reply@example.jp", m.Header("Reply-To"));
  EXPECT_NE(std::string::npos, DayLog(true).find("\t送信\t"));
  EXPECT_NE(std::string::npos, DayLog(true).find("\t3\t1\r\n"));
}

TEST_F(SmtpSend, CopyToTheSenderThatFails) {
  // The relay went out, the copy to the sender did not: the run goes to the failure registers.
  run.copyToSender = "on";
  run.senderOwnAddress = "no-address";
  std::string message = Send("member@example.jp");
  EXPECT_EQ("# 送信完了 OK:1 件  NG:1 件", message);
  EXPECT_EQ(1u, Fresh().size());
  EXPECT_NE(std::string::npos, DayLog(false).find("\t1\t1\r\n"));
}

TEST_F(SmtpSend, BccListKeepsAddressesOutOfTheHeaders) {
  run.glCommand = "SEND";
  run.arSMTP[2] = ListFile("x@example.jp\r\n");
  Send("");
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ((std::vector<std::string>{"site@example.jp", "x@example.jp"}), got[0].EnvelopeLines());
  EXPECT_EQ("", got[0].Header("To"));
  EXPECT_EQ("", got[0].Header("Bcc"));
  EXPECT_EQ(std::string::npos, got[0].raw.find("x@example.jp"));
}

TEST_F(SmtpSend, RefusedDirectMessageEndsTheStep) {
  std::string message;
  bool raised = false;
  EXPECT_FALSE(MailSend(run, "refuse@example.jp", message, raised));
  EXPECT_TRUE(raised);
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(SmtpSend, UnreachableServerCountsAFailure) {
  run.smtpPort = mailtest::ClosedPort();
  std::string message = Send("member@example.jp");
  EXPECT_EQ("# 送信完了 OK:0 件  NG:1 件", message);
  EXPECT_NE(std::string::npos, DayLog(false).find("\t0\t1\r\n"));
}

TEST_F(SmtpSend, StalledServerEndsWithinTheTimeout) {
  run.smtpTimeoutMs = 1000;
  EXPECT_EQ(SendOutcome::Failed, ExecSMTP(run, "stall@example.jp", "", "", ""));
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(SmtpSend, NoHeaderCanBeInjected) {
  const std::pair<int, std::string> cases[] = {
      {15, "件名\r\nBcc: evil@example.jp"}, {6, "名前\nX-Evil: 1"}, {5, "site@example.jp\r\nBcc: e@x"}};
  for (const auto& c : cases) {
    TressikRun fresh;
    fresh.smtpPort = run.smtpPort;
    fresh.arSMTP = run.arSMTP;
    fresh.glCommand = "KANRI";
    fresh.arSMTP[c.first] = c.second;
    EXPECT_EQ(SendOutcome::Failed, ExecSMTP(fresh, "member@example.jp", "", "", "")) << c.first;
  }
  EXPECT_EQ(SendOutcome::Failed, ExecSMTP(run, "member@example.jp\r\nBcc: e@x", "", "", ""));
  EXPECT_EQ(SendOutcome::Failed, ExecSMTP(run, "member@example.jp", "", "r@x\nBcc: e@x", ""));
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(SmtpSend, WindowChoicesBecomeHeaders) {
  run.priority = 0;
  run.readReceipt = true;
  run.arSMTP[8] = "member@example.jp";
  EXPECT_EQ(SendOutcome::Sent, Button4Click(run));
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("1 (Highest)", got[0].Header("X-Priority"));
  EXPECT_EQ("site@example.jp", got[0].Header("Disposition-Notification-To"));
}

TEST_F(SmtpSend, BodyBytesKeptWhateverTheyHold) {
  // A line holding only a full stop must reach the receiver as it was written.
  run.glCommand = "SEND";
  run.glHonbun = ".\r\n..\r\n半角ｶﾅ～①\r\n";
  Send("member@example.jp");
  auto got = Fresh();
  ASSERT_EQ(1u, got.size());
  std::string body = got[0].raw.substr(got[0].raw.find("\r\n\r\n") + 4);
  std::string joined;
  for (char ch : body)
    if (ch != '\r' && ch != '\n') joined += ch;
  EXPECT_EQ(Base64Encode(".\r\n..\r\n半角ｶﾅ～①\r\n\r\n\r\n"), joined);
}

}  // namespace
