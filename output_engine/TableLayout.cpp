// TableLayout: table-cell layout of a record (see TableLayout.h).
#include "output_engine/RecTrace.h"

#include "platform/Ascii.h"
#include "output_engine/TableLayout.h"

#include "foundation/jString.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/ListTable.h"
#include "output_engine/FmForm.h"
#include "output_engine/WbPreview.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

using foundation::StrToIntDef;

namespace {

using platform::kCrLf;

// Copies the fixed-size field up to its first NUL byte; a field with no NUL yields all size bytes,
// so a full field still gives a bounded string.
std::string FixedText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}


// Skips the move when nothing has been collected, so an empty table or a run of empty cells moves
// nothing.
void FlushItemText(LantrelRun& run) {
  if (run.glItemText.empty()) return;
  MoveItemText(run);
}

}  // namespace

// Each attribute is added after one blank, so the tag name and the attributes stay apart. The
// trace line is built only when logging is on.
void AddParmString(LantrelRun& run, std::string& text, const std::string& parameter) {
  text += " " + parameter;
  if (run.log.LogEnabled()) run.log.LogOut("  AddParmString:" + parameter);
}

// Builds the cell's opening tag. A kind of 0 takes tblCellTags[0] and any other kind takes
// tblCellTags[1]. Spans are written only above 1, and sizes only above 0. For example, kind 0 with
// rowspan 2 and width 50 gives "<" + tblCellTags[0] + " Rowspan=2 Width=50>".
void SetFormatTDParm(LantrelRun& run, TDParm cell, std::string& tag) {
  run.log.LogOut(".SetFormatTDParm");
  std::string text = cell.kind == 0 ? tblCellTags[0] : tblCellTags[1];
  if (cell.rowspan > 1) AddParmString(run, text, Format("Rowspan=%d", cell.rowspan));
  if (cell.colspan > 1) AddParmString(run, text, Format("Colspan=%d", cell.colspan));
  if (cell.width > 0) AddParmString(run, text, Format("Width=%d", cell.width));
  if (cell.height > 0) AddParmString(run, text, Format("Height=%d", cell.height));
  // Alignment numbers beyond the tables give no attribute.
  if (cell.align > 0 && cell.align <= 3) AddParmString(run, text, std::string("Align=") + tblAlign[cell.align]);
  if (cell.valign > 0 && cell.valign <= 3)
    AddParmString(run, text, std::string("VAlign=") + tblVAlign[cell.valign]);
  if (cell.nowrap > 0) AddParmString(run, text, "NoWrap");
  // bgcolor is a fixed char field. When it is empty, no BGColor attribute is written.
  std::string colour = FixedText(cell.bgcolor, sizeof cell.bgcolor);
  if (!colour.empty()) AddParmString(run, text, "BGColor=\"" + colour + "\"");
  tag = "<" + text + ">";
}

// Cell numbers start at 4, so cell k sits at offset k-4 in a grid that is glRetsu[t] columns wide.
// With 3 columns, cell 4 gives row 1 column 1 and cell 9 gives offset 5, so row 2 column 3. A bad
// table number or a column count of 0 or less gives 0,0 and false, and the division never runs.
bool CellToRowCol(LantrelRun& run, int t, int k, int& row, int& column) {
  if (t < 1 || t > MaxTables || run.glRetsu[t] <= 0) {
    run.log.LogOut(" Error行列 => 0");
    row = column = 0;
    return false;
  }
  int n = k - 4;
  row = n / run.glRetsu[t] + 1;
  column = n % run.glRetsu[t] + 1;
  return true;
}

// Only an option of the form "$n" gives a colour: item n's FM_REQ column. "$0", an out-of-range n
// or an empty FM_REQ all fall back to "BLACK". Any other option leaves the colour empty.
void GetItemColour(LantrelRun& run, const std::string& option, std::string& colour) {
  colour.clear();
  if (option.empty() || option[0] != '$') return;
  int n = StrToIntDef(option.substr(1), 0);
  if (n >= 1 && n <= run.LastItem()) colour = run.arForm[n][FM_REQ];
  if (colour.empty()) colour = "BLACK";
}

// Each of the eight names takes its value from the FmTBL column at the same position in kFields.
// An out-of-range table number keeps only the font-size style.
void SetTableParm(LantrelRun& run, short t, std::string& attributes) {
  static constexpr int kFields[8] = {0, 1, 6, 7, 8, 9, 10, 13};
  static constexpr const char* kNames[8] = {"BORDER", "BORDERCOLOR", "CELLPADDING", "CELLSPACING",
                                            "WIDTH",  "HEIGHT",      "ALIGN",       "BGCOLOR"};
  attributes = " style='FONT-SIZE:100%' ";
  if (t >= 1 && t <= MaxTables) {
    for (int p = 0; p < 8; ++p) {
      std::string piece;
      FormatAttr(kNames[p], run.FmTBL[t][kFields[p]], piece);
      attributes += piece;
    }
  }
  TraceF(run, ".SetTableParm[%d]:%s", t, attributes.c_str());
}

