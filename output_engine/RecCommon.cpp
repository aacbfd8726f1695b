// RecCommon: the record engine (see RecCommon.h).
#include "output_engine/RecTrace.h"
#include "output_engine/RecCommon.h"

#include "foundation/jString.h"
#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/ListTable.h"
#include "output_engine/RecCheck.h"
#include "output_engine/SelectItems.h"
#include "output_engine/Shuukei.h"
#include "output_engine/SysVars.h"
#include "output_engine/TableLayout.h"
#include "foundation/Tag.h"
#include "output_engine/WbPreview.h"
#include "output_engine/ValueLanding.h"
#include "platform/Paths.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

using foundation::jCopy;
using foundation::StrToIntDef;

namespace {


// Record key: the text before the first tab. A line without a tab is its own key, and an empty
// line has an empty key.
std::string KeyOf(const std::string& line) { return line.substr(0, line.find('\t')); }

}  // namespace

// Record header and footer text items are left out of the per-record value filling and of the
// non-table rows.
bool IsAttr380or381(const std::string& code) {
  return IsAttr(code, attr::RecordHeaderText) || IsAttr(code, attr::RecordFooterText);
}

// With no keywords every line passes. Otherwise a line passes when any of the first keywordCount
// keywords, at most MaxKeywords, occurs in it; jPos counts from 1, so a result above 0 means
// found.
bool ExistKeyword(LantrelRun& run, const std::string& line) {
  if (run.keywordCount <= 0) return true;
  run.log.LogOut("  ExistKeyword");
  for (int k = 0; k < run.keywordCount && k < MaxKeywords; ++k)
    if (foundation::jPos(run.keywords[k], line) > 0) return true;
  run.log.LogOut("  False");
  return false;
}

