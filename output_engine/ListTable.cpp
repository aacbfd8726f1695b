// ListTable: the record-list table (see ListTable.h).
#include "output_engine/RecTrace.h"
#include "output_engine/ListTable.h"

#include <algorithm>

#include "foundation/FieldSplit.h"
#include "foundation/Format.h"
#include "output_engine/FmForm.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Paths.h"

namespace output_engine {

using foundation::Format;
using foundation::jFind;

namespace {

// The colour after "<n>=" in text, up to the next ";": " bgcolor=" and the colour, and text cut
// after the mark. Nothing changes when the mark is missing.
void TakeColour(const std::string& mark, std::string& text, std::string& colour) {
  // Cuts text just after the mark, so a later search sees only what followed it. The colour runs
  // to the next ";", or to the end when no ";" follows. For example, with mark "1=" and text
  // "0=red;1=blue;", text becomes "blue;" and colour becomes " bgcolor=blue".
  size_t at = jFind(mark, text);
  if (at == std::string::npos) return;
  text.erase(0, at + mark.size());
  colour = " bgcolor=" + text.substr(0, text.find(';'));
}

// Steps by whole characters (CharSize) so that only single-byte ASCII letters are raised and the
// bytes inside a multibyte character stay as they are. A step of 0 ends the loop rather than
// repeating the same position forever.
std::string Upper(const std::string& text) {
  std::string up = text;
  for (size_t i = 0, step = 0; i < up.size(); i += step) {
    step = foundation::CharSize(up, i);
    if (step == 0) break;
    if (up[i] >= 'a' && up[i] <= 'z') up[i] = static_cast<char>(up[i] - 'a' + 'A');
  }
  return up;
}

// The tag is upper-cased before an exact comparison, so the list's words must be upper-case to
// match. The tag's own spelling is kept by the callers.
template <size_t N>
bool InList(const std::string& tag, const char* const (&list)[N]) {
  const std::string up = Upper(tag);
  for (const char* word : list)
    if (up == word) return true;
  return false;
}

// Names compared with ASCII letters folded, as the folder listings of the system order them.
bool FoldedLess(const std::string& a, const std::string& b) {
  // Compares byte by byte with only A–Z folded to lower case. Where one name is a prefix of the
  // other, the shorter sorts first, so "abc" comes before "ABCD".
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

// Every item in 1..min(count, last row) with the list-colours attribute is read in turn. The last
// such item sets colourItem and the background. A colour is overwritten only when that item's
// value has its mark. The unnamed int parameter is not read.
void SetTableColor(LantrelRun& run, const TArForm& table, int count, int, int& colourItem,
                   std::string& background, std::string& colour0, std::string& colour1,
                   std::string& colour2) {
  foundation::TraceLog& log = run.log;
  log.LogOut(".SetTableColor(WbPreview)");
  background.clear();
  colour0.clear();
  colour1.clear();
  colour2.clear();
  TraceF(run, "start:%d  end:%d", 1, count);
  const int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    const TArFormRow& item = table[i];
    if (!IsAttr(item[ColAttr], attr::ListColours)) continue;
    colourItem = i;
    // The marks are taken in the order 0, 1, 2 from one shrinking copy, so each is found only
    // after the previous one. With "1=blue;0=red", cutting at "0=" leaves "red", and colour1 stays
    // empty.
    std::string rest = item[FM_VALUE];
    if (jFind("0=", rest) != std::string::npos) {
      TakeColour("0=", rest, colour0);
      log.LogOut(" 0=" + colour0);
    }
    if (jFind("1=", rest) != std::string::npos) {
      TakeColour("1=", rest, colour1);
      log.LogOut(" 1=" + colour1);
    }
    if (jFind("2=", rest) != std::string::npos) {
      TakeColour("2=", rest, colour2);
      log.LogOut(" 2=" + colour2);
    }
    if (!item[FM_OPTION].empty()) background = " bgcolor=" + item[FM_OPTION];
  }
  // Without a "2=" colour, the second record row takes the first row's colour.
  if (colour2.empty()) colour2 = colour1;
  TraceF(run, " bgcol:%s  col1:%s  col2:%s", background.c_str(), colour1.c_str(),
         colour2.c_str());
}

// Scans every item before writing anything: the last list-header item gives the header text, its
// option and tblColor[0]. A footer item sets tblColor[3] and either the @SUM/@AVE footer or the
// per-item sums. Nothing is written without a header, though the footer setup has still happened.
// The TABLE and TBODY opened here are left open.
void ShowTableHeader(LantrelRun& run, const TArForm& table, int count, std::string& headerOption,
                     bool& footerFlag, short& headerCells, std::string& rowTag) {
  foundation::TraceLog& log = run.log;
  log.LogOut(" .ShowTableHeader");
  footerFlag = false;
  headerCells = 0;
  bool sortLinks = false;
  std::string header;
  bool headerIsArgument = false;  // the caller's argument: each cell a text value
  const int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    // A failing item is traced and skipped, so the remaining items are still scanned.
    try {
      const TArFormRow& item = table[i];
      const std::string& attr = item[ColAttr];
      if (IsAttr(attr, attr::SortLinks) && item[FM_OPTION] == "SORTNUM") {
        sortLinks = true;
        log.LogOut(" SortNum指定");
      }
      if (IsAttr(attr, attr::ListHeader)) {
        header = item[FM_VALUE];
        headerIsArgument = IsArgumentItem(run, i);
        headerOption = item[ColRelated];
        run.tblColor[0] = " bgcolor=" + item[FM_OPTION];
        TraceF(run, " bgColor  tblColor[%d]:%s", 0, run.tblColor[0].c_str());
      } else if (IsAttr(attr, attr::ListFooter)) {
        const std::string& footer = item[FM_VALUE];
        run.tblColor[3] = " bgcolor=" + item[FM_OPTION];
        if (jFind("@SUM", footer) != std::string::npos ||
            jFind("@AVE", footer) != std::string::npos)
          SetShuukeiFooter(run, footer, footerFlag);
        else if (jFind("@", footer) != std::string::npos)
          run.SumEnabled = SumRecordSetup(run, count, footer);
      }
    } catch (...) {
      TraceF(run, " Error : %d", i);
    }
  }
  if (header.empty()) return;
  OutLine(run, "<TABLE style=\"FONT-SIZE:100%\"><TBODY ALIGN=LEFT>");
  log.LogOut("<TABLE> ////////////////////////////////");
  log.LogOut("  " + header);
  rowTag = "<tr" + run.tblColor[0] + ">";
  OutLine(run, rowTag);
  // Each column would carry its own sort number; no column has one, so every link sorts by 0.
  const int sortNumber = 0;
  // Each non-empty ";" piece becomes one cell, and headerCells counts the cells written.
  for (std::string& piece : foundation::SplitFieldsOnce(header, ';')) {
    if (piece.empty()) continue;
    log.LogOut(" AddTableItem :" + piece);
    // A header that is the caller's argument is put in as a text value, escaped where it lands.
    // Otherwise it is the form's markup.
    const foundation::FilledText heading = headerIsArgument
                                               ? foundation::FilledText() + foundation::PageValue::Text(piece)
                                               : foundation::FilledText(foundation::TemplateText::FromFile(piece));
    if (sortLinks) {
      // The program, the site user and the entry are the caller's arguments: values of the
      // link, escaped where they land; the heading is the form's own markup.
      using foundation::PageValue;
      const foundation::FilledText link =
          "<a href=\"" + PageValue::Address(run.pgm_entry) + "?Parm=" + PageValue::Text(run.siteUser) +
          "!" + PageValue::Text(run.entryName) +
          "&Val=DATA!&SORTNUM=" + foundation::Built(std::to_string(sortNumber)) + "\">" +
          heading + "</a>";
      log.LogOut(link.Join());
      OutLandedLine(run, "<td>" + link + "</td>");
      ++headerCells;
      continue;
    }
    OutLandedLine(run, "<td>" + heading + "</td>");
    ++headerCells;
  }
  OutLine(run, "</tr>");
}

bool SumRecordSetup(LantrelRun& run, int count, const std::string& definition) {
  run.log.LogOut("  .SumRecordSetup " + definition);
  // count is clamped to 0..LastItem(), so the sum arrays never reach past the item table.
  count = std::max(0, std::min(count, run.LastItem()));
  // -1 marks an item without a total. tblSumOn tells the marked ones apart, because a total itself
  // may be -1.
  run.tblSum.assign(count + 1, -1);
  run.tblSum[0] = 0;
  run.tblSumOn.assign(count + 1, 0);
  bool any = false;
  for (const std::string& piece : foundation::SplitFieldsOnce(definition + ";", ';')) {
    size_t at = jFind("@", piece);
    if (at == std::string::npos) continue;
    // The number after "@" picks the item. With count 4, "@3;@5" marks item 3 and drops 5. A
    // non-number after "@" reads as 0.
    int n = foundation::StrToIntDef(piece.substr(at + 1), 0);
    if (n < 0 || n > count) continue;
    run.tblSum[n] = 0;
    run.tblSumOn[n] = 1;
    any = true;
  }
  return any;
}

// Only sets the flag and traces which pieces are "@SUM" or "@AVE". It always returns true, and the
// traced count is one more than the pieces.
bool SetShuukeiFooter(LantrelRun& run, const std::string& definition, bool& flag) {
  run.log.LogOut(".SetShuukeiFooter " + definition);
  flag = true;
  std::vector<std::string> pieces = foundation::SplitFieldsOnce(definition, ';');
  TraceF(run, "Count:%d", static_cast<int>(pieces.size()) + 1);
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k] == "@SUM") TraceF(run, "◎ arFoot[%d]= SUM", static_cast<int>(k));
    if (pieces[k] == "@AVE") TraceF(run, "▲ arFoot[%d]= AVE", static_cast<int>(k));
  }
  return true;
}