// Produces the cells of table t. It returns true when at least one cell wrote its items.
bool ProduceTABLE(LantrelRun& run, int t) {
  foundation::TraceLog& log = run.log;
  TraceF(run, "■■.ProduceTABLE / %d", t);
  if (t < 1 || t > MaxTables) {
    TraceF(run, "エラー 階層テーブルNo :%d", t);
    return false;
  }
  // glDone marks the table as produced in this record. A table that nests itself, directly or
  // through others, therefore stops here and is not walked again.
  if (run.glDone[t]) {
    log.LogOut("glDone ))))))))))))))))))))))))))))))) ");
    return false;
  }
  run.glDone[t] = true;
  TraceF(run, "glDone[%d]:TRUE", t);
  // The count is raised even for calls that get past glDone only. Once more than
  // MaxTablesPerRecord tables have been produced, further tables write nothing.
  if (++run.produceCount > MaxTablesPerRecord) {
    log.LogOut("Loop Over");
    return false;
  }
  LazyArray<TDParm>& cells = run.arTDParm[t];
  // Cell numbers run from 4 to the count + 3; cells beyond the array are not there.
  const int lastCell = std::min(run.curTDNumber[t] + 3, static_cast<int>(cells.size()) - 1);
  // Every row and column is computed before anything is written. A failure here returns before any
  // of the table's text is added.
  for (int k = 4; k <= lastCell; ++k) {
    int row = 0, column = 0;
    if (!CellToRowCol(run, t, k, row, column)) {
      log.LogOut("★重大エラー 終了============================================★");
      return false;
    }
    cells[k].row = row;
    cells[k].col = column;
  }
  bool answer = false;
  int previousRow = -1;
  for (int k = 4; k <= lastCell; ++k) {
    const TDParm& cell = cells[k];
    try {
      if (log.LogEnabled())
        TraceF(run, "%s<!------【%d】--- 行:%d 列:%d------>%s", kCrLf, k, cell.row, cell.col,
                       kCrLf);
      if (cell.row == 0) continue;
      // A change of row closes the previous row, or writes "<br>" when there is no table markup,
      // and opens the next. The first row only logs before it opens.
      if (cell.row != previousRow) {
        if (previousRow == -1) log.LogOut(" *********** </TR><TR> ************");
        if (previousRow != -1) AddItemText(run, run.glNoTable ? "<br>" : "</TR>");
        previousRow = cell.row;
        if (!run.glNoTable) AddItemText(run, "<TR>");
      }
      // This check comes after the row check, so a cell hidden by another cell's span still starts
      // its row.
      if (cell.span > 0) {
        TraceF(run, " Hidden by Span gNum:%d", k);
        continue;
      }
      std::string member = FixedText(cell.member, sizeof cell.member);
      std::string tag;
      // A cell whose span is -2, or whose member list is empty, still writes its tag and its end
      // tag. This keeps the grid's shape.
      if (cell.span == -2 || member.empty()) {
        TraceF(run, "No Data(gNum:%d) member:%s dairi:%d", k, member.c_str(), cell.span);
        if (!run.glNoTable) {
          SetFormatTDParm(run, cell, tag);
          AddItemText(run, tag + tblCellEndTags[0]);
        }
        continue;
      }
      if (!run.glNoTable) {
        SetFormatTDParm(run, cell, tag);
        AddItemText(run, tag);
      }
      TraceF(run, "◇◇◇arTDParm[TBLNumber][%d]行:%d 列:%d  sMember:%s  ◆◆◆", k, cell.row,
                     cell.col, member.c_str());
      HyoujiItem(run, member, t);
      // The end tag follows the same kind choice as the opening tag: kind 0 takes
      // tblCellEndTags[1] and any other kind takes tblCellEndTags[2].
      if (!run.glNoTable) AddItemText(run, cell.kind == 0 ? tblCellEndTags[1] : tblCellEndTags[2]);
      answer = true;
    } catch (...) {
      TraceF(run, "syserror ****** %s<!------【%d】--- 行:%d 列:%d------>%s", kCrLf, k,
                     cell.row, cell.col, kCrLf);
    }
  }
  if (!run.glNoTable) AddItemText(run, "</TR>");
  log.LogOut(" ****************** END OF TABLE *********");
  // The whole table's collected text goes to the page here, after the last row is closed.
  FlushItemText(run);
  log.LogOut(" End WriteTableProduce");
  return answer;
}