// Opens the data file in the data slot. An absent file returns false with a message and writes
// nothing; an unreadable one also puts the message on the page. Each item's defined value, option
// and link are saved into template columns, so every record can fill the live columns and be
// reset. The page header and, with a valid table layout, the table header come first. Records are
// then read until the file ends or a page is full, and finally the sum row is filled, the table
// closed and the page footer written.
bool ReadDataFile(LantrelRun& run, const std::string& path, std::string& message) {
  foundation::TraceLog& log = run.log;
  log.LogOut("●.ReadDataFile(%s) number " + path);
  int largest = 0, smallest = 999999;
  std::string slotMessage;
  switch (run.slots.OpenTextFileRead(foundation::kDataSlot, path, slotMessage)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = " No Data " + path;
      return false;
    case platform::FileAnswer::Failed:
      message = " ReadDataFile: " + slotMessage;
      // A data file that is there and cannot be read is no empty list: the page says so.
      OutLandedLine(run, foundation::PageValue::Text(message) + "<br>");
      return false;
  }
  platform::TextFile& file = run.slots[foundation::kDataSlot];
  run.dataKind = foundation::PasswordFileOf(path);
  // A break count below 1 is logged and replaced by 20; the run goes on with that message left
  // set.
  if (run.PageBreak < 1) {
    message = "Error Break件数";
    log.LogOut(message);
    run.PageBreak = 20;
  }
  const int last = run.LastItem();
  for (int i = 1; i <= last; ++i) {
    TArFormRow& item = run.arForm[i];
    item[ColValueTpl] = item[FM_VALUE];
    item[ColTable] = item[FM_OPTION];
    item[ColItemNo] = item[FM_LINK];
  }
  OutLandedLine(run, run.pageHeader);
  if (run.TableLayoutValid) {
    int colourItem = 0;
    std::string background, headerOption, rowTag;
    bool footerFlag = false;
    short headerCells = 0;
    SetTableColor(run, run.arForm, run.glCount, 0, colourItem, background, run.tblColor[0],
                  run.tblColor[1], run.tblColor[2]);
    ShowTableHeader(run, run.arForm, run.glCount, headerOption, footerFlag, headerCells, rowTag);
    ShowTableFooter(run);
  }
  // lineNumber counts every line read, passed over or not: the next page starts after the last.
  int lineNumber = 0, written = 0;
  bool tableOpen = false;
  std::string line, lastKey;
  run.nextPageSkip = 0;
  for (;;) {
    // recSkip N passes over N-1 lines before reading begins: recSkip 21 skips 20 lines, after
    // which recSkip is 1 and records are read.
    if (run.recSkip > 1) {
      // Lines that earlier pages showed are passed over unread (no keyword test); without a
      // log they are passed over in one go.
      if (!log.LogEnabled()) {
        // SkipLines reports how many lines it passed; fewer than wanted means the file ended,
        // which ends the loop.
        long long wanted = run.recSkip - 1, done = file.SkipLines(wanted);
        lineNumber += static_cast<int>(done);
        run.recSkip -= static_cast<int>(done);
        if (done < wanted) break;
        continue;
      }
      // With a log on, lines are skipped one by one so that each key can be traced.
      if (!file.ReadLine(line)) break;
      log.LogOut(KeyOf(line) + Format(" recskip:%d ", run.recSkip));
      ++lineNumber;
      --run.recSkip;
      continue;
    }
    if (!file.ReadLine(line)) break;
    ++lineNumber;
    if (log.LogEnabled()) log.LogOut(KeyOf(line) + Format(" recskip:%d ", run.recSkip));
    // Lines without a keyword count in lineNumber but not in written, so they neither take a page
    // slot nor reach DealRec.
    if (!ExistKeyword(run, line)) continue;
    ++written;
    // Fields are filtered by the run's tag level before the key is taken, so the key and the
    // record see the same filtered line.
    line = foundation::FilterFieldsByLevel(run.KinshiTagLevel, line);
    std::string key = KeyOf(line);
    // A key that is not a number counts as 0 for the largest and as 999999 for the smallest, so it
    // moves neither bound.
    largest = std::max(largest, StrToIntDef(key, 0));
    smallest = std::min(smallest, StrToIntDef(key, 999999));
    lastKey = key;
    DealRec(run, key, std::string(), line, tableOpen);
    // Example: PageBreak is 20 and 5 of the first 25 lines fail the keyword test, so the twentieth
    // record is written at lineNumber 25 and nextPageSkip becomes 26. Read as a recSkip, 26 passes
    // over those 25 lines. The record footer is written and the loop ends, but the closing steps
    // below still run.
    if (written == run.PageBreak) {
      log.LogOut(" PageBreak??");
      run.nextPageSkip = lineNumber + 1;
      TsuginoPageOut(run, run.nextPageSkip, key);
      GetRecordFooter(run);
      if (!run.recFooter.Empty()) {
        log.LogOut("WriteRecFooter:" + run.recFooter.Join());
        OutLandedLine(run, run.recFooter);
      }
      break;
    }
  }
  // This check runs whether the loop ended at the end of the file or on a full page. After a
  // failed read, no table close, sums or page footer are written.
  if (file.ReadFailed()) {
    // The records after the failed read are unknown: no page of a part of them.
    file.Close();
    message = " ReadDataFile: Cannot Read : " + path;
    log.LogOut(message);
    OutLandedLine(run, foundation::PageValue::Text(message) + "<br>");
    return false;
  }
  file.Close();
  TraceF(run, " PageBreak:%d  ct:%d  ", run.PageBreak, lineNumber + 1);
  // The sum row stands before the records; now that they are summed it shows their totals.
  FillTableFooter(run);
  OutLine(run, "</TBODY></TABLE>");
  SetKeyMax(run, largest, smallest, lastKey);
  OutLandedLine(run, run.pageFooter);
  log.LogOut("PageFooter:" + run.pageFooter.Join());
  log.LogOut("End ReadDatafile");
  return true;
}