// Each known code writes one field of table 1's attributes: "392" with "80%" sets FmTBL[1][8],
// WIDTH. A BORDER of "-1" also turns the table off for the run. An unknown code changes nothing
// and returns false.
bool SetTableFormat(LantrelRun& run, int, const std::string& code, const std::string& value) {
  // Fields in the order of the table-tag attribute names: 0 BORDER, 1 BORDERCOLOR,
  // 6 CELLPADDING, 7 CELLSPACING, 8 WIDTH, 9 HEIGHT, 10 ALIGN, 13 BGCOLOR.
  static constexpr struct {
    const char* code;
    int field;
  } kCodes[] = {{"389", 0}, {"390", 1}, {"391", 13}, {"392", 8},
                {"393", 9}, {"394", 6}, {"395", 7},  {"396", 10}};
  for (const auto& c : kCodes) {
    if (code != c.code) continue;
    run.FmTBL[1][c.field] = value;
    if (c.field == 0 && value == "-1") {
      run.glNoTable = true;
      run.log.LogOut("glNoTable : True");
    }
    TraceF(run, ".SetTableFormat.. FmTBL[%d]:%s  (%s)", 1, value.c_str(), code.c_str());
    return true;
  }
  return false;
}

void TsuginoPageOut(LantrelRun& run, int doneCount, const std::string& doneKey) {
  run.log.LogOut(".TsuginoPageOut  次のページ ボタン表示");
  // The execution button is not one of the entry's items: its number is always 0.
  const int execButton = 0;
  // The numbers are written straight into the markup. Only doneKey, which comes from a record,
  // goes in as a text value so that it is escaped where it lands.
  OutLine(run, Format("<Input type=submit value=\"%s\" Name=\"%s\">", "次のページ", "NextPage"));
  OutLine(run, Format("<Input type=Hidden value=\"%d\" Name=\"%s\">", execButton, "ExecButton"));
  OutLine(run, Format("<Input type=Hidden value=\"%d\" Name=\"%s\">", doneCount, "DoneCount"));
  OutLandedLine(run, "<Input type=Hidden value=\"" + foundation::PageValue::Text(doneKey) + "\" Name=\"DoneKey\">");
}

