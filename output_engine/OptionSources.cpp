// OptionSources: choices from option data files, definitions and the data folder (see
// OptionSources.h).
#include "output_engine/OptionSources.h"

#include <cerrno>
#include <vector>

#include "foundation/Tag.h"
#include "foundation/Format.h"
#include "foundation/NumText.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/ListTable.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/Settings.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Ascii.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace output_engine {

using foundation::Built;
using foundation::FilledText;
using foundation::Format;
using foundation::PageValue;
using foundation::TemplateText;
using platform::kCrLf;

namespace {

// The highest field number WriteSentakuData accepts for the shown field; a number outside 1 to 20
// stops the list with an error line.
constexpr int kHighestField = 20;

// The fields of a TAB-separated line from field n on: shown is field n, code field n + 1, rest
// everything after the code (hasRest: the line goes on after the code).
void TakeFields(const std::string& line, int n, std::string& shown, std::string& code,
                std::string& rest, bool& hasRest) {
  // Steps past n - 1 TABs. For "a\tb\tc\td" with n = 2, pos ends at 2, so shown is "b", code "c",
  // rest "d" and hasRest true. With fewer TABs than that, pos becomes npos and all three stay
  // empty.
  size_t pos = 0;
  for (int k = 1; k < n && pos != std::string::npos; ++k) {
    pos = line.find('\t', pos);
    if (pos != std::string::npos) ++pos;
  }
  // Cleared first so that an early return never leaves the previous line's fields, since the
  // caller reuses these strings for every line.
  shown.clear(), code.clear(), rest.clear();
  hasRest = false;
  if (pos == std::string::npos) return;
  size_t end = line.find('\t', pos);
  shown = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (end == std::string::npos) return;
  size_t codeEnd = line.find('\t', end + 1);
  code = line.substr(end + 1, codeEnd == std::string::npos ? std::string::npos : codeEnd - end - 1);
  if (codeEnd == std::string::npos) return;
  rest = line.substr(codeEnd + 1);
  hasRest = true;
}

// True for an empty line or one of only blanks and TABs.
bool Blank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

// "$name" is rewritten to "%name" so both forms match the same column. Any other first character,
// or an empty reference, answers false and leaves value unchanged.
bool ReplaceVarData(LantrelRun& run, const std::string& reference, std::string& value) {
  std::string ref;
  if (!reference.empty() && reference[0] == '%')
    ref = reference;
  else if (!reference.empty() && reference[0] == '$')
    ref = "%" + reference.substr(1);
  else
    return false;
  // The first matching item wins, searched from item 1 up.
  for (int i = 1; i <= run.LastItem(); ++i) {
    if (run.arForm[i][ColRelated] != ref) continue;
    value = GetItemValue(run, run.arForm, i);
    return true;
  }
  return false;
}

void MoveIsouValue(LantrelRun& run, const std::string& number, const std::string& value) {
  int n = 0;
  // Nothing moves unless number is a whole number within 1 to LastItem. The value is cut at its
  // first TAB: "12\tx" gives "12", and a value without a TAB is taken whole.
  if (!IsIntegerText(number, n) || n < 1 || n > run.LastItem()) return;
  run.arForm[n][FM_REQ] = value.substr(0, value.find('\t'));
}

bool WriteSentakuData(LantrelRun& run, int index, std::string name, const std::string& kind) {
  if (index < 1 || index > run.LastItem()) return false;
  const TArFormRow& item = run.arForm[index];
  // An empty name falls back to glSelData, which is also matched against each choice below.
  if (name.empty()) name = run.glSelData;
  std::string resolved;
  if (ReplaceVarData(run, name, resolved)) name = resolved;
  // Checked after the variable lookup, so a variable whose value is "$KEY" also takes the current
  // file's key.
  if (name == "$KEY") name = run.sys_key[static_cast<size_t>(run.curFileNo)];

  // The site's own file, else the file of the site user that FM_OPTION names. A whole number in
  // FM_OPTION names the item that takes the chosen code, never a site user.
  const std::string& other = item[FM_OPTION];
  int otherItem = 0;
  const bool plain = platform::IsPlainName(name);
  std::string path = run.dataDir + "/" + name + ".dat";
  platform::TextFile file;
  // A name that is not plain is treated as missing without opening anything.
  platform::FileAnswer opened = plain ? file.OpenRead(path) : platform::FileAnswer::Absent;
  // Only a site file that is not there passes to the other site's.
  if (opened == platform::FileAnswer::Absent && plain && platform::IsPlainName(other) &&
      !IsIntegerText(other, otherItem)) {
    path = run.ROOT + "/User/" + other + "/Data/" + name + ".dat";
    opened = file.OpenRead(path);
  }
  switch (opened) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      run.log.LogOut("  Not Found(Datafile属性 )" + path);
      return false;
    case platform::FileAnswer::Failed:
      // A file that is there (a pipe or device, no permission) and cannot be read is an error.
      OutReadError(run, path, false);
      return false;
  }
  const size_t itemTextBefore = run.glItemText.size();
  const std::string& column6 = item[ColSize2];
  const bool autoField = column6 == "#AUTO", keyField = column6 == "#KEY";
  int fieldNo = 1;
  // The field number comes from column 6 when it is a whole number; otherwise it is 2 for "#AUTO"
  // and 1 for anything else.
  if (!IsIntegerText(column6, fieldNo)) fieldNo = autoField ? 2 : 1;
  const bool radio = kind == "RdGrp";
  const bool table = !run.glNoTable;
  int rowWidth = 10;
  if (radio) {
    if (table) AddItemText(run, "<table><TBODY ALIGN=LEFT><tr>");
    // For radio buttons, FM_LEN gives how many buttons go in one row, 10 by default.
    if (!IsIntegerText(item[FM_LEN], rowWidth)) rowWidth = 10;
  }
  // The empty first choice belongs to a selection; a radio table gets no option tag.
  int count = 0;
  // With the blank option, count starts at 1, so the first file line is counted 2. A "_1" position
  // then selects it, while without the blank option "_0" does.
  if (item[FM_HAICHI] == "BLANK") {
    if (!radio) AddItemText(run, Format("<Option value=\"\">%s", kCrLf));
    count = radio ? 0 : 1;
  }
  bool byPosition = false;
  int position = 0;
  // A leading '_' selects by position. "_3" leaves glSelData as "3" in run for later use and
  // selects the choice whose count - 1 is 3.
  if (!run.glSelData.empty() && run.glSelData[0] == '_') {
    run.glSelData.erase(0, 1);
    byPosition = true;
    position = foundation::StrToIntDef(run.glSelData, 0);
  }
  // The code field survives only for FM_HAICHI "2" or "#KEY"; otherwise it is cleared, so an empty
  // code reaches the FM_OPTION item.
  const bool codeKept = item[FM_HAICHI] == "2" || keyField;
  // With an empty column 6 and FM_HAICHI "2", the value sent is everything after the code whenever
  // the line goes on past it.
  const bool restAsValue = column6.empty() && item[FM_HAICHI] == "2";
  std::string line, shown, code, rest;
  bool hasRest = false;
  while (file.ReadLine(line)) {
    // "#AUTO" drops every line holding "off" anywhere, before it is counted.
    if (autoField && line.find("off") != std::string::npos) continue;
    ++count;
    // "#BLANK" adds an empty option only when the first counted line is not blank, and only for
    // selections. That option takes a count of its own.
    if (count == 1 && column6 == "#BLANK" && !Blank(line) && !radio) {
      AddItemText(run, Format("<Option value=\"\">　%s", kCrLf));
      ++count;
    }
    // Checked for each line, so an empty file never reports a bad field number.
    if (fieldNo < 1 || fieldNo > kHighestField) {
      OutLine(run, "不正な FieldNo ");
      file.Close();
      return false;
    }
    TakeFields(line, fieldNo, shown, code, rest, hasRest);
    std::string value = shown;
    if (keyField) value = code;
    else if (restAsValue && hasRest) value = rest;
    if (!codeKept) code.clear();
    // A choice without a value is never the chosen one.
    bool selected = !value.empty() && (value == item[FM_REQ] || value == run.glSelData);
    if (byPosition && count - 1 == position) selected = true;
    // With "#KEY", glSelData also selects the choice whose code equals it.
    if (keyField && !code.empty() && run.glSelData == code) selected = true;
    // When several lines are selected, the last one's code is the one the FM_OPTION item keeps.
    if (selected && !other.empty()) MoveIsouValue(run, other, code);
    // A choice's text is a field of the site's data, HTML as a record's value is; the value
    // sent is text in its attribute.
    const FilledText choice =
        PageValue::Text(value) + (selected && radio ? TemplateText("\" CHECKED>") : TemplateText("\">")) +
        RecordValue(run, shown) + "\r\n";
    if (!radio) {
      AddLandedText(run, (selected ? TemplateText("<Option SELECTED value=\"") : TemplateText("<Option value=\"")) + choice);
      continue;
    }
    AddLandedText(run, Built(Format("<td><Input type=Radio Name=\"Radio:%d\" Value=\"", index)) + choice + "</TD>");
    // After rowWidth buttons a row ends and count restarts. With rowWidth 3, buttons 1 to 3 share
    // a row and the 4th starts the next.
    if (count >= rowWidth) {
      AddItemText(run, table ? "</tr><tr>" : "<br>");
      count = 0;
    }
  }
  // itemTextBefore was taken before the radio table's opening tag, so cutting back removes that
  // tag along with the choices.
  if (file.ReadFailed()) {
    // No choice of a list read in part: the caller closes the control.
    CutItemText(run, itemTextBefore);
    OutReadError(run, path, false);
    return false;
  }
  file.Close();
  if (!radio)
    AddItemText(run, "</SELECT>");
  else
    AddItemText(run, table ? "</tr></TBODY></table>" : "<br>");
  return true;
}