// Handles one record in a fixed order: fill the items from the line, calculate, sum and check. It
// then writes the record header, the "TOP" row items, the table items and the "0" row items.
// Afterwards every item's FM_VALUE is restored from its template and FM_REQ is emptied, so the
// next record starts from the defined values. Without TBL_ALL_VALID each record gets its own
// header items, table and footer items. With it, one table stays open across records through
// tableOpen. An exception writes an error line with the key and the line, and prevKey is updated
// either way.
void DealRec(LantrelRun& run, const std::string& key, const std::string& nextKey,
             const std::string& line, bool& tableOpen) {
  foundation::TraceLog& log = run.log;
  if (log.LogEnabled())
    TraceF(run, "■■■■■.DealRec(RecCommon) key:%s; next:%s;line:%s", key.c_str(),
                   nextKey.c_str(), key.c_str());
  if (!run.TBL_ALL_VALID) OutItemsByAttr(run, attr::RecordHeader);
  const int last = run.LastItem();
  try {
    std::string oldNext = run.glNextKey;
    run.filledTexts = run.runFilledTexts;  // not the texts of the previous record
    // curKey comes from the line itself with a leading "-". glNextKey also gets "-" before
    // nextKey, which ReadDataFile passes empty.
    run.curKey = "-" + KeyOf(line);
    if (log.LogEnabled()) log.LogOut("   ★　curKey(sys_key):" + key + " glNextKey:" + oldNext);
    run.glNextKey = "-" + nextKey;
    // Snapshot of the defined values before the line's fields are substituted into them; the loop
    // after the table copies it back.
    for (int i = 1; i <= last; ++i) run.arForm[i][ColValueTpl] = run.arForm[i][FM_VALUE];
    MoveDataToOutput(run, line);
    EnzanShori(run);
    if (run.SumEnabled) ShuukeiShori(run);
    std::string message;
    // Its answer is not acted on, so a failed check never keeps the record from being written.
    CheckRecordValid(run, message);
    OutLandedLine(run, run.recHeader);
    NonTableItem(run, "TOP");
    // The table opens only while tableOpen is false. When the second and third colours are equal,
    // the table takes its attributes from SetTableParm; when they differ, it is a plain bordered
    // table.
    if (!run.glNoTable && run.TableLayoutValid && !tableOpen) {
      if (run.tblColor[1] == run.tblColor[2]) {
        std::string attributes;
        SetTableParm(run, 1, attributes);
        OutLine(run, "<TABLE " + attributes + "><TBODY ALIGN=LEFT>");
      } else {
        OutLine(run, "<TABLE Border=1><TBODY ALIGN=LEFT>");
      }
    }
    if (run.TBL_ALL_VALID) tableOpen = true;
    TableDealItemHyouji(run);
    if (!run.TBL_ALL_VALID) OutLine(run, "</TBODY></table>");
    NonTableItem(run, "0");
    for (int i = 1; i <= last; ++i) {
      run.arForm[i][FM_VALUE] = run.arForm[i][ColValueTpl];
      run.arForm[i][FM_REQ].clear();
    }
    if (!run.TBL_ALL_VALID) OutItemsByAttr(run, attr::RecordFooter);
  } catch (...) {
    // The key and the line are the record's: text on the page.
    OutLandedLine(run, foundation::FilledText() + foundation::PageValue::Text(" Error DealRecord " + key + ":" + line));
    log.LogOut("**************************** Error DealRecord " + key);
  }
  run.prevKey = run.curKey;
}

