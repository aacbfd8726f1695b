// Sums, the sum row, the record and page footers and the key range of a page.
#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/ListTable.h"
#include "output_engine/Shuukei.h"
#include "output_engine/ValueLanding.h"

namespace {

using namespace output_engine;

// Items 1 to 4: a caption, a quantity, an amount (350) and an unsummed text; 5 the footer.
struct SumTest : ::testing::Test {
  LantrelRun run;
  void SetUp() override {
    recordkit::SetItems(run, {"Label\t\tx", "Output\t\t%qty\t\t\t101", "Output\t\t%price\t\t\t350",
                              "Label\t\ty", "Label\tpink\tTotal;@2;@3\t\t\t384"});
    // The sum rows written below have four cells, the count set here.
    run.glRetsu[1] = 4;
    // The footer definition is parsed here. ShuukeiShori adds to the totals only while both
    // SumEnabled and EnzanKyoka are true.
    run.SumEnabled = SumRecordSetup(run, run.glCount, "Total;@2;@3");
    run.EnzanKyoka = true;
  }
  // Each call stands for one record. Items 2 and 3 are added to tblSum, while item 4 is given "7"
  // but is never summed because the definition does not name it.
  void Record(const std::string& qty, const std::string& price) {
    run.arForm[2][FM_VALUE] = qty;
    run.arForm[3][FM_VALUE] = price;
    run.arForm[4][FM_VALUE] = "7";
    ShuukeiShori(run);
  }
};

TEST_F(SumTest, AmountsAreReadWithoutTheirGroupingCommas) {
  // Only amounts with well-formed groups of three digits, an optional sign and plain ASCII digits
  // are counted. Anything else adds 0: for example "12,34", "1,000.5" and " 5" add nothing, while
  // "-1,200" adds -1200.
  struct Case {
    const char* value;
    long long counted;
  } cases[] = {
      {"1,700", 1700},  {"800", 800},   {"1,000,000", 1000000}, {"-1,200", -1200},
      {"+2,000", 2000}, {"12,34", 0},   {"1,2345", 0},          {",100", 0},
      {"1,000.5", 0},   {"abc", 0},     {"", 0},                {"１,000", 0},
      {" 5", 0},        {"-1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // SetUp is run again for each case so that tblSum starts from zero. Otherwise the amounts
    // would pile up from case to case.
    SetUp();
    Record("1", c.value);
    EXPECT_EQ(c.counted, run.tblSum[3]);
  }
}

TEST_F(SumTest, TotalsOnlyWhenCalculationsArePermitted) {
  // The quantity total is 2 + (-1) = 1 and the price total is 1500 + 500 = 2000. Item 4 reads -1,
  // the value the test expects of an item that is not summed.
  Record("2", "1,500");
  Record("-1", "500");
  EXPECT_EQ(1, run.tblSum[2]);
  EXPECT_EQ(2000, run.tblSum[3]);
  EXPECT_EQ(-1, run.tblSum[4]);  // not summed
  // A total that happens to be -1 keeps counting.
  Record("1", "0");
  // The quantity total goes 1 + 1 = 2, then 2 - 3 = -1, then -1 + 5 = 4. A running total of -1 is
  // not confused with the unsummed mark.
  Record("-3", "0");
  EXPECT_EQ(-1, run.tblSum[2]);
  Record("5", "0");
  EXPECT_EQ(4, run.tblSum[2]);
  // With EnzanKyoka off, this record is skipped and the quantity total stays at 4.
  run.EnzanKyoka = false;
  Record("100", "100");
  EXPECT_EQ(4, run.tblSum[2]);
}

TEST_F(SumTest, SumReferencesInCells) {
  run.tblSum[2] = 1234567;
  run.tblSum[3] = 1234567;
  // "@n" is replaced by the total of item n. Item 2's total is printed plainly, while item 3's
  // gets grouping commas. Text before the reference is kept. A reference to an unsummed item, an
  // absent item, zero, a number with trailing letters or no number at all is dropped, leaving only
  // the text before it.
  struct Case {
    const char* cell;
    const char* result;
  } cases[] = {
      {"@2", "1234567"},
      {"@3", "1,234,567"},
      {"計@3", "計1,234,567"},
      {"合計　@3", "合計　1,234,567"},  // the blank's second byte is no "@"
      {"@4", ""},                        // not summed
      {"x@9", "x"},                      // no such item
      {"x@0", "x"},
      {"x@3a", "x"},
      {"x@", "x"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // The result starts as "old" to show that ReplaceSumRecord overwrites its output instead of
    // appending to it.
    std::string result = "old";
    ReplaceSumRecord(run, c.cell, result);
    EXPECT_EQ(c.result, result);
  }
  // A negative total keeps its sign before the commas, and a three-digit total gets no comma.
  run.tblSum[3] = -1234;
  std::string result;
  ReplaceSumRecord(run, "@3", result);
  EXPECT_EQ("-1,234", result);
  run.tblSum[3] = 999;
  ReplaceSumRecord(run, "@3", result);
  EXPECT_EQ("999", result);
}

TEST_F(SumTest, SumRowIsFilledInItsPlaceAfterTheRecords) {
  // The colour attribute in tblColor[3] is copied into the sum row's tr tag.
  run.tblColor[3] = " bgcolor=pink";
  run.OutBuf = "<header>\r";
  // ShowTableFooter writes the sum row at once, with zero totals, at the point where it must
  // appear. FillTableFooter later puts the totals in place there, so records appended afterwards
  // stay below the row.
  ShowTableFooter(run);
  const std::string zero = "<tr align=right  bgcolor=pink>\r<th><b>Total</b></th>\r<th><b>0</b></th>\r"
                           "<th><b>0</b></th>\r<th>　</th>\r</tr>\r";
  EXPECT_EQ("<header>\r" + zero, run.OutBuf);
  run.OutBuf += "<records>\r";
  Record("2", "1,200");
  Record("3", "800");
  // The totals are 2 + 3 = 5 and 1200 + 800 = 2000, the second printed as 2,000.
  FillTableFooter(run);
  EXPECT_EQ("<header>\r<tr align=right  bgcolor=pink>\r<th><b>Total</b></th>\r<th><b>5</b></th>\r"
            "<th><b>2,000</b></th>\r<th>　</th>\r</tr>\r<records>\r",
            run.OutBuf);
  // Filled once: a second call changes nothing.
  Record("1", "1");
  FillTableFooter(run);
  EXPECT_NE(std::string::npos, run.OutBuf.find("<th><b>5</b></th>"));
}

TEST_F(SumTest, FootersWithoutASumRow) {
  // An empty or $NONE definition writes no sum row, so the fill step has nothing to change.
  for (const char* definition : {"", "$NONE"}) {
    run.arForm[5][FM_VALUE] = definition;
    run.OutBuf.clear();
    ShowTableFooter(run);
    FillTableFooter(run);
    EXPECT_EQ("", run.OutBuf) << definition;
  }
  // A footer of @SUM/@AVE cells next to an item reference: no sums, and no total read.
  run = LantrelRun();
  recordkit::SetItems(run, {"Label\t\tx", "Label\t\t@SUM;@1;@AVE\t\t\t384"});
  run.glRetsu[1] = 3;
  bool flag = false;
  short cells = 0;
  std::string option, rowTag;
  ShowTableHeader(run, run.arForm, run.glCount, option, flag, cells, rowTag);
  ShowTableFooter(run);
  FillTableFooter(run);
  // Only three blank cells with an empty colour are written: neither @SUM, @AVE nor the item
  // reference yields a total.
  EXPECT_EQ("<tr align=right  bgcolor=>\r<th>　</th>\r<th>　</th>\r<th>　</th>\r</tr>\r",
            run.OutBuf);
}

TEST(Shuukei, RecordFooterAndPageFooterItems) {
  LantrelRun run;
  recordkit::SetItems(run, {"Label\t\t</div>\t\t\t204\t\t\t\t\t\ton", "Label\t\t<hr>\t\t\t204",
                            "Label\t\t<p>x</p>\t\t\t204", "Text\t\t%code\t\t\t\t1\t1\t\t%code",
                            "Label\t\t<p>more</p>\t\t\t381", "Submit\t\tgo\t\t\t381\t\t\t\t%code",
                            "Submit\t\tback\t\t\t6\t\t\t\t%code", "Submit\t\t\t\t\t6\t\t\t\t%code",
                            "Submit\t\tgo\t\t\t381\t\t\t\t<b>plain</b>",
                            "Label\t\thidden\t\t\t381\t\t\t\t\t\ton", "Text\t\tx\t\t\t381"});
  recordkit::SetVariables(run, {"%code"});
  // The 4 set here is the number the submit names below carry as Submit:4.
  run.arIndex[1] = 4;
  run.recFooter = foundation::FilledText("<p>a</p>");
  // Of items 1 to 3, only item 2's <hr> is appended after the text already in the footer.
  EXPECT_TRUE(GetRecordFooter(run));
  EXPECT_EQ("<p>a</p><hr>", run.recFooter.Join());

  // Each page-footer item is checked as follows. A submit with a caption becomes a named submit
  // input ending in CRLF. The other two submits of another kind become reset inputs; the one
  // without a caption has no value attribute. A submit whose last field is plain HTML is copied as
  // written. Items 10, 11, 0 and 99 add nothing.
  struct Case {
    int item;
    const char* text;
  } cases[] = {
      {5, "<p>more</p>"},
      {6, "<Input type=submit name=\"Submit:4\" value=\"go\">\r\n"},
      {7, "<Input type=reset value=\"back\">"},
      {8, "<Input type=reset >"},
      {9, "<b>plain</b>"},
      {10, ""},
      {11, ""},
      {0, ""},
      {99, ""},
  };
  for (const Case& c : cases) {
    // Every footer starts with "[", so each check also shows that AddPageFooter appends rather
    // than replaces.
    foundation::FilledText footer("[");
    AddPageFooter(run, c.item, footer);
    EXPECT_EQ(std::string("[") + c.text, footer.Join()) << c.item;
  }
  // The record key and the caption are values of the button's attributes: a quote in either
  // cannot end the attribute when the line is landed on the page.
  struct KeyCase {
    const char* key;
    const char* landed;
  } keys[] = {
      {"-0007", "<Input type=submit name=\"Submit:4-0007\" value=\"go\">\r\n"},
      {"-0\"><img src=x onerror=alert(1)>",
       "<Input type=submit name=\"Submit:4-0&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\" "
       "value=\"go\">\r\n"},
  };
  for (const KeyCase& k : keys) {
    // The record key is appended to the submit name. LandedLine then escapes its quote and angle
    // brackets inside the attribute.
    run.curKey = k.key;
    foundation::FilledText button;
    GetWriteSubmit(run, 6, button);
    std::vector<foundation::ValueSpan> spans;
    EXPECT_EQ(k.landed, LandedLine(run, button, spans)) << k.key;
  }

  LantrelRun none;
  recordkit::SetItems(none, {"Label\t\t<hr>\t\t\t204\t\t\t\t\t\ton"});
  // A run whose only item has "on" in its last field gives false and leaves the footer empty.
  EXPECT_FALSE(GetRecordFooter(none));
  EXPECT_TRUE(none.recFooter.Empty());
}

TEST(Shuukei, KeyRangeOfAPage) {
  // SetKeyMax writes two hidden fields. The minimum is the largest key less PageBreak: 60 - 30
  // gives 0030 and 50 - 10 gives 0040. The maximum is widened to the current key's number when
  // that is higher, as in 0070.
  struct Case {
    int largest, smallest, pageBreak;
    const char* curKey;
    const char* max;
    const char* min;
  } cases[] = {
      {60, 31, 30, "-0060", "0060", "0030"},
      {7, 5, 30, "-0007", "0007", "0001"},
      {0, 999999, 30, "", "999999", "0000"},  // no record
      {20, 1, 20, "-0020", "0020", "0000"},
      {99999, 99990, 30, "-99999", "0999", "99969"},
      {50, 45, 10, "-0070", "0070", "0040"},   // the last key widens the range
      {50, 45, 10, "-x", "0050", "0040"},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    run.PageBreak = c.pageBreak;
    run.curKey = c.curKey;
    SetKeyMax(run, c.largest, c.smallest, c.curKey);
    EXPECT_EQ(std::string("<Input type=Hidden Name=\"SYSKEYMAX\" Value=\"") + c.max +
                  "\">\r<Input type=Hidden Name=\"SYSKEYMIN\" Value=\"" + c.min + "\">\r",
              run.OutBuf)
        << c.largest << " " << c.smallest;
  }
}

}  // namespace
