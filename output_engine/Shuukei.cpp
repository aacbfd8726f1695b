// Shuukei: sums, key range and footers (see Shuukei.h).
#include "output_engine/RecTrace.h"
#include "output_engine/Shuukei.h"

#include "output_engine/FileSearch.h"

#include <algorithm>

#include "foundation/FieldSplit.h"
#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/SysVars.h"

namespace output_engine {

using foundation::Format;
using foundation::jFind;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An amount as the sums count it. An amount item is written with grouping commas by then
// ("1,700"); a number grouped correctly is read without its commas, any other text as it is.
int SumAmount(const std::string& text) {
  // Text without commas is read directly, and a non-number counts 0.
  if (text.find(',') == std::string::npos) return foundation::StrToIntDef(text, 0);
  size_t p = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t lead = 0;
  while (p + lead < text.size() && IsDigit(text[p + lead])) ++lead;
  // The group before the first comma must have one to three digits, after an optional sign.
  // "1234,567" counts 0.
  if (lead < 1 || lead > 3) return 0;
  std::string plain = text.substr(0, p + lead);
  // Each further group must be a comma followed by exactly three digits, ending at the text's end.
  // "1,700" becomes 1700, while "12,34" and "1,70a" count 0.
  for (size_t q = p + lead; q < text.size(); q += 4) {
    if (text[q] != ',' || q + 4 > text.size() || !IsDigit(text[q + 1]) || !IsDigit(text[q + 2]) ||
        !IsDigit(text[q + 3]))
      return 0;
    plain.append(text, q + 1, 3);
  }
  return foundation::StrToIntDef(plain, 0);
}

// The footer definition: the value of the last item of attribute 384.
std::string FooterDefinition(const LantrelRun& run) {
  std::string definition;
  const int last = run.LastItem();
  // Every item is checked, so the last item with the attribute decides the definition.
  for (int i = 1; i <= last; ++i)
    if (IsAttr(run.arForm[i][ColAttr], attr::ListFooter)) definition = run.arForm[i][FM_VALUE];
  return definition;
}

// Writes the sum row of the definition into the page buffer.
void WriteSumRow(LantrelRun& run, const std::string& definition) {
  OutLine(run, Format("<tr align=right %s>", run.tblColor[3].c_str()));
  std::vector<std::string> pieces = foundation::SplitFieldsOnce(definition, ';');
  // One cell per column of table 1; a table has at most as many columns as it has cells.
  const int columns = std::min(run.glRetsu[1], MaxCells);
  for (int c = 0; c < columns; ++c) {
    std::string piece = c < static_cast<int>(pieces.size()) ? pieces[c] : std::string();
    // A piece holding "@" is replaced by the total it names, and any non-empty cell is made bold.
    if (jFind("@", piece) != std::string::npos) {
      std::string replaced;
      ReplaceSumRecord(run, piece, replaced);
      piece = replaced;
    }
    if (!piece.empty()) piece = "<b>" + piece + "</b>";
    OutCell(run, 1, piece);
  }
  OutLine(run, "</tr>");
}

}  // namespace

