// SelectItems: selection lists, radio groups and check boxes (see SelectItems.h).
#include "output_engine/SelectItems.h"

#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/NumText.h"
#include "output_engine/CalendarItems.h"
#include "output_engine/FmForm.h"
#include "output_engine/OptionSources.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Ascii.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Built;
using foundation::FilledText;
using foundation::Format;
using foundation::PageValue;
using platform::kCrLf;

namespace {

// Item rows are numbered from 1 to LastItem, so index 0 and any index past the last item fall
// outside the table.
bool InTable(const LantrelRun& run, int i) { return i >= 1 && i <= run.LastItem(); }

// The current value of a selection or group: the dispatcher's choice, else the item's value.
std::string CurrentChoice(LantrelRun& run, int i) {
  return run.glSelData.empty() ? GetItemValue(run, run.arForm, i) : run.glSelData;
}

}  // namespace

// Returns false without writing anything when the index lies outside the item table.
bool WriteSelect(LantrelRun& run, int i, const std::string& sourceName) {
  if (!InTable(run, i)) return false;
  const TArFormRow& item = run.arForm[i];
  std::string source = sourceName;
  // Only a source name that holds "$" goes through parameter substitution; any other name is used
  // as given.
  if (source.find('$') != std::string::npos) {
    std::string replaced;
    ParmhenkanAll(run, run.arForm, source, replaced);
    source = replaced;
  }
  std::string name;
  // The field name comes from the item's mapped number, the current record key and the kind
  // "Select".
  GetNameField(ChangeMotoNumber(run, i), run.curKey, "Select", name);
  int size = 0;
  // The Size attribute is written only when FM_LEN reads as an integer: "5" gives Size="5", and
  // "abc" or an empty text gives none.
  std::string sizeText =
      IsIntegerText(item[FM_LEN], size) ? Format(" Size=\"%s\"", item[FM_LEN].c_str()) : "";
  AddLandedText(run, "\r\n<Select Name=\"" + PageValue::Text(name) + "\"" + Built(sizeText) +
                         ">\r\n");
  const std::string& attr = item[ColAttr];
  bool answer = true;
  if (IsAttr(attr, attr::OptionFile) || IsAttr(attr, attr::RelatedAliasFile)) {
    // For a related alias file, the source named by the caller is set aside and the item's
    // ColSize2 is used instead.
    if (IsAttr(attr, attr::RelatedAliasFile)) source = item[ColSize2];
    answer = WriteSentakuData(run, i, source, "Select");
  } else if (IsAttr(attr, attr::Calendar)) {
    answer = SelectCalendar(run, i);
  } else if (IsAttr(attr, attr::Module) || IsAttr(attr, attr::Entry)) {
    answer = ModuleSubEntry(run, i, source);
  } else if (IsAttr(attr, attr::DataList)) {
    answer = DataDirList(run, i);
  } else {
    // Here the choices come from the Option items that follow. OptionWrite closes the Select
    // element itself and always counts as success.
    OptionWrite(run, i, CurrentChoice(run, i));
  }
  // When a source writer fails, the closing tag is still written here and false goes back to the
  // caller.
  if (!answer) AddItemText(run, "</Select>");
  return answer;
}

void OptionWrite(LantrelRun& run, int i, std::string current) {
  // The scan covers only the run of consecutive Option items after the list. It stops at the first
  // item of another type or at the table's end. A hidden option is skipped, but it does not end
  // the run.
  for (int k = i + 1; k <= run.LastItem() && run.arForm[k][FM_TYPE] == "Option"sv; ++k) {
    const TArFormRow& option = run.arForm[k];
    if (option[FM_HIDE] == "on"sv) continue;
    const std::string& value = option[FM_VALUE];
    // An empty value matches no option, so the first default of an unchosen list is taken.
    bool selected = !current.empty() && (current == value || current == option[ColRelated]);
    // Setting current here stops later defaults from being selected. With options A and B both
    // marked "on" and no choice, A is selected, current becomes "A", and B then matches only if
    // its value is also "A".
    if (!selected && current.empty() && option[FM_LEN] == "on"sv) {
      selected = true;
      current = value;
    }
    // The option's text is the form's own, or a caller's argument ("&n") as text; as the value
    // sent it lands in its attribute.
    const FilledText shown = IsArgumentItem(run, k) ? FilledText() + PageValue::Text(value)
                                                    : FilledText(foundation::TemplateText::FromFile(value));
    AddLandedText(run, "<OPTION value=\"" + PageValue::Text(value) +
                           Built(Format("\" %s>", selected ? "Selected" : "")) + shown);
  }
  AddItemText(run, "</Select>");
}

