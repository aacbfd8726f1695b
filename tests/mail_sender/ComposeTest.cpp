// The body of each command, the relay and invitation footers, and the unescaping of tags.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "mail_sender/MailCompose.h"

using namespace mail_sender;

namespace {

// Each test starts from a prepared installation with fixed labels, body and reply key, then picks
// glCommand and flags before calling ComposeBody.
class Compose : public ::testing::Test {
 protected:
  mailtest::Install install{25};
  TressikRun run;
  void SetUp() override {
    mailtest::PrepareRun(run, install);
    run.senderLabel = "yamada";
    run.receiverLabel = "suzuki";
    run.glHonbun = "本文\r\n";
    run.replyKey = "KEY1";
  }
};

// A relay from a sender with an address gives the labels header, the no-reply note, the body, then
// a link whose Val ends in replyKey after "KEY!".
TEST_F(Compose, RelayWithReplyLink) {
  run.glCommand = "TRANS";
  run.senderHasAddress = true;
  EXPECT_BYTES_EQ(std::string("【発信者: yamada】- 【送信先: suzuki】\r\n (当メールに返信しても送信者には届きません)"
                              "\r\n\r\n本文\r\n\r\n---\r\n  送信者に返信する場合は、下記のリンクをクリック！\r\n"
                              "http://localhost/vk/Orvo.exe?Parm=dm$TrMail&Init=CALL&Val=KEY!KEY1\r\n"),
                  ComposeBody(run));
}

TEST_F(Compose, RelayFromSenderWithoutAddress) {
  run.glCommand = "TRANS";
  // The signature from arSMTP[9] sits straight before the "---" line, and a no-reply line takes
  // the place of the link.
  run.arSMTP[9] = "署名";
  EXPECT_BYTES_EQ(std::string("【発信者: yamada】- 【送信先: suzuki】\r\n (当メールに返信しても送信者には届きません)"
                              "\r\n\r\n本文\r\n\r\n署名---\r\n"
                              "  送信者はメールアドレスの設定を行っていませんので返信はできません\r\n"),
                  ComposeBody(run));
}

TEST_F(Compose, TransferBodyAndAdministratorText) {
  run.glCommand = "SEND";
  // A tab in the footer turns into a line break, and SEND adds no labels header.
  run.arSMTP[9] = "フッター\tです";
  run.kanribuf = "管理者向け\r\n";
  run.kanriRead = true;
  EXPECT_BYTES_EQ(std::string("本文\r\n\r\nフッター\r\nです"), ComposeBody(run));
  // With adminLine and kanriRead both set, the administrator text replaces the body.
  run.adminLine = true;
  EXPECT_BYTES_EQ(std::string("管理者向け\r\n\r\nフッター\r\nです"), ComposeBody(run));
  // Without an administrator text the administrator gets the body like everyone else.
  run.kanriRead = false;
  run.glCommand = "#ALL";
  EXPECT_BYTES_EQ(std::string("本文\r\n\r\nフッター\r\nです"), ComposeBody(run));
}

TEST_F(Compose, InvitationFooterPlaceholders) {
  // The key is the second field of the second line of NsData.dat. $USER becomes the site "dm",
  // $SHINKI becomes the percent-encoded key, and CGI becomes the host and program.
  testsupport::WriteFile(install.Data("NsData.dat"), "ファーンキャッスル\tpw\r\n新規入会\t合言葉\r\n");
  run.glCommand = "Shoutai";
  run.cgiHost = "cgi.example.jp";
  run.glPGM = "/vk/Join.exe";
  run.glFooter = "CGI?u=$USER&k=$SHINKI";
  EXPECT_BYTES_EQ(std::string("\r\n\r\n本文\r\n\r\n"
                              "http://cgi.example.jp/vk/Join.exe?u=dm&k=%8d%87%8c%be%97t"),
                  ComposeBody(run));
  // The invitation key never reaches the log.
  run.log.LogClose();
  std::string log = testsupport::ReadFile(install.root + "/Log/Tressik.log");
  EXPECT_EQ(std::string::npos, log.find("合言葉"));
  EXPECT_EQ(std::string::npos, log.find("%8d%87"));
}

TEST_F(Compose, ReminderAndAdministratorNotice) {
  // PASSWORD and KANRI both give the labels header without the no-reply note.
  for (const char* command : {"PASSWORD", "KANRI"}) {
    run.glCommand = command;
    EXPECT_BYTES_EQ(std::string("【発信者: yamada】- 【送信先: suzuki】\r\n\r\n本文\r\n\r\n"), ComposeBody(run))
        << command;
  }
}

TEST_F(Compose, TagsAndBreaks) {
  run.glCommand = "KANRI";
  run.senderLabel = run.receiverLabel = "";
  const std::string head = "【発信者: 】- 【送信先: 】\r\n\r\n";
  // Tokens are unescaped only when an exact "&LT;" is present. Every case of "<br>" becomes CRLF,
  // and "<br/>" is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"&LT;b&GT;x&LT;/b&GT;", "<b>x</b>"},
      {"a&GT;b", "a&GT;b"},  // no "&LT;": nothing is unescaped
      {"a<BR>b<br>c<bR>d<Br>e", "a\r\nb\r\nc\r\nd\r\ne"},
      {"a<br/>b", "a<br/>b"},
  };
  for (const auto& c : cases) {
    run.glHonbun = c.first;
    EXPECT_BYTES_EQ(head + c.second + "\r\n", ComposeBody(run)) << c.first;
  }
  // The "&LT;" pass cuts at 0 and leaves "b&GT;&lt;", which has no exact "&LT;". The "&GT;" pass
  // then gives "<b>&lt;".
  EXPECT_EQ("<b>&lt;", UnescapeLtGt("&LT;b&GT;&lt;"));
}

// The cut-and-repeat rule the unescaping follows: while an exact-case token is left, the first
// token in any case is replaced.
std::string CutAndRepeat(const std::string& text, const std::string& token, const std::string& rep) {
  // For "&lt;a&LT;b&lt;c" and "&LT;", the first cut is at 0 (out "<"), the next after "a" (out
  // "<a<"). The rest "b&lt;c" holds no exact token and is appended, giving "<a<b&lt;c".
  std::string rest = text, out, head;
  while (foundation::jFind(token, rest) != std::string::npos) {
    foundation::SplitAt(token, rest, head);
    out += head + rep;
  }
  return out + rest;
}

// The cases mix token cases, high bytes before a token, a NUL kept by the length-8 constructor, an
// unfinished "&LT" and an empty text.
TEST(Unescape, FollowsTheCutRuleInOneWalk) {
  const std::string cases[] = {
      "&lt;a&LT;b&lt;c",  "&LT;&GT;&gt;&GT;&gt;", "x\x81&LT;y&LT;", std::string("&LT;a\0&LT;", 8),
      "&LT;&LT;&LT",       "\x81&&LT;b&Gt;&GT;",  "",
  };
  for (const std::string& text : cases)
    EXPECT_EQ(CutAndRepeat(CutAndRepeat(text, "&LT;", "<"), "&GT;", ">"), UnescapeLtGt(text)) << text;
  // A body of very many tokens (this took minutes when the rest was cut again for each token).
  std::string body;
  // Each 9-byte "&LT;b&GT;" must become the 3-byte "<b>", so the result is a third of the
  // 900,000-byte body.
  for (int i = 0; i < 100000; ++i) body += "&LT;b&GT;";
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "<b>";
  EXPECT_EQ(expected, UnescapeLtGt(body));
}

}  // namespace
