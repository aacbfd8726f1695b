// OutputItems: Output items, the file table of a pattern, and the menu and link helpers.
// The related file of a figure (its date or its line count) and the pattern of a file table come
// from values; they are taken only as plain names in their folder, so no value can reach a file
// outside the site's data.
#include "output_engine/OutputItems.h"

#include "output_engine/FileSearch.h"
#include "output_engine/ListTable.h"

#include <string_view>
#include <algorithm>
#include <vector>

#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/LinkWriter.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecTrace.h"
#include "output_engine/Settings.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Ascii.h"
#include "platform/Paths.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

namespace {

const std::string kLineBreakMark = "\x0C\x0B";

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string TimeText(const platform::LocalTime& t, bool fourDigitYear) {
  return Format("%0*d/%02d/%02d %02d:%02d:%02d", fourDigitYear ? 4 : 2,
                fourDigitYear ? t.year : t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool IsValidDate(int y, int m, int d) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + ((m == 2 && IsLeapYear(y)) ? 1 : 0);
}

int Weekday(int y, int m, int d) {  // 0 = Sunday
  static constexpr int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) --y;
  return (y + y / 4 - y / 100 + y / 400 + kOffset[m - 1] + d) % 7;
}


// A date and time as the short form writes it: y/m/d, optionally followed by h:n or h:n:s.
bool ReadDateTime(const std::string& text, int& y, int& m, int& d) {
  size_t pos = 0;
  int h = 0, n = 0, s = 0;
  if (!ReadDigits(text, pos, 4, y) || pos >= text.size() || text[pos++] != '/') return false;
  if (!ReadDigits(text, pos, 2, m) || pos >= text.size() || text[pos++] != '/') return false;
  if (!ReadDigits(text, pos, 2, d)) return false;
  if (y < 100) y += 2000;
  if (pos < text.size()) {
    if (text[pos++] != ' ' || !ReadDigits(text, pos, 2, h) || pos >= text.size() ||
        text[pos++] != ':' || !ReadDigits(text, pos, 2, n))
      return false;
    if (pos < text.size() && (text[pos++] != ':' || !ReadDigits(text, pos, 2, s))) return false;
    if (pos != text.size() || h > 23 || n > 59 || s > 59) return false;
  }
  return IsValidDate(y, m, d);
}

// The row colours of a table (" bgcolor=..." of the header and the two record rows) and the
// background colour, from the last attribute-382 item.
void TableColours(LantrelRun& run, std::string& background) {
  background.clear();
  for (auto& colour : run.tblColor) colour.clear();
  for (int i = 1; i <= run.LastItem(); ++i) {
    const TArFormRow& item = run.arForm[i];
    if (!IsAttr(item[ColAttr], attr::ListColours)) continue;
    std::string rest = item[FM_VALUE];
    for (int part = 0; part < 3; ++part) {
      const std::string mark = std::to_string(part) + "=";
      size_t at = rest.find(mark);
      if (at == std::string::npos) continue;
      rest.erase(0, at + 2);
      run.tblColor[part] = " bgcolor=" + rest.substr(0, rest.find(';'));
    }
    background = item[FM_OPTION];
  }
  if (run.tblColor[2].empty()) run.tblColor[2] = run.tblColor[1];
}

// The related data file of a figure item; false when its name is not a plain name.
bool RelatedFile(LantrelRun& run, int index, std::string& file) {
  const TArFormRow& item = run.arForm[index];
  int k = 0;
  std::string name;
  if (IsIntegerText(item[ColRelated], k) && k >= 1 && k <= run.LastItem()) {
    name = run.arForm[k][FM_REQ];
  } else {
    k = 0;
    ParmhenkanAll(run, run.arForm, item[ColRelated], name);
  }
  TraceF(run, "kr:%d  zk_update...fname:%s", k, name.c_str());
  if (!platform::IsPlainName(name)) {
    file = name;
    return false;
  }
  GetFormMasterName(run.ROOT, run.dataDir, name, ".dat", file);
  return true;
}

void WriteFileFigure(LantrelRun& run, int index, const std::string& attr) {
  std::string file;
  if (!RelatedFile(run, index, file) || !platform::FileExists(file)) {
    run.log.LogOut("★★★ File Not Exists " + file);
    AddItemText(run, "--------");
    return;
  }
  if (IsAttr(attr, attr::ModifiedTime)) {
    platform::LocalTime stamp;
    if (foundation::GetFileDateTime(file, stamp)) AddItemText(run, TimeText(stamp, false));
  } else {
    const int count = GetFileRecordCount(run, file);
    if (count < 0)
      OutReadError(run, file, true);
    else
      AddItemText(run, Format("%d", count));
  }
}

}  // namespace

bool ReadDigits(const std::string& text, size_t& pos, size_t maxDigits, int& value) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits)
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