bool WriteRdGrp(LantrelRun& run, int i, const std::string& sourceName) {
  if (!InTable(run, i)) return false;
  int columns = 10;
  // A non-integer FM_LEN gives 10 buttons a line. A value of 0 or less never equals the count, so
  // no line breaks are written.
  if (!IsIntegerText(run.arForm[i][FM_LEN], columns)) columns = 10;
  // An option-file group is written entirely by WriteSentakuData, and the column count is not
  // used.
  if (IsAttr(run.arForm[i][ColAttr], attr::OptionFile))
    return WriteSentakuData(run, i, sourceName, "RdGrp");
  return RadioWrite(run, i, CurrentChoice(run, i), run.arForm[i][ColAttr], columns);
}

bool RadioWrite(LantrelRun& run, int i, const std::string& current, const std::string& groupAttr,
                int columns) {
  // Unlike WriteSelect, an index outside the table returns true here.
  if (!InTable(run, i)) return true;
  // With FontColour on the group, each radio is compared, and sent, by its colour in FM_OPTION
  // rather than by its value.
  const bool byColour = IsAttr(groupAttr, attr::FontColour);
  // Whether colour markup is written depends on the group item's own FM_OPTION, while the colour
  // written is each radio's own FM_OPTION.
  const bool coloured = !run.arForm[i][FM_OPTION].empty();
  std::string name;
  GetNameField(ChangeMotoNumber(run, i), run.curKey, "Radio", name);
  int count = 0;
  for (int k = i + 1; k <= run.LastItem() && run.arForm[k][FM_TYPE] == "Radio"sv; ++k) {
    const TArFormRow& radio = run.arForm[k];
    if (radio[FM_HIDE] == "on"sv) continue;
    const std::string& compared = byColour ? radio[FM_OPTION] : radio[FM_VALUE];
    // With no current choice, every radio whose FM_LEN is "on" is marked checked. current is not
    // updated as it is in OptionWrite.
    const bool checked = current == compared || (current.empty() && radio[FM_LEN] == "on"sv);
    std::string text = radio[ColValueTpl];
    std::string sent;
    if (byColour)
      sent = radio[FM_OPTION];
    else
      TextBeforeTag(text, sent);
    // The button's text is the form's own; the name, the value sent and the colour land in
    // their attributes.
    FilledText button = "\r\n<Input type=Radio Name=\"" + PageValue::Text(name) +
                        "\" Value=\"" + PageValue::Text(sent) +
                        Built(Format("\" %s >", checked ? "Checked" : ""));
    if (coloured)
      button = button + "<font color=\"" + PageValue::Text(radio[FM_OPTION]) + "\">" + ItemMarkup(run, k, text) +
               "</font>";
    else
      button = button + ItemMarkup(run, k, text);
    AddLandedText(run, button);
    // Only shown radios are counted. With 3 columns and 7 shown radios, a <BR> follows the 3rd and
    // the 6th.
    if (++count == columns) {
      AddItemText(run, "<BR>");
      count = 0;
    }
  }
  return true;
}

// When there is no "<", find gives npos, and substr then keeps the whole text.
void TextBeforeTag(const std::string& text, std::string& part) { part = text.substr(0, text.find('<')); }

