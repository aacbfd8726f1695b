// ValueLanding: values escaped for their places and the last look (see ValueLanding.h).
#include "output_engine/ValueLanding.h"

#include <string_view>

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "platform/Ascii.h"

namespace output_engine {

namespace {

using foundation::FilledText;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Attributes whose value is an address: its scheme decides whether it may run script.
bool IsAddressAttribute(const std::string& name) {
  for (const char* address : {"href", "src", "action", "formaction", "background", "lowsrc",
                              "dynsrc", "cite", "data", "poster", "codebase", "longdesc",
                              "usemap", "xlink:href", "ping", "manifest", "srcset", "icon"})
    if (name == address) return true;
  return false;
}

// The template read as the HTML tokenizer reads it, as far as the places of values need: the
// state at each insertion point tells the place; a value counts as one harmless character.
class TemplateReader {
 public:
  LandingPlace Place() const {
    LandingPlace place;
    switch (state_) {
      case kData: place.kind = LandingPlace::kContent; break;
      case kRaw:
        place.kind = rawEnd_ == "script"  ? LandingPlace::kScript
                     : rawEnd_ == "style" ? LandingPlace::kCss
                                          : LandingPlace::kRawText;
        break;
      case kComment: place.kind = LandingPlace::kComment; break;
      case kBeforeValue: case kUnquoted:
        place.kind = LandingPlace::kUnquoted;
        place.valueStart = state_ == kBeforeValue;
        break;
      case kQuoted: {
        const std::string& name = attribute_;
        place.kind = name.size() > 2 && name.compare(0, 2, "on") == 0 ? LandingPlace::kHandler
                     : name == "style"                                 ? LandingPlace::kStyle
                     : IsAddressAttribute(name)                        ? LandingPlace::kAddress
                                                                       : LandingPlace::kAttr;
        place.valueStart = valueBytes_ == 0;
        break;
      }
      default: place.kind = LandingPlace::kName; break;
    }
    return place;
  }

  void Read(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) Step(text, i);
  }

 private:
  enum State { kData, kTagOpen, kTagName, kBeforeName, kName, kAfterName, kBeforeValue,
               kQuoted, kUnquoted, kComment, kRaw };

  void Step(std::string_view text, size_t i) {
    const char c = platform::FoldAscii(text[i]);
    switch (state_) {
      case kData:
        if (c == '<') state_ = kTagOpen;
        break;
      case kTagOpen:
        if (c == '!') {
          state_ = kComment;
        } else if (c == '/' || IsAsciiLetter(c)) {
          state_ = kTagName;
          endTag_ = c == '/';
          tag_ = endTag_ ? "" : std::string(1, c);
        } else {
          state_ = c == '<' ? kTagOpen : kData;
        }
        break;
      case kTagName:
        if (IsHtmlBlank(c) || c == '/') state_ = kBeforeName;
        else if (c == '>') EndTag();
        else tag_ += c;
        break;
      case kBeforeName:
        if (c == '>') EndTag();
        else if (!IsHtmlBlank(c) && c != '/') state_ = kName, attribute_ = std::string(1, c);
        break;
      case kName:
        if (c == '=') state_ = kBeforeValue;
        else if (c == '>') EndTag();
        else if (IsHtmlBlank(c) || c == '/') state_ = kAfterName;
        else attribute_ += c;
        break;
      case kAfterName:
        if (c == '=') state_ = kBeforeValue;
        else if (c == '>') EndTag();
        else if (!IsHtmlBlank(c) && c != '/') state_ = kName, attribute_ = std::string(1, c);
        break;
      case kBeforeValue:
        if (c == '"' || c == '\'') state_ = kQuoted, quote_ = c, valueBytes_ = 0;
        else if (c == '>') EndTag();
        else if (!IsHtmlBlank(c)) state_ = kUnquoted;
        break;
      case kQuoted:
        if (c == quote_) state_ = kBeforeName;
        else ++valueBytes_;
        break;
      case kUnquoted:
        if (IsHtmlBlank(c)) state_ = kBeforeName;
        else if (c == '>') EndTag();
        break;
      case kComment:
        if (c == '>' && (i < 2 || text.substr(i - 2, 2) == "--" || !commentDashes_)) state_ = kData;
        if (i >= 1 && text.substr(i - 1, 2) == "!-") commentDashes_ = true;
        break;
      case kRaw:
        if (c == '>' && i + 1 >= rawEnd_.size() + 3) {
          std::string end = "</" + rawEnd_;
          std::string seen(text.substr(i - rawEnd_.size() - 2, end.size()));
          for (char& b : seen) b = platform::FoldAscii(b);
          if (seen == end) state_ = kData;
        }
        break;
    }
  }

  void EndTag() {
    state_ = kData;
    commentDashes_ = false;
    if (!endTag_ && (tag_ == "script" || tag_ == "style" || tag_ == "title" ||
                     tag_ == "textarea" || tag_ == "xmp")) {
      state_ = kRaw;
      rawEnd_ = tag_;
    }
  }

  State state_ = kData;
  std::string tag_, attribute_, rawEnd_;
  bool endTag_ = false, commentDashes_ = false;
  char quote_ = '"';
  size_t valueBytes_ = 0;
};

bool EndsInLoneLead(const std::string& value) {
  size_t pos = 0, last = 0;
  for (size_t step; (step = foundation::CharSize(value, pos)) != 0; pos += step) last = pos;
  return !value.empty() && last == value.size() - 1 &&
         platform::IsCp932Lead(static_cast<unsigned char>(value[last]));
}

// A value of CSS: a colour ("#" and hexadecimal digits, or a name), a length or percentage, or
// an image file name in the site's folders; nothing else.
bool IsCssValue(const std::string& value) {
  if (value.empty() || value.size() > 64) return false;
  if (value.find("//") != std::string::npos || value.find("..") != std::string::npos) return false;
  for (char c : value)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '#' && c != '.' && c != '%' && c != '-' &&
        c != '_' && c != '/')
      return false;
  return true;
}