bool WriteOutput(LantrelRun& run, int index) {
  if (index < 1 || index >= static_cast<int>(run.arForm.size())) return false;
  TArFormRow& item = run.arForm[index];
  std::string value = item[FM_VALUE];
  if (run.log.LogEnabled()) run.log.LogOut("WriteOutput " + Shown(run, foundation::jCopy(value, 1, 30)));
  const std::string& attr = item[ColAttr];
  if (IsAttr(attr, attr::ListHeader) || IsAttr(attr, attr::ListFooter) ||
      IsAttr(attr, attr::NestedTable) || IsAttr(attr, attr::NestedTableEnd))
    return false;
  if (IsAttr(attr, attr::MatchingFiles)) {
    ShowMatchingFile(run, index);
    return false;
  }
  if (IsAttr(attr, attr::ModifiedTime) || IsAttr(attr, attr::RecordCount)) {
    WriteFileFigure(run, index, attr);
    return false;
  }
  // A value of the caller's environment (the browser's name, the referring page, an address)
  // is text from outside: written with its special characters escaped, and never searched.
  const bool fromEnvironment = IsAttr(attr, attr::UserAgent) || IsAttr(attr, attr::Referer) ||
                               IsAttr(attr, attr::RemoteAddress) ||
                               IsAttr(attr, attr::ForwardedFor) || IsAttr(attr, attr::RemoteHost);
  if (run.pgm_entry != run.gwPGM) {
    if (!fromEnvironment) {
      std::string result;
      SystemHensuu(run, value, item[ColRelated], result);
      value = result;
    }
  } else if (!attr.empty() && !IsAttr(attr, attr::Label) && !IsAttr(attr, attr::DateWords) &&
             value.empty()) {
    value = item[FM_REQ];
  }
  // The value lands in HTML: an environment value as text; the values that the record engine
  // and the substitutions put into the template apart from it, each escaped once where it lands.
  // The hidden copy below carries the record engine's text and escapes it once.
  if (fromEnvironment) value = AsValue(run, value);
  int y = 0, m = 0, d = 0;
  if (IsAttr(attr, attr::DateWords) && ReadDateTime(value, y, m, d))
    value = Format("%d年%d月%d日(%s)", y, m, d, tblWeekday[Weekday(y, m, d)]);
  if (value.empty()) value = "&nbsp;";
  const std::string colour =
      item[FM_OPTION].empty() ? "" : Format(" color=\"%s\"", AttrValue(item[FM_OPTION]).c_str());
  const std::string size =
      item[FM_LEN].empty() ? "" : Format(" size=\"%s\"", AttrValue(item[FM_LEN]).c_str());
  if (!colour.empty() || !size.empty())
    value = Wrapped(run, Format("<font%s%s>", colour.c_str(), size.c_str()), value, "</font>");
  std::string open, close;
  if (!item[ColSize2].empty() && ApplyTagList(item[ColSize2], open, close))
    value = Wrapped(run, open, value, close);
  if (IsAttr(attr, attr::AutoLink)) ReplaceAutoLink(run, index, value);
  // The stored line-break marks become break tags where the text is element content.
  AddLandedText(run, ReplacedInPieces(run, value, kLineBreakMark, "<BR>", true));
  if (item[FM_HAICHI] == "HIDDEN"sv) {
    std::string name;
    GetNameField(index, run.curKey, "Output", name);
    // The record engine's text, whole, as the control's value.
    foundation::FilledText hidden(foundation::Built(Format("\r\n<Input Type=\"Hidden\" Name=\"%s\" Value=\"",
                                                           AttrValue(name).c_str())));
    if (IsPlainValue(run, item[FM_REQ]))
      hidden.AppendValue(foundation::PageValue::Text(item[FM_REQ]));
    else
      hidden.AppendValue(RecordValue(run, item[FM_REQ]));
    hidden.AppendTemplate("\">");
    AddLandedText(run, KeepFilled(run, hidden));
    run.log.LogOut(" HIDDEN出力 : " + name);
  }
  return true;
}

