// The page buffer's line writers, and the vocabulary lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "output_engine/FmConst.h"
#include "output_engine/PageBuffer.h"

using namespace output_engine;

namespace {

// Each line written to the page buffer ends in a lone "\r", and OutLineBR puts "<br>" before it.
TEST(PageBuffer, LinesEndInALoneCr) {
  LantrelRun run;
  OutLine(run, "a");
  OutLineBR(run, "b");
  EXPECT_EQ("a\rb<br>\r", run.OutBuf);

  run.OutBuf.clear();
  std::string text;
  // An empty text writes a full-width blank in a td cell, and a kind of 1 writes a th cell. Both
  // calls clear the text afterwards, so the caller can reuse it for the next cell.
  OutCell(run, 2, text);
  EXPECT_EQ("<td>　</td>\r", run.OutBuf);
  EXPECT_EQ("", text);
  text = "x";
  OutCell(run, 1, text);
  EXPECT_EQ("<td>　</td>\r<th>x</th>\r", run.OutBuf);
  EXPECT_EQ("", text);

  // Item text collects in glItemText, apart from OutBuf.
  AddItemText(run, "<b>");
  AddItemText(run, "c");
  EXPECT_EQ("<b>c", run.glItemText);
}

TEST(PageBuffer, ItemTextCutBackKeepsTheSpansWithin) {
  LantrelRun run;
  AddItemText(run, "abcdef");
  // With spans ending at 2, 4 and 6, a cut to 4 drops the span ending at 6 and keeps the one
  // ending exactly at 4.
  run.itemSpans = {{0, 2}, {2, 4}, {4, 6}};
  CutItemText(run, 4);
  EXPECT_EQ("abcd", run.glItemText);
  ASSERT_EQ(2u, run.itemSpans.size());
  EXPECT_EQ(4u, run.itemSpans.back().end);
  CutItemText(run, 9);  // longer than the text: nothing changes
  EXPECT_EQ("abcd", run.glItemText);
  EXPECT_EQ(2u, run.itemSpans.size());
  // A read error in the page: its path escaped, and traced.
  OutReadError(run, "/d/a<b>.dat", false);
  EXPECT_EQ("<font color=red><b>Cannot Read : /d/a&lt;b&gt;.dat</b></font>\r", run.OutBuf);
}

TEST(PageBuffer, Sizes) {
  std::string text;
  // Rounded half away from zero, as "%.0f" of std::round writes it.
  for (double size : {12.0, 2.5, 2.4999999999999996, 0.49999999999999994, -0.3, -2.5, 0.0, -0.0,
                      1e15 + 0.5, 9007199254740993.0, -1e300, 1e308}) {
    char expected[64];
    // The expected text is built with the same round-then-format steps, so every value is checked
    // against std::round. -0.3 rounds to -0.0, which "%.0f" writes as "-0". Rounding by adding 0.5
    // would turn 0.49999999999999994 into 1.
    std::snprintf(expected, sizeof expected, "%.0f", std::round(size));
    SizeAttr(size, text);
    EXPECT_EQ(std::string(" size=\"") + expected + "\" ", text) << size;
  }
  // Spelled out: 2.5 rounds up to 3.
  SizeAttr(2.5, text);
  EXPECT_EQ(" size=\"3\" ", text);
  FontSizeText(7, text);
  EXPECT_EQ("7", text);
}

TEST(FmConst, LookupsCompareCodesAsTexts) {
  int row = 0;
  // A found code sets the row, with "0" in row 1. An unknown code leaves the row as it was (7),
  // and "0300" is not "300" because codes compare as texts.
  EXPECT_TRUE(FindZokuseiName("803", row));
  EXPECT_EQ(33, row);
  EXPECT_TRUE(FindZokuseiName("0", row));
  EXPECT_EQ(1, row);
  row = 7;
  EXPECT_FALSE(FindZokuseiName("999", row));
  EXPECT_EQ(7, row);
  EXPECT_FALSE(FindZokuseiName("0300", row));
  // The index is 1-based, as the table lookup with 17 - 1 shows. 0 means not found, for an empty
  // code or a code with a leading zero.
  EXPECT_EQ(17, FindKankyouIndex("723"));
  EXPECT_EQ(0, FindKankyouIndex(""));
  EXPECT_EQ(0, FindKankyouIndex("0723"));
  EXPECT_STREQ("HTTP_X_FORWARDED_FOR", tblEnvItems[17 - 1].second);
}

TEST(FmConst, TablesHoldTheSystemsTexts) {
  // The system variable table is 0-based, so entry 28 of the list sits at index 27.
  EXPECT_STREQ("$RECKEY", tblSystemVars[28 - 1]);
  EXPECT_STREQ("$TEXTKEY4", tblSystemVars[38]);
  EXPECT_STREQ("\x87\x40", tblCircledDigits[0]);  // ① in CP932
  EXPECT_STREQ("\x81\x40", tblAttrNames[0].name);   // the full-width blank
  EXPECT_STREQ("H\"", tblTerminalKinds[4]);
  EXPECT_STREQ("center", tblAlign[2]);
  EXPECT_STREQ("</TD>", tblCellEndTags[0]);
  EXPECT_STREQ("LabelTx", tblItemTypes[13].word);
  EXPECT_STREQ("２進化10進数（大）", tblDataTypeCaptions[36]);
}

}  // namespace
