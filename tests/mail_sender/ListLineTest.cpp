// The column and level rules that decide whether a mail-list line gets a message, and to whom.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail_sender/MailSend.h"

using namespace mail_sender;

namespace {

// One row of the table below: the command, kyokafld, address columns and gamenLevel go onto a
// fresh run, line is the register line handed to GetAddress, and accepted and address are what it
// must return.
struct Case {
  const char* what;
  std::string command;
  int kyokafld;
  std::vector<std::string> columns;
  int level;
  std::string line;
  bool accepted;
  std::string address;
};

// Each row starts from a new TressikRun, so a setting from one row can't carry into the next. The
// log is read after each row to show that the third field, the password "zqPass", is never traced.
// An example of the level rule: with gamenLevel 3, a sixth field of 5 is refused and 3 is
// accepted. A first field holding an address is accepted at level 9.
TEST(ListLine, ColumnAndLevelRules) {
  testsupport::FastClock clock;
  mailtest::Install install(25);
  const Case cases[] = {
      {"member layout, forwarding empty", "SEND", 0, {}, 9, "0001\ta\tzqPass\ta@x.jp\t\t3", true, "a@x.jp"},
      {"forwarding on refuses", "SEND", 0, {}, 9, "0001\ta\tzqPass\ta@x.jp\ton\t3", false, ""},
      {"forwarding 0 refuses", "SEND", 0, {}, 9, "0001\ta\tzqPass\ta@x.jp\t0\t3", false, ""},
      {"broadcast ignores forwarding", "#ALL", 0, {}, 9, "0001\ta\tzqPass\ta@x.jp\ton\t3", true, "a@x.jp"},
      {"level above the limit", "SEND", 0, {}, 3, "0001\ta\tzqPass\ta@x.jp\t\t5", false, ""},
      {"level at the limit", "SEND", 0, {}, 3, "0001\ta\tzqPass\ta@x.jp\t\t3", true, "a@x.jp"},
      {"first field an address, any level", "SEND", 0, {}, 3, "x@y.jp\tfoo\t\t\t\t9", true, "x@y.jp"},
      // The full-width space (81 40) holds no "@": its second byte is no character.
      {"nickname with a full-width space", "SEND", 0, {}, 9, "0001\t山田　花子\tzqPass\ta@x.jp\t\t3", true,
       "a@x.jp"},
      {"first field with a full-width space", "SEND", 0, {}, 9, "0001　\ta\tzqPass\ta@x.jp\t\t3", true,
       "a@x.jp"},
      {"address column, permission on, kyokafld filled", "SEND", 6, {"4"}, 9,
       "0001\ta\tzqPass\ta@x.jp\ton\t3", true, "a@x.jp"},
      {"address column, permission empty", "SEND", 6, {"4"}, 9, "0001\ta\tzqPass\ta@x.jp\t\t3", false, ""},
      {"address column, permission 0", "SEND", 6, {"4"}, 9, "0001\ta\tzqPass\ta@x.jp\t0\t3", false, ""},
      {"address column, kyokafld empty", "SEND", 7, {"4"}, 9, "0001\ta\tzqPass\ta@x.jp\ton\t3\t", false, ""},
      {"address column without kyokafld", "SEND", 0, {"4"}, 9, "0001\ta\tzqPass\ta@x.jp\ton\t3", false, ""},
      {"kyokafld 7 empty", "SEND", 7, {}, 9, "0001\ta\tzqPass\ta@x.jp\t\t3\t\tz", false, ""},
      {"kyokafld 7 filled after an address", "SEND", 7, {}, 9, "0001\ta\tzqPass\ta@x.jp\t\t3\tyes\tz@x.jp", true,
       "a@x.jp"},
      {"two address columns", "SEND", 9, {"4", "7"}, 9, "0001\ta\tzqPass\ta@x.jp\ton\t3\tb@x.jp\ton\tok", true,
       "a@x.jp,b@x.jp"},
      {"level above the limit after an address column", "SEND", 6, {"4"}, 3,
       "0001\ta\tzqPass\ta@x.jp\ton\t5", false, ""},
  };
  for (const Case& c : cases) {
    TressikRun run;
    mailtest::PrepareRun(run, install);
    run.glCommand = c.command;
    run.kyokafld = c.kyokafld;
    run.arMailField = c.columns;
    run.gamenLevel = c.level;
    std::string id, address;
    // The address is compared only for accepted lines; the table sets no expected address for a
    // refused one.
    EXPECT_EQ(c.accepted, GetAddress(run, c.line, id, address)) << c.what;
    if (c.accepted) {
      EXPECT_EQ(c.address, address) << c.what;
    }
    // The log is closed before the file is read, so the check sees what this row wrote.
    run.log.LogClose();
    std::string log = testsupport::ReadFile(install.root + "/Log/Tressik.log");
    EXPECT_EQ(std::string::npos, log.find("zqPass")) << c.what;
  }
}

// A level field of "1" sets adminLine, and a non-numeric level field clears it. So the flag is set
// again on every call, not kept from the line before. TraceListLine empties the third field:
// "a\tb\tsecret\td" becomes "a\tb\t\td".
TEST(ListLine, AdministratorLevel) {
  testsupport::FastClock clock;
  mailtest::Install install(25);
  TressikRun run;
  mailtest::PrepareRun(run, install);
  run.glCommand = "SEND";
  std::string id, address;
  EXPECT_TRUE(GetAddress(run, "0001\ta\tzqPass\ta@x.jp\t\t1", id, address));
  EXPECT_TRUE(run.adminLine);
  EXPECT_TRUE(GetAddress(run, "0002\ta\tzqPass\ta@x.jp\t\t管理者", id, address));
  EXPECT_FALSE(run.adminLine);
  EXPECT_EQ("a\tb\t\td", TraceListLine("a\tb\tsecret\td"));
}

}  // namespace

TEST(ListLine, FieldsAtCharacterBoundariesAndLongLines) {
  // A TAB after a lead byte is a character of its own, as every reader of the register reads
  // it, so the password field stays out of the trace; a zero byte ends the line.
  EXPECT_EQ("a\x81\tb\t\td", TraceListLine("a\x81\tb\tc\td"));
  // The length 9 keeps the zero byte inside the string. The trace ends there, and the third field
  // "c" is emptied before it.
  EXPECT_EQ("a\tb\t", TraceListLine(std::string("a\tb\tc\0d\te", 9)));
  // An empty third field at the end of the line is dropped together with the TAB before it.
  EXPECT_EQ("a\tb", TraceListLine("a\tb\t"));
  // A line of many fields is taken in one walk (cutting it field by field took minutes).
  testsupport::FastClock clock;
  mailtest::Install install(25);
  TressikRun run;
  mailtest::PrepareRun(run, install);
  run.glCommand = "SEND";
  run.gamenLevel = 9;
  std::string line = "0001\ta\tpw\ta@x.jp\t\t3";
  // 100000 extra "\tz" fields build a line of about 200 KB.
  for (int i = 0; i < 100000; ++i) line += "\tz";
  std::string id, address;
  EXPECT_TRUE(GetAddress(run, line, id, address));
  EXPECT_EQ("a@x.jp", address);
  // With the trailing "z" fields, id comes back as "z".
  EXPECT_EQ("z", id);
  // The trace is exactly two bytes shorter because only the password "pw" is removed.
  EXPECT_EQ(line.size() - 2, TraceListLine(line).size());
}
