// CalendarItems: calendar labels and calendar selections (see CalendarItems.h).
#include "output_engine/CalendarItems.h"

#include <cerrno>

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
#include "platform/TextFile.h"

namespace output_engine {

using foundation::FilledText;
using foundation::Format;
using foundation::PageValue;
using foundation::Built;
using foundation::TemplateText;

namespace {

// Upper bound on FieldNo, the tab-separated field that SelectCalendar takes from a day file's
// first line. A value above it, or below zero, stops the selection with an error line.
constexpr int kHighestFieldNo = 20;

// Returns a copy of the text in column column of form row index of run.arForm.
std::string Column(const LantrelRun& run, int index, int column) {
  return run.arForm[static_cast<size_t>(index)][static_cast<size_t>(column)];
}

bool StartsWithNoCase(const std::string& text, const std::string& head) {
  if (text.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (platform::FoldAscii(text[i]) != platform::FoldAscii(head[i])) return false;
  return true;
}

// The text cut to its first cut bytes when cut is positive, never inside a character.
std::string CutTo(const std::string& text, int cut) {
  // A cut of zero or less keeps the whole text.
  return cut > 0 ? foundation::CutBytes(text, static_cast<size_t>(cut)) : text;
}

// A short date "yyyy/mm/dd" (a time may follow); false when the text is no date.
bool ReadShortDate(const std::string& text, int& year, int& month, int& day) {
  // A part that does not parse becomes 0 through StrToIntDef, so a missing year gives false. Text
  // after the first blank of the day part, such as a time, is dropped. The DaysPerMonth check
  // rejects a day past the month's end.
  std::string rest = foundation::jTrim(text), y, m;
  foundation::SplitAt("/", rest, y);
  foundation::SplitAt("/", rest, m);
  std::string d = rest.substr(0, rest.find(' '));
  year = foundation::StrToIntDef(y, 0);
  month = foundation::StrToIntDef(m, 0);
  day = foundation::StrToIntDef(d, 0);
  return year > 0 && month >= 1 && month <= 12 && day >= 1 &&
         day <= KvCalendar::DaysPerMonth(year, month);
}

}  // namespace

// The model is created only once per run, and later calls return at once. So DayLinkVisible is
// reset to all true only on the first call, and days hidden afterwards stay hidden.
void SetupKvCalendar(LantrelRun& run) {
  run.log.LogOut(".SetupKvCalendar");
  if (run.CalendarModel) return;
  run.CalendarModel = std::make_unique<KvCalendar>();
  // The page's date answer is not read back: every calendar starts from today.
  run.log.LogOut("glCalYMD:");
  run.log.LogOut("KvCal:Month:" + std::to_string(run.CalendarModel->Month()));
  run.DayLinkVisible.fill(true);
}

// Needs SetupKvCalendar first, since it dereferences CalendarModel. It checks days 1 through 31
// whatever the month's length. A missing file hides that day's link. A present file leaves the
// flag as it was, so it never re-shows a hidden day.
void SetVisibleDateLink(LantrelRun& run) {
  run.log.LogOut(".SetVisibleDateLink");
  const KvCalendar& cal = *run.CalendarModel;
  for (int day = 1; day <= 31; ++day) {
    // "%2.2d" pads to at least two digits, so month 4 and day 9 give "04/09.htm" after the year
    // folder.
    std::string path = run.dataDir + "/" +
                       Format("%2.2d%s%2.2d%s%2.2d", cal.Year(), "/", cal.Month(), "/", day) + ".htm";
    if (platform::FileExists(path)) {
      run.log.LogOut("Found :" + path);
    } else {
      run.DayLinkVisible[static_cast<size_t>(day)] = false;
      run.log.LogOut(" Not Exists :" + path);
    }
  }
}

// The kind and count arguments are unnamed and unused. When the file is absent, list is left as
// the caller passed it.
bool GetMonthList(LantrelRun& run, int, int year, int month, int,
                  std::array<std::string, 32>& list) {
  run.log.LogOut(".GetMonthList");
  // No list kind names a file of its own: every kind reads the data folder's ".dat".
  std::string path;
  GetFormMasterName(run.ROOT, run.dataDir, "", ".dat", path);
  platform::TextFile file;
  // An absent file counts as an empty list and returns true. Only a failed open writes the read
  // error and returns false.
  switch (file.OpenRead(path)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      run.log.LogOut("Cannot Read : " + path);
      return true;
    case platform::FileAnswer::Failed:
      OutReadError(run, path, true);
      return false;
  }
  std::string line;
  while (file.ReadLine(line)) {
    run.log.LogOut(line);
    // Fields 1 to 4 are cut at tabs into f[1]..f[4], and f[5] is the text up to the next tab, or
    // the rest. f[0] stays unused. f[2] must be a date in the requested year and month, or the
    // line is skipped.
    std::string rest = line, f[6];
    for (int i = 1; i <= 4; ++i) foundation::SplitAt("\t", rest, f[i]);
    f[5] = rest.substr(0, rest.find('\t'));
    int y = 0, m = 0, d = 0;
    if (!ReadShortDate(f[2], y, m, d) || y != year || m != month) continue;
    // The entry is key TAB f3 blank f4 TAB f5, which CalendarText splits back at its tabs. The
    // index is 1..31 because ReadShortDate checked the day. A later line for the same day
    // overwrites an earlier one.
    list[static_cast<size_t>(d)] = f[1] + "\t" + f[3] + " " + f[4] + "\t" + f[5];
    TraceF(run, "[%d]:%s", d, list[static_cast<size_t>(d)].c_str());
  }
  if (file.ReadFailed()) {
    // A failure partway through the file discards the days already stored, so a partial month is
    // never shown.
    list.fill(std::string());
    OutReadError(run, path, true);
    return false;
  }
  return true;
}

void MakeCalendarUrl(const LantrelRun& run, const std::string& link, std::string& front, std::string& url) {
  // front is cleared first, so it is set only for a relative link. For example, "page1" gives
  // front = pgm_entry and url = "?Parm=<siteUser>!page1". An absolute link or a path starting with
  // "/" goes to url unchanged.
  front.clear();
  if (StartsWithNoCase(link, "/") || StartsWithNoCase(link, "http://") ||
      StartsWithNoCase(link, "https://")) {
    url = link;
  } else {
    front = run.pgm_entry;
    url = Format("?Parm=%s!%s", run.siteUser.c_str(), link.c_str());
  }
}

void MakeCalendarCell(LantrelRun& run, bool isToday, int year, int month, int day,
                      std::string dayText, const std::string& fieldName, const std::string& colour,
                      const std::string& front, std::string link, std::string target,
                      FilledText& cell) {
  std::string opening, closing;
  if (!colour.empty()) {
    opening = Format("<font color=%s>", colour.c_str());
    closing = "</font>";
  }
  // The field name holds the record key: a value in the script string of the click handler.
  const std::string clickValue =
      "'" + foundation::EscapeJsString(Format("%4.4d", year) + "/" + std::to_string(month) + "/" + dayText) +
      "'";
  // dayText is parsed for the date key and the visibility flag. It falls back to day when it is no
  // number or lies outside 1..31, so the DayLinkVisible index stays within 1..31.
  int d = foundation::StrToIntDef(dayText, day);
  if (d < 1 || d > 31) d = day;
  const std::string dateKey = Format("%4.4d%s%2.2d%s%2.2d", year, "/", month, "/", d);
  // The bold markup is added after clickValue is built, so it reaches the cell text but not the
  // script value.
  if (isToday) dayText = "<b>" + dayText + "</b>";
  // Each cell gets its own copy of link, since link is passed by value. "$CALENDAR" in it becomes
  // this cell's padded date key.
  foundation::ReplaceAll("$CALENDAR", dateKey, link);
  // A hidden day gets coloured text with no anchor.
  if (!run.DayLinkVisible[static_cast<size_t>(d)]) {
    cell = FilledText(Built(opening + dayText + closing));
    return;
  }
  FilledText targetText(Built(target));
  // Text after the first blank of the link becomes the target attribute, replacing the caller's
  // target. Only the part before the blank stays as the address.
  size_t blank = link.find(' ');
  if (blank != std::string::npos) {
    targetText = " target=\"" + PageValue::Text(link.substr(blank + 1)) + "\"";
    link.erase(blank);
  }
  link = EncodeHrefQuotes(link);
  TraceF(run, "  entry:%s target:%s value:%s tgOption:%s", link.c_str(), targetText.Join().c_str(),
         clickValue.c_str(), run.glTgOption.c_str());
  // The front end's address is the caller's: a value at the start of the link.
  FilledText href;
  if (!front.empty()) href = href + PageValue::Address(EncodeHrefQuotes(front));
  cell = "<a href=\"" + href + Built(link) + "\" onClick=\"forms[0].elements['" +
         PageValue::Text(fieldName) + "'].value=" + Built(clickValue) + "\" " + targetText +
         ">" + Built(opening + dayText + closing) + "</a>";
}

// Scans every form item for date items whose ColRelated is "%" + name. fieldName ends as the name
// of the last match, or empty if none, and every day's onClick writes into that field.
bool CalendarText(LantrelRun& run, int index, const std::string& name, FilledText& html) {
  run.log.LogOut(".WriteCalendar " + name);
  std::string fieldName;
  for (int j = 1; j <= run.LastItem(); ++j) {
    if (Column(run, j, ColRelated) != "%" + name || !IsAttr(Column(run, j, ColAttr), attr::Date))
      continue;
    GetNameField(j, run.curKey, Column(run, j, FM_TYPE), fieldName);
    TraceF(run, " target:%d:%s  TargetOption:%s", j, fieldName.c_str(), run.glTgOption.c_str());
  }
  SetupKvCalendar(run);
  run.log.LogOut("  end(setupkvcalen)");
  // Day files are checked only when this item has a ColRelated value; otherwise every day keeps
  // its link.
  if (!Column(run, index, ColRelated).empty()) SetVisibleDateLink(run);
  KvCalendar& cal = *run.CalendarModel;

  html = FilledText();
  std::string background = Column(run, index, FM_OPTION);
  if (background.empty()) background = "#FFFFFF";
  // FM_LEN limits the list form's title and note. Zero or a value that does not parse keeps them
  // whole.
  const int cut = foundation::StrToIntDef(Column(run, index, FM_LEN), 0);
  // "#LIST" gives one row per day of the month with its month-list record; any other value gives
  // the seven-column grid.
  const bool listForm = Column(run, index, FM_HAICHI) == "#LIST";
  std::array<std::string, 32> list;
  if (listForm) {
    int width = foundation::StrToIntDef(Column(run, index, ColSize2), 0);
    std::string widthAttr = width != 0 ? Format(" width=\"%d\"", width) : std::string();
    html = html + Built(Format("<Table %s bgcolor=\"%s\" border=0><TBODY ALIGN=LEFT>", widthAttr.c_str(),
                              background.c_str()));
    int kind = foundation::StrToIntDef(Column(run, index, FM_CONT), 1);
    // An unreadable month list leaves html empty and still returns true. The error text written by
    // GetMonthList stands in the table's place.
    if (!GetMonthList(run, kind, cal.Year(), cal.Month(), 31, list)) {
      html = FilledText();
      return true;
    }
  } else {
    html = html + Built(Format("<Table bgcolor=\"%s\" border=0 cellpadding=2><TBODY ALIGN=LEFT>",
                              background.c_str()));
  }
  const std::string today = std::to_string(cal.Day());
  TraceF(run, "カレンダー 年月日:%d %d %d", cal.Year(), cal.Month(), cal.Day());

  std::string front, link;
  if (listForm) link = Column(run, index, FM_VALUE);
  else if (Column(run, index, FM_LINK).empty()) link = "javaScript:;";
  else MakeCalendarUrl(run, Column(run, index, FM_LINK), front, link);
  // ColSize2 serves twice: as the table width in list form and as the link target window.
  const std::string target = Column(run, index, ColSize2).empty()
                                 ? std::string()
                                 : " target=\"" + AttrValue(Column(run, index, ColSize2)) + "\"";

  const int year = cal.Year(), month = cal.Month(), shownDay = cal.Day();
  html = html + Built(Format("<tr bgcolor=%s><td colspan=7 align=Center><Input Type=Submit Name=\"%s\" "
                            "Value=\"%s\">",
                            AttrValue(run.calHeaderColor, true).c_str(), "PrevMonth", "前月"));
  html = html + Built(Format("<b> %d年 %d月 </b>", year, month));
  html = html + Built(Format("<Input Type=Submit Name=\"%s\" Value=\"%s\"></td></tr>", "NextMonth", "次月"));
  html = html + Built(Format("<Input Type=Hidden Name=\"%s\" Value=\"%d/%d/%d\">", "CALYMD", year, month,
                            shownDay));
  if (listForm)
    html = html + ("<tr bgcolor=\"LightCyan\"><td align=center>日</td><td>曜</td><td align=center>"
                       "事項</td><td>備考</td></tr>");

  // In the grid, row 0 is the grey heading row whose cells get no link, and rows 1 to 6 hold the
  // weeks. The list form starts at row 1 and skips empty cells, so each filled day makes one row.
  for (int r = listForm ? 1 : 0; r <= 6; ++r) {
    if (!listForm)
      html = html + (r == 0 ? TemplateText("<tr align=center bgcolor=#E1E1E1>") : TemplateText("<tr align=center>"));
    for (int c = 0; c <= 6; ++c) {
      std::string text = cal.CellText(c, r);
      if (listForm && text.empty()) continue;
      // The colour follows the column: column 0 is red, column 6 is blue, and the rest are black.
      const char* colour = c == 0 ? "#FF0000" : c == 6 ? "#0000FF" : "#000000";
      const bool isToday = text == today;
      if (!listForm) {
        FilledText cell;
        if (r > 0)
          MakeCalendarCell(run, isToday, year, month, cal.Day(), text, fieldName, colour, front, link, target,
                           cell);
        else
          cell = FilledText(Built(text));
        // An empty cell gets "&nbsp;" so the table keeps its shape.
        if (cell.Empty()) cell = FilledText("&nbsp;");
        html = html + "<td>" + cell + "</Td>";
        continue;
      }
      html = html + ("<tr>");
      html = html + Built(Format("<td align=center><Font color=%s>%s</font></Td>", colour, text.c_str()));
      html = html + Built(Format("<td><Font color=%s>%s</font></td>", colour, tblWeekday[c]));
      // A cell text that is no number falls back to day 1. Days with no record give an empty key,
      // title and note.
      const int day = foundation::StrToIntDef(text, 1);
      std::string rest = list[static_cast<size_t>(day)], key, title;
      foundation::SplitAt("\t", rest, key);
      foundation::SplitAt("\t", rest, title);
      // The front end's address is the caller's: a value at the start of the link.
      const std::string query = Format("?Parm=%s!%s&Init=CALL&SYSKEY=", run.siteUser.c_str(), link.c_str());
      // The key, title and note are fields of the site's data: the key, its quotes encoded, is
      // a value of the address, the texts are HTML as record values are.
      html = html + "<td><a href=\"" + PageValue::Address(EncodeHrefQuotes(run.pgm_entry)) +
             Built(EncodeHrefQuotes(query)) +
             PageValue::Address(EncodeHrefQuotes(key)) + "\">" + RecordValue(run, CutTo(title, cut)) +
             "</a></td><td>" + RecordValue(run, CutTo(rest, cut)) + "</td></tr>";
      html = html + ("</tr>");
    }
    html = html + ("</tr>\r\n");
  }
  html = html + ("</TBODY></table>");
  return true;
}

bool SelectCalendar(LantrelRun& run, int index) {
  // ColSize2 defaults to field 1. FM_VALUE is the day file name's prefix. itemTextBefore marks the
  // buffer length so that a read failure can cut away the options already added.
  const int fieldNo = foundation::StrToIntDef(Column(run, index, ColSize2), 1);
  const std::string suffix = Column(run, index, FM_VALUE);
  TraceF(run, ".SelectCalendar Suffix:%s FieldNo:%d", suffix.c_str(), fieldNo);
  SetupKvCalendar(run);
  run.log.LogOut("  end(setupkvcalendar)");
  const size_t itemTextBefore = run.glItemText.size();
  const KvCalendar& cal = *run.CalendarModel;
  // A suffix that is no plain name marks every day absent without opening any file, so the control
  // gets only "</SELECT>".
  const bool plain = suffix.empty() || platform::IsPlainName(suffix);
  for (int day = 1; day <= 31; ++day) {
    // Name example: suffix "ev", month 4 and day 9 give "ev", then the year, then "0409.dat" in
    // dataDir.
    std::string path = run.dataDir + "/" + suffix + Format("%2.2d%2.2d", cal.Year(), cal.Month()) +
                       Format("%2.2d", day) + ".dat";
    platform::TextFile file;
    const platform::FileAnswer opened = plain ? file.OpenRead(path) : platform::FileAnswer::Absent;
    if (opened == platform::FileAnswer::Failed) {
      CutItemText(run, itemTextBefore);
      OutReadError(run, path, false);
      return false;
    }
    if (opened == platform::FileAnswer::Absent) {
      run.DayLinkVisible[static_cast<size_t>(day)] = false;
      run.log.LogOut("  ◆Not Found:" + path);
      continue;
    }
    run.log.LogOut("  ○Found:" + path);
    std::string line;
    // A file with no line and no read failure goes on with an empty line, and so adds no option.
    if (!file.ReadLine(line) && file.ReadFailed()) {
      // No list without the day that is there: the caller closes the control.
      CutItemText(run, itemTextBefore);
      OutReadError(run, path, false);
      return false;
    }
    // The FieldNo range is checked only once a day file is found, so with no day files any FieldNo
    // passes.
    if (fieldNo > kHighestFieldNo || fieldNo < 0) {
      OutLine(run, "不正な FieldNo ");
      file.Close();
      return false;
    }
    std::string field;
    // After fieldNo cuts, field holds the fieldNo-th tab field. A FieldNo of 0 leaves it empty, so
    // no option is added.
    for (int k = 1; k <= fieldNo; ++k) foundation::SplitAt("\t", line, field);
    // The model's day, today on the first setup, is preselected.
    std::string selected = day == cal.Day() ? " SELECTED" : "";
    std::string value = Format(" Value=\"%4.4d%2.2d%2.2d\" ", cal.Year(), cal.Month(), day);
    // Days below 10 get a leading "&nbsp;" so the one- and two-digit labels line up.
    std::string label = day < 10 ? "&nbsp;" + std::to_string(day) : std::to_string(day);
    // The day's text is a field of the site's data, HTML as a record's value is.
    if (!field.empty())
      AddLandedText(run, Built(Format("<Option%s%s>%s ", value.c_str(), selected.c_str(), label.c_str())) +
                             RecordValue(run, field) + "\r\n");
    file.Close();
  }
  AddItemText(run, "</SELECT>");
  return true;
}

}  // namespace output_engine