// Splits the line at tabs into arData[1..count], with count capped at MaxRecordVars. Fields are
// emptied first, so missing ones stay empty: with count 4, "7\tab\t" fills fields 1 and 2 with "7"
// and "ab" and leaves 3 and 4 empty. Fields beyond count are ignored. Each item's template with a
// "%" then goes through ConvPercentVar, then GetNarabijun, and if both fail, FM_REQ and FM_VALUE
// are emptied.
void MoveDataToOutput(LantrelRun& run, const std::string& line) {
  foundation::TraceLog& log = run.log;
  const bool tracing = log.LogEnabled();
  if (tracing) log.LogOut(Format("★.MoveDataToOutput(RecCommon) %d ", run.ValCnt) + KeyOf(line));
  const int count = std::min(run.ValCnt, MaxRecordVars);
  for (int k = 1; k <= count; ++k) run.arData[k].clear();
  size_t pos = 0;
  for (int k = 1; k <= count && pos < line.size(); ++k) {
    size_t tab = line.find('\t', pos);
    if (tab == std::string::npos) tab = line.size();
    run.arData[k].assign(line, pos, tab - pos);
    pos = tab + 1;
  }
  if (tracing) {
    // The record's passwords (the values of password items, the password fields of a register
    // of passwords) stay out of every line traced while the record is handled, whichever item
    // or routine comes to show them.
    std::vector<std::string> secrets;
    for (int k = 1; k <= count; ++k) {
      const bool secret =
          IsSecretItem(run, run.arIndex[k]) || foundation::IsPasswordField(run.dataKind, k);
      if (secret) {
        // Also as a label or an attribute shows it, escaped.
        secrets.push_back(run.arData[k]);
        for (const std::string& shown :
             {foundation::EscapeHtml(run.arData[k]), foundation::QuotesAsEntities(run.arData[k])})
          if (shown != run.arData[k]) secrets.push_back(shown);
      }
      TraceF(run, "arValue[%d]:%-16s size:%d arData[%d]:%s", k, run.arValue[k].c_str(),
                     static_cast<int>(run.arData[k].size()), k,
                     secret ? "***" : jCopy(run.arData[k], 1, 30).c_str());
    }
    // The collected texts, escaped forms included, go to the log in one call.
    log.ConcealForNow(std::move(secrets));
  }
  const int last = run.LastItem();
  for (int i = 1; i <= last; ++i) {
    TArFormRow& item = run.arForm[i];
    const std::string& type = item[FM_TYPE];
    if (IsAttr380or381(item[ColAttr]) || type == "System"sv) continue;
    MaskedTrace mask(run, IsSecretItem(run, i));
    ItemTemplates templates(run, i);
    item[FM_LINK] = item[ColItemNo];
    // SYSSUB records take an item's related column as its template, Option items excepted.
    const std::string source =
        (run.glRecord == "SYSSUB"sv && type != "Option"sv) ? item[ColRelated] : item[ColValueTpl];
    // A "%" that a value brought along (an argument's) names no variable.
    if (FilledTextOf(run, source).Holds("%")) {
      if (ConvPercentVar(run, source, item[FM_REQ])) {
        // A value from ConvPercentVar clears the link, except for Label and Image items, which
        // keep theirs.
        if (type != "Label"sv && type != "Image"sv) item[FM_LINK].clear();
      } else if (GetNarabijun(run, source, item[FM_REQ])) {
        if (tracing) TraceF(run, "  △△ arForm[%d][FM_REQ]:%s", i,
                                    IsSecretItem(run, i) ? "***" : item[FM_REQ].c_str());
      } else {
        item[FM_REQ].clear();
        item[FM_VALUE].clear();
        if (tracing) log.LogOut("  ◆NO INPUT DATA " + source);
      }
      if (tracing) {
        bool secret = IsSecretItem(run, i);
        TraceF(run, "■arForm[%d][FM_REQ]:%s value:%s", i, secret ? "***" : item[FM_REQ].c_str(),
                       secret ? "***" : item[FM_VALUE].c_str());
      }
    }
    if (item[ColTable].find('%') != std::string::npos &&
        ConvPercentVar(run, item[ColTable], item[FM_OPTION]) && tracing)
      TraceF(run, "  ▼arForm[%d][FM_OPTION] = %s", i, item[FM_OPTION].c_str());
    if (item[FM_LINK].find('%') != std::string::npos) {
      if (ConvPercentVar(run, item[FM_LINK], item[FM_LINK])) {
        if (tracing) TraceF(run, "  ★ arForm[%d][FM_LINK]:%s", i, item[FM_LINK].c_str());
      } else if (GetNarabijun(run, item[FM_LINK], item[FM_LINK]) && tracing) {
        TraceF(run, "  △ arForm[%d][FM_LINK]:%s", i, item[FM_LINK].c_str());
      }
    }
  }
  // Runs after every item is filled, so the controlling item's FM_REQ already belongs to this
  // record.
  for (int i = 1; i <= last; ++i)
    if (CheckZokuseiValueClear(run, i)) run.arForm[i][FM_REQ].clear();
}

