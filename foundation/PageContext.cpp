#include "foundation/PageContext.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

// Elements whose text a browser reads raw (no tag inside), shown or not, besides script and style.
bool IsOtherRawText(const std::string& e) {
  return e == "xmp" || e == "iframe" || e == "noembed" || e == "noframes" || e == "plaintext";
}

// Where a place in a script is, read as the script's own grammar reads it.
enum class ScriptPlace { kCode, kString, kTemplate, kComment, kRegex };

struct ScriptReading {
  ScriptPlace place = ScriptPlace::kCode;
  size_t statement = 0;  // where the statement that holds the place begins
  size_t string = 0;     // kString: where the string's quote stands
};

bool IsWordChar(char c) {
  return IsAsciiAlpha(c) || IsDigit(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether a "/" after this code starts a regular expression (else it divides).
bool RegexMayFollow(char last, const std::string& word) {
  if (last == 0) return true;
  if (std::strchr("(,=:[!&|?{};+-*%<>~^", last)) return true;
  static const char* const kWords[] = {"return", "typeof", "case", "do", "else", "in", "of", "new",
                                       "delete", "void", "throw", "instanceof", "yield", "await"};
  if (IsWordChar(last))
    for (const char* w : kWords)
      if (word == w) return true;
  return false;
}

// Reads script text up to its end and says where its end stands. The text is UTF-8 (the
// template as the parser read it), where no byte of a character beyond ASCII is an ASCII byte, so
// no quote or backslash can hide in one.
ScriptReading ReadScript(const std::string& js) {
  enum State { kCode, kSingle, kDouble, kTemplate, kLine, kBlock, kRegex, kClass } state = kCode;
  ScriptReading r;
  std::vector<int> templateDepth;  // the brace depth at which each open "${" began
  int depth = 0;
  char last = 0;  // the last character of code that is not blank
  std::string word;
  bool lineStart = true;  // only blanks since the line began ("-->" starts a comment there)
  for (size_t i = 0; i < js.size(); ++i) {
    const char c = js[i];
    const bool newline = c == '\n' || c == '\r';
    switch (state) {
      case kCode:
        // A line end ends no statement here: a call or an assignment goes on over it.
        if (newline) {
          lineStart = true;
          continue;
        }
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') continue;
        if (c == '\'' || c == '"') {
          state = c == '"' ? kDouble : kSingle;
          r.string = i;
        } else if (c == '`') {
          state = kTemplate;
        } else if (c == '/' && i + 1 < js.size() && js[i + 1] == '/') {
          state = kLine;
        } else if (c == '/' && i + 1 < js.size() && js[i + 1] == '*') {
          state = kBlock;
          ++i;
        } else if (c == '<' && js.compare(i, 4, "<!--") == 0) {
          state = kLine;
        } else if (c == '-' && lineStart && js.compare(i, 3, "-->") == 0) {
          state = kLine;
        } else if (c == '/' && RegexMayFollow(last, word)) {
          state = kRegex;
        } else {
          if (c == '{') {
            ++depth;
          } else if (c == '}') {
            if (!templateDepth.empty() && templateDepth.back() == depth) {
              templateDepth.pop_back();
              state = kTemplate;
            }
            --depth;
          }
          if (c == ';' || c == '{' || c == '}') r.statement = i + 1;
          if (IsWordChar(c))
            word = IsWordChar(last) ? word + c : std::string(1, c);
          last = c;
        }
        lineStart = false;
        break;
      case kSingle:
      case kDouble:
        if (c == '\\') {
          ++i;
        } else if (c == (state == kSingle ? '\'' : '"') || newline) {
          state = kCode;
          last = 'a';  // a value ends: a "/" after it divides
          word.clear();
        }
        break;
      case kTemplate:
        if (c == '\\') {
          ++i;
        } else if (c == '`') {
          state = kCode;
          last = 'a';
          word.clear();
        } else if (c == '$' && i + 1 < js.size() && js[i + 1] == '{') {
          ++i;
          ++depth;
          templateDepth.push_back(depth);
          state = kCode;
          last = '{';
        }
        break;
      case kLine:
        if (newline) {
          state = kCode;
          lineStart = true;
        }
        break;
      case kBlock:
        if (c == '*' && i + 1 < js.size() && js[i + 1] == '/') {
          state = kCode;
          ++i;
        }
        break;
      case kRegex:
        if (c == '\\') ++i;
        else if (c == '[') state = kClass;
        else if (c == '/' || newline) {
          state = kCode;
          last = 'a';
          word.clear();
        }
        break;
      case kClass:
        if (c == '\\') ++i;
        else if (c == ']') state = kRegex;
        else if (newline) state = kCode;
        break;
    }
  }
  switch (state) {
    case kCode: r.place = templateDepth.empty() ? ScriptPlace::kCode : ScriptPlace::kTemplate; break;
    case kSingle:
    case kDouble: r.place = ScriptPlace::kString; break;
    case kTemplate: r.place = ScriptPlace::kTemplate; break;
    case kLine:
    case kBlock: r.place = ScriptPlace::kComment; break;
    case kRegex:
    case kClass: r.place = ScriptPlace::kRegex; break;
  }
  return r;
}

// Why a value at the end of this script text may not stand there; empty where it may (inside a
// quoted string that the statement neither navigates to, nor writes as markup, nor runs).
std::string ScriptRefusal(const std::string& js) {
  const ScriptReading r = ReadScript(js);
  switch (r.place) {
    case ScriptPlace::kCode: return "script code outside a string";
    case ScriptPlace::kTemplate: return "a template literal";
    case ScriptPlace::kComment: return "a script comment";
    case ScriptPlace::kRegex: return "a regular expression";
    case ScriptPlace::kString: break;
  }
  const std::string code = LowerText(js.substr(r.statement, r.string - r.statement));
  static const char* const kNavigates[] = {"location", "href", "src", "action", "open(", "navigate",
                                           "assign(", "replace(", "url", "submit"};
  static const char* const kMarkup[] = {"write",   "html",    "adjacent", "fragment", "parse",
                                        "append",  "prepend", "after(",   "before(",  "srcdoc"};
  static const char* const kRuns[] = {"eval", "timeout", "interval", "function", "script", "import"};
  for (const char* w : kNavigates)
    if (code.find(w) != std::string::npos) return "an address a script navigates to";
  for (const char* w : kMarkup)
    if (code.find(w) != std::string::npos) return "a script string that becomes markup";
  for (const char* w : kRuns)
    if (code.find(w) != std::string::npos) return "a script string that runs as code";
  return std::string();
}

// An attribute's text with the references that a handler's script sees decoded: the quotes,
// "&", "<", ">" and numeric references. Any other named reference could be a quote, a backquote
// or a backslash: false.
bool DecodeHandlerText(const std::string& raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    size_t end = i + 1;
    while (end < raw.size() && end - i < 12 && (IsAsciiAlpha(raw[end]) || IsDigit(raw[end]) || raw[end] == '#'))
      ++end;
    std::string name = raw.substr(i + 1, end - i - 1);
    if (end < raw.size() && raw[end] == ';') ++end;
    if (name.empty()) {
      out += '&';
      continue;
    }
    long code = -1;
    if (name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      code = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    } else {
      const std::string lower = LowerText(name);
      if (lower == "quot") code = '"';
      else if (lower == "apos") code = '\'';
      else if (lower == "amp") code = '&';
      else if (lower == "lt") code = '<';
      else if (lower == "gt") code = '>';
      else if (lower == "nbsp") code = ' ';
      else return false;
    }
    out += code > 0 && code < 0x80 ? static_cast<char>(code) : 'x';
    i = end - 1;
  }
  return true;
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

// Elements whose address loads script, style, a base for every address, or a page into this one.
bool LoadsIntoThePage(const std::string& e) {
  return e == "script" || e == "link" || e == "base" || e == "object" || e == "embed" || e == "applet" ||
         e == "iframe" || e == "frame" || e == "portal";
}

// Whether the template's text before a value in an address fixes the host: a query or fragment
// begun, or a path past the host ("http://h/", "/js/", "x/"), so that no value can name another.
bool HostDecided(const std::string& before) {
  if (before.find_first_of("?#") != std::string::npos) return true;
  size_t from = 0;
  const size_t scheme = before.find(':');
  if (scheme != std::string::npos && before.find('/') > scheme) from = scheme + 1;
  if (before.compare(from, 2, "//") == 0) {
    const size_t slash = before.find('/', from + 2);
    return slash != std::string::npos && slash > from + 2;
  }
  return before.size() > from + 1 && before.find('/', from + 1) != std::string::npos;
}

InsertionPoint PointOf(const platform::HtmlPiece* piece, size_t offset, const std::string& text) {
  InsertionPoint at;
  if (!piece) return at;
  at.element = piece->element;
  at.attribute = piece->attribute;
  switch (piece->kind) {
    case platform::HtmlPiece::kText:
      if (piece->element == "script") {
        at.context = Context::kScript;
        at.refused = piece->foreign ? "a script inside SVG or MathML"
                                    : ScriptRefusal(text.substr(piece->begin, offset - piece->begin));
      } else if (piece->element == "style") {
        at.context = Context::kStyle;
      } else if (piece->element == "title" || piece->element == "textarea") {
        at.context = Context::kRcdata;
      } else if (IsOtherRawText(piece->element)) {
        // Shown, where it is shown at all, with its references as written: no value reads
        // back as typed there.
        at.context = Context::kRawText;
        at.refused = "the raw text of " + piece->element;
      } else {
        at.context = Context::kText;
      }
      // A browser with script reads a noscript's content as raw text, the parser as markup.
      if (piece->inNoscript || piece->element == "noscript") at.refused = "inside noscript";
      at.htmlAsText = piece->inSelect || piece->foreign;
      break;
    case platform::HtmlPiece::kComment:
      at.context = Context::kComment;
      at.refused = "a comment";
      break;
    case platform::HtmlPiece::kTagName:
    case platform::HtmlPiece::kEndTagName:
    case platform::HtmlPiece::kAttrName:
      at.context = Context::kName;
      at.refused = "a tag or attribute name";
      break;
    case platform::HtmlPiece::kAttrValue: {
      at.context = piece->quote ? Context::kQuoted : Context::kUnquoted;
      at.quote = piece->quote;
      at.attr = KindOfAttribute(piece->attribute);
      const size_t first = piece->begin + (piece->quote ? 1 : 0);
      at.valueStart = offset <= first;
      const std::string before = offset > first ? text.substr(first, offset - first) : std::string();
      at.schemeDecided = !at.valueStart && before.find_first_of(":/?#") != std::string::npos;
      const size_t last = piece->end - (piece->quote && piece->end > piece->begin + 1 ? 1 : 0);
      if (at.attr == AttrKind::kAddress && !at.schemeDecided && offset + kMarkerSize < last) {
        const size_t end = text.find_first_of(":/?#", offset + kMarkerSize);
        at.schemeAfter = end < last && text[end] == ':';
      }
      std::string script;
      if (piece->inNoscript)
        at.refused = "inside noscript";
      else if (piece->foreign && at.attr != AttrKind::kAddress)
        at.refused = "an SVG or MathML attribute off the address list";
      else if (at.attr == AttrKind::kSrcdoc)
        at.refused = "srcdoc";
      else if (at.attr == AttrKind::kHandler)
        at.refused = DecodeHandlerText(before, script) ? ScriptRefusal(script)
                                                       : "a handler whose references cannot be read";
      else if (at.attr == AttrKind::kAddress && at.schemeDecided && !IsSafeAddress(before))
        at.refused = "an address after the template's own scheme";
      else if (at.attr == AttrKind::kAddress && LoadsIntoThePage(piece->element) && !HostDecided(before))
        at.refused = "an address of code or a page loaded into this one, whose host the template leaves open";
      break;
    }
    case platform::HtmlPiece::kNone:  // no piece holds it: the parser drops the place
      at.refused = "a place the parser drops";
      break;
  }
  return at;
}

// The template's text around a point (CP932, the points marked), for a trace line: from the "<"
// of the tag before it to the ">" after it, within bounds. Neither byte is ever a second byte.
std::string PlaceOf(const std::string& marked, size_t mark) {
  size_t begin = marked.rfind('<', mark);
  if (begin == std::string::npos || mark - begin > 80) {
    begin = 0;  // a character start 40 bytes or less before the point
    for (size_t i = 0, n; i < mark && (n = CharSize(marked, i)) != 0; i += n)
      if (mark - i <= 40) {
        begin = i;
        break;
      }
  }
  size_t end = marked.find('>', mark + kMarkerSize);
  end = end == std::string::npos || end - mark > 60 ? std::min(marked.size(), mark + kMarkerSize + 40) : end + 1;
  std::string place;
  for (size_t i = begin, n; i < end && (n = CharSize(marked, i)) != 0; i += n) {
    if (i == mark) {
      place += "(here)";
      n = kMarkerSize;
      continue;
    }
    if (i + n > end) break;
    if (marked.compare(i, kMarkerSize, kMarker) == 0) {
      place += "(value)";
      n = kMarkerSize;
    } else {
      place.append(marked, i, n);
    }
  }
  return place;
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
    for (size_t k = 0; k < offsets.size(); ++k) {
      decided.points.push_back(PointOf(&pieces[k], offsets[k], utf8));
      InsertionPoint& point = decided.points.back();
      // Options stand in a select: the parser drops start tags there that a browser keeps.
      if (decided.parent == "select") point.htmlAsText = true;
      point.place = PlaceOf(marked, marks[k]);
    }
  }
  // A run that fills in ever new texts keeps no more than a bounded cache.
  if (cachedBytes > (64u << 20)) {
    cache.clear();
    cachedBytes = 0;
  }
  cachedBytes += key.size();
  return cache.emplace(key, std::move(decided)).first->second;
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

// The length of the character reference that starts text at pos ("&"), written whole with its
// ";" ("&amp;", "&#38;", "&#x26;"); 0 when none starts there.
size_t WholeReference(const std::string& text, size_t pos) {
  size_t at = pos + 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    if (hex) ++at;
    const size_t digits = at;
    while (at < text.size() && (IsDigit(text[at]) || (hex && std::isxdigit(static_cast<unsigned char>(text[at])))))
      ++at;
    if (at == digits) return 0;
  } else {
    const size_t name = at;
    while (at < text.size() && (IsAsciiAlpha(text[at]) || (at > name && IsDigit(text[at])))) ++at;
    if (at == name) return 0;
  }
  return at < text.size() && text[at] == ';' ? at + 1 - pos : 0;
}

// A member's HTML in a quoted attribute that is shown or followed (an address, a title): its
// whole character references stay as they are, so that the browser decodes them once, as it does
// where the same HTML stands as text; everything else gets the attribute escape.
// "?a=1&amp;b=2" stays the address the member wrote.
std::string EscapeAttrKeepingReferences(const std::string& text) {
  std::string out;
  size_t from = 0;
  for (size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
    const size_t length = WholeReference(text, amp);
    if (length == 0) continue;
    out += EscapeAttr(text.substr(from, amp - from));
    out.append(text, amp, length);
    from = amp + length;
    amp = from - 1;
  }
  return out + EscapeAttr(text.substr(from));
}

template <typename Value>
std::string AttributeValue(const InsertionPoint& at, const Value& value, std::vector<std::string>& trace) {
  // An unquoted value: one token as the browser reads its characters, or nothing.
  if (at.context == Context::kUnquoted && !IsUnquotedValue(value.bytes)) {
    trace.push_back("not written in an unquoted value (no plain token): " + value.bytes);
    return std::string();
  }
  // The scheme is the first value's: a value later in the address is escaped only, unless the
  // value is an address itself, which gets the scheme rule wherever it lands.
  if (((at.attr == AttrKind::kAddress && at.valueStart) || value.kind == ValueKind::kAddress) &&
      !IsSafeAddress(value.bytes)) {
    trace.push_back("address not written (its scheme is not http, https, mailto or ftp): " + value.bytes);
    return std::string();
  }
  std::string out;
  switch (at.attr) {
    case AttrKind::kHandler: out = EscapeAttr(EscapeJsString(value.bytes), at.context == Context::kUnquoted); break;
    case AttrKind::kStyle: return EscapeAttr(CssOrNothing(value, trace));
    case AttrKind::kSrcdoc:
      if (!value.bytes.empty()) trace.push_back("not written in srcdoc: " + value.bytes);
      return std::string();
    default:
      // A control's value is sent back as the browser decodes it: there the stored bytes are
      // escaped whole, so that they come back as they were stored.
      out = value.kind == ValueKind::kHtml && at.context == Context::kQuoted && at.attribute != "value"
                ? EscapeAttrKeepingReferences(value.bytes)
                : EscapeAttr(value.bytes, at.context == Context::kUnquoted);
      break;
  }
  if (at.context == Context::kQuoted) EndLoneLead(out);
  return out;
}

// A number of CSS ("12", "-0.5", ".5"), with a "%" when percent is set and one follows.
bool CssNumber(const std::string& text, size_t& at, bool& percent) {
  size_t i = at;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  percent = i < text.size() && text[i] == '%';
  if (percent) ++i;
  at = i;
  return true;
}

// A colour: a name, #rgb, #rgba, #rrggbb, #rrggbbaa, or rgb(), rgba(), hsl(), hsla() of three or
// four numbers or percentages, apart by commas, blanks or (before the last) a slash.
bool IsCssColour(const std::string& text) {
  if (text[0] == '#') {
    if (text.size() != 4 && text.size() != 5 && text.size() != 7 && text.size() != 9) return false;
    for (size_t i = 1; i < text.size(); ++i)
      if (!IsDigit(text[i]) && !(Lower(text[i]) >= 'a' && Lower(text[i]) <= 'f')) return false;
    return true;
  }
  const size_t open = text.find('(');
  if (open == std::string::npos) {
    if (text.size() > 32) return false;
    for (char c : text)
      if (!IsAsciiAlpha(c)) return false;
    return true;
  }
  const std::string name = LowerText(text.substr(0, open));
  if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return false;
  if (text.back() != ')' || text.size() > 64) return false;
  const std::string inner = text.substr(open + 1, text.size() - open - 2);
  size_t at = 0, numbers = 0;
  bool slash = false;
  auto blanks = [&] {
    while (at < inner.size() && (inner[at] == ' ' || inner[at] == '\t')) ++at;
  };
  blanks();
  while (at < inner.size()) {
    bool percent = false;
    if (!CssNumber(inner, at, percent)) return false;
    ++numbers;
    blanks();
    if (at < inner.size() && (inner[at] == ',' || inner[at] == '/')) {
      if (inner[at] == '/') {
        if (slash) return false;
        slash = true;
      }
      ++at;
      blanks();
      if (at == inner.size()) return false;
    }
  }
  return numbers == 3 || numbers == 4;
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
    case CssKind::kColour: return IsCssColour(text);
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
      // "//" would name another host: a path of this one only.
      if (text.find("..") != std::string::npos || text.find("//") != std::string::npos || text.size() > 1024)
        return false;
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
std::string EscapeInPlace(const InsertionPoint& at, const Value& value, std::vector<std::string>& trace) {
  if (value.kind == ValueKind::kBuilt) return value.bytes;
  if (!at.refused.empty()) {
    if (!value.bytes.empty()) trace.push_back("value dropped (" + at.refused + "): " + value.bytes);
    return std::string();
  }
  std::string out;
  switch (at.context) {
    case Context::kText:
      // Text: its quotes as references too, so that no quote a browser meets is a value's.
      if (value.kind == ValueKind::kHtml && !at.htmlAsText)
        out = FilterTagsByLevel(value.level, value.bytes);
      else if (value.kind == ValueKind::kHtml)
        out = PlainText(Context::kText, value.bytes);  // its tags as text, its references as they read
      else
        out = EscapeAttr(value.bytes);
      break;
    case Context::kRcdata: out = EscapeAttr(value.bytes); break;
    case Context::kRawText: return std::string();  // refused above
    case Context::kScript: return EscapeJsString(value.bytes);
    case Context::kStyle: return CssOrNothing(value, trace);
    case Context::kComment:
    case Context::kName: return std::string();  // refused above
    case Context::kQuoted:
    case Context::kUnquoted: return AttributeValue(at, value, trace);
  }
  EndLoneLead(out);
  return out;
}

// The value escaped for its place; a trace line of a value not written names the template's
// text and the place in it.
template <typename Value>
std::string EscapeValue(const InsertionPoint& at, const Value& value, std::vector<std::string>& trace) {
  const size_t traced = trace.size();
  std::string out = EscapeInPlace(at, value, trace);
  if (!at.place.empty())
    for (size_t k = traced; k < trace.size(); ++k) trace[k] += " (in the template at \"" + at.place + "\")";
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
  // An empty span (a value written as nothing) holds no byte: the next one may.
  for (; it != spans.end() && it->begin < end; ++it)
    if (it->end > it->begin) return static_cast<size_t>(it - spans.begin());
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

// Whether the raw-text element whose start tag is pieces[index] ends within the span that made
// the tag: its end tag there, or none where the element's text would take the page after it.
template <typename Source>
bool EndsWithin(const std::vector<platform::HtmlPiece>& pieces, size_t index, const ValueSpan& span,
                Source src) {
  const std::string& element = pieces[index].element;
  for (size_t k = index + 1; k < pieces.size(); ++k) {
    const platform::HtmlPiece& q = pieces[k];
    if (q.kind == platform::HtmlPiece::kEndTagName && q.element == element) return src(q.tagEnd) <= span.end;
    if (q.kind == platform::HtmlPiece::kTagName && src(q.tagBegin) >= span.end) return false;
  }
  return false;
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
  for (size_t index = 0; index < pieces.size(); ++index) {
    const platform::HtmlPiece& p = pieces[index];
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
            else if (IsRawTextElement(p.element) && !EndsWithin(pieces, index, span, src))
              flag(s, "its markup takes the page's text");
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

namespace {

// The length of the character reference at text[at] ("&amp;", "&#39;", "&#xFFFD;"), 0 when
// none stands there.
size_t ReferenceAt(const std::string& text, size_t at) {
  size_t k = at + 1;
  const bool numeric = k < text.size() && text[k] == '#';
  const bool hex = numeric && k + 1 < text.size() && (text[k + 1] == 'x' || text[k + 1] == 'X');
  k += numeric ? (hex ? 2 : 1) : 0;
  const size_t first = k;
  while (k < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[k])) != 0
                             : numeric ? IsDigit(text[k])
                                       : (IsAsciiAlpha(text[k]) || IsDigit(text[k]))))
    ++k;
  return k > first && k < text.size() && text[k] == ';' ? k + 1 - at : 0;
}

bool LandDecided(const Decided& decided, const FilledText& text, std::string& page,
                 std::vector<ValueSpan>& spans, std::vector<std::string>& trace,
                 std::string (*read)(std::string));

}  // namespace

std::string PlainText(Context context, const std::string& bytes) {
  switch (context) {
    case Context::kText:
    case Context::kRcdata:
    case Context::kRawText:
    case Context::kQuoted: break;
    default: return std::string();
  }
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '&') {
      const size_t n = ReferenceAt(bytes, i);
      if (n != 0) {
        out.append(bytes, i, n);
        i += n - 1;
      } else {
        out += "&amp;";
      }
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += c;
    }
  }
  return out;
}