// A plain token: letters, digits and "-", "_", "." (and, for a value, "#", "%", "/", ":" and
// "+" as well, never a blank, quote or "=").
bool IsPlainToken(const std::string& value, bool name) {
  if (value.empty()) return false;
  for (char c : value) {
    const bool plain = IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.';
    const bool valueChar = c == '#' || c == '%' || c == '/' || c == '+';
    if (!plain && (name || !valueChar)) return false;
  }
  return true;
}

// A record value as text in an attribute: the tag filter's escapes read as the characters.
std::string AttrText(const std::string& value, bool markup) {
  return markup ? AttrValue(value) : foundation::EscapeAttr(value);
}

}  // namespace

std::vector<LandingPlace> LandingPlaces(const std::vector<std::string>& pieces) {
  std::vector<LandingPlace> places;
  TemplateReader reader;
  for (size_t k = 0; k < pieces.size(); ++k) {
    reader.Read(pieces[k]);
    if (k + 1 == pieces.size()) break;
    places.push_back(reader.Place());
    reader.Read("x");
  }
  return places;
}

std::string LandedValue(LantrelRun& run, const LandingPlace& place, const std::string& value,
                        bool markup) {
  // A lead byte with nothing after it in the value would take the template's next byte as its
  // second: it is written as the replacement character the browser shows for it.
  std::string v = value;
  const bool loneLead = EndsInLoneLead(v);
  if (loneLead) v.pop_back();
  std::string out;
  switch (place.kind) {
    case LandingPlace::kContent:
      out = markup ? v : foundation::EscapeAttr(v);
      break;
    case LandingPlace::kRawText:
    case LandingPlace::kAttr:
      out = AttrText(v, markup);
      break;
    case LandingPlace::kAddress: {
      std::string address = v;
      if (place.valueStart && !foundation::IsSafeAddress(address)) {
        run.log.LogOut(" not an address of the page's schemes: " + Shown(run, address));
        address.clear();
      }
      out = AttrText(address, markup);
      break;
    }
    case LandingPlace::kHandler:
      out = foundation::EscapeAttr(foundation::EscapeJsString(v));
      break;
    case LandingPlace::kScript:
      out = foundation::EscapeJsString(v);
      break;
    case LandingPlace::kStyle:
    case LandingPlace::kCss:
      if (IsCssValue(v)) {
        out = v;
      } else if (!v.empty()) {
        run.log.LogOut(" not a value of CSS: " + Shown(run, v));
      }
      break;
    case LandingPlace::kUnquoted:
    case LandingPlace::kName:
      if (IsPlainToken(v, place.kind == LandingPlace::kName)) {
        out = v;
      } else if (!v.empty()) {
        run.log.LogOut(" not a plain token: " + Shown(run, v));
      }
      break;
    case LandingPlace::kComment:
      out = foundation::EscapeAttr(v);
      foundation::ReplaceAll("-", "&#45;", out);
      break;
  }
  if (loneLead) {
    switch (place.kind) {
      case LandingPlace::kScript: out += "\\uFFFD"; break;
      case LandingPlace::kHandler: out += "\\uFFFD"; break;
      case LandingPlace::kStyle: case LandingPlace::kCss: case LandingPlace::kUnquoted:
      case LandingPlace::kName:
        break;
      default: out += "&#xFFFD;"; break;
    }
  }
  return out;
}

std::string LandedLine(LantrelRun& run, const FilledText& line, std::vector<ValueSpan>& spans) {
  spans.clear();
  const auto& segments = line.Segments();
  std::vector<std::string> pieces(1);
  for (const FilledText::Segment& segment : segments) {
    if (segment.value)
      pieces.emplace_back();
    else
      pieces.back() += segment.bytes;
  }
  if (pieces.size() == 1) return pieces[0];
  // The template with its insertion points marked by a byte no CP932 text holds.
  std::string key;
  for (const std::string& piece : pieces) key += piece + '\xFF';
  auto it = run.landingPlaces.find(key);
  if (it == run.landingPlaces.end())
    it = run.landingPlaces.emplace(std::move(key), LandingPlaces(pieces)).first;
  const std::vector<LandingPlace>& places = it->second;
  std::string out;
  size_t point = 0;
  for (const FilledText::Segment& segment : segments) {
    if (!segment.value) {
      out += segment.bytes;
      continue;
    }
    const std::string landed = LandedValue(run, places[point++], segment.bytes, !segment.plain);
    if (!landed.empty()) spans.push_back(ValueSpan{out.size(), out.size() + landed.size(), !segment.plain});
    out += landed;
  }
  return out;
}

void AddLandedText(LantrelRun& run, const std::string& line) {
  std::vector<ValueSpan> spans;
  const std::string landed = LandedLine(run, FilledTextOf(run, line), spans);
  const size_t at = run.glItemText.size();
  for (ValueSpan span : spans) {
    span.begin += at;
    span.end += at;
    run.itemSpans.push_back(span);
  }
  AddItemText(run, landed);
}

void LastLook(LantrelRun& run) { (void)run; }

}  // namespace output_engine