// Replaces the first "%N" in the template parts of the text with record field N as a value, never
// touching a value filled in before, and keeps the other pieces as they were. Example: "No.%12
// end" reads "12" and puts field 12 before " end". "%5a" reads only 5, since "5a" is no integer.
// "%ab", "%0" and numbers above MaxRecordVars give false and leave result untouched.
bool GetNarabijun(LantrelRun& run, const std::string& text, std::string& result) {
  run.log.LogOut(".GetNarabijun : " + text);
  // The first "%" of the template text; a value put in before is passed over.
  const foundation::FilledText filled = FilledTextOf(run, text);
  const auto& segments = filled.Segments();
  size_t k = 0, percent = std::string::npos;
  for (; k < segments.size(); ++k) {
    if (segments[k].value) continue;
    percent = foundation::FindAtCharStart(segments[k].bytes, "%");
    if (percent != std::string::npos) break;
  }
  if (percent == std::string::npos) return false;
  const std::string& piece = segments[k].bytes;
  const std::string rest = piece.substr(percent + 1);
  // A field number is read from the first two characters, else from the first one; numbers
  // below 1 name no field, numbers beyond the record's fields give the empty text.
  int n = 0;
  size_t used = 0;
  if (rest.size() >= 2 && IsIntegerText(rest.substr(0, 2), n))
    used = 2;
  else if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9')
    n = rest[0] - '0', used = 1;
  if (used == 0 || n < 1 || n > MaxRecordVars) return false;
  foundation::FilledText out;
  for (size_t j = 0; j < segments.size(); ++j) {
    if (j != k) {
      AppendLike(out, segments[j], segments[j].bytes);
      continue;
    }
    out.AppendTemplate(foundation::Built(piece.substr(0, percent)));
    out.AppendValue(RecordValue(run, run.arData[n]));
    out.AppendTemplate(foundation::Built(rest.substr(used)));
  }
  result = KeepFilled(run, out);
  run.log.LogOut(" value2:" + Shown(run, result));
  return true;
}

// Column ColRelated names a controlling item k. Item index is cleared when k has ClearValue and an
// FM_REQ of "on" or "mail", or has KeepValue and an empty FM_REQ. A missing or out-of-range number
// clears nothing.
bool CheckZokuseiValueClear(LantrelRun& run, int index) {
  if (index < 1 || index > run.LastItem()) return false;
  int k = StrToIntDef(run.arForm[index][ColRelated], 0);
  if (k < 1 || k > run.LastItem()) return false;
  const std::string& v = run.arForm[k][FM_REQ];
  const std::string& attr = run.arForm[k][ColAttr];
  TraceF(run, "CheckZokuseiValueClear... ix:%d(%s)  kr:%d  val:%s", index,
                     run.arForm[index][ColRelated].c_str(), k,
                     IsSecretItem(run, k) ? "***" : v.c_str());
  if ((IsAttr(attr, attr::ClearValue) && (v == "on"sv || v == "mail"sv)) ||
      (IsAttr(attr, attr::KeepValue) && v.empty())) {
    run.arForm[index][FM_REQ].clear();
    run.log.LogOut(" ○●●　blErase:True");
    return true;
  }
  return false;
}

// Computes each item IsCalculated picks, with an empty label. A success becomes FM_VALUE before
// the record check; a failure puts the message on the page and leaves FM_VALUE as it was.
// DealCheck later computes these items again into FM_REQ.
void EnzanShori(LantrelRun& run) {
  run.log.LogOut("●● 演算処理？");
  const int last = run.LastItem();
  for (int i = 1; i <= last; ++i) {
    const TArFormRow& item = run.arForm[i];
    const std::string& type = item[FM_TYPE];
    const std::string& attr = item[ColAttr];
    if (!IsCalculated(type, attr)) continue;
    TraceF(run, " 演算許可？ %d", i);
    ItemTemplates templates(run, i);
    std::string message, value;
    if (EnzanCheckEntry(run, run.arForm, run.glCount, i, std::string(), value, message))
      run.arForm[i][FM_VALUE] = value;
    else
      OutLandedLine(run, "演算エラー " + foundation::PageValue::Text(message) + "<br>");
  }
}