// The members are ";"-separated item numbers, for example "3;-;5". A "-" writes a line break; any
// other piece that is not a number writes nothing.
bool HyoujiItem(LantrelRun& run, const std::string& members, int t) {
  foundation::TraceLog& log = run.log;
  if (log.LogEnabled()) log.LogOut(".HyoujiItem ********************** :" + members);
  bool answer = false;
  std::string rest = members, piece;
  const int last = run.LastItem();
  while (!rest.empty()) {
    foundation::SplitAt(";", rest, piece);
    try {
      int ix = StrToIntDef(piece, 0);
      TraceF(run, " ix:%d", ix);
      if (ix == 0) {
        if (piece == "-"sv) {
          AddItemText(run, "<BR>");
          answer = true;
        }
        continue;
      }
      // A member that names no item of the table writes nothing.
      if (ix < 1 || ix > last) continue;
      TArFormRow& item = run.arForm[ix];
      std::string colour;
      GetItemColour(run, item[FM_OPTION], colour);
      TraceF(run, "%s<- %d -> Option:%s", colour.c_str(), ix, item[FM_OPTION].c_str());
      // A record-footer item that is not hidden is left out of the cell.
      if (IsAttr(item[ColAttr], attr::RecordFooter) && item[FM_HIDE] != "on"sv) {
        TraceF(run, "RecFooter[%d]:%s ", ix, item[FM_VALUE].c_str());
        continue;
      }
      const std::string cont = foundation::jTrim(item[FM_CONT]);
      // An item with cont "0" is written only at a key break, when the next record's key differs.
      // An item with cont "-1" is written only when the key differs from the previous record's
      // key.
      if (cont == "0"sv && run.curKey == run.glNextKey) {
        TraceF(run, " [%d]▲▲ not キーBreak（RecordBreak）%s", ix, run.curKey.c_str());
        continue;
      }
      if (cont == "-1"sv && run.curKey == run.prevKey) {
        TraceF(run, " [%d]□□ 同一キー（SameKey）%s", ix, run.curKey.c_str());
        continue;
      }
      // A table column that is not a number counts as table 1. An item that has a colour is
      // written whatever table it names.
      int itemTable = StrToIntDef(item[ColTable], 1);
      if (colour.empty() && itemTable != t) {
        TraceF(run, " TableNumber:Unmatch:%d", itemTable);
        continue;
      }
      // A nested-table item opens the table named in its related column inside this cell.
      if (IsAttr(item[ColAttr], attr::NestedTable) && item[FM_HIDE] != "on"sv &&
          item[ColRelated] != "0"sv) {
        TraceF(run, "階層Table指定 ix:%d  ", ix);
        OutLine(run, std::string(kCrLf) + Format("<!----階層TABLE--  ix:%d  ----->", ix));
        std::string attributes = item[FM_VALUE].empty() ? std::string() : " " + item[FM_VALUE];
        if (!run.glNoTable) AddItemText(run, kCrLf + Format("<table%s><TBODY ALIGN=LEFT>", attributes.c_str()));
        FlushItemText(run);
        int nested = 0;
        if (IsIntegerText(item[ColRelated], nested)) {
          answer = ProduceTABLE(run, nested);
          if (!run.glNoTable) AddItemText(run, "</TBODY></table>");
        } else {
          log.LogOut("エラー 階層テーブルNo :" + item[ColRelated]);
        }
        // The item's FM_HIDE value is saved, then set to "on", so the item is not produced again
        // in this record. RestoreNestedTables puts the saved value back.
        run.nestedDone.emplace_back(ix, item[FM_HIDE]);
        item[FM_HIDE] = "on";
        TraceF(run, "処理済:  arForm[%d][FM_HIDE]", ix);
        continue;
      }
      // A line break follows each item, whether or not WriteItemData wrote anything.
      if (WriteItemData(run, ix, colour)) answer = true;
      AddItemText(run, kCrLf);
    } catch (...) {
      log.LogOut("syserror ***** (HyoujiItem)");
    }
  }
  return answer;
}

// Saved values are put back in the order they were saved, and entries whose index lies outside
// arForm are skipped. The list is emptied, so the next record starts with none.
void RestoreNestedTables(LantrelRun& run) {
  for (const auto& done : run.nestedDone)
    if (done.first >= 1 && done.first < static_cast<int>(run.arForm.size()))
      run.arForm[done.first][FM_HIDE] = done.second;
  run.nestedDone.clear();
}

}  // namespace output_engine
