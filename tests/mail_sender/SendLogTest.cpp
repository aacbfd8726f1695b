// The send logs: which registers get the record, its numbers and fields.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail_sender/SendLog.h"
#include "platform/Clock.h"
#include "platform/FaultSeam.h"

using namespace mail_sender;

namespace {

class SendLogs : public ::testing::Test {
 protected:
  testsupport::FastClock clock;
  mailtest::Install install{25};
  TressikRun run;
  void SetUp() override {
    // The fixed clock names the day register (S_ or E_ plus this date) and gives each record's
    // time field, which is minute-precision MM/DD hh:mm, so the seconds never show.
    platform::SetNowHook([] {
      platform::LocalTime t;
      t.year = 2026, t.month = 3, t.day = 4, t.hour = 5, t.minute = 6, t.second = 7;
      return t;
    });
    mailtest::PrepareRun(run, install);
    // In the record these fill, in order, the name, subject, addresses and sender-address columns:
    // [6], [15], recipients, then [5].
    run.arSMTP[5] = "site@example.jp";
    run.arSMTP[6] = "サイト";
    run.arSMTP[15] = "漢字の件名";
    run.recipients = "a@example.jp b@example.jp ";
  }
  // Clearing the hook gives later tests the real clock again.
  void TearDown() override { platform::SetNowHook(nullptr); }
  std::string Read(const std::string& name) { return testsupport::ReadFile(install.Data(name)); }
};

TEST_F(SendLogs, FirstSendOfTheDayWithALongHistory) {
  std::string history;
  // Forty history records leave the history's next number at 0041, while the still-missing day
  // register starts at 0001.
  for (int i = 1; i <= 40; ++i) history += Format("%4.4d\t01/01 00:00\t送信\t\t\t\t\t1\t0\r\n", i);
  testsupport::WriteFile(install.Data("S_Rireki.dat"), history);
  std::string message;
  // The flag picks the S_ registers over the E_ ones; the two counts become the record's last two
  // fields, here 1 and 1.
  ASSERT_TRUE(MakeSoushinLog(run, true, 1, 1, message, "", "SEND")) << message;
  const std::string fields =
      "\t03/04 05:06\t送信\tサイト\t漢字の件名\ta@example.jp b@example.jp \tsite@example.jp\t1\t1\r\n";
  EXPECT_BYTES_EQ("0001" + fields, Read("S_20260304.dat"));
  std::string after = Read("S_Rireki.dat");
  EXPECT_BYTES_EQ(history + "0041" + fields, after);
  EXPECT_FALSE(testsupport::Exists(install.Data("E_20260304.dat")));
}

TEST_F(SendLogs, FailureRegistersAndLabels) {
  const std::pair<const char*, const char*> labels[] = {
      {"KANRI", "管理用"}, {"TRANS", "転送"}, {"PASSWORD", "パスワード"}, {"Shoutai", "招待"},
      {"SEND", "送信"},    {"#ALL", "一斉連絡"}, {"OTHER", "汎用"},     {"send", "汎用"}};
  // Lookup is by exact text: unknown commands and lowercase "send" both get the generic label.
  for (const auto& l : labels) EXPECT_EQ(l.second, GetCommand(run, l.first)) << l.first;
  std::string message;
  // Failed runs go to the E_ day register and to E_SendError.dat; the second call numbers its
  // record 0002.
  ASSERT_TRUE(MakeSoushinLog(run, false, 0, 1, message, "dm", "TRANS"));
  ASSERT_TRUE(MakeSoushinLog(run, false, 1, 1, message, "dm", "TRANS"));
  std::string day = Read("E_20260304.dat");
  EXPECT_EQ(0u, day.find("0001\t03/04 05:06\t転送\t"));
  EXPECT_NE(std::string::npos, day.find("\r\n0002\t03/04 05:06\t転送\t"));
  EXPECT_NE(std::string::npos, day.find("\t1\t1\r\n"));
  EXPECT_EQ(0u, Read("E_SendError.dat").find("0001\t"));
}

TEST_F(SendLogs, HistoryNumberNeverBelowTheDayNumber) {
  // With no history file, the history still starts after the day register's 0007, so it gets 0008
  // rather than 0001.
  testsupport::WriteFile(install.Data("S_20260304.dat"), "0007\t03/04 01:00\t送信\t\t\t\t\t1\t0\r\n");
  std::string message;
  ASSERT_TRUE(MakeSoushinLog(run, true, 1, 0, message, "", "KANRI"));
  EXPECT_EQ(0u, Read("S_Rireki.dat").find("0008\t"));
}

TEST_F(SendLogs, FieldsKeepTheRecordOnOneLine) {
  // Sender, subject, addresses and sender address as a hostile parameter file gives them.
  run.arSMTP[6] = "name\tforged";
  run.arSMTP[15] = "a\tb\r\n0099\tforged";
  run.recipients = "x@example.jp\n";
  run.arSMTP[5] = "s\x01@example.jp\x7f";
  std::string message;
  ASSERT_TRUE(MakeSoushinLog(run, true, 1, 0, message, "", "SEND"));
  EXPECT_BYTES_EQ("0001\t03/04 05:06\t送信\tname forged\ta b  0099 forged\tx@example.jp \ts @example.jp \t1\t0\r\n",
                  Read("S_20260304.dat"));
  // A site name that climbs out of its folder makes the call false.
  EXPECT_FALSE(MakeSoushinLog(run, true, 1, 0, message, "../x", "SEND"));
}

// A day register that cannot be written makes the run false with that register's own message,
// also when the history's add after it succeeds; the history keeps its record.
TEST_F(SendLogs, AFailedDayAddIsTheAnswerEvenWhenTheHistoryIsWritten) {
  std::string message;
  // Only the first sync fails; later syncs, including the history's, succeed.
  platform::FailNth(platform::FaultStep::Sync, 1);  // the day register's new content
  EXPECT_FALSE(MakeSoushinLog(run, true, 1, 0, message, "", "SEND"));
  platform::FailNth(platform::FaultStep::Sync, 0);
  EXPECT_EQ("Cannot Write " + install.Data("S_20260304.dat"), message);
  EXPECT_FALSE(testsupport::Exists(install.Data("S_20260304.dat")));
  EXPECT_EQ(0u, Read("S_Rireki.dat").find("0001\t03/04 05:06\t送信\t"));
}

TEST_F(SendLogs, NextNumber) {
  int number = 0;
  bool found = true;
  ASSERT_TRUE(GetNextNumber(run, install.Data("none.dat"), 3, number, found));
  EXPECT_EQ(1, number);
  EXPECT_FALSE(found);
  // The next number is the largest leading number plus one, 10 + 1 = 11; the "head" line is
  // skipped and line order does not matter.
  testsupport::WriteFile(install.Data("n.dat"), "0002\tx\r\nhead\r\n0010\ty\r\n0003\tz\r\n");
  ASSERT_TRUE(GetNextNumber(run, install.Data("n.dat"), 3, number, found));
  EXPECT_EQ(11, number);
  EXPECT_TRUE(found);
  ASSERT_TRUE(GetNextNumber(run, install.Data("n.dat"), 4, number, found));
  EXPECT_FALSE(found);
}

}  // namespace
