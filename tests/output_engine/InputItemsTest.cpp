// Text inputs, buttons and the item dispatcher: control forms by attribute code, widths and
// lengths, quoting, record names, hidden items and the default choice of a selection.
#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/InputItems.h"
#include "output_engine/LinkWriter.h"
#include "output_engine/WbPreview.h"
#include "support/TestSupport.h"

namespace {

using namespace output_engine;

// Definition fields 2 to 11 of a text item: type, option, value, len, col 6, attribute, row,
// column, placement, related text.
std::string TextItem(const std::string& value, const std::string& len, const std::string& col6,
                     const std::string& attr, const std::string& related = "") {
  // Row and column are fixed at 1 and the placement left empty, so TextItem("abc", "10", "010",
  // "") gives "Text\t\tabc\t10\t010\t\t1\t1\t\t", ending in an empty related text.
  return "Text\t\t" + value + "\t" + len + "\t" + col6 + "\t" + attr + "\t1\t1\t\t" + related;
}

// Clearing glItemText first makes the result hold only what item i wrote, which matters where one
// run is reused across several calls below.
std::string Written(LantrelRun& run, int i) {
  run.glItemText.clear();
  WriteItemData(run, i, "");
  return run.glItemText;
}

// The attribute code picks the control. 53 writes a password input and 52 a hidden one. 51 writes
// a hidden real value plus a visible "HDN-" copy shown as ＊＊＊ whatever its length; an empty value
// stays empty. 901 writes a file input plus a hidden "File:" copy, and 902 leaves a system
// variable unconverted. A width of 0 writes nothing, and a width that is not a number drops both
// size and maxlength.
TEST(InputItems, TextControls) {
  struct Case {
    const char* name;
    std::string line;
    std::string key;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", TextItem("abc", "10", "010", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"abc\"  size=\"10\"  maxlength=\"010\">"},
      {"width 0", TextItem("abc", "0", "", ""), "", ""},
      {"width not a number", TextItem("abc", "abc", "x", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"abc\"  >"},
      // A value holding a double quote stands in single quotes; either way its quotes, "&",
      // "<" and ">" are entities, so it cannot end the attribute.
      {"double quote", TextItem("a\"b", "", "", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value='a&quot;b'  >"},
      {"single quote", TextItem("it's", "", "", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"it&#39;s\"  >"},
      {"both quotes", TextItem("a\"b'c", "", "", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value='a&quot;b&#39;c'  >"},
      {"markup and an ampersand", TextItem("<b>R&D</b>", "", "", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"&lt;b&gt;R&amp;D&lt;/b&gt;\"  >"},
      {"password", TextItem("pw", "8", "", "53"), "",
       "\r\n<Input  type=password Name=\"Text:1\" Value=\"pw\"  size=\"8\"  >"},
      {"hidden", TextItem("h", "", "", "52"), "", "\r\n<Input type=Hidden  Name=\"Text:1\" Value=\"h\"  >"},
      {"masked empty", TextItem("", "4", "", "51"), "",
       "\r\n<Input Type=\"Hidden\" Name=\"Text:1\" Value=\"\">\r\n<Input Name=\"HDN-Text:1\" "
       "Value=\"\"  size=\"4\"  >"},
      {"masked", TextItem("secret", "4", "", "51"), "",
       "\r\n<Input Type=\"Hidden\" Name=\"Text:1\" Value=\"secret\">\r\n<Input "
       "Name=\"HDN-Text:1\" Value=\"＊＊＊\"  size=\"4\"  >"},
      {"upload", TextItem("f", "", "", "901"), "",
       "\r\n<Input type=file  Name=\"Text:1\" Value=\"f\"  >\r\n<Input type=Hidden  "
       "Name=\"File:1\" Value=\"f\"  >"},
      {"masked with a double quote", TextItem("a\"b", "", "", "51"), "",
       "\r\n<Input Type=\"Hidden\" Name=\"Text:1\" Value=\"a&quot;b\">\r\n<Input "
       "Name=\"HDN-Text:1\" Value=\"＊＊＊\"  >"},
      {"upload with a double quote", TextItem("a\"b", "", "", "901"), "",
       "\r\n<Input type=file  Name=\"Text:1\" Value='a&quot;b'  >\r\n<Input type=Hidden  "
       "Name=\"File:1\" Value=\"a&quot;b\"  >"},
      {"upload in a record", TextItem("f", "", "", "901"), "-0005",
       "\r\n<Input type=file  Name=\"REC:1-0005\" Value=\"f\"  >\r\n<Input type=Hidden  "
       "Name=\"REC:1-0005\" Value=\"f\"  >"},
      {"system variable", TextItem("$YEAR", "", "", ""), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"2024\"  >"},
      {"no conversion", TextItem("$YEAR", "", "", "902"), "",
       "\r\n<Input   Name=\"Text:1\" Value=\"$YEAR\"  >"},
  };
  // Held for the whole loop; the "$YEAR" case expects 2024 from this clock rather than from the
  // real date.
  recordkit::FixedClock clock;
  for (const Case& c : cases) {
    // Each case gets a fresh run, so neither curKey nor item columns carry over from the case
    // before.
    LantrelRun run;
    recordkit::SetItems(run, {c.line});
    // A non-empty key replaces the plain names: with "-0005" both upload inputs are named
    // "REC:1-0005" instead of "Text:1" and "File:1".
    run.curKey = c.key;
    EXPECT_EQ(c.expected, Written(run, 1)) << c.name;
  }
}

// Related text "%name" with the value template "$HIDDEN" adds a hidden input named "name" ahead of
// the control. Both carry the current value from FM_REQ rather than the defined one. When that
// value holds a double quote, the hidden copy keeps double quotes while the visible value moves to
// single quotes.
TEST(InputItems, HiddenCopyAndRecordValues) {
  LantrelRun run;
  recordkit::SetItems(run, {TextItem("x", "", "", "", "%name")});
  run.arForm[1][ColValueTpl] = "$HIDDEN";
  run.arForm[1][FM_REQ] = "山田";
  EXPECT_EQ("\r\n<Input Type=HIDDEN Name=\"name\" Value=\"山田\">\r\n<Input   Name=\"Text:1\" "
            "Value=\"山田\"  >",
            Written(run, 1));
  EXPECT_EQ("山田", run.arForm[1][FM_VALUE]);  // a current value replaces the defined one
  recordkit::SetItems(run, {TextItem("defined", "", "", "453")});
  run.arForm[1][FM_REQ] = "current";
  // Only the effect on FM_VALUE is checked here, so the written text is dropped.
  Written(run, 1);
  EXPECT_EQ("defined", run.arForm[1][FM_VALUE]);  // not for attribute 453
  recordkit::SetItems(run, {TextItem("x", "", "", "", "%name")});
  run.arForm[1][ColValueTpl] = "$HIDDEN";
  run.arForm[1][FM_REQ] = "a\"b";
  EXPECT_EQ("\r\n<Input Type=HIDDEN Name=\"name\" Value=\"a&quot;b\">\r\n<Input   Name=\"Text:1\" "
            "Value='a&quot;b'  >",
            Written(run, 1));
}

// A button takes its caption from the value field and its kind from the attribute field. 7 writes
// a submit named "Submit:" plus the item number and the key, and 6 writes a reset with no name. A
// reset with an empty caption writes nothing, and so do attribute 1 and the codes 381 and 204.
TEST(InputItems, Buttons) {
  struct Case {
    const char* line;
    std::string key;
    const char* expected;
  };
  const Case cases[] = {
      {"Submit\t\t詳細\t\t\t7", "-0005", "<Input type=submit name=\"Submit:1-0005\" value=\"詳細\">"},
      {"Submit\t\t戻す\t\t\t6", "", "<Input type=reset value=\"戻す\">"},
      {"Submit\t\t\"x\"\t\t\t7", "",
       "<Input type=submit name=\"Submit:1\" value=\"&quot;x&quot;\">"},
      {"Submit\t\t\t\t\t6", "", ""},
      {"Submit\t\t\t\t\t1", "", ""},
      {"Submit\t\tx\t\t\t381", "", ""},
      {"Submit\t\tx\t\t\t204", "", ""},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    recordkit::SetItems(run, {c.line});
    run.curKey = c.key;
    EXPECT_EQ(c.expected, Written(run, 1)) << c.line;
  }
}

// There are two footer items with attribute 204. FM_HIDE on item 2 leaves item 1 visible, yet the
// dispatcher still writes nothing for it. Once item 1's own FM_HIDE is "on", it reads as not
// visible and WriteInput returns true.
TEST(InputItems, RecordFooterItems) {
  LantrelRun run;
  recordkit::SetItems(run, {TextItem("v", "", "", "204"), TextItem("v", "", "", "204")});
  run.arForm[2][FM_HIDE] = "x";
  EXPECT_TRUE(IsVisibleOnItem(run, 1));
  EXPECT_EQ("", Written(run, 1));
  run.arForm[1][FM_HIDE] = "on";
  EXPECT_FALSE(IsVisibleOnItem(run, 1));
  EXPECT_TRUE(WriteInput(run, 1));
}

// Each item after the first is kept out of the output its own way. Item 2 has related text "-1".
// Item 3 has "DISP=switch" and stays out until switch.dat exists in dataDir. Item 4 has FM_LINK
// "on" and item 5 has "DISP=../x". Item 1 writes until the hide list names it.
TEST(InputItems, ItemsThatAreNotShown) {
  testsupport::ScratchDir dir("dispatch");
  LantrelRun run;
  run.dataDir = dir.path();
  recordkit::SetItems(run, {TextItem("a", "", "", ""), TextItem("b", "", "", "", "-1"),
                            "Text\t\tc\t\t\t\t1\t1\tDISP=switch", TextItem("d", "", "", ""),
                            "Text\t\te\t\t\t\t1\t1\tDISP=../x"});
  run.arForm[4][FM_LINK] = "on";
  EXPECT_NE("", Written(run, 1));
  EXPECT_EQ("", Written(run, 2));
  EXPECT_EQ("", Written(run, 3));
  // An empty file is enough: its existence alone turns item 3 on.
  testsupport::WriteFile(dir / "switch.dat", "");
  EXPECT_NE("", Written(run, 3));
  EXPECT_EQ("", Written(run, 4));
  EXPECT_EQ("", Written(run, 5));
  // With HideCount 1 the list hides item 1. Index 0 and index 9, outside the five items, write
  // nothing either.
  run.arHideItem = {1, 0};
  run.HideCount = 1;
  EXPECT_EQ("", Written(run, 1));
  EXPECT_EQ("", Written(run, 0));
  EXPECT_EQ("", Written(run, 9));
}

// Items 1 to 4 form one selection. Its default is r2, the first radio with "on" in its fourth
// field, even though r3 is marked too. The second selection gives an empty value, so the marked r2
// that follows the Label at item 7 is not taken.
TEST(InputItems, DefaultChoiceOfASelection) {
  LantrelRun run;
  recordkit::SetItems(run, {"Select", "Radio\t\tr1", "Radio\t\tr2\ton", "Radio\t\tr3\ton",
                            "Select", "Radio\t\tr1", "Label", "Radio\t\tr2\ton"});
  std::string value;
  GetDefaultRadioValue(run, 1, value);
  EXPECT_EQ("r2", value);
  // value still holds "r2" from the call before, so the empty result shows that each call
  // overwrites it.
  GetDefaultRadioValue(run, 5, value);
  EXPECT_EQ("", value);
  // Attribute 245 on the Select makes the default the chosen radio's FM_OPTION instead of its
  // value.
  run.arForm[1][ColAttr] = "245";
  run.arForm[3][FM_OPTION] = "opt";
  GetDefaultRadioValue(run, 1, value);
  EXPECT_EQ("opt", value);
  // The option's related text "alias" acts as its alias: a value equal to it becomes the option's
  // value "Value", and any other value passes through unchanged.
  recordkit::SetItems(run, {"Select", "Option\t\tValue\t\t\t\t\t\t\talias"});
  value = "alias";
  ConvInputKanrenAlias(run, 1, value);
  EXPECT_EQ("Value", value);
  value = "other";
  ConvInputKanrenAlias(run, 1, value);
  EXPECT_EQ("other", value);
}

// An item's FM_NUMBER replaces its reference number, giving 12 for item 1, while item 2 has none
// and keeps its own index 2. GetImodeNumber adds ACCESSKEY and a leading character reference only
// for "11" here; "x" and "13" both give a plain anchor.
TEST(InputItems, ReferenceNumbersAndAccessKeys) {
  LantrelRun run;
  recordkit::SetItems(run, {"Text", "Text"});
  run.arForm[1][FM_NUMBER] = "12";
  EXPECT_EQ(12, ChangeMotoNumber(run, 1));
  EXPECT_EQ(2, ChangeMotoNumber(run, 2));
  std::string anchor;
  GetImodeNumber(run, "a.htm", "11", "T", anchor);
  EXPECT_EQ("<A HREF=\"a.htm\" ACCESSKEY=\"11\">&#63877;T</A>", anchor);
  GetImodeNumber(run, "a.htm", "x", "T", anchor);
  EXPECT_EQ("<A HREF=\"a.htm\">T</A>", anchor);
  GetImodeNumber(run, "a.htm", "13", "T", anchor);
  EXPECT_EQ("<A HREF=\"a.htm\">T</A>", anchor);
}

}  // namespace