bool ModuleSubEntry(LantrelRun& run, int index, const std::string& name) {
  if (index < 1 || index > run.LastItem()) return false;
  const TArFormRow& item = run.arForm[index];
  std::string folder = run.entryDir;
  // A Module item looks in the folder that MakeModuleName gives instead of the entry folder.
  if (IsAttr(item[ColAttr], attr::Module)) MakeModuleName(run, "", folder);
  const std::string path = folder + "/" + name + ".ent";
  platform::TextFile file;
  switch (platform::IsPlainName(name) ? file.OpenRead(path) : platform::FileAnswer::Absent) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      OutLine(run, "<Font color=red><b>★  Not Found(Module or Entry属性 )</b></Font>" + foundation::EscapeHtml(path));
      return false;
    case platform::FileAnswer::Failed:
      OutReadError(run, path, false);
      return false;
  }
  const std::string& current = item[FM_REQ];
  const size_t itemTextBefore = run.glItemText.size();
  std::string line;
  while (file.ReadLine(line)) {
    // The second field is the kind, the fourth the choice and the fifth its initial state. The
    // first and third are skipped.
    std::string rest = line;
    foundation::NextField(rest);
    std::string kind = foundation::NextField(rest);
    foundation::NextField(rest);
    std::string choice = foundation::NextField(rest);
    std::string initial = foundation::NextField(rest);
    // Lines without a choice are skipped whatever their kind.
    if (choice.empty()) continue;
    // With no current value, every line marked "on" is written SELECTED.
    const bool selected = choice == current || (current.empty() && initial == "on");
    if (kind == "Option")
      AddItemText(run, Format("<Option%s>%s%s", selected ? " SELECTED" : "", choice.c_str(), kCrLf));
  }
  if (file.ReadFailed()) {
    CutItemText(run, itemTextBefore);
    OutReadError(run, path, false);
    return false;
  }
  file.Close();
  AddItemText(run, "</SELECT>");
  return true;
}

bool DataDirList(LantrelRun& run, int index) {
  if (index < 1 || index > run.LastItem()) return false;
  // Always the site user's Data folder, whatever the item holds.
  const std::string folder = run.ROOT + "/User/" + run.siteUser + "/Data";
  std::vector<std::string> files;
  std::string message;
  if (!DisplayEntryList(run, true, folder, files, message)) {
    OutLine(run, message);
    return false;
  }
  const std::string& current = run.arForm[index][FM_REQ];
  for (const std::string& file : files) {
    // The name runs from after the last '/' to its first dot, so "a.b.dat" becomes "a".
    std::string name = file.substr(file.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    const bool selected = name == current || name == run.glSelData;
    AddLandedText(run, (selected ? TemplateText("<Option SELECTED>") : TemplateText("<Option>")) + PageValue::Text(name) + "\r\n");
  }
  AddItemText(run, "</SELECT>");
  return true;
}

}  // namespace output_engine