void ShuukeiShori(LantrelRun& run) {
  run.log.LogOut("ShuukeiShori");
  // Totals grow only while EnzanKyoka is set; each call adds the current record's values once.
  if (!run.EnzanKyoka) return;
  // The bound keeps i inside tblSumOn even when the table has more items than sum flags.
  const int last = std::min(run.LastItem(), static_cast<int>(run.tblSumOn.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    if (!run.tblSumOn[i]) continue;
    run.tblSum[i] += SumAmount(run.arForm[i][FM_VALUE]);
    TraceF(run, "   ■■　　tblSum[%d]:%lld", i, run.tblSum[i]);
  }
}

void ReplaceSumRecord(LantrelRun& run, const std::string& cell, std::string& result) {
  run.log.LogOut("  ReplaceSumRecord " + cell);
  size_t at = jFind("@", cell);
  if (at == std::string::npos) {
    result = cell;
    return;
  }
  // The text before the first "@" is kept, and the item number follows it. For "Total@5" with
  // tblSum[5] = 1700 on a Money item, the result is "Total1,700". A non-number after "@" leaves
  // just "Total".
  result = cell.substr(0, at);
  int n = 0;
  if (!IsIntegerText(cell.substr(at + 1), n)) return;
  // Only an item that the sum definition set up has a total; any other number adds nothing.
  if (n < 1 || n > run.LastItem() || n >= static_cast<int>(run.tblSumOn.size()) ||
      !run.tblSumOn[n])
    return;
  const long long total = run.tblSum[n];
  result += IsAttr(run.arForm[n][ColAttr], attr::Money) ? AddCommas(Format("%lld", total))
                                                        : Format("%lld", total);
}

void ShowTableFooter(LantrelRun& run) {
  run.log.LogOut(".ShowTableFooter");
  // The flag is cleared first, so a page with no footer definition leaves nothing for
  // FillTableFooter to replace.
  run.sumRowWritten = false;
  const std::string definition = FooterDefinition(run);
  if (definition.empty() || definition == "$NONE") return;
  run.log.LogOut("  " + definition);
  // The row's byte range in OutBuf is kept so that FillTableFooter can later overwrite it with the
  // final totals.
  run.sumRowAt = run.OutBuf.size();
  WriteSumRow(run, definition);
  run.sumRowEnd = run.OutBuf.size();
  run.sumRowWritten = true;
  run.log.LogOut("End ShowTableFooter");
}

void FillTableFooter(LantrelRun& run) {
  if (!run.sumRowWritten || !run.SumEnabled) return;
  run.sumRowWritten = false;
  // The flag is cleared before the range check, so the row is replaced at most once per
  // ShowTableFooter. A range the buffer no longer holds is left alone.
  if (run.sumRowAt > run.sumRowEnd || run.sumRowEnd > run.OutBuf.size()) return;
  // The row is built on its own and put in place of the one written before the records.
  std::string page;
  // Swapping the page and its spans out lets WriteSumRow build the new row in an empty buffer,
  // with spans counted from 0.
  page.swap(run.OutBuf);
  std::vector<foundation::ValueSpan> pageSpans;
  pageSpans.swap(run.pageSpans);
  WriteSumRow(run, FooterDefinition(run));
  std::string row;
  row.swap(run.OutBuf);
  run.OutBuf.swap(page);
  run.OutBuf.replace(run.sumRowAt, run.sumRowEnd - run.sumRowAt, row);
  // The values' spans: the old row's dropped, the new row's in its place, the later ones moved.
  std::vector<foundation::ValueSpan> rowSpans;
  rowSpans.swap(run.pageSpans);
  for (const foundation::ValueSpan& span : pageSpans) {
    // This relies on the spans being ordered by start, so copying stops at the first one that
    // reaches the old row.
    if (span.begin >= run.sumRowAt) break;
    run.pageSpans.push_back(span);
  }
  for (foundation::ValueSpan span : rowSpans) {
    span.begin += run.sumRowAt;
    span.end += run.sumRowAt;
    run.pageSpans.push_back(span);
  }
  for (foundation::ValueSpan span : pageSpans) {
    if (span.begin < run.sumRowEnd) continue;
    // Later spans shift by the change in row length. With the row at 100 to 150 and a new row of
    // 70 bytes, a span at 200 moves to 220.
    span.begin = span.begin - run.sumRowEnd + run.sumRowAt + row.size();
    span.end = span.end - run.sumRowEnd + run.sumRowAt + row.size();
    run.pageSpans.push_back(span);
  }
  run.log.LogOut("End ShowTableFooter (page totals)");
}

bool GetRecordFooter(LantrelRun& run) {
  const int last = run.LastItem();
  // Only the first visible item with the RecordFooter attribute is appended; the scan returns
  // right after it.
  for (int i = 1; i <= last; ++i) {
    const TArFormRow& item = run.arForm[i];
    if (!IsAttr(item[ColAttr], attr::RecordFooter) || item[FM_HIDE] == "on") continue;
    run.recFooter.Append(ItemMarkup(run, i));
    TraceF(run, ".GetRecordFooter[%d]:%s", i, run.recFooter.Join().c_str());
    return true;
  }
  return false;
}

void AddPageFooter(LantrelRun& run, int index, foundation::FilledText& footer) {
  TraceF(run, " ●●　PageFooter : %d", index);
  if (index < 1 || index > run.LastItem()) {
    run.log.LogOut(" ※※※　Invalid  (AddPageFooter)");
    return;
  }
  const TArFormRow& item = run.arForm[index];
  // A hidden Label is not appended; it falls through to the invalid trace.
  if (item[FM_TYPE] == "Label" && item[FM_HIDE] != "on") {
    footer.Append(ItemMarkup(run, index));
  } else if (item[FM_TYPE] == "Submit") {
    foundation::FilledText button;
    GetWriteSubmit(run, index, button);
    footer.Append(button);
  } else {
    run.log.LogOut(" ※※※　Invalid  (AddPageFooter)");
  }
  run.log.LogOut("  => " + footer.Join());
}

void GetWriteSubmit(LantrelRun& run, int index, foundation::FilledText& button) {
  TraceF(run, "GetWriteSubmit %d", index);
  if (index < 1 || index > run.LastItem()) return;
  const TArFormRow& item = run.arForm[index];
  const std::string& caption = item[FM_VALUE];
  int number = index;
  // When ColRelated holds no variable, the button is that text as a template, and the caption is
  // not used. Otherwise number may be replaced by ExtractVariable.
  if (!ExtractVariable(run, item[ColRelated], number)) {
    button = foundation::FilledText(foundation::TemplateText::FromFile(item[ColRelated]));
    return;
  }
  // The caption's "&LT;" and "&GT;" stand for brackets; the page context escapes it again.
  using foundation::PageValue;
  const PageValue shown = PageValue::Text(DecodedBrackets(caption));
  if (IsAttr(item[ColAttr], attr::ResetButton)) {
    // A reset button with an empty caption gets no value attribute.
    button = caption.empty() ? foundation::FilledText("<Input type=reset >")
                             : "<Input type=reset value=\"" + shown + "\">";
  } else {
    // The submit name is the item type, ":", the number and the current key, for example
    // "Submit:4" followed by the key.
    button = foundation::Built(Format("<Input type=submit name=\"%s:%d", item[FM_TYPE].c_str(), number)) +
             PageValue::Text(DecodedBrackets(run.curKey)) + "\" value=\"" + shown + "\">\r\n";
  }
}

void SetKeyMax(LantrelRun& run, int largestKey, int smallestKey, const std::string& nextKey) {
  foundation::TraceLog& log = run.log;
  log.LogOut(".SetKeyMax   nextkey(syskey):" + nextKey);
  long long largest = largestKey, smallest = smallestKey;
  // The lower bound comes from largestKey before the swap below. A negative result becomes 1,
  // while exactly 0 stays 0.
  long long lower = largest - run.PageBreak;
  if (lower < 0) lower = 1;
  TraceF(run, " kmax:%lld  kmin:%lld mink:%lld", largest, smallest, lower);
  if (largest < smallest) std::swap(largest, smallest);
  TraceF(run, "kmax:%lld  kmin:%lld ", largest, smallest);
  // The smallest key is lowered to that bound. With keys 21 and 30 and PageBreak 10, smallest
  // becomes 20.
  smallest = std::min(smallest, lower);
  if (!run.timeReferenceItem) log.LogOut(" not glJikkouRef");
  log.LogOut(" not ReadyBreak");
  log.LogOut("curkey:" + run.curKey);
  size_t dash = run.curKey.find('-');
  int k = 0;
  // The key number after "-" in curKey widens the range. "A-35" raises the largest key to 35.
  if (dash != std::string::npos && IsIntegerText(run.curKey.substr(dash + 1), k)) {
    largest = std::max<long long>(largest, k);
    smallest = std::min<long long>(smallest, k);
  }
  if (largest == 99999) largest = 999;
  // %4.4lld pads to at least four digits, so 35 is written as "0035" and 20 as "0020".
  OutLine(run, Format("<Input type=Hidden Name=\"%s\" Value=\"%4.4lld\">", "SYSKEYMAX", largest));
  OutLine(run, Format("<Input type=Hidden Name=\"%s\" Value=\"%4.4lld\">", "SYSKEYMIN", smallest));
}

}  // namespace output_engine
