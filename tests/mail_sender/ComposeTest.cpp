// The body of each command, the relay and invitation footers, and the unescaping of tags.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail_sender/MailCompose.h"

using namespace mail_sender;

namespace {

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
  run.arSMTP[9] = "署名";
  EXPECT_BYTES_EQ(std::string("【発信者: yamada】- 【送信先: suzuki】\r\n (当メールに返信しても送信者には届きません)"
                              "\r\n\r\n本文\r\n\r\n署名---\r\n"
                              "  送信者はメールアドレスの設定を行っていませんので返信はできません\r\n"),
                  ComposeBody(run));
}

TEST_F(Compose, TransferBodyAndAdministratorText) {
  run.glCommand = "SEND";
  run.arSMTP[9] = "フッター\tです";
  run.kanribuf = "管理者向け\r\n";
  run.kanriRead = true;
  EXPECT_BYTES_EQ(std::string("本文\r\n\r\nフッター\r\nです"), ComposeBody(run));
  run.adminLine = true;
  EXPECT_BYTES_EQ(std::string("管理者向け\r\n\r\nフッター\r\nです"), ComposeBody(run));
  // Without an administrator text the administrator gets the body like everyone else.
  run.kanriRead = false;
  run.glCommand = "#ALL";
  EXPECT_BYTES_EQ(std::string("本文\r\n\r\nフッター\r\nです"), ComposeBody(run));
}

TEST_F(Compose, InvitationFooterPlaceholders) {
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
  EXPECT_EQ("<b>&lt;", UnescapeLtGt("&LT;b&GT;&lt;"));
}

}  // namespace
