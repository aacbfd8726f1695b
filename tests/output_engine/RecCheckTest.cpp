// The per-record pass: defined values, input checks, calculations, environment values.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RecordKit.h"
#include "output_engine/RecCheck.h"
#include "output_engine/RecCommon.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

// A definition line: type, value, attribute, related text (column 11), required mark (12).
std::string Item(const std::string& type, const std::string& value, const std::string& attr,
                 const std::string& related = "", const std::string& required = "") {
  // Fields 2..17: type, option, value, len, col6, attr, row, col, haichi, 11, 12, ...
  return type + "\t\t" + value + "\t\t\t" + attr + "\t1\t1\t\t" + related + "\t" + required;
}

class RecCheckTest : public ::testing::Test {
 protected:
  bool Deal() {
    std::string message;
    return DealCheck(run, run.arForm, run.glCount, message);
  }
  recordkit::FixedClock clock;
  LantrelRun run;
};

}  // namespace

TEST_F(RecCheckTest, CalculatedItemSumsTheItemsItNames) {
  struct Case {
    const char* third;  // item 3: attribute and value
    const char* thirdAttr;
    const char* expression;
    const char* expected;
  } cases[] = {
      {"2", "101", "$2+$3", "3.5"},
      {"abc", "0", "$2+$3", "abc"},         // a text among the terms wins over the sum
      {"2", "101", "$2", "$2"},             // no "+": the value stays as it is
      {"2", "101", "$2+$x+$99", "1.5"},     // terms that name no item are passed over
      {"x", "101", "$2+$3", "1.5"},         // a value that does not read is passed over
  };
  for (const Case& c : cases) {
    recordkit::SetItems(run, {Item("Label", c.expression, "300"), Item("Text", "1.5", "100"),
                              Item("Text", c.third, c.thirdAttr)});
    Deal();
    EXPECT_EQ(run.arForm[1][FM_REQ], c.expected) << c.expression << " " << c.third;
    EXPECT_TRUE(run.EnzanKyoka);
  }
}

TEST_F(RecCheckTest, CalculationNotPermittedLeavesTheValue) {
  recordkit::SetItems(run, {Item("Label", "$2+$3", "300"), Item("Text", "1.5", "100"),
                            Item("Text", "2", "101"), Item("Text", "off", "841")});
  Deal();
  EXPECT_EQ(run.arForm[1][FM_VALUE], "$2+$3");
  EXPECT_FALSE(run.EnzanKyoka);
  run.arForm[4][FM_REQ] = "on";
  run.arForm[1][FM_REQ].clear();
  Deal();
  EXPECT_EQ(run.arForm[1][FM_REQ], "3.5");
  EXPECT_TRUE(run.EnzanKyoka);
}

TEST_F(RecCheckTest, EnvironmentAndDateValuesOfOutputItems) {
  setenv("REMOTE_ADDR", "192.0.2.7", 1);
  setenv("HTTP_X_FORWARDED_FOR", "198.51.100.1, 10.0.0.1", 1);
  setenv("HTTP_USER_AGENT", std::string(100, 'a').c_str(), 1);
  recordkit::SetItems(run, {Item("Output", "", "302"), Item("Output", "", "303"),
                            Item("Output", "", "304"), Item("Output", "", "305"),
                            Item("Output", "", "722"), Item("Output", "", "725"),
                            Item("Output", "", "723"), Item("Output", "", "720")});
  Deal();
  const char* expected[] = {"2024/03/05", "03/05", "03/05 09:07", "2024/03/05 09:07:02",
                            "192.0.2.7", "192.0.2.7", "198.51.100.1, 10.0.0.1", ""};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(run.arForm[i + 1][FM_REQ], expected[i]) << i + 1;
  unsetenv("REMOTE_ADDR");
  unsetenv("HTTP_X_FORWARDED_FOR");
  unsetenv("HTTP_USER_AGENT");
}