// Always true, whatever DealCheck finds; its failures show only in the log.
bool CheckRecordValid(LantrelRun& run, std::string& message) {
  run.log.LogOut(".CheckRecordValid (RecCommon)");
  DealCheck(run, run.arForm, run.glCount, message);
  return true;
}

// Writes each non-hidden item with the attribute, one landed line per item, in table order.
void OutItemsByAttr(LantrelRun& run, int code) {
  const int last = run.LastItem();
  for (int i = 1; i <= last; ++i) {
    const TArFormRow& item = run.arForm[i];
    if (IsAttr(item[ColAttr], code) && item[FM_HIDE] != "on"sv) OutLandedLine(run, ItemMarkup(run, i));
  }
}

// Each item whose row column equals rowText exactly ("TOP" or "0" in DealRec) goes through
// WriteWebItem; header and footer text items are left out. The item text is cleared first, and
// whatever it holds afterwards is moved to the page as one line. An empty rowText writes nothing.
void NonTableItem(LantrelRun& run, const std::string& rowText) {
  if (run.log.LogEnabled())
    run.log.LogOut("................NonTableItem................. " + rowText);
  if (rowText.empty()) return;
  ClearItemText(run);
  const int last = run.LastItem();
  for (int i = 1; i <= last; ++i) {
    const TArFormRow& item = run.arForm[i];
    if (item[ColRow] == rowText && !IsAttr380or381(item[ColAttr])) WriteWebItem(run, i);
  }
  if (!run.glItemText.empty()) MoveItemText(run);
}

// System items and out-of-range indexes write nothing and return false. A Module item's own value
// is the source name handed to WriteSelect, and an empty value writes nothing. Any other item goes
// to WriteItemData with an empty second argument.
bool WriteWebItem(LantrelRun& run, int index) {
  if (index < 1 || index > run.LastItem()) return false;
  const TArFormRow& item = run.arForm[index];
  std::string value = GetItemValue(run, run.arForm, index);
  if (run.log.LogEnabled()) {
    TraceF(run, "★.WriteWebItem(RecCommon)  ix:%d  type:%s", index, item[FM_TYPE].c_str());
    TraceF(run, "value:%s  属性:%s",
                       IsSecretItem(run, index) ? "***" : jCopy(value, 1, 30).c_str(),
                       item[ColAttr].c_str());
    TraceF(run, " curkey:%s; glNextKey:%s; FM_CONT:%s; Op:%s", run.curKey.c_str(),
                       run.glNextKey.c_str(), foundation::jTrim(item[FM_CONT]).c_str(),
                       item[ColSize2].c_str());
  }
  if (item[FM_TYPE] == "System"sv) return false;
  if (IsAttr(item[ColAttr], attr::Module)) {
    run.log.LogOut(" Dynamic Module ");
    if (value.empty()) return false;
    run.log.LogOut("value:" + value);
    return WriteSelect(run, index, value);
  }
  return WriteItemData(run, index, std::string());
}

void TableDealItemHyouji(LantrelRun& run) {
  TraceF(run, "============.TableDealItemHyouji TableNumber============= :%d",
                     run.KsTBLNumber);
  // Tables past MaxTables are never produced.
  const int tables = std::min(run.KsTBLNumber, MaxTables);
  // Every table is cleared, also one above the entry's highest number that only a nested-table
  // item names, so that each record shows its nested tables.
  run.glDone.fill(false);
  // The guard against a runaway layout counts the tables of one record.
  run.produceCount = 0;
  // Tables are produced in order from 1, then the nested tables are restored.
  for (int t = 1; t <= tables; ++t) ProduceTABLE(run, t);
  RestoreNestedTables(run);
}

}  // namespace output_engine