bool CouldMakeMarkup(const InsertionPoint& at, ValueKind kind, const std::string& landed) {
  if (landed.empty()) return false;
  return (kind == ValueKind::kHtml && at.context == Context::kText && !at.htmlAsText &&
          landed.find('<') != std::string::npos) ||
         at.element == "meta" ||
         (at.attr == AttrKind::kAddress && ((!at.valueStart && !at.schemeDecided) || at.schemeAfter));
}

bool LandText(const FilledText& text, std::string& page, std::vector<ValueSpan>& spans,
              std::vector<std::string>& trace, const std::string& fragmentParent,
              std::string (*read)(std::string)) {
  for (const FilledText::Segment& s : text.Segments())
    if (s.value && s.kind != ValueKind::kBuilt)
      return LandDecided(DecideCached(text, fragmentParent), text, page, spans, trace, read);
  for (const FilledText::Segment& s : text.Segments()) page += s.bytes;
  return false;
}

namespace {

bool LandDecided(const Decided& decided, const FilledText& text, std::string& page,
                 std::vector<ValueSpan>& spans, std::vector<std::string>& trace,
                 std::string (*read)(std::string)) {
  const std::vector<FilledText::Segment>& segments = text.Segments();
  const std::vector<InsertionPoint>& points = decided.points;
  bool open = false;
  size_t next = 0;
  for (const FilledText::Segment& s : segments) {
    if (!s.value || s.kind == ValueKind::kBuilt) {
      page += s.bytes;
      continue;
    }
    const InsertionPoint& at = points[next++];
    std::string landed;
    if (read && (s.kind == ValueKind::kText ||
                 (s.kind == ValueKind::kHtml && (at.context != Context::kText || at.htmlAsText)))) {
      PageValue value{s.kind, read(s.bytes), s.level, s.css};
      landed = EscapeValue(at, value, trace);
    } else {
      landed = EscapeValue(at, s, trace);
    }
    open = open || CouldMakeMarkup(at, s.kind, landed);
    const bool markup = s.kind == ValueKind::kHtml && at.context == Context::kText && !at.htmlAsText;
    ValueSpan span{page.size(), page.size() + landed.size(), markup, s.level};
    span.context = at.context;
    spans.push_back(span);
    page += landed;
  }
  return open;
}

}  // namespace