TEST_F(RecCheckTest, RequiredItemsAndTheirGroups) {
  recordkit::SetItems(run, {Item("Text", "", "0", "", "1"), Item("Text", "filled", "0", "", "1")});
  EXPECT_TRUE(Deal());
  recordkit::SetItems(run, {Item("Text", "", "0", "", "x"), Item("Text", "filled", "0", "", "1")});
  EXPECT_FALSE(Deal());
  recordkit::SetItems(run, {Item("Text", "", "0", "", "2"), Item("Text", "filled", "0", "", "1")});
  EXPECT_FALSE(Deal());
  // An empty item that is not required, with a code that no check knows, fails.
  recordkit::SetItems(run, {Item("Text", "", "999")});
  EXPECT_FALSE(Deal());
  recordkit::SetItems(run, {Item("Text", "", "101")});
  EXPECT_TRUE(Deal());
}

TEST_F(RecCheckTest, InputValuesAreCheckedAndConverted) {
  recordkit::SetItems(run, {Item("Text", "１２", "101"), Item("Text", "abc", "101"),
                            Item("Memo", "abc", "101")});
  EXPECT_FALSE(Deal());
  EXPECT_EQ(run.arForm[1][FM_REQ], "12");   // converted
  EXPECT_EQ(run.arForm[2][FM_REQ], "abc");  // failed: keeps its value
  EXPECT_EQ(run.arForm[3][FM_REQ], "abc");  // only Text items are checked
  // A value that the record put in stays, and is still checked.
  recordkit::SetItems(run, {Item("Text", "%code", "101")});
  run.arForm[1][FM_REQ] = "３４";
  EXPECT_TRUE(Deal());
  EXPECT_EQ(run.arForm[1][FM_REQ], "34");
  EXPECT_EQ(run.arForm[1][FM_VALUE], "34");
}

TEST_F(RecCheckTest, TitleCalendarColourAndAmounts) {
  recordkit::SetItems(run, {Item("Text", "red", "221"), Item("Text", "blue", "221"),
                            Item("Text", "My list", "220"), Item("Output", "", "350")});
  run.arForm[4][FM_REQ] = "1700";
  Deal();
  EXPECT_EQ(run.calHeaderColor, "red");
  EXPECT_EQ(run.titleText, "My list");
  EXPECT_EQ(run.arForm[4][FM_REQ], "1,700");
  Deal();  // a second pass over the same record leaves the grouped amount as it is
  EXPECT_EQ(run.arForm[4][FM_REQ], "1,700");
}

// Through the record engine: each record's own values are checked and converted, page by page.
TEST_F(RecCheckTest, RecordListShowsEachRecordsConvertedValues) {
  testsupport::ScratchDir dir{"reccheck"};
  const std::string path = dir / "list.dat";
  testsupport::WriteFile(path, "0001\t１２\t1700\r\n0002\tabc\t25\r\n");
  recordkit::SetItems(run, {"Text\t\t%code\t4\t\t\t1\t1\t\t%code",
                            "Text\t\t%qty\t4\t\t101\t1\t2\t\t%qty",
                            "Text\t\t%price\t6\t\t350\t1\t3\t\t%price"});
  recordkit::SetVariables(run, {"%code", "%qty", "%price"});
  recordkit::OneRowGrid(run, 3);
  std::string message;
  ASSERT_TRUE(ReadDataFile(run, path, message)) << message;
  EXPECT_NE(run.OutBuf.find("Name=\"REC:2-0001\" Value=\"12\""), std::string::npos) << run.OutBuf;
  EXPECT_NE(run.OutBuf.find("Name=\"REC:3-0001\" Value=\"1,700\""), std::string::npos) << run.OutBuf;
  EXPECT_NE(run.OutBuf.find("Name=\"REC:2-0002\" Value=\"abc\""), std::string::npos);  // failed its check: as it was
  EXPECT_NE(run.OutBuf.find("Name=\"REC:3-0002\" Value=\"25\""), std::string::npos);
  EXPECT_EQ(run.OutBuf.find("%qty"), std::string::npos);
}
