// Form definitions into the item table: item lines, the item count, table sizes, the cell block,
// the 799-item limit, and the accessors of items.
#include <gtest/gtest.h>

#include "output_engine/FmForm.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

// An item line: the item number, then columns 2 to 17 as given (the rest empty).
std::string Item(std::vector<std::string> cols) {
  // Every line carries item number 000. The reader numbers items by their position, as ColItemNo
  // "001" and "003" show.
  std::string line = "000";
  // Pads or cuts the list to 16 entries, so every line has its number plus columns 2 to 17.
  cols.resize(16);
  for (const std::string& c : cols) line += "\t" + c;
  return line + "\r\n";
}
// Type, value, attribute, row, column (columns 2, 4, 7, 8, 9).
std::string Item(const std::string& type, const std::string& value, const std::string& row,
                 const std::string& col, const std::string& hide = "",
                 const std::string& table = "") {
  // The attribute is always 200. hide fills column 13 and table fills column 16.
  return Item({type, "", value, "", "", "200", row, col, "", "", "", hide, "", "", table});
}

// Each Reader has its own scratch folder and run. It writes the text to Form.ext there, points
// entryDir at it, and reads the entry "Form", keeping the result and message for the asserts.
struct Reader {
  testsupport::ScratchDir dir{"form"};
  LantrelRun run;
  std::string message;
  bool ok = false;
  explicit Reader(const std::string& text) {
    testsupport::WriteFile(dir / "Form.ext", text);
    run.entryDir = dir.path();
    ok = ReadFormEntry(run, run.glCount, run.arForm, "Form", message);
  }
};

TEST(FmForm, ItemLinesAndTheItemCount) {
  std::string three = Item("Label", "a", "1", "1") + Item("Text", "b", "2", "1") +
                      Item("Text", "c", "3", "2");
  Reader r(three);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(3, r.run.glCount);
  EXPECT_EQ("001", r.run.arForm[1][ColItemNo]);
  EXPECT_EQ("003", r.run.arForm[3][ColItemNo]);
  EXPECT_EQ("Text", r.run.arForm[2][FM_TYPE]);
  EXPECT_EQ("c", r.run.arForm[3][FM_VALUE]);
  // The table size is the largest row and column over its items: rows 1, 2 and 3 give 3, and
  // columns 1, 1 and 2 give 2.
  EXPECT_EQ(3, r.run.glGyou[1]);
  EXPECT_EQ(2, r.run.glRetsu[1]);
  EXPECT_TRUE(r.run.TableLayoutValid);

  // Empty lines after the last item add no items.
  Reader trailing(three + "\r\n\r\n");
  EXPECT_EQ(3, trailing.run.glCount);

  Reader between(Item("Label", "a", "1", "1") + "\r\n" + Item("Text", "b", "1", "2"));
  // An empty line between items counts as an item, giving 3, and every column of that item is
  // empty.
  EXPECT_EQ(3, between.run.glCount);
  for (int col = 2; col <= 17; ++col) EXPECT_EQ("", between.run.arForm[2][col]) << col;
}

TEST(FmForm, TableSizes) {
  // Table column 20 gives 15 tables, and that item's row 2 sizes table 15. The item with "x" stays
  // in table 1.
  Reader tables(Item("Label", "a", "2", "2", "", "20") + Item("Label", "b", "1", "1", "", "x"));
  EXPECT_EQ(15, tables.run.KsTBLNumber);
  EXPECT_EQ(2, tables.run.glGyou[15]);
  EXPECT_EQ(1, tables.run.glGyou[1]);

  // Neither the hidden item at row 5 nor the item at row 300 raises table 1 above row 1.
  Reader hidden(Item("Label", "a", "1", "1") + Item("Label", "b", "5", "1", "on") +
                Item("Label", "c", "300", "1"));
  EXPECT_EQ(1, hidden.run.glGyou[1]);

  // The System item at row 4 raises the rows to 4 but not the columns, and it is still counted as
  // an item.
  Reader system(Item("Label", "a", "1", "1") + Item("System", "10", "4", "9"));
  EXPECT_EQ(4, system.run.glGyou[1]);
  EXPECT_EQ(1, system.run.glRetsu[1]);
  EXPECT_EQ(2, system.run.glCount);

  // Items with no row or column still read, but the layout is marked invalid.
  Reader none(Item("Label", "a", "", ""));
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.run.TableLayoutValid);
}

