// LabelItems: label items (see LabelItems.h). The line of a label is built in a fixed order:
// its value in the form its attribute asks for (dates, an IP mask, an amount, a calendar), then
// a menu anchor, a link or an entry link, a call-up link, the font wrapper, the tag list, the
// auto-linking of bare addresses, the caller's key in its links and the item references.
// Record values reach a label already through the record engine's tag filter. The line keeps the
// values apart from its template text through every step, so none is searched again for
// placeholders, and the page writer escapes each once for the place it lands in.
#include "output_engine/LabelItems.h"

#include "foundation/Tag.h"
#include "foundation/Format.h"
#include "foundation/UrlEncode.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/CalendarItems.h"
#include "output_engine/FileSearch.h"
#include "output_engine/FmForm.h"
#include "output_engine/LinkWriter.h"
#include "output_engine/ListTable.h"
#include "output_engine/OutputItems.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "output_engine/InputItems.h"
#include "output_engine/ValueLanding.h"
#include "platform/Ascii.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsNonNegativeInteger(const std::string& text) {
  int n = 0;
  return IsIntegerText(text, n) && n >= 0;
}

bool Expect(const std::string& text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// "y/m/d h:n" (seconds allowed) as "mm/dd hh:nn"; false when the text is no such date and time.
bool FormatMonthDayTime(const std::string& text, std::string& result) {
  size_t pos = 0;
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  if (!ReadDigits(text, pos, 4, y) || !Expect(text, pos, '/') || !ReadDigits(text, pos, 2, m) ||
      !Expect(text, pos, '/') || !ReadDigits(text, pos, 2, d) || !Expect(text, pos, ' ') ||
      !ReadDigits(text, pos, 2, h) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, n))
    return false;
  if (pos < text.size() && (!Expect(text, pos, ':') || !ReadDigits(text, pos, 2, s))) return false;
  if (pos != text.size() || m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || n > 59 || s > 59)
    return false;
  result = Format("%02d/%02d %02d:%02d", m, d, h, n);
  return true;
}

// A value of a call-up link as it goes into the query: bytes of 0x80 and above, blanks, "&",
// "#", "%", "+" and the quote and tag characters are percent-encoded.
std::string QueryValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b <= 0x20 || c == '&' || c == '#' || c == '%' || c == '+' || c == '"' ||
        c == '<' || c == '>' || c == '\'')
      out += "%" + foundation::ByteToHex(b);
    else
      out += c;
  }
  return out;
}

// Rule of menu items: the anchor of the menu entry in place of text.
void MenuLink(LantrelRun& run, TArFormRow& item, const std::string& targetText, std::string& text) {
  std::string menuSite = run.siteUser, access, target = targetText;
  const std::string& cont = item[FM_CONT];
  if (!cont.empty()) {
    size_t at = cont.find("$IM=");
    if (at != std::string::npos)
      access = cont.substr(at + 4);
    else
      menuSite = cont;
  }
  const std::string& related = item[ColRelated];
  const bool relatedIsNumber = IsNonNegativeInteger(related);
  std::string parameters;
  if (!related.empty() && !relatedIsNumber) {
    std::string once, twice;
    ConvPercentVar(run, related, once);
    ConvPercentVar(run, once, twice);
    parameters = twice;
  }
  std::string link;
  if (!item[FM_LINK].empty()) {
    std::string rest = item[FM_LINK];
    size_t semi = rest.find(';');
    if (semi != std::string::npos) {
      menuSite = rest.substr(0, semi);
      rest.erase(0, semi + 1);
    }
    AddValParm(rest, link);
    if (!related.empty() && !relatedIsNumber && related[0] != '&')
      target = Format(" target=\"%s\"", AttrValue(related).c_str());
  }
  // The parameters keep the record's values apart, so none is searched again.
  link = Joined(run, {link, parameters});
  std::string address;
  if (!link.empty() && link[0] == '/')
    address = link;
  else if (!link.empty())
    address = Joined(run, {FrontEndLink(run, Format("?Parm=%s!", menuSite.c_str())), link});
  int number = -1;
  if (!IsIntegerText(related, number) && !IsIntegerText(access, number)) number = -1;
  if (address.empty()) return;
  std::string anchor;
  MenuDisplay(run, number, EachPiece(run, address, EncodeHrefQuotes), text, anchor, target);
  text = anchor;
}

// A date as its attribute shows it: a month-day label without its year, a month-day-time value
// in its written form (one that cannot be read stays, and the trace says so).
void ShowDate(LantrelRun& run, const std::string& attr, std::string& value) {
  if (IsAttr(attr, attr::MonthDayLabel)) {
    size_t year = foundation::jFind("年", value);
    if (year != std::string::npos) {
      value.erase(0, year + std::char_traits<char>::length("年"));
    } else if (Holds(value, "/") && (value.rfind("19", 0) == 0 || value.rfind("20", 0) == 0)) {
      value.erase(0, value.find('/') + 1);
    }
  } else if (IsAttr(attr, attr::MonthDayTime)) {
    std::string time = value;
    size_t dash = time.find('-');
    if (dash != std::string::npos) time[dash] = ' ';
    std::string shown;
    if (FormatMonthDayTime(time, shown))
      value = shown;
    else
      run.log.LogOut(" Error :ZK_JIKOKU");
  }
}

