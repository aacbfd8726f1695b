// Table-cell layout: rows and columns from cell numbers, spans, empty cells, members with line
// breaks, grids without table tags, nested tables, colours and the per-record table limit.
#include <gtest/gtest.h>

#include <cstring>

#include "RecordKit.h"
#include "output_engine/RecCommon.h"
#include "output_engine/TableLayout.h"

namespace {

using namespace output_engine;

// Items 1..n: Submit buttons whose value is "B<n>" (they write no line break of their own).
struct LayoutTest : ::testing::Test {
  // Each test gets a fresh fixture, so this run starts empty for every test and all helpers below
  // share it.
  LantrelRun run;
  void Items(int n) {
    std::vector<std::string> lines;
    // Item i writes the submit button with value B<i>, the exact text that Btn(i) builds for
    // comparison.
    for (int i = 1; i <= n; ++i) lines.push_back("Submit\t\tB" + std::to_string(i) + "\t\t\t7\t1\t1");
    recordkit::SetItems(run, lines);
  }
  // Table 1 with the given columns and cells (number 4 onwards), each with its member text.
  void Cells(int columns, const std::vector<std::string>& members, int table = 1) {
    run.glRetsu[table] = columns;
    run.glGyou[table] = 1;
    run.curTDNumber[table] = static_cast<int>(members.size());
    // Slots 0 to 3 stay default-constructed, so the k-th member lands in cell number k + 4.
    run.arTDParm[table].assign(members.size() + 4, TDParm{});
    for (size_t k = 0; k < members.size(); ++k) {
      TDParm& cell = run.arTDParm[table][k + 4];
      cell.kind = 1;
      // An empty member marks its cell with span -2; cell 7 of the spans test shows that such a
      // cell is written as an empty "<td></TD>" whatever its member holds.
      cell.span = members[k].empty() ? -2 : 0;
      // At most one byte less than the field is copied, so its last byte keeps the value TDParm{}
      // gave it.
      std::strncpy(cell.member, members[k].c_str(), sizeof cell.member - 1);
    }
  }
  // Clears the output, the per-table done flags and the produced-table count, so each call writes
  // the table as if for a new record.
  std::string Produce(int table = 1) {
    run.OutBuf.clear();
    run.glDone.fill(false);
    run.produceCount = 0;
    ProduceTABLE(run, table);
    return run.OutBuf;
  }
};

std::string Btn(int n) {
  return "<Input type=submit name=\"Submit:" + std::to_string(n) + "\" value=\"B" +
         std::to_string(n) + "\">\r\n";
}

// With 3 columns, cells 4 to 10 break into rows before items 4 and 7.
TEST_F(LayoutTest, RowsFollowTheColumnCount) {
  Items(7);
  Cells(3, {"1", "2", "3", "4", "5", "6", "7"});
  std::string expected = "<TR>";
  for (int n = 1; n <= 7; ++n) {
    if (n == 4 || n == 7) expected += "</TR><TR>";
    expected += "<td>" + Btn(n) + "</td>";
  }
  expected += "</TR>\r";
  EXPECT_EQ(expected, Produce());
  int row = 0, column = 0;
  // Cells count from 4, so cell 10 is the seventh: (10 - 4) / 3 = 2 full rows before it gives row
  // 3, remainder 0 gives column 1.
  EXPECT_TRUE(CellToRowCol(run, 1, 10, row, column));
  EXPECT_EQ(3, row);
  EXPECT_EQ(1, column);
  run.glRetsu[1] = 0;
  EXPECT_FALSE(CellToRowCol(run, 1, 10, row, column));
  EXPECT_EQ("", Produce());  // no columns: nothing of the table is written
}

TEST_F(LayoutTest, SpansEmptyCellsAndLineBreaks) {
  Items(5);
  // The two-column grid: cell 4 spans both columns, cell 5 is covered, cell 6 holds three members
  // and cell 7 is blanked by span -2.
  Cells(2, {"1", "", "3;-;5", "x"});
  // Colspan 2 fills the whole row, and align 2 is written as center.
  run.arTDParm[1][4].colspan = 2;
  run.arTDParm[1][4].align = 2;
  std::strcpy(run.arTDParm[1][4].bgcolor, "#fff");
  run.arTDParm[1][5].span = 1;  // covered by the span of cell 4
  // Kind 0 makes the cell a header, "<th>".
  run.arTDParm[1][6].kind = 0;
  run.arTDParm[1][7].span = -2;
  // In the member "3;-;5", the "-" between two items writes "<BR>".
  EXPECT_EQ("<TR><td Colspan=2 Align=center BGColor=\"#fff\">" + Btn(1) +
                "</td></TR><TR><th>" + Btn(3) + "<BR>" + Btn(5) + "</th><td></TD></TR>\r",
            Produce());
}

TEST_F(LayoutTest, CellTagAttributesInOrder) {
  TDParm cell;
  cell.kind = 1, cell.rowspan = 2, cell.colspan = 3, cell.width = 40, cell.height = 9;
  cell.align = 3, cell.valign = 1, cell.nowrap = 1;
  std::strcpy(cell.bgcolor, "red");
  std::string tag;
  SetFormatTDParm(run, cell, tag);
  EXPECT_EQ("<td Rowspan=2 Colspan=3 Width=40 Height=9 Align=right VAlign=top NoWrap "
            "BGColor=\"red\">",
            tag);
  // Out-of-range align and valign add no attribute, and the default kind writes "<th>".
  TDParm odd;
  odd.align = 7, odd.valign = -1;
  SetFormatTDParm(run, odd, tag);
  EXPECT_EQ("<th>", tag);
}

TEST_F(LayoutTest, WithoutTableTags) {
  Items(4);
  Cells(2, {"1", "2", "3", "4"});
  // Without table tags, cells are written back to back and each row ends with "<br>".
  run.glNoTable = true;
  EXPECT_EQ(Btn(1) + Btn(2) + "<br>" + Btn(3) + Btn(4) + "\r", Produce());
}

TEST_F(LayoutTest, TableWithoutCellsAndBadNumbers) {
  Items(2);
  // Item 99 does not exist and -5 and 0 are no item numbers, so only item 1 is written.
  Cells(2, {"1;99;-5;0"});
  EXPECT_EQ("<TR><td>" + Btn(1) + "</td></TR>\r", Produce());
  run.glRetsu[2] = 2;
  // A table that has columns but no cells still writes its closing "</TR>\r".
  EXPECT_EQ("</TR>\r", Produce(2));
  // Tables 16 and 0 write nothing.
  EXPECT_EQ("", Produce(16));
  EXPECT_EQ("", Produce(0));
}

TEST_F(LayoutTest, ColoursFromItems) {
  recordkit::SetItems(run, {"Label", "Label", "Label", "Label", "Label", "Label", "Label"});
  run.arForm[7][FM_REQ] = "red";
  std::string colour;
  // "$n" reads item n's FM_REQ; an empty entry or a number outside the items gives BLACK, and text
  // without "$" gives an empty colour.
  GetItemColour(run, "$7", colour);
  EXPECT_EQ("red", colour);
  GetItemColour(run, "$6", colour);
  EXPECT_EQ("BLACK", colour);
  GetItemColour(run, "$0", colour);
  EXPECT_EQ("BLACK", colour);
  GetItemColour(run, "$900", colour);
  EXPECT_EQ("BLACK", colour);
  GetItemColour(run, "blue", colour);
  EXPECT_EQ("", colour);
}

TEST_F(LayoutTest, TableAttributes) {
  std::string attributes;
  SetTableParm(run, 1, attributes);
  EXPECT_EQ(" style='FONT-SIZE:100%' ", attributes);
  // FmTBL entries 0, 8 and 13 become BORDER, WIDTH and BGCOLOR after the style.
  run.FmTBL[1][0] = "1";
  run.FmTBL[1][8] = "100%";
  run.FmTBL[1][13] = "#eee";
  SetTableParm(run, 1, attributes);
  EXPECT_EQ(" style='FONT-SIZE:100%'  BORDER=\"1\" WIDTH=\"100%\" BGCOLOR=\"#eee\"", attributes);
}

TEST_F(LayoutTest, NestedTableInEveryRecord) {
  // Item 1 a button in table 1, item 2 the nested table 2, item 3 a button in table 2.
  recordkit::SetItems(run, {"Submit\t\tB1\t\t\t7\t1\t1", "Label\t\tborder=1\t\t\t397\t1\t1\t\t2",
                            "Submit\t\tB3\t\t\t7\t1\t1\t\t\t\t\t\t\t2"});
  Cells(1, {"1;2"});
  run.arTDParm[2].assign(6, TDParm{});
  run.glRetsu[2] = 1;
  run.curTDNumber[2] = 1;
  run.arTDParm[2][4].kind = 1;
  std::strcpy(run.arTDParm[2][4].member, "3");
  // Table 2 counted by the entry's items, or named by the nested-table item only.
  for (int record = 0; record < 4; ++record) {
    // Whether KsTBLNumber is 2 or 1, the nested table 2 is written inside cell 4 of table 1 with
    // its label value as the table tag's attributes.
    run.KsTBLNumber = record < 2 ? 2 : 1;
    run.OutBuf.clear();
    TableDealItemHyouji(run);
    EXPECT_EQ("\r\n<!----階層TABLE--  ix:2  ----->\r<TR><td>" + Btn(1) +
                  "\r\n<table border=1><TBODY ALIGN=LEFT>\r<TR><td><Input type=submit "
                  "name=\"Submit:3\" value=\"B3\">\r\n</td></TR>\r</TBODY></table></td></TR>\r",
              run.OutBuf)
        << "record " << record;
    EXPECT_EQ("", run.arForm[2][FM_HIDE]);
  }
}

TEST_F(LayoutTest, LimitCountsTheTablesOfOneRecord) {
  Items(1);
  Cells(1, {"1"});
  run.KsTBLNumber = 1;
  // 150 records in a row each write the table again, so the limit is counted per record, not per
  // run.
  for (int record = 0; record < 150; ++record) {
    run.OutBuf.clear();
    TableDealItemHyouji(run);
    ASSERT_EQ("<TR><td>" + Btn(1) + "</td></TR>\r", run.OutBuf) << record;
  }
  // At the limit, ProduceTABLE refuses and writes nothing.
  run.produceCount = MaxTablesPerRecord;
  run.glDone.fill(false);
  run.OutBuf.clear();
  EXPECT_FALSE(ProduceTABLE(run, 1));
  EXPECT_EQ("", run.OutBuf);
}

}  // namespace
