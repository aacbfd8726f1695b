// InputItems: text input and button items (see InputItems.h).
#include "output_engine/RecTrace.h"

#include "platform/Ascii.h"
#include "output_engine/InputItems.h"

#include "foundation/Tag.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Built;
using foundation::FilledText;
using foundation::Format;
using foundation::PageValue;

using foundation::StrToIntDef;

namespace {

using platform::kCrLf;

// Items are numbered from 1 to run.LastItem(); each writer here checks this before it reads
// arForm[i], and index 0 is always rejected.
bool InTable(const LantrelRun& run, int i) { return i >= 1 && i <= run.LastItem(); }

}  // namespace

// True only for an in-range item with the RecordFooter attribute whose FM_HIDE is not "on".
bool IsVisibleOnItem(LantrelRun& run, int i) {
  if (!InTable(run, i)) return false;
  return IsAttr(run.arForm[i][ColAttr], attr::RecordFooter) && run.arForm[i][FM_HIDE] != "on"sv;
}

bool WriteInput(LantrelRun& run, int i) {
  // A shown record footer is written after the record, so no control is written for it here.
  if (!InTable(run, i) || IsVisibleOnItem(run, i)) return false;
  const TArFormRow& item = run.arForm[i];
  // From here on, secret replaces the value with "***" in every trace line.
  const bool secret = IsSecretItem(run, i);
  if (run.log.LogEnabled())
    run.log.LogOut("WriteInput " + (secret ? std::string("***") : item[FM_REQ]));
  std::string sizeText;
  int width = 0;
  // A numeric FM_LEN of 0 writes no control at all. A FM_LEN that is not a number leaves sizeText
  // empty.
  if (IsIntegerText(item[FM_LEN], width)) {
    if (width == 0) return false;
    SizeAttr(width, sizeText);
  }
  int maxLength = 0;
  std::string maxText =
      IsIntegerText(item[ColSize2], maxLength) ? "maxlength=\"" + item[ColSize2] + "\"" : std::string();
  const std::string& attr = item[ColAttr];
  std::string passwordText = IsAttr(attr, attr::Password) ? "type=password" : "";
  // The whole attribute is read as one code, so only an exact Hidden or Upload code picks the
  // input type.
  int code = StrToIntDef(attr, 0);
  std::string typeText =
      code == attr::Hidden ? "type=Hidden" : code == attr::Upload ? "type=file" : "";

  std::string value = GetItemValue(run, run.arForm, i);
  // System variables in the value are expanded through ColRelated unless the item is marked
  // Unconverted.
  if (!IsAttr(attr, attr::Unconverted)) {
    std::string converted;
    SystemHensuu(run, value, item[ColRelated], converted);
    value = converted;
  }
  if (run.log.LogEnabled()) run.log.LogOut("InputValue :" + (secret ? std::string("***") : value));
  // The variable is whatever follows the first '%' of ColRelated, e.g. "x%NAME" gives "NAME"; it
  // is empty when there is no '%'.
  size_t percent = item[ColRelated].find('%');
  std::string variable =
      percent == std::string::npos ? std::string() : item[ColRelated].substr(percent + 1);
  TraceF(run, "value:%s FM_COOKIE:%s  変数:%s", secret ? "***" : value.c_str(),
                     item[FM_COOKIE].c_str(), variable.c_str());
  // The value, the variable and the record key in the name are outside values: each lands as
  // text in its attribute.
  const PageValue valueText = PageValue::Text(value);
  FilledText html;
  // A "$HIDDEN" template with a variable and a non-empty FM_REQ first writes a hidden copy of the
  // value under the variable's name.
  if (item[ColValueTpl] == "$HIDDEN"sv && !variable.empty() && !item[FM_REQ].empty())
    html = html + "\r\n" + "<Input Type=HIDDEN Name=\"" + PageValue::Text(variable) + "\" Value=\"" +
           valueText + "\">";
  std::string name;
  // The name uses the number from ChangeMotoNumber, so a copy item posts under the item it copies,
  // e.g. "Text:12".
  GetNameField(ChangeMotoNumber(run, i), run.curKey, "Text", name);
  const PageValue nameText = PageValue::Text(name);
  // The real value goes in a hidden field. The visible "HDN-" input shows a full-width mask only
  // when there is a value. This early return skips the upload field and the trace of the written
  // line.
  if (IsAttr(attr, attr::WidePassword)) {
    const char* shown = value.empty() ? "" : "＊＊＊";
    html = html + "\r\n" + "<Input Type=\"Hidden\" Name=\"" + nameText + "\" Value=\"" + valueText +
           "\">" + "\r\n" + "<Input Name=\"HDN-" + nameText +
           Built(Format("\" Value=\"%s\" %s %s>", shown, sizeText.c_str(), maxText.c_str()));
    AddLandedText(run, html);
    return true;
  }
  // A value that holds a double quote is written in single quotes.
  const char* quote = value.find('"') != std::string::npos ? "'" : "\"";
  html = html + "\r\n" + Built(Format("<Input %s %s Name=\"", typeText.c_str(), passwordText.c_str())) +
         nameText + "\" Value=" + Built(quote) + valueText + Built(quote) +
         Built(Format(" %s %s>", sizeText.c_str(), maxText.c_str()));
  // Upload adds a hidden field named with "Text" replaced by "File", e.g. "Text:12" becomes
  // "File:12", carrying the same value.
  if (IsAttr(attr, attr::Upload)) {
    std::string fileName = name;
    foundation::ReplaceAll("Text", "File", fileName);
    html = html + "\r\n" + Built(Format("<Input type=Hidden %s Name=\"", passwordText.c_str())) +
           PageValue::Text(fileName) + "\" Value=\"" + valueText +
           Built(Format("\" %s %s>", sizeText.c_str(), maxText.c_str()));
  }
  // The text as it was actually written is traced, but only for items that are not secret.
  const std::string written = AddLandedText(run, html);
  if (!secret) run.log.LogOut(written);
  return true;
}

bool WriteSubmit(LantrelRun& run, int i) {
  if (!InTable(run, i)) return false;
  const TArFormRow& item = run.arForm[i];
  const std::string& attr = item[ColAttr];
  // Record footer items are never written as buttons here.
  if (IsAttr(attr, attr::RecordFooterText) || IsAttr(attr, attr::RecordFooter)) return false;
  const std::string& value = item[FM_VALUE];
  // With no caption, no button is written, and the trace notes "ValueBlank".
  if (value.empty()) {
    run.log.LogOut("ValueBlank");
    return false;
  }
  // The caption and the record key in the name are outside values, text in their attributes.
  const PageValue caption = PageValue::Text(value);
  // A reset button has no name. A submit button is named FM_TYPE, ":", the item number, then the
  // current record key.
  if (IsAttr(attr, attr::ResetButton))
    AddLandedText(run, "<Input type=reset value=\"" + caption + "\">");
  else
    AddLandedText(run, Built(Format("<Input type=submit name=\"%s:%d", item[FM_TYPE].c_str(),
                                    ChangeMotoNumber(run, i))) +
                           PageValue::Text(run.curKey) + "\" value=\"" + caption + "\">");
  return true;
}

}  // namespace output_engine