// The label's text as its attribute makes it: a menu item, a link, an entry link, money with
// commas, or the text with its system variables. False when the line is already decided: a
// "#TOP" link written whole, or nothing for a label whose required link is missing.
bool TextByAttribute(LantrelRun& run, int index, const std::string& targetText,
                     const std::string& colourText, const std::string& sizeText, std::string& text,
                     std::string& line) {
  TArFormRow& item = run.arForm[index];
  const std::string& attr = item[ColAttr];
  const std::string& related = item[ColRelated];
  if (IsAttr(attr, attr::MenuItem) || IsAttr(attr, attr::MenuItemToo)) {
    MenuLink(run, item, targetText, text);
  } else if (IsAttr(attr, attr::Link)) {
    if (item[FM_LINK] == "#TOP"sv) {
      line = Joined(run, {"<a href=\"" + item[FM_LINK] + "\">", text, "</a>"});
      return false;
    }
    int partner = 0;
    size_t dollar = item[FM_HAICHI].find('$');
    if (dollar != std::string::npos) partner = foundation::StrToIntDef(item[FM_HAICHI].substr(dollar + 1), 0);
    std::string anchorText, link;
    if (partner != 0) {
      if (!GetItemValue(run, run.arForm, partner).empty())
        text = GetLinkLine(run, index, text, colourText, sizeText, anchorText, link);
    } else {
      text = GetLinkLine(run, index, text, colourText, sizeText, anchorText, link);
      if (link.empty() && item[FM_HAICHI] == "on"sv) return false;  // a link is required: dropped
    }
  } else if (IsAttr(attr, attr::Entry)) {
    int k = 0;
    const std::string key = (IsIntegerText(related, k) && k >= 1 && k <= run.LastItem())
                                ? run.arForm[k][FM_REQ]
                                : item[FM_VALUE];
    if (key.empty()) {
      text = "　";
    } else {
      // The key is a record's value: its quotes encoded, and apart from the address around it.
      const std::string address =
          Joined(run, {FrontEndLink(run, Format("?Parm=%s%s", run.siteUser.c_str(), "!")),
                       AsValue(run, EncodeHrefQuotes(key))});
      GetImodeNumber(run, address, "", item[FM_VALUE], text);
    }
  } else if (IsAttr(attr, attr::Money)) {
    text = AddCommas(item[FM_VALUE]);
  } else if (!IsAttr(attr, attr::Calculated) && !IsAttr(attr, attr::JavaScript) &&
             !IsAttr(attr, attr::Upload) && !IsAttr(attr, attr::Unconverted)) {
    std::string converted;
    SystemHensuu(run, text, related, converted);
    text = converted;
  }
  return true;
}

// With a call-up key, a label of "%CALL" links its value to the call-up of the entry: the value
// goes into the query percent-encoded, and the anchor shows it as the label does.
void CallLink(LantrelRun& run, const TArFormRow& item, std::string& text) {
  if (run.etKeyNumber == 0 || item[ColRelated] != "%CALL"sv) return;
  // A record's value came into the label's HTML with its quotes as entities: the query carries
  // the quotes themselves, as the page shows them.
  std::string plain = item[FM_VALUE];
  foundation::ReplaceAll("&quot;", "\"", plain);
  foundation::ReplaceAll("&#39;", "'", plain);
  // The query is the value's, never searched again for placeholders.
  const std::string shown = text, query = AsData(run, QueryValue(plain));
  std::string entry = run.entryName;
  for (char& c : entry) c = platform::UpperAscii(c);
  if (entry == "NSKIJI"sv) {
    const std::string address =
        Joined(run, {FrontEndLink(run, Format("?Parm=%s!%s&Init=%s&Val=DATA!%s&SYSKEY=",
                                              run.siteUser.c_str(), run.entryName.c_str(), "CALL",
                                              run.dtname.c_str())),
                     query});
    text = Joined(run, {"<a href=\"", EachPiece(run, address, EncodeHrefQuotes), "\">", shown, "</a>"});
  } else {
    const std::string address = Joined(
        run, {FrontEndLink(run, Format("?Parm=%s!%s&Init=%s&%s=%d&%s=", run.siteUser.c_str(),
                                       run.entryName.c_str(), "CALL", "Item", run.etKeyNumber, "Value")),
              query});
    text = Joined(run, {"<a href=\"", EachPiece(run, address, EncodeHrefQuotes), "\">", shown, "</a>"});
  }
}