bool WriteCheckBox(LantrelRun& run, int i) {
  if (!InTable(run, i)) return true;
  const TArFormRow& item = run.arForm[i];
  const std::string& attr = item[ColAttr];
  std::string value = item[FM_REQ];
  // OffValue maps "off" to empty, keeps "on", and turns anything else into FM_LEN. ZeroOneValue
  // maps "0" to empty and "1" to "on", and keeps anything else. RelatedAlias turns a value equal
  // to ColRelated into "on".
  if (IsAttr(attr, attr::OffValue))
    value = value == "off"sv ? "" : value == "on"sv ? "on" : item[FM_LEN];
  else if (IsAttr(attr, attr::ZeroOneValue))
    value = value == "0"sv ? "" : value == "1"sv ? "on" : value;
  else if (IsAttr(attr, attr::RelatedAlias) && value == item[ColRelated])
    value = "on";
  // Once FM_HAICHI is set, any non-empty value counts as ticked.
  if (!value.empty() && !item[FM_HAICHI].empty()) value = "on";
  bool hidden = false;
  // UncheckedBox inverts the state. A value of "on" is cleared so the box is drawn, while any
  // other value replaces the box with an empty hidden field.
  if (IsAttr(attr, attr::UncheckedBox)) {
    if (value == "on"sv)
      value.clear();
    else
      hidden = true;
  }
  bool checked = value == "on"sv ||
                 (IsAttr(attr, attr::CalculationAllowed) && GetItemValue(run, run.arForm, i) == "on"sv);
  std::string name;
  GetNameField(ChangeMotoNumber(run, i), run.curKey, "Check", name);
  const PageValue nameText = PageValue::Text(name);
  // A value template starting with "%" gives no text, and neither does an empty template.
  std::string text = item[ColValueTpl].compare(0, 1, "%") == 0 ? "" : item[ColValueTpl];
  std::string listed;
  // The record-list lookup can only add a tick; it never removes one. It is skipped when recfile
  // is "-0".
  if (run.recfile != "-0"sv &&
      SearchItemRecord(run, ChangeMotoNumber(run, i), run.curKey, listed) && listed == "on"sv)
    checked = true;
  // The box's text is the form's own; the name and the value sent land in their attributes.
  if (hidden) {
    // A hidden box ignores every checked state worked out above and always sends an empty value.
    AddLandedText(run, "\r\n<Input type=Hidden Name=\"" + nameText + "\" Value=\"\">　");
    return true;
  }
  FilledText box = "\r\n<Input type=checkbox Name=\"" + nameText + "\" ";
  // The Value attribute is written only when FM_OPTION is non-empty.
  if (!item[FM_OPTION].empty()) box = box + " Value=\"" + PageValue::Text(item[FM_OPTION]) + "\"";
  AddLandedText(run, box + Built(Format(" %s>", checked ? "Checked" : "")) + ItemMarkup(run, i, text));
  return true;
}

bool SearchItemRecord(const LantrelRun& run, int item, const std::string& key, std::string& text) {
  if (run.RecCount == 0) return false;
  size_t dash = key.find('-');
  // The key number is the text after the first "-". "12-3" gives 3, and a key with no dash or with
  // a non-number there gives 0.
  const int number = foundation::StrToIntDef(dash == std::string::npos ? "" : key.substr(dash + 1), 0);
  // Bounding by the shortest of the count and the three arrays keeps the scan inside every array,
  // even if they differ in length.
  const size_t n = std::min({static_cast<size_t>(run.RecCount), run.arRecItem.size(),
                             run.arRecNum.size(), run.arRecText.size()});
  for (size_t k = 0; k < n; ++k) {
    // The first matching entry wins; any later duplicate for the same item and key number is never
    // reached.
    if (run.arRecItem[k] == item && run.arRecNum[k] == number) {
      text = run.arRecText[k];
      return true;
    }
  }
  return false;
}

}  // namespace output_engine