bool WrapTag(const std::string& tag, std::string& open, std::string& close) {
  if (!InList(tag, tblPairTags)) return false;
  open = "<" + tag + ">";
  close = "</" + tag + ">";
  return true;
}

bool OpenTag(const std::string& tag, std::string& open) {
  if (!InList(tag, tblSingleTags)) return false;
  open = "<" + tag + ">";
  return true;
}

bool ApplyTagList(const std::string& list, std::string& open, std::string& close) {
  open.clear();
  close.clear();
  for (const std::string& tag : foundation::SplitFieldsOnce(list + ";", ';')) {
    std::string o, c;
    if (WrapTag(tag, o, c)) {
      open += o;
      close.insert(0, c);  // the last tag opened is the first one closed
    } else if (OpenTag(tag, o)) {
      open += o;
    }
  }
  return !open.empty();
}

void FormatAttr(const std::string& name, const std::string& value, std::string& result) {
  // An empty value gives no attribute at all; "width" and "80" give ' width="80"'.
  result = value.empty() ? std::string() : " " + name + "=\"" + value + "\"";
}

bool DisplayEntryList(LantrelRun& run, bool, const std::string& folder,
                      std::vector<std::string>& list, std::string& message) {
  run.log.LogOut("DisplayEntryList " + folder);
  // A missing folder leaves list untouched and returns false with the message.
  if (!platform::DirExists(folder)) {
    message = "ディレクトリが見つかりません" + folder;
    return false;
  }
  list.clear();
  // The folder, then its first subfolder, then that one's first subfolder, and so on; the
  // depth is bounded so that a folder link pointing back up cannot keep the walk going.
  std::string dir = folder;
  // Each pass lists the folder's *.dat names and then goes down into one subfolder only.
  for (int depth = 0; depth < 32 && !dir.empty(); ++depth) {
    for (const std::string& name : platform::ListDir(dir, "*.dat")) list.push_back(name);
    // Names starting with "." are dropped. The subfolder taken is the first by folded order.
    std::vector<std::string> subs = platform::ListDir(dir, "*", false, true);
    subs.erase(std::remove_if(subs.begin(), subs.end(),
                              [](const std::string& s) { return s.empty() || s[0] == '.'; }),
               subs.end());
    if (subs.empty()) break;
    dir = platform::JoinPath(dir, *std::min_element(subs.begin(), subs.end(), FoldedLess));
  }
  // A sorted list keeps one line per name (names equal but for case are one name).
  std::stable_sort(list.begin(), list.end(), FoldedLess);
  list.erase(std::unique(list.begin(), list.end(),
                         [](const std::string& a, const std::string& b) {
                           return !FoldedLess(a, b) && !FoldedLess(b, a);
                         }),
             list.end());
  return true;
}

}  // namespace output_engine
