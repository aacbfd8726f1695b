// Sending through a real SMTP server on loopback: direct and list sending, the envelope, the
// headers and body as received and as a standard mail parser reads them, refusals, an
// unreachable and a stalled server, and header injection.
#include <gtest/gtest.h>

#include <algorithm>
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
  // One client for the run, one connection for each message.
  EXPECT_FALSE(got[0].peer.empty());
  EXPECT_NE(got[0].peer, got[1].peer);
  EXPECT_NE(got[1].peer, got[2].peer);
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
  run.glCommand = "SEND";
  run.smtpPort = mailtest::ClosedPort();
  std::string message = Send("member@example.jp");
  EXPECT_EQ("# 送信完了 OK:0 件  NG:1 件", message);
  EXPECT_NE(std::string::npos, DayLog(false).find("\t0\t1\r\n"));
}

TEST_F(SmtpSend, RelayMessageThatDoesNotGoOutEndsTheStep) {
  // A relay command's own message: unreachable, stalled or refused all end the sending step.
  const std::pair<int, std::string> cases[] = {
      {mailtest::ClosedPort(), "member@example.jp"},
      {server->silentPort(), "member@example.jp"},
      {server->port(), "refuse@example.jp"}};
  run.smtpTimeoutMs = 1000;
  for (const auto& c : cases) {
    run.smtpPort = c.first;
    std::string message;
    bool raised = false;
    EXPECT_FALSE(MailSend(run, c.second, message, raised)) << c.first;
    EXPECT_TRUE(raised) << c.first;
  }
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(SmtpSend, RefusedCopyToTheSenderOnlyCounts) {
  run.copyToSender = "on";
  run.senderOwnAddress = "refuse-copy@example.jp";
  EXPECT_EQ("# 送信完了 OK:1 件  NG:1 件", Send("member@example.jp"));
  EXPECT_EQ(1u, Fresh().size());
  EXPECT_NE(std::string::npos, DayLog(false).find("\t1\t1\r\n"));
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

TEST_F(SmtpSend, TheWindowSendsNothingWithoutItsSettings) {
  // The settings file was there and could not be read: the window's send tries no server.
  run.arSMTP[8] = "member@example.jp";
  run.setupUnread = "Cannot Read : /x/Home/vk/SetupX.dat";
  EXPECT_EQ(SendOutcome::Failed, Button4Click(run));
  EXPECT_TRUE(Fresh().empty());
  run.setupUnread.clear();
  EXPECT_EQ(SendOutcome::Sent, Button4Click(run));
  EXPECT_EQ(1u, Fresh().size());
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

TEST_F(SmtpSend, BodyBytesAndCharsetByWhatTheBodyHolds) {
  // A line holding only a full stop must reach the receiver as it was written. A body that
  // Shift_JIS readers show keeps its bytes; characters they cannot show (IBM and NEC
  // extensions) make the body UTF-8.
  run.glCommand = "SEND";
  const struct {
    std::string body;
    bool sjis;
  } cases[] = {{".\r\n..\r\n半角ｶﾅ～\r\n", true}, {"髙橋様\r\n①会場は㈱本社、№3 ⅰ\r\n.\r\n", false}};
  for (const auto& c : cases) {
    run.glHonbun = c.body;
    Send("member@example.jp");
  }
  auto got = Fresh();
  ASSERT_EQ(std::size(cases), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string sent = cases[i].body + "\r\n\r\n";
    std::string body = got[i].raw.substr(got[i].raw.find("\r\n\r\n") + 4);
    std::string joined;
    for (char ch : body)
      if (ch != '\r' && ch != '\n') joined += ch;
    EXPECT_EQ(Base64Encode(cases[i].sjis ? sent : U8(sent)), joined) << i;
    EXPECT_EQ(std::string("text/plain; charset=") + (cases[i].sjis ? "Shift_JIS" : "UTF-8"),
              got[i].Header("Content-Type"));
    if (!cases[i].sjis) {
      EXPECT_EQ(U8(sent), got[i].ParsedBody()) << i;
    }
  }
}

TEST_F(SmtpSend, HeadersDecodeBackToTheirText) {
  std::string longSubject;
  for (int i = 0; i < 40; ++i) longSubject += "会員各位へのお知らせ";  // 400 characters
  struct Case {
    std::string subject, name, shown;  // shown: the subject as readers show it
  };
  // Half-width kana go out as their JIS X 0208 forms, as they always did.
  const Case cases[] = {
      {"①番のお知らせ", "事務局①", "①番のお知らせ"},
      {"㈱サンプル", "㈱サンプル", "㈱サンプル"},
      {"髙橋です", "髙橋", "髙橋です"},
      {"ﾊﾝｶｸｶﾞﾅ ﾃｽﾄﾟ", "事務局", "ハンカクガナ テスト゜"},
      {longSubject, "管理人", longSubject},
      {longSubject + "①", std::string(60, 'a') + "髙" + std::string(60, 'b'), longSubject + "①"},
      {"ascii only", "Site", "ascii only"},
  };
  for (const auto& c : cases) {
    run.arSMTP[15] = c.subject;
    run.arSMTP[6] = c.name;
    ASSERT_EQ(SendOutcome::Sent, ExecSMTP(run, "member@example.jp", "", "", ""));
  }
  auto got = Fresh();
  ASSERT_EQ(std::size(cases), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& m = got[i];
    EXPECT_EQ(U8(cases[i].shown), m.ParsedField("Subject")) << i;
    // A display name split into several words: the parser keeps the folding blank between the
    // words of a phrase (readers that follow RFC 2047 drop it), so blanks are left out here.
    auto noBlanks = [](std::string t) {
      t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
      return t;
    };
    if (EncodedWords(cases[i].name + " ", 70).size() == 1)
      EXPECT_EQ(U8(cases[i].name + " "), m.ParsedField("FromName")) << i;
    else
      EXPECT_EQ(noBlanks(U8(cases[i].name)), noBlanks(m.ParsedField("FromName"))) << i;
    EXPECT_EQ("site@example.jp", m.ParsedField("FromAddr")) << i;
    // Every line of the headers stays short; each line that holds encoded words within 76
    // characters once the first is split.
    std::string head = m.raw.substr(0, m.raw.find("\r\n\r\n"));
    for (size_t pos = 0, eol; pos < head.size(); pos = eol + 2) {
      eol = head.find("\r\n", pos);
      if (eol == std::string::npos) eol = head.size();
      EXPECT_LE(eol - pos, 998u) << i;
      if (head[pos] == ' ') {
        EXPECT_LE(eol - pos, 76u) << i;
      }
    }
  }
  // A text that fits one word keeps the bytes it always had.
  EXPECT_EQ(EncodedWord("ascii only"), got.back().Header("Subject"));
  EXPECT_EQ(EncodedWord("Site ") + " <site@example.jp>", got.back().Header("From"));
}

TEST_F(SmtpSend, SenderAndReplyToMustBePlainAddresses) {
  const std::pair<int, std::string> cases[] = {
      {5, "from@example.jp> SIZE=1 X"}, {5, ""}, {5, "from@exa mple.jp"},
      {14, "reply@example.jp\v"}, {14, "reply@example.jp> NOTIFY=SUCCESS"}};
  for (const auto& c : cases) {
    TressikRun fresh;
    fresh.smtpPort = run.smtpPort;
    fresh.arSMTP = run.arSMTP;
    fresh.glCommand = "KANRI";
    fresh.arSMTP[c.first] = c.second;
    EXPECT_EQ(SendOutcome::Failed, ExecSMTP(fresh, "member@example.jp", "", fresh.arSMTP[14], ""))
        << c.first << " " << c.second;
    EXPECT_EQ("invalid address", fresh.lastSendError);
  }
  EXPECT_EQ(SendOutcome::Failed, ExecSMTP(run, "member@example.jp> NOTIFY=SUCCESS", "", "", ""));
  EXPECT_EQ(SendOutcome::Failed, ExecSMTP(run, "member@example.jp", "a@x,b c@y", "", ""));
  EXPECT_TRUE(Fresh().empty());
}

}  // namespace
