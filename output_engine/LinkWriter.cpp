// LinkWriter: anchors of items shown as links, and auto-linked addresses in shown texts.
// The HTML is built from fixed formats whose blanks callers and pages rely on ("<a href="..."
// %s>": one blank before ">" when there is no target, two before "Target" when there is one).
#include "output_engine/LinkWriter.h"

#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/UrlEncode.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "platform/Ascii.h"

namespace output_engine {

using foundation::Format;

namespace {

constexpr const char* kPgmEntry = "$PGMENTRY";

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool BeginsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool BeginsWithFolded(const std::string& text, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (platform::FoldAscii(text[i]) != platform::FoldAscii(prefix[i])) return false;
  return true;
}

bool EqualsFolded(const std::string& text, const char* word) {
  return text.size() == std::char_traits<char>::length(word) && BeginsWithFolded(text, word);
}

// An address that needs no front end of its own: a path, a web address or the calling program.
bool IsAbsoluteLink(const std::string& link) {
  return BeginsWithFolded(link, "/") || BeginsWithFolded(link, "http://") ||
         BeginsWithFolded(link, "https://") || BeginsWith(link, kPgmEntry);
}

std::string TargetAttr(const std::string& name) {
  return Format(" Target=\"%s\"", AttrValue(name).c_str());
}

// Cuts link before its first blank; what follows becomes the Target attribute text. Both parts
// keep the values that substitutions put into the link apart from the rest.
void SplitTarget(LantrelRun& run, std::string& link, std::string& target) {
  // Only a blank of the template text splits: a value's blank is part of the address.
  size_t blank = std::string::npos, pos = 0;
  const foundation::FilledText filled = FilledTextOf(run, link);
  for (const auto& segment : filled.Segments()) {
    const size_t at = segment.value ? std::string::npos : segment.bytes.find(' ');
    if (at != std::string::npos) {
      blank = pos + at;
      break;
    }
    pos += segment.bytes.size();
  }
  if (blank == std::string::npos) return;
  const std::string name = Slice(run, link, blank + 1, link.size());
  target = FilledTextOf(run, name).Segments().size() == 1 && !FilledTextOf(run, name).Segments()[0].value
               ? TargetAttr(name)
               : Joined(run, {" Target=\"", name, "\""});
  link = Slice(run, link, 0, blank);
}

// The related item of index: the first number of column 11 when it names an item, else itself.
int RelatedItem(const LantrelRun& run, int index) {
  int k = GetKanrenNumbers(run.arForm, index);
  return (k >= 1 && k <= run.LastItem()) ? k : index;
}

}  // namespace

std::string EncodeHrefQuotes(const std::string& address) {
  if (address.find_first_of("\"<>") == std::string::npos) return address;
  std::string out;
  out.reserve(address.size() + 8);
  for (char c : address) {
    if (c == '"' || c == '<' || c == '>')
      out += "%" + foundation::ByteToHex(static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

std::string GetLinkLine(LantrelRun& run, int index, const std::string& text,
                        const std::string& color, const std::string& size,
                        std::string& anchorText, std::string& link, std::string& target) {
  link.clear();
  target.clear();
  if (index < 1 || index >= static_cast<int>(run.arForm.size())) return text;
  TArFormRow& item = run.arForm[index];
  TraceF(run, ".GetLinkLine[%d]:%s;  FM_LINK:%s; color:%s", index,
         foundation::CutBytes(text, 20).c_str(), item[FM_LINK].c_str(), color.c_str());
  if (!item[FM_LINK].empty() && item[FM_LINK][0] == ' ') {
    target = TargetAttr(item[FM_LINK].substr(1));
    item[FM_LINK].clear();
  }

  // In-page anchors.
  int number = 0;
  if (IsIntegerText(text, number) && number != 0 && item[FM_LINK].size() < 5)
    return Format("<a href=\"#%s%s\">%s</a>", text.c_str(), "", text.c_str());
  if (!text.empty() && text[0] == '#')
    return Joined(run, {"<a href=\"", EachPiece(run, text, EncodeHrefQuotes), "\">", text, "</a>"});

  const int k = RelatedItem(run, index);
  const TArFormRow& related = run.arForm[k];
  if (item[ColValueTpl] == "%URL") {
    // The address is the related item's value: of another scheme, the text stands without it.
    // Both are values: never searched again for placeholders, escaped where they land.
    const std::string shown = AsData(run, item[FM_REQ]);
    if (!foundation::IsSafeAddress(related[FM_REQ])) {
      anchorText = shown;
      return anchorText;
    }
    anchorText = Joined(run, {"<a href=\"", AsData(run, EncodeHrefQuotes(related[FM_REQ])), "\">",
                              shown, "</a>"});
    return anchorText;
  }

  // The link; a target given on its own stays in target, apart from the address.
  std::string colour = color;
  const std::string& relatedAttr = related[ColAttr];
  if (IsAttr(relatedAttr, attr::Link) || IsAttr(relatedAttr, attr::Entry) ||
      IsAttr(relatedAttr, attr::LinkToo)) {
    link = related[FM_LINK];
  } else if (IsAttr(item[ColAttr], attr::Link) && !related[FM_REQ].empty() &&
             !item[FM_LINK].empty()) {
    link = item[FM_LINK];
    if (!item[FM_HAICHI].empty())
      colour = Format(" color=\"%s\"", AttrValue(item[FM_HAICHI]).c_str());
  } else {
    link = GetItemValue(run, run.arForm, k);
  }
  if (BeginsWith(link, "//")) link = "http:" + link;
  if (link.empty()) link = related[ColSize2];
  if (BeginsWith(link, "/vk/$PGMENTRY")) link.erase(0, 4);  // the calling program, as written

  // The anchor's text keeps the values put into it apart, so the last step searches only the
  // rest for item references.
  std::string shown = text;
  if (!colour.empty() || !size.empty())
    shown = Wrapped(run, Format("<Font %s%s>", colour.c_str(), size.c_str()), text, "</Font>");
  anchorText = shown;
  if (Holds(link, "%")) link.clear();  // a variable that had no value

  std::string html;
  if (link.empty()) {
    html = anchorText;  // nothing to link to
  } else if (!IsAbsoluteLink(link) && (Holds(link, "@") || BeginsWith(link, "mailto:"))) {
    if (!BeginsWith(link, "mailto:")) link = Joined(run, {"mailto:", link});
    link = EachPiece(run, link, EncodeHrefQuotes);
    html = Joined(run, {"<a href=\"", link, "\">", anchorText, "</a>"});
  } else if (IsAbsoluteLink(link)) {
    if (EqualsFolded(link, "http://") || EqualsFolded(link, "https://")) {
      link.clear();
      html = anchorText;
    } else {
      if (run.glTgOption.empty() && target.empty()) SplitTarget(run, link, target);
      std::string conv;
      ParmhenkanAll(run, run.arForm, link, conv);
      link = EachPiece(run, conv, [](const std::string& piece) {
        return EncodeHrefQuotes(foundation::UrlEncodeHigh(piece));
      });
      if (Holds(link, "Target="))
        html = Joined(run, {"<a href=\"", link, "\">", anchorText, "</a>"});
      else
        html = Joined(run, {"<a href=\"", link, "\" ", target, ">", anchorText, "</a>"});
    }
  } else {
    // A link into another entry, answered by the program that produced the page.
    std::string site = related[FM_CONT].empty() ? run.siteUser : related[FM_CONT];
    std::string dd;
    if (item[FM_HAICHI] == "#DNUSER") {
      site = "dm";
      dd = Format("&dd=%s", run.siteUser.c_str());
    }
    const std::string extra =
        (!item[ColRelated].empty() && item[ColRelated][0] == '&') ? related[ColRelated] : "";
    if (!Holds(link, "Target=")) SplitTarget(run, link, target);
    if (IsAttr(item[ColAttr], attr::Link) && (related[FM_REQ].empty() || related[FM_REQ] == "on")) {
      link.clear();
      html = anchorText;
    } else {
      link = EachPiece(run, Joined(run, {"?Parm=" + site + "!", link, extra, dd}), EncodeHrefQuotes);
      html = Joined(run, {"<a href=\"", link, "\" ", target, ">", anchorText, "</a>"});
    }
  }
  if (link.empty()) target.clear();
  SetLinkParm(run, true, link);
  if (run.log.LogEnabled()) run.log.LogOut(" link:" + link);
  std::string result;
  ParmhenkanAll(run, run.arForm, html, result);
  return result;
}

std::string GetLinkLine(LantrelRun& run, int index, const std::string& text,
                        const std::string& color, const std::string& size,
                        std::string& anchorText, std::string& link) {
  std::string target;
  return GetLinkLine(run, index, text, color, size, anchorText, link, target);
}

namespace {

// The end of the address that starts text: the first "<BR>" or "&nbsp;"; npos when neither comes.
size_t AddressEnd(const std::string& text, const char*& delimiter) {
  size_t nbsp = foundation::jFind("&nbsp;", text);
  size_t br = foundation::jFind("<BR>", text);
  delimiter = (br != std::string::npos && (nbsp == std::string::npos || br < nbsp)) ? "<BR>"
                                                                                   : "&nbsp;";
  return (delimiter[0] == '<') ? br : nbsp;
}

// The bare addresses of one value turned into anchors: the address and its shown text stay the
// value's (the page writer escapes them for their places), the anchor around them is the page's.
void AutoLinkValue(const std::string& scheme, const std::string& targetText,
                   const foundation::FilledText::Segment& value, foundation::FilledText& out) {
  std::string text = value.bytes;
  for (size_t at; (at = foundation::jFind(scheme, text)) != std::string::npos;) {
    AppendLike(out, value, text.substr(0, at));
    text.erase(0, at + scheme.size());
    const char* delimiter = "";
    const size_t end = AddressEnd(text, delimiter);
    const std::string address = text.substr(0, end);
    text.erase(0, end == std::string::npos ? std::string::npos
                                           : end + std::char_traits<char>::length(delimiter));
    out.AppendTemplate("<a href=\"");
    AppendLike(out, value, scheme + address);
    out.AppendTemplate("\"" + foundation::Built(targetText) + ">");
    if (address.size() > 70) {
      const std::string head = foundation::CutBytes(address, 70);
      AppendLike(out, value, scheme + head);
      out.AppendTemplate("<BR>");
      AppendLike(out, value, address.substr(head.size()));
    } else {
      AppendLike(out, value, scheme + address);
    }
    out.AppendTemplate("</a>" + foundation::Built(delimiter));
  }
  AppendLike(out, value, text);
}

}  // namespace

void ReplaceAutoLink(LantrelRun& run, int index, std::string& text) {
  std::string targetText;
  if (index >= 1 && index < static_cast<int>(run.arForm.size()) &&
      !run.arForm[index][FM_HAICHI].empty())
    targetText = " target=" + run.arForm[index][FM_HAICHI];
  foundation::FilledText filled = FilledTextOf(run, text);
  bool values = false;
  for (const auto& segment : filled.Segments()) values = values || segment.value;
  if (!values) {
    for (const char* scheme : {"http://", "ftp://", "https://"})
      ReplaceAutoLinkProto(scheme, targetText, text);
    return;
  }
  // The values' addresses become anchors piece by piece, so that what a value holds stays its
  // own and is never searched again for placeholders.
  foundation::FilledText broken;
  for (const auto& segment : filled.Segments()) {
    std::string bytes = segment.bytes;
    foundation::ReplaceAll("<br />", "<BR>", bytes);
    AppendLike(broken, segment, bytes);
  }
  filled = broken;
  for (const char* scheme : {"http://", "ftp://", "https://"}) {
    const std::string whole = filled.Join();
    if (foundation::jFind(scheme, whole) == std::string::npos) continue;
    if (Holds(whole, "src=") || Holds(whole, "href=")) continue;  // already linked
    foundation::FilledText out;
    for (const auto& segment : filled.Segments()) {
      std::string bytes = segment.bytes;
      if (segment.value) {
        AutoLinkValue(scheme, targetText, segment, out);
      } else {
        ReplaceAutoLinkProto(scheme, targetText, bytes);
        out.AppendTemplate(foundation::Built(bytes));
      }
    }
    filled = out;
  }
  text = KeepFilled(run, filled);
}

void ReplaceAutoLinkProto(const std::string& scheme, const std::string& targetText,
                          std::string& text) {
  foundation::ReplaceAll("<br />", "<BR>", text);
  if (foundation::jFind(scheme, text) == std::string::npos) return;
  if (Holds(text, "src=") || Holds(text, "href=")) return;  // already linked
  std::string out;
  for (size_t at; (at = foundation::jFind(scheme, text)) != std::string::npos;) {
    out.append(text, 0, at);
    text.erase(0, at + scheme.size());
    const char* delimiter = "";
    const size_t end = AddressEnd(text, delimiter);
    std::string address = text.substr(0, end);
    text.erase(0, end == std::string::npos ? std::string::npos
                                           : end + std::char_traits<char>::length(delimiter));
    std::string shownAddress = address;
    if (address.size() > 70) {
      std::string head = foundation::CutBytes(address, 70);
      shownAddress = head + "<BR>" + address.substr(head.size());
    }
    out += Format("<a href=\"%s%s%s\"%s>%s%s</a>%s", scheme.c_str(),
                  EncodeHrefQuotes(address).c_str(), "", targetText.c_str(), scheme.c_str(),
                  shownAddress.c_str(), delimiter);
  }
  text = out + text;
}

void GetImodeNumber(LantrelRun& run, const std::string& link, const std::string& number,
                    const std::string& text, std::string& anchor) {
  run.log.LogOut(".GetImodeNumber:" + number);
  int n = 0;
  // Keys 1 to 12 have a pictograph; any other number gives the plain anchor.
  // The link and the text may hold values that substitutions put in: they stay apart.
  if (IsIntegerText(number, n) && n >= 1 && n <= 12) {
    anchor = Joined(run, {"<A HREF=\"", link, Format("\" ACCESSKEY=\"%d\">%s", n, tblKeyPictographs[n - 1]),
                          text, "</A>"});
    run.log.LogOut(anchor);
    return;
  }
  run.log.LogOut("Error num:" + number);
  anchor = Joined(run, {"<A HREF=\"", link, "\">", text, "</A>"});
}


void SetLinkParm(LantrelRun& run, bool needParameter, std::string& text) {
  if (run.uxKey.empty() || !Holds(text, "Parm=")) return;
  (void)needParameter;  // without "Parm=" there is nothing to add either way
  if (Holds(platform::FoldAsciiText(text), "nslogin") || Holds(text, run.uxKey.c_str())) return;
  // The caller's key goes into addresses: its quote and tag characters percent-encoded, a value
  // from outside that no substitution searches.
  const std::string sp = Joined(run, {"&SP=", AsValue(run, EncodeHrefQuotes(run.uxKey))});
  // Where the parameter goes: at the end of each address after "Parm=", before its closing
  // quote (or at the end of the text). The text keeps the values put into it apart.
  std::vector<size_t> at;
  std::string rest = text;
  size_t consumed = 0;
  do {
    std::string head;
    foundation::SplitAt("Parm=", rest, head);
    consumed += head.size() + std::char_traits<char>::length("Parm=");
    const size_t quote = std::min(rest.find('"'), rest.size());
    at.push_back(consumed + quote);
    consumed += std::min(quote + 1, rest.size());
    rest.erase(0, quote + 1);
  } while (Holds(rest, "\"") && Holds(rest, "href=") && Holds(rest, "Parm="));
  text = InsertedAt(run, text, at, sp);
  run.log.LogOut("-->" + text);
}


}  // namespace output_engine