// The label's fonts and tags around its text, and its addresses made links where it asks.
void Dress(LantrelRun& run, int index, const std::string& colourText, const std::string& sizeText,
           std::string& text) {
  const TArFormRow& item = run.arForm[index];
  const std::string& attr = item[ColAttr];
  if (text.empty()) text = "&nbsp;";
  if (!IsAttr(attr, attr::Upload) && (!colourText.empty() || !sizeText.empty()))
    text = Wrapped(run, Format("<font%s%s>", colourText.c_str(), sizeText.c_str()), text, "</font>");
  std::string open, close;
  if (ApplyTagList(item[ColSize2], open, close)) text = Wrapped(run, open, text, close);
  if (IsAttr(attr, attr::AutoLink)) ReplaceAutoLink(run, index, text);
}

}  // namespace

bool WriteLabel(LantrelRun& run, int index, const std::string& colour) {
  if (index < 1 || index > run.LastItem()) return false;
  const std::string& attr = run.arForm[index][ColAttr];
  if (IsVisibleOnItem(run, index) || IsAttr(attr, attr::ArgumentLimit) ||
      IsAttr(attr, attr::RecordHeader) || IsAttr(attr, attr::PageHeader) ||
      IsAttr(attr, attr::PageFooter) || IsAttr(attr, attr::Title))
    return false;
  if (run.pgm_entry == run.gwPGM &&
      (IsAttr(attr, attr::RecordFooterText) || IsAttr(attr, attr::RecordFooter)))
    return false;
  std::string line;
  LabelItemLine(run, index, colour, line);
  AddLandedText(run, line);
  return true;
}

void LabelItemLine(LantrelRun& run, int index, const std::string& colour, std::string& line) {
  line.clear();
  TArFormRow& item = run.arForm[index];
  foundation::ReplaceAll("/vk/$PGMENTRY", "$PGMENTRY", item[FM_LINK]);
  const std::string attr = item[ColAttr];
  if (IsAttr(attr, attr::FreeRadio)) {
    WriteLabelRadio(run, index, line);
    return;
  }
  std::string targetText;
  if (!item[FM_LINK].empty() && item[FM_LINK][0] == ' ') {
    targetText = Format(" Target=\"%s\"", AttrValue(item[FM_LINK].substr(1)).c_str());
    item[FM_LINK].clear();
  }
  if (IsAttr(attr, attr::IpMask)) {
    ChangeIPMask(item[FM_HAICHI], item[FM_REQ]);
    ChangeIPMask(item[FM_HAICHI], item[FM_VALUE]);
  }
  if (IsAttr(attr, attr::Calendar)) {
    foundation::FilledText calendar;
    if (CalendarText(run, index, item[FM_VALUE], calendar))
      line = KeepFilled(run, calendar);
    else
      line = Joined(run, {"Cannot Write Calendar ", AsData(run, item[FM_VALUE])});
    return;
  }
  std::string& value = item[FM_VALUE];
  ShowDate(run, attr, value);
  std::string text, colourText, sizeText;
  if (!IsAttr(attr, attr::Upload)) {
    ConvSpaceToNBSP(run, value, text);
    const std::string& fontColour = colour.empty() ? item[FM_OPTION] : colour;
    if (!fontColour.empty()) colourText = Format(" color=\"%s\"", AttrValue(fontColour).c_str());
    if (!item[FM_LEN].empty()) sizeText = Format(" size=\"%s\"", AttrValue(item[FM_LEN]).c_str());
  }
  // The text by attribute, a call-up link around it, then its fonts and tags.
  if (!TextByAttribute(run, index, targetText, colourText, sizeText, text, line)) return;
  CallLink(run, item, text);
  Dress(run, index, colourText, sizeText, text);
  SetLinkParm(run, false, text);
  if (Holds(text, "$")) {
    ParmHenkan(run, run.arForm, text, line);
    return;
  }
  line = text;
}

void WriteLabelRadio(LantrelRun& run, int index, std::string& line) {
  const TArFormRow& item = run.arForm[index];
  int group = 0;
  if (!IsIntegerText(item[ColRelated], group)) group = 0;
  std::string name;
  GetNameField(group, run.curKey, "Radio", name);
  const bool checked = GetItemValue(run, run.arForm, group) == item[FM_HAICHI];
  line = Joined(run, {Format("<Input type=Radio Name=\"%s\" Value=\"%s\" %s>", AttrValue(name).c_str(),
                             AttrValue(item[FM_HAICHI]).c_str(), checked ? "Checked" : ""),
                      item[FM_VALUE]});
}

void ChangeIPMask(const std::string& mode, std::string& address) {
  size_t first = address.find('.');
  if (first == std::string::npos) return;
  const std::string a = address.substr(0, first);
  std::string rest = address.substr(first + 1);
  size_t second = rest.find('.');
  rest = second == std::string::npos ? std::string() : rest.substr(second + 1);
  if (mode == "2"sv) {
    size_t third = rest.find('.');
    const std::string last = third == std::string::npos ? rest : rest.substr(third + 1);
    address = Format("%s.%s.%s.%s", a.c_str(), "XXX", "XXX", last.c_str());
  } else {
    address = Format("%s.%s.%s", a.c_str(), "XXX", rest.c_str());
  }
}

}  // namespace output_engine
