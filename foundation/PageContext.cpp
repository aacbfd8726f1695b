#include "foundation/PageContext.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"

namespace foundation {

namespace {

// What stands for a value while the template is parsed: letters, so that at "<" it starts a tag
// name as a value's letters would, and in every other place it is read as the value's own text.
constexpr const char* kMarker = "zqxv";
constexpr size_t kMarkerSize = 4;

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerText(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

AttrKind KindOfAttribute(const std::string& name) {
  static const char* const kAddresses[] = {"href",     "src",      "action",  "background", "formaction",
                                           "cite",     "data",     "poster",  "codebase",   "lowsrc",
                                           "dynsrc",   "longdesc", "usemap",  "manifest",   "icon",
                                           "profile",  "classid",  "archive", "xlink:href", "ping"};
  for (const char* a : kAddresses)
    if (name == a) return AttrKind::kAddress;
  if (name.size() > 2 && name[0] == 'o' && name[1] == 'n') return AttrKind::kHandler;
  if (name == "style") return AttrKind::kStyle;
  if (name == "srcdoc") return AttrKind::kSrcdoc;
  return AttrKind::kOther;
}

bool IsRawTextElement(const std::string& e) {
  return e == "script" || e == "style" || e == "title" || e == "textarea" || e == "xmp" ||
         e == "iframe" || e == "noembed" || e == "noframes" || e == "noscript" || e == "plaintext";
}

// The element a fragment that starts with the tag name stands in.
std::string ParentFor(const std::string& name) {
  if (name == "!doctype" || name == "html" || name == "head" || name == "body") return "";
  if (name == "tr") return "tbody";
  if (name == "td" || name == "th") return "tr";
  if (name == "tbody" || name == "thead" || name == "tfoot" || name == "caption" ||
      name == "colgroup")
    return "table";
  if (name == "col") return "colgroup";
  if (name == "li") return "ul";
  if (name == "option" || name == "optgroup") return "select";
  if (name == "dd" || name == "dt") return "dl";
  return "body";
}

std::string DecideParent(const std::string& bytes, const std::string& given) {
  if (given != "*") return given;
  for (size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
    size_t k = at + 1;
    if (k < bytes.size() && bytes[k] == '!') {
      if (bytes.compare(k, 8, "!DOCTYPE") == 0 || bytes.compare(k, 8, "!doctype") == 0) return "";
      continue;  // a comment
    }
    if (k >= bytes.size() || !IsAsciiAlpha(bytes[k])) continue;
    size_t end = k;
    while (end < bytes.size() && (IsAsciiAlpha(bytes[end]) || IsDigit(bytes[end]))) ++end;
    return ParentFor(LowerText(bytes.substr(k, end - k)));
  }
  return "body";
}

InsertionPoint PointOf(const platform::HtmlPiece* piece, size_t offset, const std::string& text) {
  InsertionPoint at;
  if (!piece) return at;
  at.element = piece->element;
  at.attribute = piece->attribute;
  switch (piece->kind) {
    case platform::HtmlPiece::kText:
      if (piece->element == "script")
        at.context = Context::kScript;
      else if (piece->element == "style")
        at.context = Context::kStyle;
      else if (IsRawTextElement(piece->element))
        at.context = Context::kRcdata;
      else
        at.context = Context::kText;
      break;
    case platform::HtmlPiece::kComment: at.context = Context::kComment; break;
    case platform::HtmlPiece::kTagName:
    case platform::HtmlPiece::kEndTagName:
    case platform::HtmlPiece::kAttrName: at.context = Context::kName; break;
    case platform::HtmlPiece::kAttrValue:
      at.context = piece->quote ? Context::kQuoted : Context::kUnquoted;
      at.quote = piece->quote;
      at.attr = KindOfAttribute(piece->attribute);
      at.valueStart = offset <= piece->begin + (piece->quote ? 1 : 0);
      at.schemeDecided = !at.valueStart &&
                         text.substr(piece->begin, offset - piece->begin).find_first_of(":/?#") !=
                             std::string::npos;
      break;
    case platform::HtmlPiece::kNone: break;  // no piece holds it: the parser drops the place
  }
  return at;
}

size_t Utf8OffsetOf(const std::vector<uint32_t>& sourceOf, size_t source) {
  return static_cast<size_t>(std::lower_bound(sourceOf.begin(), sourceOf.end(), source) -
                             sourceOf.begin());
}

struct Decided {
  std::string parent;
  std::vector<InsertionPoint> points;
};

// Each distinct template is parsed once per run.
const Decided& DecideCached(const FilledText& text, const std::string& fragmentParent) {
  static std::mutex lock;
  static std::unordered_map<std::string, Decided> cache;
  static size_t cachedBytes = 0;
  static std::string key;  // built under the lock, its room kept from call to call
  std::lock_guard<std::mutex> guard(lock);
  // The key: the fragment's parent, a NUL, and the template with its insertion points marked.
  size_t size = fragmentParent.size() + 1;
  for (const FilledText::Segment& s : text.Segments())
    size += s.value && s.kind != ValueKind::kBuilt ? kMarkerSize : s.bytes.size();
  key.clear();
  key.reserve(size);
  key += fragmentParent;
  key += '\0';
  const size_t head = key.size();
  for (const FilledText::Segment& s : text.Segments())
    key += s.value && s.kind != ValueKind::kBuilt ? std::string_view(kMarker) : std::string_view(s.bytes);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const std::string marked = key.substr(head);
  std::vector<size_t> marks;
  size_t at = 0;
  for (const FilledText::Segment& s : text.Segments()) {
    const bool point = s.value && s.kind != ValueKind::kBuilt;
    if (point) marks.push_back(at);
    at += point ? kMarkerSize : s.bytes.size();
  }
  Decided decided;
  decided.parent = DecideParent(marked, fragmentParent);
  if (!marks.empty()) {
    std::vector<uint32_t> sourceOf;
    const std::string utf8 = platform::ShiftJisToUtf8(marked, &sourceOf);
    std::vector<size_t> offsets;
    offsets.reserve(marks.size());
    for (size_t mark : marks) offsets.push_back(Utf8OffsetOf(sourceOf, mark));
    const std::vector<platform::HtmlPiece> pieces = platform::PiecesAt(utf8, decided.parent, offsets);
    for (size_t k = 0; k < offsets.size(); ++k)
      decided.points.push_back(PointOf(&pieces[k], offsets[k], utf8));
  }
  // A run that fills in ever new texts keeps no more than a bounded cache.
  if (cachedBytes > (64u << 20)) {
    cache.clear();
    cachedBytes = 0;
  }
  cachedBytes += key.size();
  return cache.emplace(key, std::move(decided)).first->second;
}

// A tag or attribute name: only letters, digits, "-", "_" and ".". An unquoted value: no blank,
// control byte, quote, "=", "<", ">", "`" or "&", the characters taken as a browser reads them
// (a lead byte before a blank stands alone, and the blank counts).
bool IsPlainToken(const std::string& text, bool value) {
  if (value) return IsUnquotedValue(text);
  for (char c : text)
    if (!IsAsciiAlpha(c) && !IsDigit(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

const char* KindName(CssKind kind) {
  switch (kind) {
    case CssKind::kColour: return "colour";
    case CssKind::kLength: return "length";
    case CssKind::kImage: return "image file name";
    case CssKind::kNone: break;
  }
  return "CSS value";
}

// A CSS value in its grammar as it stands, or nothing with a trace line. A value is a PageValue
// or a filled text's value segment, which has the same fields: it is read where it is held.
template <typename Value>
std::string CssOrNothing(const Value& value, std::vector<std::string>& trace) {
  if (value.kind == ValueKind::kCss && IsCssValue(value.bytes, value.css)) return Trimmed(value.bytes);
  if (!value.bytes.empty())
    trace.push_back(std::string("not written in CSS (no ") +
                    KindName(value.kind == ValueKind::kCss ? value.css : CssKind::kNone) +
                    "): " + value.bytes);
  return std::string();
}

template <typename Value>
std::string AttributeValue(const InsertionPoint& at, const Value& value, std::vector<std::string>& trace) {
  std::string out;
  switch (at.attr) {
    case AttrKind::kAddress:
      // The scheme is the first value's: a value later in the address is escaped only.
      if (at.valueStart && !IsSafeAddress(value.bytes)) {
        trace.push_back("address not written (its scheme is not http, https, mailto or ftp): " +
                        value.bytes);
        return std::string();
      }
      out = EscapeAttr(value.bytes, at.context == Context::kUnquoted);
      break;
    case AttrKind::kHandler: out = EscapeAttr(EscapeJsString(value.bytes)); break;
    case AttrKind::kStyle: return EscapeAttr(CssOrNothing(value, trace));
    case AttrKind::kSrcdoc:
      if (!value.bytes.empty()) trace.push_back("not written in srcdoc: " + value.bytes);
      return std::string();
    default: out = EscapeAttr(value.bytes); break;
  }
  if (at.context == Context::kUnquoted) {
    if (!IsPlainToken(value.bytes, true)) {
      trace.push_back("not written in an unquoted value (no plain token): " + value.bytes);
      return std::string();
    }
    return out;
  }
  EndLoneLead(out);
  return out;
}

}  // namespace

bool IsUnquotedValue(const std::string& text) {
  for (size_t i = 0, n; (n = CharSize(text, i)) != 0; i += n) {
    if (n == 2) continue;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7f || std::strchr("\"'=<>`&", c)) return false;
  }
  return true;
}

bool IsCssValue(const std::string& raw, CssKind kind) {
  const std::string text = Trimmed(raw);
  if (text.empty()) return false;
  switch (kind) {
    case CssKind::kColour: {
      if (text[0] == '#') {
        if (text.size() != 4 && text.size() != 7) return false;
        for (size_t i = 1; i < text.size(); ++i)
          if (!IsDigit(text[i]) && !(Lower(text[i]) >= 'a' && Lower(text[i]) <= 'f')) return false;
        return true;
      }
      if (text.size() > 32) return false;
      for (char c : text)
        if (!IsAsciiAlpha(c)) return false;
      return true;
    }
    case CssKind::kLength: {
      size_t i = 0;
      if (text[i] == '-' || text[i] == '+') ++i;
      const size_t digits = i;
      bool point = false;
      while (i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        ++i;
      }
      if (i == digits || (i == digits + 1 && point)) return false;
      const std::string unit = LowerText(text.substr(i));
      for (const char* u : {"", "%", "px", "pt", "em", "ex", "rem", "mm", "cm", "in", "pc", "vh", "vw"})
        if (unit == u) return true;
      return false;
    }
    case CssKind::kImage: {
      // A path of letters, digits, "-_./%~" (a percent-encoded byte) and double-byte
      // characters: nothing that ends an unquoted url(...) or a declaration, names a scheme or
      // a folder above.
      if (text.find("..") != std::string::npos || text.size() > 1024) return false;
      for (size_t i = 0, n; (n = CharSize(text, i)) != 0; i += n) {
        const char c = text[i];
        if (n == 2) continue;
        if (!IsAsciiAlpha(c) && !IsDigit(c) && !std::strchr("-_./%~", c)) return false;
      }
      return true;
    }
    case CssKind::kNone: break;
  }
  return false;
}

void EndLoneLead(std::string& text, const char* replacement) {
  if (text.empty() || !IsLeadByte(static_cast<unsigned char>(text.back()))) return;
  // Whether the last byte is a character's first byte: walk back over the bytes that can only
  // be second bytes or characters of their own, then forward by characters.
  size_t from = text.size() - 1;
  while (from > 0 && IsTrailByte(static_cast<unsigned char>(text[from - 1]))) --from;
  size_t pos = from;
  while (pos < text.size() - 1) pos += CharSize(text, pos);
  if (pos != text.size() - 1) return;
  text.pop_back();
  text += replacement;
}

std::vector<InsertionPoint> DecideContexts(const FilledText& text, const std::string& fragmentParent) {
  return DecideCached(text, fragmentParent).points;
}

const std::vector<InsertionPoint>& DecidedContexts(const FilledText& text,
                                                   const std::string& fragmentParent) {
  return DecideCached(text, fragmentParent).points;
}

std::vector<InsertionPoint> DecideContexts(const std::vector<TemplateText>& between,
                                           const std::string& fragmentParent) {
  FilledText text;
  for (size_t k = 0; k < between.size(); ++k) {
    if (k > 0) text.AppendValue(PageValue::Text(std::string()));
    text.AppendTemplate(between[k]);
  }
  return DecideContexts(text, fragmentParent);
}

namespace {

template <typename Value>
std::string EscapeValue(const InsertionPoint& at, const Value& value, std::vector<std::string>& trace) {
  if (value.kind == ValueKind::kBuilt) return value.bytes;
  std::string out;
  switch (at.context) {
    case Context::kText:
      // Text: its quotes as references too, so that no quote a browser meets is a value's.
      if (value.kind == ValueKind::kHtml)
        out = FilterTagsByLevel(value.level, value.bytes);
      else
        out = EscapeAttr(value.bytes);
      break;
    case Context::kRcdata:
    case Context::kComment: out = EscapeAttr(value.bytes); break;
    case Context::kScript: return EscapeJsString(value.bytes);
    case Context::kStyle: return CssOrNothing(value, trace);
    case Context::kName:
      if (!IsPlainToken(value.bytes, false)) {
        trace.push_back("not written as a name (no plain token): " + value.bytes);
        return std::string();
      }
      return value.bytes;
    case Context::kQuoted:
    case Context::kUnquoted: return AttributeValue(at, value, trace);
  }
  EndLoneLead(out);
  return out;
}

}  // namespace

std::string EscapeFor(const InsertionPoint& at, const PageValue& value, std::vector<std::string>& trace) {
  return EscapeValue(at, value, trace);
}

namespace {

bool Within(size_t offset, const ValueSpan& span) { return offset >= span.begin && offset < span.end; }

// The span (index) that holds source offset, or npos.
size_t SpanAt(const std::vector<ValueSpan>& spans, size_t offset) {
  auto it = std::upper_bound(spans.begin(), spans.end(), offset,
                             [](size_t o, const ValueSpan& s) { return o < s.begin; });
  if (it == spans.begin()) return std::string::npos;
  --it;
  return Within(offset, *it) ? static_cast<size_t>(it - spans.begin()) : std::string::npos;
}

// The first span that overlaps [begin, end), or npos.
size_t SpanOver(const std::vector<ValueSpan>& spans, size_t begin, size_t end) {
  auto it = std::upper_bound(spans.begin(), spans.end(), begin,
                             [](size_t o, const ValueSpan& s) { return o < s.begin; });
  if (it != spans.begin() && std::prev(it)->end > begin) return static_cast<size_t>(std::prev(it) - spans.begin());
  if (it != spans.end() && it->begin < end && it->end > it->begin) return static_cast<size_t>(it - spans.begin());
  return std::string::npos;
}

bool FindNoCase(const std::string& text, const char* what, size_t& at) {
  const std::string lower = LowerText(text);
  at = lower.find(what);
  return at != std::string::npos;
}

// What a markup attribute must not carry below the script level.
bool CarriesScript(const platform::HtmlPiece& attr) {
  const AttrKind kind = KindOfAttribute(attr.attribute);
  if (kind == AttrKind::kHandler || kind == AttrKind::kSrcdoc) return true;
  if (kind == AttrKind::kAddress && !IsSafeAddress(attr.value)) return true;
  size_t at = 0;
  if (kind == AttrKind::kStyle &&
      (FindNoCase(attr.value, "url(", at) || FindNoCase(attr.value, "expression", at) ||
       attr.value.find('\\') != std::string::npos || FindNoCase(attr.value, "@import", at)))
    return true;
  return false;
}

// A value as plain text, everything escaped, where the last look found it did more.
std::string PlainText(const InsertionPoint& at, const std::string& bytes, std::vector<std::string>& trace) {
  std::string out;
  switch (at.context) {
    case Context::kText:
    case Context::kRcdata:
    case Context::kComment: out = EscapeAttr(bytes); break;
    case Context::kQuoted: return EscapeFor(at, PageValue::Text(bytes), trace);
    case Context::kScript: return EscapeJsString(bytes);
    default: return std::string();
  }
  EndLoneLead(out);
  return out;
}

// The address of a meta refresh's content ("5; url=..."), empty when it names none.
std::string RefreshAddress(const std::string& content) {
  size_t at = 0;
  if (!FindNoCase(content, "url", at)) return std::string();
  const size_t equals = content.find('=', at);
  std::string address = Trimmed(content.substr(equals == std::string::npos ? at + 3 : equals + 1));
  if (!address.empty() && (address[0] == '"' || address[0] == '\'')) address.erase(0, 1);
  return address;
}

// Whether the tag that starts at tagBegin has http-equiv="refresh".
bool IsRefresh(const std::vector<platform::HtmlPiece>& pieces, size_t tagBegin) {
  auto it = std::lower_bound(pieces.begin(), pieces.end(), tagBegin + 1,
                             [](const platform::HtmlPiece& p, size_t o) { return p.begin < o; });
  for (; it != pieces.end() && it->tagBegin == tagBegin && it->kind != platform::HtmlPiece::kText; ++it)
    if (it->kind == platform::HtmlPiece::kAttrValue && it->attribute == "http-equiv" &&
        LowerText(Trimmed(it->value)) == "refresh")
      return true;
  return false;
}

}  // namespace

std::vector<size_t> LastLook(const std::string& page, const std::vector<ValueSpan>& spans,
                             const std::string& fragmentParent, std::vector<std::string>& trace) {
  std::vector<size_t> bad;
  if (spans.empty()) return bad;
  std::vector<uint32_t> sourceOf;
  const std::string utf8 = platform::ShiftJisToUtf8(page, &sourceOf);
  const std::vector<platform::HtmlPiece> pieces = platform::ParseHtml(utf8, fragmentParent);
  auto src = [&](size_t utf8Offset) { return static_cast<size_t>(sourceOf[std::min(utf8Offset, utf8.size())]); };
  auto flag = [&](size_t span, const char* why) {
    if (span == std::string::npos) return;
    if (std::find(bad.begin(), bad.end(), span) != bad.end()) return;
    bad.push_back(span);
    trace.push_back(std::string("value written as plain text (") + why + "): " +
                    page.substr(spans[span].begin, spans[span].end - spans[span].begin));
  };
  constexpr int scriptLevel = TagLevelOf("SCRIPT");
  // The element whose start tag a markup span holds, for its attributes.
  size_t markupTag = std::string::npos;
  for (const platform::HtmlPiece& p : pieces) {
    const size_t begin = src(p.begin), end = src(p.end);
    switch (p.kind) {
      case platform::HtmlPiece::kTagName:
      case platform::HtmlPiece::kEndTagName: {
        markupTag = std::string::npos;
        const size_t tagBegin = src(p.tagBegin), tagEnd = src(p.tagEnd);
        const size_t s = SpanAt(spans, tagBegin);
        if (s != std::string::npos) {
          const ValueSpan& span = spans[s];
          if (!span.markup) {
            flag(s, "it makes a tag");
          } else if (tagEnd > span.end) {
            flag(s, "its tag takes the page's text");
          } else if (p.kind == platform::HtmlPiece::kTagName) {
            std::string upper = p.element;
            for (char& c : upper) c = platform::UpperAscii(c);
            if (TagLevelOf(upper) > span.level) flag(s, "a tag above its level");
            else if (span.level < scriptLevel && (p.element == "base" || p.element == "meta"))
              flag(s, "a base or meta tag");
            else markupTag = s;
          }
        } else if (tagEnd > 0) {
          // The template's tag: its ">" must be its own.
          const size_t closer = SpanAt(spans, tagEnd - 1);
          if (closer != std::string::npos && tagEnd <= page.size() && page[tagEnd - 1] == '>')
            flag(closer, "it ends a tag");
        }
        break;
      }
      case platform::HtmlPiece::kAttrName: {
        const size_t s = SpanAt(spans, begin);
        if (s == std::string::npos) break;
        if (!spans[s].markup || s != markupTag) flag(s, "it makes an attribute");
        break;
      }
      case platform::HtmlPiece::kAttrValue: {
        const size_t s = SpanOver(spans, begin, end);
        if (s == std::string::npos) break;
        if (spans[s].markup && s == markupTag) {
          if (spans[s].level < scriptLevel && CarriesScript(p)) flag(s, "its markup carries script");
          break;
        }
        // A quote of the template closed by a value.
        if (p.quote && end > begin && SpanAt(spans, end - 1) != std::string::npos &&
            SpanAt(spans, begin) == std::string::npos)
          flag(SpanAt(spans, end - 1), "it ends a quoted value");
        const AttrKind kind = KindOfAttribute(p.attribute);
        const std::string raw = utf8.substr(p.begin, p.end - p.begin);
        if (kind == AttrKind::kAddress && !IsSafeAddress(p.value)) {
          const size_t colon = raw.find(':');
          if (colon == std::string::npos || spans[s].begin <= src(p.begin + colon))
            flag(s, "a script address");
        } else if (kind == AttrKind::kSrcdoc) {
          flag(s, "srcdoc");
        } else if (kind == AttrKind::kStyle) {
          size_t at = 0;
          for (size_t from = 0; FindNoCase(raw.substr(from), "url(", at); from += at + 4)
            if (SpanOver(spans, src(p.begin + from + at), src(p.begin + from + at + 4)) != std::string::npos)
              flag(s, "a style url(");
          if (raw.find('\\') != std::string::npos &&
              SpanAt(spans, src(p.begin + raw.find('\\'))) != std::string::npos)
            flag(s, "a style escape");
        } else if (p.attribute == "content" && p.element == "meta" && IsRefresh(pieces, p.tagBegin) &&
                   !IsSafeAddress(RefreshAddress(p.value))) {
          flag(s, "a meta refresh");
        }
        break;
      }
      case platform::HtmlPiece::kComment: {
        const size_t s = SpanAt(spans, begin);
        if (s != std::string::npos && (!spans[s].markup || end > spans[s].end))
          flag(s, "it makes a comment");
        break;
      }
      case platform::HtmlPiece::kText: {
        if (IsRawTextElement(p.element)) {
          const size_t s = SpanOver(spans, begin, end);
          if (s == std::string::npos) break;
          // Raw text opened by markup must end within it.
          if (spans[s].markup && end > spans[s].end) flag(s, "its markup takes the page's text");
          if (p.element == "style") {
            const std::string raw = utf8.substr(p.begin, p.end - p.begin);
            size_t at = 0;
            for (size_t from = 0; FindNoCase(raw.substr(from), "url(", at); from += at + 4)
              if (SpanOver(spans, src(p.begin + from + at), src(p.begin + from + at + 4)) != std::string::npos)
                flag(SpanOver(spans, src(p.begin + from + at), src(p.begin + from + at + 4)), "a style url(");
          }
        }
        break;
      }
      case platform::HtmlPiece::kNone: break;
    }
  }
  std::sort(bad.begin(), bad.end());
  return bad;
}

std::string RenderPage(const FilledText& text, std::vector<std::string>& trace,
                       const std::string& fragmentParent) {
  const Decided& decided = DecideCached(text, fragmentParent);
  const std::vector<FilledText::Segment>& segments = text.Segments();
  // The escaped bytes of each value, and what each was rendered as (0 as it is, 1 plain text,
  // 2 nothing).
  std::vector<std::string> escaped;
  std::vector<size_t> segmentOf;
  escaped.reserve(decided.points.size());
  segmentOf.reserve(decided.points.size());
  for (size_t k = 0; k < segments.size(); ++k) {
    const FilledText::Segment& s = segments[k];
    if (!s.value || s.kind == ValueKind::kBuilt) continue;
    escaped.push_back(EscapeValue(decided.points[segmentOf.size()], s, trace));
    segmentOf.push_back(k);
  }
  std::vector<int> stage(escaped.size(), 0);
  // Whether some value's bytes could make markup of their own once escaped: markup from the tag
  // filter that holds a "<", a name, an address whose scheme the value may write, a meta tag's
  // content. Escaped text anywhere else holds no bracket, quote, reference or url( (by its
  // escape), so the page reads as the template does and the last look would find nothing. Nor
  // does markup without "<" in text: no tag or comment starts without one (no second byte is a
  // "<"), and its quotes and references stay text there.
  bool anyOpen = false;
  for (size_t n = 0; n < decided.points.size(); ++n) {
    const InsertionPoint& at = decided.points[n];
    const FilledText::Segment& s = segments[segmentOf[n]];
    anyOpen = anyOpen ||
              (s.kind == ValueKind::kHtml && at.context == Context::kText &&
               escaped[n].find('<') != std::string::npos) ||
              at.context == Context::kName || at.element == "meta" ||
              (at.attr == AttrKind::kAddress && !at.valueStart && !at.schemeDecided);
  }
  size_t bytes = 0;
  for (const FilledText::Segment& s : segments)
    if (!s.value || s.kind == ValueKind::kBuilt) bytes += s.bytes.size();
  for (const std::string& e : escaped) bytes += e.size();
  for (int round = 0;; ++round) {
    std::string page;
    page.reserve(bytes);
    std::vector<ValueSpan> spans;
    spans.reserve(escaped.size());
    size_t next = 0;
    for (const FilledText::Segment& s : segments) {
      if (!s.value || s.kind == ValueKind::kBuilt) {
        page += s.bytes;
        continue;
      }
      const size_t n = next++;
      const bool markup = s.kind == ValueKind::kHtml && stage[n] == 0 &&
                          decided.points[n].context == Context::kText;
      if (!escaped[n].empty()) spans.push_back(ValueSpan{page.size(), page.size() + escaped[n].size(), markup, s.level});
      page += escaped[n];
    }
    if (round == 2 || spans.empty() || !anyOpen) return page;
    const std::vector<size_t> bad = LastLook(page, spans, decided.parent, trace);
    if (bad.empty()) return page;
    // Back from span to value: the spans stand in the order of the non-empty values.
    std::vector<size_t> valueOfSpan;
    for (size_t n = 0; n < escaped.size(); ++n)
      if (!escaped[n].empty()) valueOfSpan.push_back(n);
    for (size_t b : bad) {
      const size_t n = valueOfSpan[b];
      const FilledText::Segment& s = segments[segmentOf[n]];
      if (stage[n] == 0) {
        stage[n] = 1;
        escaped[n] = PlainText(decided.points[n], s.bytes, trace);
      } else {
        stage[n] = 2;
        escaped[n].clear();
        trace.push_back("value not written: " + s.bytes);
      }
    }
  }
}

}  // namespace foundation
