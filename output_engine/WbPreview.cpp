// WbPreview: item dispatch and shared item routines (see WbPreview.h).
#include "output_engine/RecTrace.h"
#include "output_engine/WbPreview.h"

#include "foundation/jString.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/InputItems.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/LabelItems.h"
#include "output_engine/MemoImage.h"
#include "output_engine/OutputItems.h"
#include "output_engine/SelectItems.h"
#include "output_engine/SysVars.h"
#include "output_engine/FmForm.h"
#include "platform/Paths.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

using foundation::jCopy;

namespace {


// Used to skip a substitution pass when a value holds none of its placeholder characters.
bool Has(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The choice of a selection item: its current value, else the option chosen by default.
void ChooseSelection(LantrelRun& run, int i) {
  TArFormRow& item = run.arForm[i];
  if (!item[FM_REQ].empty())
    run.glSelData = item[FM_REQ];
  else
    GetDefaultRadioValue(run, i, run.glSelData);
  // WriteItemData does not copy the request into FM_VALUE for a data-list item, so here a
  // non-empty request selects the item's own (substituted) value instead.
  if (IsAttr(item[ColAttr], attr::DataList) && !item[FM_REQ].empty())
    run.glSelData = item[FM_VALUE];
  // The choice is matched against the ColRelated of later Option or Radio rows and replaced by
  // that row's FM_VALUE; with no match it stays as it is.
  if (IsAttr(item[ColAttr], attr::RelatedAlias)) ConvInputKanrenAlias(run, i, run.glSelData);
  run.log.LogOut("  選択:" + run.glSelData);
}

}  // namespace

// Changes the item's row in place (FM_VALUE takes the request and the substitutions), so a second
// call sees the already converted columns. Returns false for an index outside 1..LastItem, for an
// item that is not shown, for a type with no writer here, and when the writer throws; otherwise it
// returns the writer's answer.
bool WriteItemData(LantrelRun& run, int i, const std::string& colour) {
  if (i < 1 || i > run.LastItem()) return false;
  foundation::TraceLog& log = run.log;
  TArFormRow& item = run.arForm[i];
  const bool secret = IsSecretItem(run, i);
  // A password item's value passes the substitutions and its writer: no trace shows it.
  MaskedTrace mask(run, secret);
  ItemTemplates templates(run, i);
  // Only the first 30 characters of the value and the request are traced, and both are masked for
  // a secret item.
  if (log.LogEnabled())
    TraceF(run, "○.WriteItemData(WbPreview)[ix:%d]val:%s;Req:%s type:%s", i,
                   secret ? "***" : jCopy(item[FM_VALUE], 1, 30).c_str(),
                   secret ? "***" : jCopy(item[FM_REQ], 1, 30).c_str(), item[FM_TYPE].c_str());
  // The visibility checks run in this order, and the first one that holds ends the call with its
  // own trace mark.
  if (HihyoujiItem(run, i)) {
    log.LogOut("( 非表示指定アイテム)");
    return false;
  }
  if (item[ColRelated] == "-1"sv) {
    log.LogOut("(非表示)");
    return false;
  }
  if (item[FM_HIDE] == "on"sv) {
    log.LogOut("(Hidden)");
    return false;
  }
  if (item[FM_LINK] == "on"sv) {
    log.LogOut("( ?\?\?\?)");
    return false;
  }
  const std::string attr = item[ColAttr];
  // The request replaces the stored value before the substitutions, so the request passes through
  // them as well.
  if (!IsAttr(attr, attr::DataList) && !item[FM_REQ].empty()) item[FM_VALUE] = item[FM_REQ];
  // An item with the unconverted attribute keeps every column exactly as it is stored.
  if (!IsAttr(attr, attr::Unconverted)) {
    try {
      std::string conv;
      if (Has(item[FM_VALUE], '$')) {
        ParmHenkan(run, run.arForm, item[FM_VALUE], conv);
        item[FM_VALUE] = conv;
        log.LogOut("  ParmHenkan " + (secret ? std::string("***") : jCopy(conv, 1, 30)));
      }
      // The path placeholders ('%') are converted in the value, the link and ColSize2, each column
      // on its own; a column with no '%' is left untouched.
      for (int column : {FM_VALUE, FM_LINK, ColSize2}) {
        if (!Has(item[column], '%')) continue;
        ConvVkPath(run, item[column], conv);
        item[column] = conv;
      }
      // System variables in ColSize2 are resolved against ColRelated; an empty result keeps the
      // unconverted text instead of blanking the column.
      if (Has(item[ColSize2], '$')) {
        std::string result;
        SystemHensuu(run, item[ColSize2], item[ColRelated], result);
        if (!result.empty()) item[ColSize2] = result;
      }
      TraceF(run, "Type:%s/%s;", item[FM_TYPE].c_str(), "RdGrp");
    } catch (...) {
      TraceF(run, "sysERROR ****** Type:%s/%s;", item[FM_TYPE].c_str(), "RdGrp");
    }
  }
  const std::string type = item[FM_TYPE];
  bool answer = false;
  try {
    if (type == "Label"sv) {
      answer = WriteLabel(run, i, colour);
    } else if (type == "Text"sv) {
      answer = WriteInput(run, i);
    } else if (type == "Output"sv) {
      answer = WriteOutput(run, i);
    } else if (type == "Submit"sv) {
      answer = WriteSubmit(run, i);
    } else if (type == "Radio"sv || type == "Option"sv) {
      answer = false;  // written by their group or selection item
    } else if (type == "Check"sv) {
      answer = WriteCheckBox(run, i);
    } else if (type == "Select"sv) {
      // ChooseSelection leaves the choice in run.glSelData, which is shared run state, immediately
      // before the writer is called.
      ChooseSelection(run, i);
      answer = WriteSelect(run, i, run.arForm[i][ColValueTpl]);
    } else if (type == "RdGrp"sv) {
      log.LogOut("RadioGroup");
      log.LogOut("glSelData: " + run.glSelData);
      ChooseSelection(run, i);
      answer = WriteRdGrp(run, i, run.arForm[i][ColValueTpl]);
    } else if (type == "Memo"sv) {
      answer = WriteMemo(run, i);
    } else if (type == "Image"sv) {
      answer = WriteImage(run, i);
    } else {
      return false;  // "System", "Password" and the rest write nothing
    }
  } catch (...) {
    // A writer that throws puts an error line into the page itself as well as into the trace, and
    // the item counts as not written.
    std::string text = Format("Error アイテム毎の処理[%d][FM_TYPE]:%s ", i, type.c_str());
    OutLineBR(run, text);
    log.LogOut(text);
    return false;
  }
  log.LogOut(" End  WriteItemData");
  return answer;
}

// The item's own value wins. Only when that value is empty are the Radio rows directly after the
// item searched, stopping at the first row of another type. The first Radio whose FM_LEN is "on"
// gives its FM_OPTION (font-colour attribute), its ColRelated (related alias) or its FM_VALUE.
// Example: item 5 is empty, rows 6 and 7 are Radio with row 7 on, and row 8 is a Label, so the
// value comes from row 7; with no row on, the value stays empty.
void GetDefaultRadioValue(LantrelRun& run, int i, std::string& value) {
  value = (i >= 1 && i <= run.LastItem()) ? run.arForm[i][FM_VALUE] : std::string();
  run.log.LogOut(".GetDefaultRadioValue " + value);
  if (!value.empty() || i < 1) return;
  const std::string& attr = run.arForm[i][ColAttr];
  for (int k = i + 1; k <= run.LastItem(); ++k) {
    const TArFormRow& option = run.arForm[k];
    if (option[FM_TYPE] != "Radio"sv) break;
    if (option[FM_LEN] != "on"sv) continue;
    if (IsAttr(attr, attr::FontColour))
      value = option[FM_OPTION];
    else if (IsAttr(attr, attr::RelatedAlias))
      value = option[ColRelated];
    else
      value = option[FM_VALUE];
    return;
  }
}

// Scans every later row, passing over rows of other types, for the first Option or Radio whose
// ColRelated equals the value. std::max makes a negative index search from row 1.
void ConvInputKanrenAlias(LantrelRun& run, int i, std::string& value) {
  run.log.LogOut(".ConvInputKanrenAlias " + value);
  for (int k = std::max(i, 0) + 1; k <= run.LastItem(); ++k) {
    const TArFormRow& option = run.arForm[k];
    if ((option[FM_TYPE] == "Option"sv || option[FM_TYPE] == "Radio"sv) &&
        option[ColRelated] == value) {
      value = option[FM_VALUE];
      run.log.LogOut("  ==> " + value);
      return;
    }
  }
}

// True means the item is not shown, and an out-of-range index counts as hidden. A placement
// containing "DISP" ties the item to a switch file named by the text after the first '=': for
// example, "NODISP=sale" shows the item only while <dataDir>/sale.dat exists. Otherwise the item
// is hidden when its index is among the first HideCount entries of arHideItem.
bool HihyoujiItem(LantrelRun& run, int i) {
  run.log.LogOut(".HihyoujiItem");
  if (i < 1 || i > run.LastItem()) return true;
  const std::string& placement = run.arForm[i][FM_HAICHI];
  if (placement.find("DISP") != std::string::npos) {
    size_t eq = placement.find('=');
    std::string name = eq == std::string::npos ? std::string() : placement.substr(eq + 1);
    // The switch file is a plain name in the site's data folder; any other name is no file.
    std::string path = run.dataDir + "/" + name + ".dat";
    run.log.LogOut("NODISP指定あり:" + path);
    if (!platform::IsPlainName(name) || !platform::FileExists(path)) return true;
    return false;
  }
  // Both HideCount and the vector's size bound the scan, so a count larger than the list never
  // reads past it.
  for (int k = 0; k < run.HideCount && k < static_cast<int>(run.arHideItem.size()); ++k) {
    if (run.arHideItem[k] == i) {
      run.log.LogOut(" HIHYOUJI ");
      return true;
    }
  }
  return false;
}

}  // namespace output_engine
