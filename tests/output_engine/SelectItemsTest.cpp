// Selection lists, radio groups and check boxes: choices from the items that follow, selected and
// checked states, radio line breaks, check-box values by attribute code and the record-list
// state; and the outside option sources on a small site tree, unsafe file names included.
#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/OptionSources.h"
#include "output_engine/SelectItems.h"
#include "output_engine/WbPreview.h"
#include "platform/FaultSeam.h"
#include "support/TestSupport.h"

namespace {

using namespace output_engine;
using recordkit::ItemColumns;

// The opening of every selection of item 1 when no record key is set: the control is named
// "Select:1".
const std::string kOpen = "\r\n<Select Name=\"Select:1\">\r\n";

// Item 1 a control of the type with the given columns, the following items after it.
void SetControl(LantrelRun& run, const std::string& type, ItemColumns control,
                const std::vector<ItemColumns>& following) {
  // The type is set on the copy, so callers pass only the columns that differ.
  control[FM_TYPE] = type;
  std::vector<ItemColumns> items = {control};
  items.insert(items.end(), following.begin(), following.end());
  recordkit::SetItemColumns(run, items);
}

// glItemText is cleared first so the string returned holds only this call's output. The third
// argument is item 1's value template column.
std::string Selected(LantrelRun& run, bool* answer = nullptr) {
  run.glItemText.clear();
  bool result = WriteSelect(run, 1, run.arForm[1][ColValueTpl]);
  if (answer) *answer = result;
  return run.glItemText;
}

// An Option item: len "on" marks the default, second is the value matched through ColRelated, and
// hide "on" drops it.
ItemColumns Option(const std::string& value, const std::string& len = "",
                   const std::string& second = "", const std::string& hide = "") {
  return {{FM_TYPE, "Option"}, {FM_VALUE, value}, {FM_LEN, len}, {ColRelated, second},
          {FM_HIDE, hide}};
}

TEST(SelectItems, OptionsOfTheFollowingItems) {
  struct Case {
    const char* name;
    ItemColumns select;
    std::string selData;
    std::vector<ItemColumns> options;
    std::string expected;
  };
  const std::vector<ItemColumns> ab = {Option("A", "on"), Option("B")};
  // With no value, the first option with len "on" is selected. A glSelData choice wins over
  // FM_VALUE. FM_VALUE "2" matches an option's second value. A quote is escaped in the value
  // attribute but not in the shown text. The list ends at the first item of another type, and a
  // size that is not a number is left out.
  const Case cases[] = {
      {"no value: the default", {}, "", ab,
       kOpen + "<OPTION value=\"A\" Selected>A<OPTION value=\"B\" >B</Select>"},
      {"value B", {{FM_VALUE, "B"}}, "", ab,
       kOpen + "<OPTION value=\"A\" >A<OPTION value=\"B\" Selected>B</Select>"},
      {"choice before value", {{FM_VALUE, "A"}}, "B", ab,
       kOpen + "<OPTION value=\"A\" >A<OPTION value=\"B\" Selected>B</Select>"},
      {"only the first default", {}, "", {Option("A", "on"), Option("B", "on")},
       kOpen + "<OPTION value=\"A\" Selected>A<OPTION value=\"B\" >B</Select>"},
      {"second value", {{FM_VALUE, "2"}}, "", {Option("A", "", "1"), Option("B", "", "2")},
       kOpen + "<OPTION value=\"A\" >A<OPTION value=\"B\" Selected>B</Select>"},
      {"hidden option", {}, "", {Option("A", "", "", "on"), Option("B")},
       kOpen + "<OPTION value=\"B\" >B</Select>"},
      {"quote in a value", {}, "", {Option("a\"b")},
       kOpen + "<OPTION value=\"a&quot;b\" >a\"b</Select>"},
      {"table ends", {}, "", {}, kOpen + "</Select>"},
      {"list ends at another type", {}, "", {Option("A"), {{FM_TYPE, "Text"}}, Option("B")},
       kOpen + "<OPTION value=\"A\" >A</Select>"},
      {"size", {{FM_LEN, "3"}}, "", {},
       "\r\n<Select Name=\"Select:1\" Size=\"3\">\r\n</Select>"},
      {"size not a number", {{FM_LEN, "abc"}}, "", {}, kOpen + "</Select>"},
  };
  // Each case starts from a fresh run, and WriteSelect returns true in every case here.
  for (const Case& c : cases) {
    LantrelRun run;
    SetControl(run, "Select", c.select, c.options);
    run.glSelData = c.selData;
    bool answer = false;
    EXPECT_EQ(c.expected, Selected(run, &answer)) << c.name;
    EXPECT_TRUE(answer) << c.name;
  }
}

// Item number 7 and key "-0005" give the name "REC:7-0005": the key loses its leading dash.
TEST(SelectItems, RecordNameOfASelection) {
  LantrelRun run;
  recordkit::SetItemColumns(run, {{{FM_TYPE, "Select"}, {FM_NUMBER, "7"}}});
  run.curKey = "-0005";
  EXPECT_EQ("\r\n<Select Name=\"REC:7-0005\">\r\n</Select>", Selected(run));
}

// The sent value defaults to the shown text, len "on" marks the default, and FM_OPTION carries a
// colour.
ItemColumns Radio(const std::string& text, const std::string& value = "",
                  const std::string& len = "", const std::string& colour = "") {
  return {{FM_TYPE, "Radio"}, {ColValueTpl, text}, {FM_VALUE, value.empty() ? text : value},
          {FM_LEN, len}, {FM_OPTION, colour}};
}

// The expected button: there is a space before ">" whether or not "Checked" is present.
std::string Button(const std::string& value, bool checked, const std::string& text) {
  return "\r\n<Input type=Radio Name=\"Radio:1\" Value=\"" + value + "\" " +
         (checked ? "Checked" : "") + " >" + text;
}

TEST(SelectItems, RadioGroups) {
  struct Case {
    const char* name;
    ItemColumns group;
    std::vector<ItemColumns> radios;
    std::string expected;
  };
  // The group's FM_VALUE checks its match over a default. A text with a tag sends only the part
  // before "<". Under attribute 245 the buttons send their colours and FM_VALUE "#f00" checks red.
  // FM_LEN 2 puts a break after every second button but not after the last. A width that is not a
  // number puts no break after a single button.
  const Case cases[] = {
      {"value checks", {{FM_VALUE, "b"}}, {Radio("a", "", "on"), Radio("b")},
       Button("a", false, "a") + Button("b", true, "b")},
      {"default without value", {}, {Radio("a"), Radio("b", "", "on")},
       Button("a", false, "a") + Button("b", true, "b")},
      {"sent value before the tag", {}, {Radio("赤<img src=r.png>", "r")},
       Button("赤", false, "赤<img src=r.png>")},
      {"hidden button", {}, {{{FM_TYPE, "Radio"}, {FM_HIDE, "on"}, {ColValueTpl, "x"}}, Radio("b")},
       Button("b", false, "b")},
      {"colour group", {{ColAttr, "245"}, {FM_VALUE, "#f00"}, {FM_OPTION, "on"}},
       {Radio("red", "x", "", "#f00"), Radio("blue", "x", "", "#00f")},
       Button("#f00", true, "<font color=\"#f00\">red</font>") +
           Button("#00f", false, "<font color=\"#00f\">blue</font>")},
      {"coloured texts", {{FM_OPTION, "1"}}, {Radio("a", "", "", "green")},
       Button("a", false, "<font color=\"green\">a</font>")},
      {"two a line", {{FM_LEN, "2"}}, {Radio("1"), Radio("2"), Radio("3"), Radio("4"), Radio("5")},
       Button("1", false, "1") + Button("2", false, "2") + "<BR>" + Button("3", false, "3") +
           Button("4", false, "4") + "<BR>" + Button("5", false, "5")},
      {"width not a number: ten", {{FM_LEN, "x"}}, {Radio("1")}, Button("1", false, "1")},
  };
  // The empty third argument leaves the group's text to its own columns.
  for (const Case& c : cases) {
    LantrelRun run;
    SetControl(run, "RdGrp", c.group, c.radios);
    EXPECT_TRUE(WriteRdGrp(run, 1, ""));
    EXPECT_EQ(c.expected, run.glItemText) << c.name;
  }
}

TEST(SelectItems, CheckBoxes) {
  struct Case {
    const char* name;
    ItemColumns box;
    std::string expected;  // after "\r\n<Input type="
  };
  const std::string box = "checkbox Name=\"Check:1\" ";
  // How FM_REQ sets the check depends on ColAttr. Under 888, "on" checks and "off" does not; any
  // other value is checked only with FM_LEN "on". Under 889 only "1" checks. Under 255 FM_REQ must
  // equal ColRelated. With no code, any value checks only with a placement. Under 842 "on" is
  // unchecked, and an empty value gives a hidden input followed by a full-width space. FM_OPTION
  // gives an escaped Value attribute, and a "%" variable as the text shows nothing.
  const Case cases[] = {
      {"888 off", {{ColAttr, "888"}, {FM_REQ, "off"}, {FM_LEN, "on"}}, box + " >"},
      {"888 on", {{ColAttr, "888"}, {FM_REQ, "on"}}, box + " Checked>"},
      {"888 other: FM_LEN on", {{ColAttr, "888"}, {FM_REQ, "x"}, {FM_LEN, "on"}}, box + " Checked>"},
      {"888 other: FM_LEN not on", {{ColAttr, "888"}, {FM_REQ, "x"}, {FM_LEN, "y"}}, box + " >"},
      {"889 0", {{ColAttr, "889"}, {FM_REQ, "0"}, {FM_HAICHI, "1"}}, box + " >"},
      {"889 1", {{ColAttr, "889"}, {FM_REQ, "1"}}, box + " Checked>"},
      {"889 other", {{ColAttr, "889"}, {FM_REQ, "x"}}, box + " >"},
      {"255 related value", {{ColAttr, "255"}, {FM_REQ, "yes"}, {ColRelated, "yes"}},
       box + " Checked>"},
      {"255 other value", {{ColAttr, "255"}, {FM_REQ, "no"}, {ColRelated, "yes"}}, box + " >"},
      {"any value with placement", {{FM_REQ, "x"}, {FM_HAICHI, "1"}}, box + " Checked>"},
      {"any value without placement", {{FM_REQ, "x"}}, box + " >"},
      {"842 on: shown unchecked", {{ColAttr, "842"}, {FM_REQ, "on"}}, box + " >"},
      {"842 empty: hidden", {{ColAttr, "842"}}, "Hidden Name=\"Check:1\" Value=\"\">　"},
      {"841 item value on", {{ColAttr, "841"}, {FM_REQ, "x"}, {FM_VALUE, "on"}}, box + " Checked>"},
      {"value and text", {{FM_OPTION, "v\"1"}, {ColValueTpl, "同意する"}, {FM_REQ, "on"}},
       "checkbox Name=\"Check:1\"  Value=\"v&quot;1\" Checked>同意する"},
      {"text of a variable", {{ColValueTpl, "%agree"}}, box + " >"},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    ItemColumns item = c.box;
    item[FM_TYPE] = "Check";
    recordkit::SetItemColumns(run, {item});
    EXPECT_TRUE(WriteCheckBox(run, 1));
    EXPECT_EQ("\r\n<Input type=" + c.expected, run.glItemText) << c.name;
  }
}

TEST(SelectItems, CheckBoxOfTheRecordList) {
  struct Case {
    const char* name;
    std::string key, recfile, text;
    bool checked;
  };
  const Case cases[] = {
      {"entry on", "-0005", "", "on", true},
      {"entry off", "-0005", "", "off", false},
      {"other record", "-0006", "", "on", false},
      {"list switched off", "-0005", "-0", "on", false},
  };
  // Only the entry with item 7 and key 5 counts. Its text must be "on", and recfile "-0" switches
  // the list off. The entry for item 3 with key 5 never matches. The name always carries the key
  // without its dash.
  for (const Case& c : cases) {
    LantrelRun run;
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Check"}, {FM_NUMBER, "7"}}});
    run.curKey = c.key;
    run.recfile = c.recfile;
    run.RecCount = 2;
    run.arRecItem = {3, 7, 0};
    run.arRecNum = {5, 5, 0};
    run.arRecText = {"x", c.text, ""};
    WriteCheckBox(run, 1);
    EXPECT_EQ(c.checked, run.glItemText.find(" Checked>") != std::string::npos) << c.name;
    EXPECT_NE(std::string::npos, run.glItemText.find("Name=\"REC:7-" + c.key.substr(1) + "\""));
  }
}

// The site abc of a small tree: option files, a fallback site, a module and an entry definition.
class OptionSourceTree : public ::testing::Test {
 protected:
  // pref.dat has a second line with extra fields and a third line whose second field is "off".
  // Sub/deep.dat is listed, but notes.txt is not a .dat file. Members.dat of dm is the file the
  // unsafe names aim at. The definition holds two default Options, a Label and an empty Option.
  void SetUp() override {
    root = dir.path();
    const std::string abc = root + "/User/abc";
    Write(abc + "/Data/pref.dat", "東京\t13\r\n大阪\t27\tx\ty\r\n旧\toff\r\n");
    Write(abc + "/Data/seven.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    Write(abc + "/Data/Sub/deep.dat", "");
    Write(abc + "/Data/notes.txt", "");
    Write(root + "/User/other/Data/only.dat", "遠方\r\n");
    Write(root + "/User/dm/Data/Members.dat", "0001\tmember\tsecret\r\n");
    const std::string ent =
        "001\tOption\t\t赤\ton\r\n002\tOption\t\t青\ton\r\n003\tLabel\t\tx\r\n004\tOption\t\t\t\r\n";
    Write(root + "/User/SYS/Module/m.ent", ent);
    Write(abc + "/Entry/e.ent", ent);
    run.ROOT = root;
    run.USERDIR = root + "/User";
    run.siteUser = "abc";
    run.dataDir = abc + "/Data";
    run.entryDir = abc + "/Entry";
  }
  // Parent directories are made first so any path in the tree can be written.
  static void Write(const std::string& path, const std::string& bytes) {
    testsupport::MakeDirs(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(testsupport::WriteFile(path, bytes)) << path;
  }
  // A selection (or radio group) of attribute attr, source name in column 18, and an item 2
  // that takes the chosen code.
  std::string Written(const ItemColumns& columns, const std::string& type = "Select",
                      bool* answer = nullptr) {
    ItemColumns item = columns;
    item[FM_TYPE] = type;
    // Attribute 450 is used when the case names none.
    if (!item.count(ColAttr)) item[ColAttr] = "450";
    // Item 2 is a Text item, so a moved code lands in its FM_REQ.
    recordkit::SetItemColumns(run, {item, {{FM_TYPE, "Text"}}});
    run.glItemText.clear();
    bool result = type == "Select" ? WriteSelect(run, 1, run.arForm[1][ColValueTpl])
                                   : WriteRdGrp(run, 1, run.arForm[1][ColValueTpl]);
    if (answer) *answer = result;
    return run.glItemText;
  }
  testsupport::ScratchDir dir{"options"};
  std::string root;
  LantrelRun run;
};

TEST_F(OptionSourceTree, OptionDataFiles) {
  struct Case {
    const char* name;
    ItemColumns item;
    std::string selData;
    std::string options;
    std::string moved = "";  // item 2's value afterwards
  };
  const std::string plain = "<Option value=\"東京\">東京\r\n<Option value=\"大阪\">大阪\r\n"
                            "<Option value=\"旧\">旧\r\n";
  // ColSize2 "#KEY" sends the second field and shows the first. "#AUTO" shows and sends the second
  // field and skips the line whose second field is "off". A field number sends and shows that
  // field, empty where a line lacks it. "#BLANK" adds an empty choice with a full-width space,
  // while a BLANK placement adds a bare one, and both together give one. "_2" selects by position
  // from 0. With FM_HAICHI and FM_OPTION "2", the rest of the line is sent. The chosen line's
  // second field moves to item 2. FM_OPTION names a fallback site.
  const Case cases[] = {
      {"first field", {{ColValueTpl, "pref"}}, "", plain},
      {"current value", {{ColValueTpl, "pref"}, {FM_REQ, "大阪"}}, "",
       "<Option value=\"東京\">東京\r\n<Option SELECTED value=\"大阪\">大阪\r\n"
       "<Option value=\"旧\">旧\r\n"},
      {"name from the choice", {}, "pref", plain},
      {"key field", {{ColValueTpl, "pref"}, {ColSize2, "#KEY"}}, "27",
       "<Option value=\"13\">東京\r\n<Option SELECTED value=\"27\">大阪\r\n"
       "<Option value=\"off\">旧\r\n"},
      {"auto field", {{ColValueTpl, "pref"}, {ColSize2, "#AUTO"}}, "",
       "<Option value=\"13\">13\r\n<Option value=\"27\">27\r\n"},
      {"field number", {{ColValueTpl, "pref"}, {ColSize2, "3"}}, "",
       "<Option value=\"\">\r\n<Option value=\"x\">x\r\n<Option value=\"\">\r\n"},
      {"blank first", {{ColValueTpl, "pref"}, {ColSize2, "#BLANK"}}, "",
       "<Option value=\"\">　\r\n" + plain},
      {"blank placement", {{ColValueTpl, "pref"}, {FM_HAICHI, "BLANK"}}, "",
       "<Option value=\"\">\r\n" + plain},
      {"both blanks: one", {{ColValueTpl, "pref"}, {FM_HAICHI, "BLANK"}, {ColSize2, "#BLANK"}}, "",
       "<Option value=\"\">\r\n" + plain},
      {"by position", {{ColValueTpl, "pref"}}, "_2",
       "<Option value=\"東京\">東京\r\n<Option value=\"大阪\">大阪\r\n"
       "<Option SELECTED value=\"旧\">旧\r\n"},
      {"rest as value, code moved", {{ColValueTpl, "pref"}, {FM_HAICHI, "2"}, {FM_OPTION, "2"}},
       "大阪", "<Option value=\"東京\">東京\r\n<Option value=\"x\ty\">大阪\r\n<Option value=\"旧\">旧\r\n",
       ""},
      {"chosen code moved", {{ColValueTpl, "pref"}, {FM_HAICHI, "2"}, {FM_OPTION, "2"}}, "東京",
       "<Option SELECTED value=\"東京\">東京\r\n<Option value=\"x\ty\">大阪\r\n"
       "<Option value=\"旧\">旧\r\n", "13"},
      {"fallback site", {{ColValueTpl, "only"}, {FM_OPTION, "other"}}, "",
       "<Option value=\"遠方\">遠方\r\n"},
      {"related alias from column 6", {{ColAttr, "256"}, {ColSize2, "only"}, {FM_OPTION, "other"}},
       "", "<Option value=\"遠方\">遠方\r\n"},
  };
  for (const Case& c : cases) {
    run.glSelData = c.selData;
    bool answer = false;
    EXPECT_EQ(kOpen + c.options + "</SELECT>", Written(c.item, "Select", &answer)) << c.name;
    EXPECT_TRUE(answer) << c.name;
    EXPECT_EQ(c.moved, run.arForm[2][FM_REQ]) << c.name;
  }
  // The position choice loses its mark for the rest of the run.
  run.glSelData = "_2";
  Written({{ColValueTpl, "pref"}});
  EXPECT_EQ("2", run.glSelData);
}

// A field number beyond every line's fields returns false and writes a message to OutBuf. A
// missing file also returns false, but writes no message.
TEST_F(OptionSourceTree, BadFieldNumberAndMissingFile) {
  bool answer = true;
  EXPECT_EQ(kOpen + "</Select>", Written({{ColValueTpl, "pref"}, {ColSize2, "25"}}, "Select", &answer));
  EXPECT_FALSE(answer);
  EXPECT_EQ("不正な FieldNo \r", run.OutBuf);
  run.OutBuf.clear();
  EXPECT_EQ(kOpen + "</Select>", Written({{ColValueTpl, "none"}}, "Select", &answer));
  EXPECT_FALSE(answer);
  EXPECT_EQ("", run.OutBuf);
}

TEST_F(OptionSourceTree, AFileThatIsThereAndCannotBeReadListsNoChoice) {
  // Files larger than the first block read: the second read fails after a part of the choices
  // was read. A pipe in the file's place fails its open. Either way no choice is shown, the
  // control is closed and the page says which file could not be read.
  std::string big, bigEnt;
  // 1500 lines are more than the first block read, so a failing second read cuts the list short.
  for (int k = 1; k <= 1500; ++k) {
    big += "選択" + std::to_string(k) + "\r\n";
    bigEnt += "001\tOption\t\t選択" + std::to_string(k) + "\t\r\n";
  }
  const std::string data = root + "/User/abc/Data", entry = root + "/User/abc/Entry";
  Write(data + "/big.dat", big);
  Write(entry + "/big.ent", bigEnt);
  struct Case {
    const char* name;
    ItemColumns item;
    const char* type;
    std::string file;
    std::string closed;  // the item text left
  };
  const Case cases[] = {
      {"option file", {{ColValueTpl, "big"}}, "Select", data + "/big.dat", kOpen + "</Select>"},
      {"option file of a radio group", {{ColValueTpl, "big"}}, "RdGrp", data + "/big.dat", ""},
      {"entry definition", {{ColAttr, "903"}, {ColValueTpl, "big"}}, "Select", entry + "/big.ent",
       kOpen + "</Select>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.OutBuf.clear();
    // Without a fault the whole file is listed, up to its last choice.
    EXPECT_NE(std::string::npos, Written(c.item, c.type).find("選択1500"));
    for (const char* fault : {"read", "fifo"}) {
      SCOPED_TRACE(fault);
      run.OutBuf.clear();
      bool answer = true;
      std::string html;
      if (std::string(fault) == "read") {
        platform::FailNth(platform::FaultStep::Read, 2);
        html = Written(c.item, c.type, &answer);
        platform::FailNth(platform::FaultStep::Read, 0);
      } else {
        if (c.file.find(".ent") != std::string::npos) continue;  // a missing definition's line
        testsupport::NonRegularAt at(c.file, "fifo");
        ASSERT_TRUE(at.ok());
        html = Written(c.item, c.type, &answer);
      }
      // Both faults return false, leave only the closed control (nothing for a radio group) and
      // name the file in OutBuf.
      EXPECT_FALSE(answer);
      EXPECT_BYTES_EQ(c.closed, html);
      EXPECT_BYTES_EQ("<font color=red><b>Cannot Read : " + c.file + "</b></font>\r", run.OutBuf);
    }
  }
}

TEST_F(OptionSourceTree, UnsafeNamesListNothing) {
  // Names climbing with "/" or "\" are refused, whether in the file name or in the fallback site
  // of FM_OPTION, and so is a drive prefix. Each returns false and lists nothing.
  const ItemColumns cases[] = {
      {{ColValueTpl, "..\\..\\dm\\Data\\Members"}},
      {{ColValueTpl, "../../dm/Data/Members"}},
      {{ColValueTpl, "Members"}, {FM_OPTION, "../../User/dm"}},
      {{ColValueTpl, "Members"}, {FM_OPTION, "..\\dm"}},
      {{ColValueTpl, "C:Members"}},
  };
  for (const ItemColumns& item : cases) {
    bool answer = true;
    EXPECT_EQ(kOpen + "</Select>", Written(item, "Select", &answer)) << item.at(ColValueTpl);
    EXPECT_FALSE(answer);
  }
  // The same names as the choice of the dispatcher, and as a system key.
  run.glSelData = "../../dm/Data/Members";
  EXPECT_EQ(kOpen + "</Select>", Written({}));
  run.glSelData.clear();
  run.sys_key[1] = "../../dm/Data/Members";
  EXPECT_EQ(kOpen + "</Select>", Written({{ColValueTpl, "$KEY"}}));
  run.sys_key[1] = "pref";
  EXPECT_NE(std::string::npos, Written({{ColValueTpl, "$KEY"}}).find("東京"));
  // A module or entry name that leaves its folder is a missing definition.
  std::string html = Written({{ColAttr, "903"}, {ColValueTpl, "../Entry/e"}});
  EXPECT_EQ(kOpen + "</Select>", html);
}

TEST_F(OptionSourceTree, RadioCellsFromAFile) {
  // With no glNoTable, each choice is a table cell, with FM_LEN 3 choices to a row.
  const std::string seven = Written({{ColValueTpl, "seven"}, {FM_LEN, "3"}}, "RdGrp");
  std::string expected = "<table><TBODY ALIGN=LEFT><tr>";
  for (int k = 1; k <= 7; ++k) {
    expected += "<td><Input type=Radio Name=\"Radio:1\" Value=\"" + std::to_string(k) + "\">" +
                std::to_string(k) + "\r\n</TD>";
    // A row is closed and a new one opened after every third cell, and the last row is closed
    // after the seventh cell.
    if (k % 3 == 0) expected += "</tr><tr>";
  }
  EXPECT_EQ(expected + "</tr></TBODY></table>", seven);
  // Without tables: a break after each line of two, and no empty choice in a radio group.
  run.glNoTable = true;
  run.glSelData = "2";
  expected.clear();
  for (int k = 1; k <= 7; ++k) {
    expected += "<td><Input type=Radio Name=\"Radio:1\" Value=\"" + std::to_string(k) + "\"" +
                (k == 2 ? " CHECKED" : "") + ">" + std::to_string(k) + "\r\n</TD>";
    if (k % 2 == 0) expected += "<br>";
  }
  EXPECT_EQ(expected + "<br>",
            Written({{ColValueTpl, "seven"}, {FM_LEN, "2"}, {FM_HAICHI, "BLANK"}}, "RdGrp"));
}

TEST_F(OptionSourceTree, DefinitionsAndDataList) {
  // Attribute 452 reads a module and 903 reads a site entry. Only the two Options before the Label
  // are listed, each selected by its own "on".
  const std::string both = "<Option SELECTED>赤\r\n<Option SELECTED>青\r\n</SELECT>";
  EXPECT_EQ(kOpen + both, Written({{ColAttr, "452"}, {ColValueTpl, "m"}}));
  EXPECT_EQ(kOpen + both, Written({{ColAttr, "903"}, {ColValueTpl, "e"}}));
  // FM_REQ "青" selects only that option, overriding the defaults.
  EXPECT_EQ(kOpen + "<Option>赤\r\n<Option SELECTED>青\r\n</SELECT>",
            Written({{ColAttr, "903"}, {ColValueTpl, "e"}, {FM_REQ, "青"}}));
  // A missing definition writes a not-found message followed by its full path.
  run.OutBuf.clear();
  EXPECT_EQ(kOpen + "</Select>", Written({{ColAttr, "903"}, {ColValueTpl, "none"}}));
  EXPECT_EQ("<Font color=red><b>★  Not Found(Module or Entry属性 )</b></Font>" + root +
                "/User/abc/Entry/none.ent\r",
            run.OutBuf);
  // The data files of the site and of its first subfolder, sorted; other files are left out.
  run.glSelData = "pref";
  EXPECT_EQ(kOpen + "<Option>deep\r\n<Option SELECTED>pref\r\n<Option>seven\r\n</SELECT>",
            Written({{ColAttr, "453"}}));
  // A site without a Data directory lists nothing and writes a message naming the missing
  // directory.
  run.siteUser = "nobody";
  run.OutBuf.clear();
  EXPECT_EQ(kOpen + "</Select>", Written({{ColAttr, "453"}}));
  EXPECT_EQ("ディレクトリが見つかりません" + root + "/User/nobody/Data\r", run.OutBuf);
}

TEST(OptionSources, VariableReferencesAndCodes) {
  LantrelRun run;
  // Item 1's ColRelated "%pref" is the name that ReplaceVarData resolves to item 1's FM_VALUE.
  recordkit::SetItemColumns(run, {{{FM_TYPE, "Text"}, {ColRelated, "%pref"}, {FM_VALUE, "v"}},
                                  {{FM_TYPE, "Text"}}});
  std::string value;
  // A "%" or "$" prefix resolves the name. A name without a prefix, or one no item holds, returns
  // false.
  EXPECT_TRUE(ReplaceVarData(run, "%pref", value));
  EXPECT_EQ("v", value);
  EXPECT_TRUE(ReplaceVarData(run, "$pref", value));
  EXPECT_FALSE(ReplaceVarData(run, "pref", value));
  EXPECT_FALSE(ReplaceVarData(run, "%none", value));
  // The first TAB field of the value goes to item 2's FM_REQ. An item number that is not a number,
  // or is beyond the table, changes nothing.
  MoveIsouValue(run, "2", "13\tx");
  EXPECT_EQ("13", run.arForm[2][FM_REQ]);
  MoveIsouValue(run, "two", "14");
  MoveIsouValue(run, "9", "14");
  EXPECT_EQ("13", run.arForm[2][FM_REQ]);
}

}  // namespace