void MendPage(std::string& page, std::vector<ValueSpan>& spans, const std::string& fragmentParent,
              std::vector<std::string>& trace) {
  // Each round mends at least one value a step (as text, then as nothing), and a value written
  // as nothing offends no more: the rounds are bounded.
  for (size_t round = 0; round <= 2 * spans.size(); ++round) {
    const std::vector<size_t> bad = LastLook(page, spans, fragmentParent, trace);
    if (bad.empty()) return;
    std::string out;
    out.reserve(page.size() + 64);
    size_t from = 0, b = 0;
    bool mended = false;
    for (size_t k = 0; k < spans.size(); ++k) {
      ValueSpan& span = spans[k];
      out.append(page, from, span.begin - from);
      const size_t begin = out.size();
      if (b < bad.size() && bad[b] == k) {
        ++b;
        const std::string bytes = page.substr(span.begin, span.end - span.begin);
        if (span.stage == 0) {
          out += PlainText(span.context, bytes);
          span.stage = 1;
        } else {
          trace.push_back("value not written: " + bytes);
          span.stage = 2;
        }
        span.markup = false;
        mended = true;
      } else {
        out.append(page, span.begin, span.end - span.begin);
      }
      from = span.end;
      span.begin = begin;
      span.end = out.size();
    }
    out.append(page, from, std::string::npos);
    page.swap(out);
    if (!mended) return;
  }
}

std::string RenderPage(const FilledText& text, std::vector<std::string>& trace,
                       const std::string& fragmentParent) {
  std::string page;
  size_t bytes = 0;
  for (const FilledText::Segment& s : text.Segments()) bytes += s.bytes.size();
  page.reserve(bytes + bytes / 8);
  std::vector<ValueSpan> spans;
  bool any = false;
  for (const FilledText::Segment& s : text.Segments()) any = any || (s.value && s.kind != ValueKind::kBuilt);
  if (!any) return text.Join();
  const Decided& decided = DecideCached(text, fragmentParent);
  const std::string parent = decided.parent;
  if (LandDecided(decided, text, page, spans, trace, nullptr)) MendPage(page, spans, parent, trace);
  return page;
}

}  // namespace foundation