void ShowMatchingFile(LantrelRun& run, int index) {
  run.log.LogOut(".ShowMatchingFile");
  const TArFormRow& item = run.arForm[index];
  std::string pattern = item[FM_VALUE];
  const bool wildcard = Holds(pattern, "*");
  if (!wildcard) pattern += "*";
  const int field = foundation::StrToIntDef(item[FM_LEN], 1);
  const int limit = foundation::StrToIntDef(item[ColSize2], 99);
  const std::string folder = item[FM_OPTION].empty() ? run.dataDir : item[FM_OPTION];
  const std::string search = folder + "/" + pattern;
  std::vector<std::string> list;
  // The pattern is one name of the folder, with wildcards.
  if (platform::IsPlainName(pattern)) {
    FileList found;
    found.sorted = true;
    int count = 0;
    ListFilesWithDate(folder + "/" + pattern, count, found);
    list = found.lines;
  }
  if (list.empty()) {
    AddLandedText(run, "Not Found " + foundation::PageValue::Text(search));
    return;
  }
  std::string background;
  TableColours(run, background);
  if (!run.glNoTable) {
    AddItemText(run, Format("<Table border=1 bgcolor=\"%s\"><TBODY ALIGN=LEFT>", background.c_str()));
    AddItemText(run, Format("<tr %s><th>データ</th><th>更新時刻</th><th>見出し</th></tr>",
                            run.tblColor[0].c_str()));
  } else {
    AddItemText(run, "<br>");
  }
  const bool firstLineOnly = item[FM_LINK] != "on"sv;
  int rows = 0;
  for (auto line = list.rbegin(); line != list.rend(); ++line) {
    std::string path = *line;
    const std::string time = foundation::NextField(path, "\t");
    std::string name = platform::BaseName(path);
    std::string base = foundation::NextField(name, ".");
    if (!wildcard) {
      std::string head;
      foundation::SplitAt(item[FM_VALUE], base, head);  // base keeps what follows the pattern
    }
    FormatFileDate(base);
    const std::string& rowColour = run.tblColor[rows % 2 == 0 ? 2 : 1];
    std::string heading;
    // A listed file that could not be read shows its error, not an empty heading.
    if (GetFileField(path, field, firstLineOnly, heading) == platform::FileAnswer::Failed)
      OutReadError(run, path, true);
    // The file's name is text; a field of the site's data is HTML, as record values are.
    if (!run.glNoTable)
      AddLandedText(run, foundation::Built(Format("<tr %s><td>", rowColour.c_str())) +
                             foundation::PageValue::Text(base) +
                             foundation::Built(Format("</TD><td>%s</tD><td>", time.c_str())) +
                             RecordValue(run, heading) +
                             "</tD></tr>");
    if (++rows >= limit) break;
  }
  if (!run.glNoTable) AddItemText(run, "</TBODY></table>");
}

int GetFileRecordCount(LantrelRun& run, const std::string& path) {
  run.log.LogOut(".GetFileRecordCount " + path);
  std::string message;
  // A file that is missing counts 0; one that is there and cannot be opened or read to its end
  // has no count.
  switch (run.slots.OpenTextFileRead(foundation::kRegisterSlot, path, message)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      return 0;
    case platform::FileAnswer::Failed:
      return -1;
  }
  int count = 0;
  std::string line;
  while (run.slots[foundation::kRegisterSlot].ReadLine(line)) ++count;
  if (run.slots[foundation::kRegisterSlot].ReadFailed()) count = -1;
  run.slots[foundation::kRegisterSlot].Close();
  return count;
}

platform::FileAnswer GetFileField(const std::string& path, int field, bool firstLineOnly,
                                  std::string& value) {
  value.clear();
  platform::TextFile file;
  const platform::FileAnswer opened = file.OpenRead(path);
  if (opened != platform::FileAnswer::Present) return opened;
  std::string line;
  while (file.ReadLine(line)) {
    for (int n = 1; n < field; ++n) foundation::NextField(line, "\t");
    value = foundation::NextField(line, "\t");
    if (firstLineOnly) break;
  }
  if (!file.ReadFailed()) return platform::FileAnswer::Present;
  value.clear();
  return platform::FileAnswer::Failed;
}

void FormatFileDate(std::string& text) {
  if (text.size() < 8) return;
  for (size_t i = 0; i < 8; ++i)
    if (text[i] < '0' || text[i] > '9') return;
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
            d = std::stoi(text.substr(6, 2));
  if (IsValidDate(y, m, d)) text = Format("%04d/%02d/%02d", y, m, d);
}

void AddValParm(const std::string& list, std::string& parameter) {
  std::string rest = list + " ";
  parameter = foundation::NextField(rest, " ");
  if (rest.empty()) return;
  parameter += "&Val=";
  while (!rest.empty()) {
    std::string word = foundation::NextField(rest, " ");
    if (word.empty()) break;
    parameter += word + ";";
  }
}

void MenuDisplay(LantrelRun& run, int number, const std::string& address, const std::string& text,
                 std::string& result, const std::string& target) {
  if (run.log.LogEnabled()) {
    run.log.LogOut(Format(".MenuDisplay(WbPreview) number:%d/%s:%s ", number, address.c_str(),
                          text.c_str()));
    run.log.LogOut("端末 :0");
  }
  // The address and the text may hold values that substitutions put in: they stay apart from
  // the anchor.
  result = Joined(run, {number < 0 ? std::string() : Format("%d ", number), "<A HREF=\"", address,
                        "\"", target, ">", text, "</a>"});
}

}  // namespace output_engine
