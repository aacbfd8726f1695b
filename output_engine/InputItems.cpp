// InputItems: text input and button items (see InputItems.h).
#include "output_engine/RecTrace.h"

#include "platform/Ascii.h"
#include "output_engine/InputItems.h"

#include "foundation/Tag.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecCommon.h"
#include "output_engine/SysVars.h"
#include "output_engine/WbPreview.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

using foundation::StrToIntDef;

namespace {

using platform::kCrLf;

bool InTable(const LantrelRun& run, int i) { return i >= 1 && i <= run.LastItem(); }

}  // namespace

bool IsVisibleOnItem(LantrelRun& run, int i) {
  if (!InTable(run, i)) return false;
  return IsAttr(run.arForm[i][ColAttr], attr::RecordFooter) && run.arForm[i][FM_HIDE] != "on"sv;
}

bool WriteInput(LantrelRun& run, int i) {
  if (!InTable(run, i) || IsVisibleOnItem(run, i)) return false;
  const TArFormRow& item = run.arForm[i];
  const bool secret = IsSecretItem(run, i);
  if (run.log.LogEnabled())
    run.log.LogOut("WriteInput " + (secret ? std::string("***") : item[FM_REQ]));
  std::string sizeText;
  int width = 0;
  if (IsIntegerText(item[FM_LEN], width)) {
    if (width == 0) return false;
    SizeAttr(width, sizeText);
  }
  int maxLength = 0;
  std::string maxText =
      IsIntegerText(item[ColSize2], maxLength) ? "maxlength=\"" + item[ColSize2] + "\"" : std::string();
  const std::string& attr = item[ColAttr];
  std::string passwordText = IsAttr(attr, attr::Password) ? "type=password" : "";
  int code = StrToIntDef(attr, 0);
  std::string typeText =
      code == attr::Hidden ? "type=Hidden" : code == attr::Upload ? "type=file" : "";

  std::string value = GetItemValue(run, run.arForm, i);
  if (!IsAttr(attr, attr::Unconverted)) {
    std::string converted;
    SystemHensuu(run, value, item[ColRelated], converted);
    value = converted;
  }
  if (run.log.LogEnabled()) run.log.LogOut("InputValue :" + (secret ? std::string("***") : value));
  size_t percent = item[ColRelated].find('%');
  std::string variable =
      percent == std::string::npos ? std::string() : item[ColRelated].substr(percent + 1);
  TraceF(run, "value:%s FM_COOKIE:%s  変数:%s", secret ? "***" : value.c_str(),
                     item[FM_COOKIE].c_str(), variable.c_str());
  std::string html;
  // The value and the record key in the name come from the record: escaped in their attributes.
  const std::string valueText = AttrValue(value);
  if (item[ColValueTpl] == "$HIDDEN"sv && !variable.empty() && !item[FM_REQ].empty())
    html += Format("%s<Input Type=HIDDEN Name=\"%s\" Value=\"%s\">", kCrLf,
                   AttrValue(variable).c_str(), valueText.c_str());
  std::string name;
  GetNameField(ChangeMotoNumber(run, i), run.curKey, "Text", name);
  name = AttrValue(name);
  if (IsAttr(attr, attr::WidePassword)) {
    html += Format("%s<Input Type=\"Hidden\" Name=\"%s\" Value=\"%s\">", kCrLf, name.c_str(),
                   valueText.c_str());
    std::string shown = value.empty() ? std::string() : "＊＊＊";
    html += Format("%s<Input Name=\"%s-%s\" Value=\"%s\" %s %s>", kCrLf, "HDN", name.c_str(),
                shown.c_str(), sizeText.c_str(), maxText.c_str());
    AddItemText(run, html);
    return true;
  }
  if (value.find('"') != std::string::npos) {
    html += Format("%s<Input %s %s Name=\"%s\" Value=%s%s%s %s %s%s%s>", kCrLf, typeText.c_str(),
                passwordText.c_str(), name.c_str(), "'", valueText.c_str(), "'", sizeText.c_str(),
                maxText.c_str(), "", "");
  } else {
    html += Format("%s<Input %s %s Name=\"%s\" Value=\"%s\" %s %s%s%s>", kCrLf, typeText.c_str(),
                passwordText.c_str(), name.c_str(), valueText.c_str(), sizeText.c_str(),
                maxText.c_str(), "", "");
  }
  if (IsAttr(attr, attr::Upload)) {
    std::string fileName = name;
    foundation::ReplaceAll("Text", "File", fileName);
    html += Format("%s<Input %s %s Name=\"%s\" Value=\"%s\" %s %s%s%s>", kCrLf, "type=Hidden",
                   passwordText.c_str(), fileName.c_str(), valueText.c_str(),
                   sizeText.c_str(), maxText.c_str(), "", "");
  }
  if (!secret) run.log.LogOut(html);
  AddItemText(run, html);
  return true;
}

bool WriteSubmit(LantrelRun& run, int i) {
  if (!InTable(run, i)) return false;
  const TArFormRow& item = run.arForm[i];
  const std::string& attr = item[ColAttr];
  if (IsAttr(attr, attr::RecordFooterText) || IsAttr(attr, attr::RecordFooter)) return false;
  const std::string& value = item[FM_VALUE];
  if (value.empty()) {
    run.log.LogOut("ValueBlank");
    return false;
  }
  std::string button;
  const std::string valueText = AttrValue(value);
  if (IsAttr(attr, attr::ResetButton)) {
    button = Format("<Input type=reset %s>", Format("value=\"%s\"", valueText.c_str()).c_str());
  } else {
    button = Format("<Input type=submit name=\"%s:%d%s\" value=\"%s\"%s>", item[FM_TYPE].c_str(),
                    ChangeMotoNumber(run, i), AttrValue(run.curKey).c_str(),
                    valueText.c_str(), "");
  }
  AddItemText(run, button);
  return true;
}

}  // namespace output_engine