TEST(FmForm, CellBlock) {
  std::string items = Item("Label", "a", "1", "1");
  // The GNUM line gives the cell count and the table's rows and columns, and it is not counted as
  // an item. Cells 0 to 9 come out marked with span -2, and cell 10 is left at 0.
  Reader group(items + "GNUM\t6\t2\t3\r\n");
  EXPECT_EQ(2, group.run.glGyou[1]);
  EXPECT_EQ(3, group.run.glRetsu[1]);
  EXPECT_EQ(6, group.run.curTDNumber[1]);
  ASSERT_GE(group.run.arTDParm[1].size(), 300u);
  for (int cell = 0; cell <= 9; ++cell) EXPECT_EQ(-2, group.run.arTDParm[1][cell].span) << cell;
  EXPECT_EQ(0, group.run.arTDParm[1][10].span);
  EXPECT_EQ(1, group.run.glCount);

  Reader more(items + "GNUM\t10\t2\t3\r\n");
  // A cell count of 10 on a 2 by 3 grid is kept as given.
  EXPECT_EQ(10, more.run.curTDNumber[1]);
  Reader huge(items + "GNUM\t6\t65536\t32768\r\n");  // the grid is cut to 300 cells
  EXPECT_EQ(300, huge.run.curTDNumber[1]);

  // Position 12 is the member text; empty fields leave the cell as it was.
  Reader cells(items + "GNUM\t6\t2\t3\r\n" +
               "4\t\t7\tx\t-3\t\t2\t1\t5\t" + std::string(20, 't') + "\t3\t\t\t1;-;2\t#ffffff\r\n" +
               "300\t\t9\r\n" + "GNUM\t\t8\r\n");
  const TDParm& cell = cells.run.arTDParm[1][4];
  EXPECT_EQ(7, cell.number);
  EXPECT_EQ(1, cell.row);  // not a number
  EXPECT_EQ(0, cell.col);  // negative
  EXPECT_EQ(2, cell.rowspan);
  EXPECT_EQ(1, cell.colspan);
  EXPECT_EQ(5, cell.span);
  EXPECT_EQ(std::string(17, 't'), CellText(cell.text));
  EXPECT_EQ(3, cell.align);
  EXPECT_EQ("1;-;2", CellText(cell.member));
  EXPECT_EQ("#ffffff", CellText(cell.bgcolor));
  EXPECT_EQ(8, cells.run.arTDParm[1][0].number);  // a further GNUM line is a line for cell 0

  // Without a group line that gives cells, cell lines are not taken.
  Reader empty(Item("System", "x", "", "") + "GNUM\t0\t0\t0\r\n4\t\t7\r\n");
  // A GNUM line of zeros gives no cells, so the following cell line leaves cell 4 untouched.
  EXPECT_EQ(0, empty.run.curTDNumber[1]);
  ASSERT_GE(empty.run.arTDParm[1].size(), 5u);
  EXPECT_EQ(0, empty.run.arTDParm[1][4].number);
}

TEST(FmForm, CellLineOfVeryManyFields) {
  // Fields above position 15 are not taken; a line of many of them is read in one walk
  // (cutting it field by field took minutes).
  std::string line = "4\t\t7";
  for (int i = 0; i < 300000; ++i) line += "\t9";
  Reader cells(Item("Label", "a", "1", "1") + "GNUM\t6\t2\t3\r\n" + line + "\r\n");
  const TDParm& cell = cells.run.arTDParm[1][4];
  EXPECT_EQ(7, cell.number);
  // Only the fields up to position 15 are read, so width and height come from the first 9s and the
  // other fields are dropped.
  EXPECT_EQ(9, cell.width);
  EXPECT_EQ(9, cell.height);
  EXPECT_EQ(1, cells.run.glCount);
}

TEST(FmForm, FullGridHasRoomForEveryMarkedCell) {
  // A 15 by 20 grid of 300 cells needs at least 304 entries, and the last of them, 303, is marked.
  Reader full(Item("Label", "a", "1", "1") + "GNUM\t300\t15\t20\r\n");
  EXPECT_EQ(300, full.run.curTDNumber[1]);
  ASSERT_GE(full.run.arTDParm[1].size(), 304u);
  EXPECT_EQ(-2, full.run.arTDParm[1][303].span);
}

TEST(FmForm, ItemLimit) {
  std::string text;
  for (int i = 0; i < 799; ++i) text += Item("Label", "x", "1", "1");
  // 799 items are accepted, and one more makes the read fail with "MAX Item Over".
  Reader most(text);
  EXPECT_TRUE(most.ok) << most.message;
  EXPECT_EQ(799, most.run.glCount);
  Reader over(text + Item("Label", "x", "1", "1"));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ("MAX Item Over", over.message);
}

TEST(FmForm, ShiftJisValues) {
  // ソ is 83 5C and 表 is 95 5C: their second byte is no "\" and no separator.
  Reader r(Item({"Label", "\x83\x5c", "\x95\x5c\x8e\xa6\\", "", "", "200", "1", "1"}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("\x83\x5c", r.run.arForm[1][FM_OPTION]);
  EXPECT_EQ("\x95\x5c\x8e\xa6\\", r.run.arForm[1][FM_VALUE]);
  // The attribute in column 7 is unaffected by the 0x5C bytes in the columns before it.
  EXPECT_EQ("200", r.run.arForm[1][ColAttr]);
}

TEST(FmForm, MissingOrNamelessDefinition) {
  Reader r(Item("Label", "a", "1", "1"));
  std::string message;
  int count = 0;
  // An entry that does not exist fails, and the message names it.
  EXPECT_FALSE(ReadFormEntry(r.run, count, r.run.arForm, "Other", message));
  EXPECT_EQ("エントリが見つかりません   Other  [Quorvane Ver 2.40]", message);
  testsupport::MakeDirs(r.dir / "sub");
  testsupport::WriteFile(r.dir / "sub/Form.ext", Item("Label", "a", "1", "1"));
  // Names containing a folder or "..", as in the next call, are refused even when the file exists.
  EXPECT_FALSE(ReadFormEntry(r.run, count, r.run.arForm, "sub/Form", message));
  EXPECT_FALSE(ReadFormEntry(r.run, count, r.run.arForm, "../form/Form", message));
}

TEST(FmForm, ItemAccessors) {
  LantrelRun run;
  run.glCount = 3;
  run.arForm.assign(4, TArFormRow{});
  TArFormRow& check = run.arForm[1];
  check[FM_TYPE] = "Check";
  check[FM_VALUE] = "def";
  check[FM_REQ] = "on";
  check[FM_HAICHI] = "yes";
  // For a Check item, a FM_HAICHI of "yes" is returned as is, while "3" gives FM_REQ. When
  // FM_HAICHI is empty, the result is FM_VALUE while FM_REQ is set and "" once it is cleared.
  EXPECT_EQ("yes", GetItemValue(run, run.arForm, 1));
  check[FM_HAICHI] = "3";
  EXPECT_EQ("on", GetItemValue(run, run.arForm, 1));
  check[FM_HAICHI] = "";
  EXPECT_EQ("def", GetItemValue(run, run.arForm, 1));
  check[FM_REQ] = "";
  EXPECT_EQ("", GetItemValue(run, run.arForm, 1));

  TArFormRow& text = run.arForm[2];
  text[FM_TYPE] = "Text";
  text[FM_VALUE] = "  <table>v　 ";
  run.KinshiTagLevel = 2;
  // At KinshiTagLevel 2, spaces at both ends are trimmed while the inner full-width space stays,
  // and the angle brackets become &LT; and &GT;.
  EXPECT_EQ("&LT;table&GT;v　", GetItemValue(run, run.arForm, 2));
  text[FM_REQ] = "req";
  // A set FM_REQ is returned in place of the value, and indexes 0 and 4, outside items 1 to
  // glCount, give "".
  EXPECT_EQ("req", GetItemValue(run, run.arForm, 2));
  EXPECT_EQ("", GetItemValue(run, run.arForm, 0));
  EXPECT_EQ("", GetItemValue(run, run.arForm, 4));

  std::string name;
  // A record suffix gives "REC:" plus the number and suffix. Without one, the name is the type,
  // ':' and the number.
  GetNameField(12, "-0005", "Check", name);
  EXPECT_EQ("REC:12-0005", name);
  GetNameField(12, "", "Check", name);
  EXPECT_EQ("Check:12", name);

  run.arForm[3][ColRelated] = "7;8";
  // The first number of ColRelated is returned. For a %name reference the result here is 3.
  EXPECT_EQ(7, GetKanrenNumbers(run.arForm, 3));
  run.arForm[3][ColRelated] = "%name";
  EXPECT_EQ(3, GetKanrenNumbers(run.arForm, 3));

  for (const char* type : {"Text", "RdGrp", "Radio", "Check", "Memo", "Select", "Output",
                           "Password"})
    EXPECT_FALSE(IsNonInputType(type)) << type;
  // Matching is case-sensitive, so "text" counts as non-input, as do the empty type, Label, Submit
  // and System.
  for (const char* type : {"Submit", "", "Label", "text", "System"})
    EXPECT_TRUE(IsNonInputType(type)) << type;
}

}  // namespace
