// Tag: tag filter by level, HTML to plain text, and case-blind searching (see Tag.h).
#include "foundation/Tag.h"

#include <cctype>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Format.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"

namespace foundation {

namespace {

char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters upper-cased; double-byte characters are copied whole.
std::string UpperAscii(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0, step; (step = CharSize(text, pos)) != 0; pos += step) {
    if (step == 2)
      out.append(text, pos, 2);
    else
      out += UpperByte(text[pos]);
  }
  return out;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether text at pos begins with word, ASCII letters compared without regard to case.
bool StartsNoCase(const std::string& text, size_t pos, const char* word) {
  for (size_t k = 0; word[k] != '\0'; ++k) {
    if (pos + k >= text.size() || UpperByte(text[pos + k]) != UpperByte(word[k])) return false;
  }
  return true;
}

struct Entity {
  const char* name;  // after the "&"
  const char* text;
};
constexpr Entity kEntities[] = {
    {"nbsp;", " "}, {"quot;", "\""}, {"amp;", "&"}, {"apos;", "'"},
    {"copy;", "@"}, {"gt;", ">"},    {"lt;", "<"},
};

}  // namespace

bool CheckTagLevel(int allowedLevel, const std::string& tagText, std::string& out) {
  if (allowedLevel >= 5 || tagText == "Br") {
    out = "<" + tagText;
    return true;
  }
  std::string name = UpperAscii(tagText);
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (TagLevelOf(name) > allowedLevel) {
    out = "&LT;" + tagText;
    return false;
  }
  out = "<" + tagText;
  return true;
}

namespace {

bool IsTagStart(char c) { return IsAsciiLetter(c) || c == '/' || c == '!' || c == '?'; }

// The end of a tag that the parser read and dropped inside text (a misplaced end tag, a cell
// outside a table), from its "<": after the first ">" outside a quoted attribute value.
size_t TagEnd(const std::string& text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '>') return i + 1;
    if (text[i] != '=') continue;
    size_t k = i + 1;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' || text[k] == '\f' || text[k] == '\r')) ++k;
    if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
      const size_t close = text.find(text[k], k + 1);
      if (close == std::string::npos) return text.size();
      i = close;
    }
  }
  return text.size();
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string TrimCss(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsCssSpace(text[b])) ++b;
  while (e > b && IsCssSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Functions that only compute a colour; every other function of a style (url, image-set,
// -webkit-image-set, image, cross-fade, element, src, var...) can load or is not judged.
bool IsColourFunction(const std::string& lowerName) {
  return lowerName == "rgb" || lowerName == "rgba" || lowerName == "hsl" || lowerName == "hsla";
}

// The arguments of a colour function from pos (after its "("): numbers, percentages, angles,
// commas and slashes up to the ")"; the position after it, npos when anything else comes.
size_t ColourArguments(const std::string& value, size_t pos) {
  for (; pos < value.size(); ++pos) {
    const char c = value[pos];
    if (c == ')') return pos + 1;
    if (!((c >= '0' && c <= '9') || IsAsciiLetter(c) || IsCssSpace(c) || c == '.' || c == ',' ||
          c == '%' || c == '/' || c == '+' || c == '-'))
      return std::string::npos;
  }
  return std::string::npos;
}

// Whether a style value is one colour: a name, #rgb, #rgba, #rrggbb, #rrggbbaa, or rgb(), rgba(),
// hsl(), hsla() of numbers and percentages.
bool IsColourValue(const std::string& value) {
  if (value.empty()) return false;
  if (value[0] == '#') {
    const size_t n = value.size() - 1;
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    return std::all_of(value.begin() + 1, value.end(), IsHexDigit);
  }
  size_t pos = 0;
  while (pos < value.size() && IsAsciiLetter(value[pos])) ++pos;
  if (pos == 0) return false;
  if (pos == value.size()) return true;  // a colour name
  if (value[pos] != '(' || !IsColourFunction(LowerAscii(value.substr(0, pos)))) return false;
  return ColourArguments(value, pos + 1) == value.size();
}

// Whether a style value is of the plain grammar every listed property takes: words, numbers
// with their units, #colours, quoted names, commas and slashes, and colour functions; nothing
// that loads, escapes or ends the declaration.
bool IsPlainCssValue(const std::string& value) {
  size_t pos = 0;
  while (pos < value.size()) {
    const char c = value[pos];
    const unsigned char b = static_cast<unsigned char>(c);
    if (IsCssSpace(c) || c == ',' || c == '/' || c == '%' || c == '.' || c == '#' || c == '+' ||
        (c >= '0' && c <= '9')) {
      ++pos;
    } else if (c == '"' || c == '\'') {
      const size_t close = value.find(c, pos + 1);
      if (close == std::string::npos) return false;
      for (size_t k = pos + 1; k < close; ++k)
        if (value[k] == '(' || value[k] == ')' || value[k] == '\n' || value[k] == '\r') return false;
      pos = close + 1;
    } else if (IsAsciiLetter(c) || c == '-' || c == '_' || b >= 0x80) {
      const size_t start = pos;
      while (pos < value.size() &&
             (IsAsciiLetter(value[pos]) || (value[pos] >= '0' && value[pos] <= '9') ||
              value[pos] == '-' || value[pos] == '_' || static_cast<unsigned char>(value[pos]) >= 0x80))
        ++pos;
      if (pos < value.size() && value[pos] == '(') {
        if (!IsColourFunction(LowerAscii(value.substr(start, pos - start)))) return false;
        pos = ColourArguments(value, pos + 1);
        if (pos == std::string::npos) return false;
      }
    } else if (c == '!' && LowerAscii(TrimCss(value.substr(pos + 1))) == "important") {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// The properties a member's style may set, and whether the value must be one colour.
struct CssProperty {
  const char* name;
  bool colour;
};
constexpr CssProperty kCssProperties[] = {
    {"color", true},
    {"background-color", true},
    {"border-color", true},
    {"border-top-color", true},
    {"border-right-color", true},
    {"border-bottom-color", true},
    {"border-left-color", true},
    {"background", false},
    {"font", false},
    {"font-family", false},
    {"font-size", false},
    {"font-style", false},
    {"font-weight", false},
    {"font-variant", false},
    {"text-align", false},
    {"text-decoration", false},
    {"text-indent", false},
    {"text-transform", false},
    {"letter-spacing", false},
    {"word-spacing", false},
    {"line-height", false},
    {"vertical-align", false},
    {"white-space", false},
    {"word-break", false},
    {"word-wrap", false},
    {"width", false},
    {"height", false},
    {"min-width", false},
    {"max-width", false},
    {"min-height", false},
    {"max-height", false},
    {"margin", false},
    {"margin-top", false},
    {"margin-right", false},
    {"margin-bottom", false},
    {"margin-left", false},
    {"padding", false},
    {"padding-top", false},
    {"padding-right", false},
    {"padding-bottom", false},
    {"padding-left", false},
    {"border", false},
    {"border-top", false},
    {"border-right", false},
    {"border-bottom", false},
    {"border-left", false},
    {"border-width", false},
    {"border-style", false},
    {"border-collapse", false},
    {"border-spacing", false},
    {"float", false},
    {"clear", false},
    {"display", false},
    {"list-style-type", false},
    {"list-style-position", false},
};

bool IsCssDeclaration(const std::string& property, const std::string& value) {
  for (const CssProperty& p : kCssProperties) {
    if (property != p.name) continue;
    if (!p.colour) return IsPlainCssValue(value);
    std::string colour = value;
    const size_t bang = colour.find('!');
    if (bang != std::string::npos) {
      if (LowerAscii(TrimCss(colour.substr(bang + 1))) != "important") return false;
      colour = TrimCss(colour.substr(0, bang));
    }
    return IsColourValue(colour);
  }
  return false;
}

// A style attribute's declarations that may stand: listed properties with values of their
// grammar, nothing escaped or commented (which could hide a function's name). The answer is
// the declarations kept, joined by ";".
// Whether a style holds what could load or hide something: a function other than the colour
// ones, an escape, a comment, an at-rule, a bracket.
bool IsDangerousStyle(const std::string& style) {
  if (style.find('\\') != std::string::npos || style.find("/*") != std::string::npos ||
      style.find('<') != std::string::npos || style.find('@') != std::string::npos)
    return true;
  for (size_t open = style.find('('); open != std::string::npos; open = style.find('(', open + 1)) {
    size_t start = open;
    while (start > 0 && (IsAsciiLetter(style[start - 1]) || style[start - 1] == '-' || style[start - 1] == '_' ||
                         (style[start - 1] >= '0' && style[start - 1] <= '9')))
      --start;
    if (!IsColourFunction(LowerAscii(style.substr(start, open - start)))) return true;
  }
  return false;
}

std::string CleanStyle(const std::string& style, bool& all) {
  all = false;
  if (style.find('\\') != std::string::npos || style.find("/*") != std::string::npos ||
      style.find('<') != std::string::npos || style.find('@') != std::string::npos)
    return std::string();
  std::vector<std::string> declarations;
  size_t from = 0;
  char quote = 0;
  int depth = 0;
  for (size_t k = 0; k <= style.size(); ++k) {
    const char c = k < style.size() ? style[k] : ';';
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ';' && depth <= 0) {
      declarations.push_back(style.substr(from, k - from));
      from = k + 1;
      depth = 0;
    }
  }
  std::string kept;
  all = true;
  for (const std::string& declaration : declarations) {
    if (TrimCss(declaration).empty()) continue;
    const size_t colon = declaration.find(':');
    if (colon == std::string::npos) {
      all = false;
      continue;
    }
    const std::string property = LowerAscii(TrimCss(declaration.substr(0, colon)));
    const std::string value = TrimCss(declaration.substr(colon + 1));
    if (!IsCssDeclaration(property, value)) {
      all = false;
      continue;
    }
    if (!kept.empty()) kept += ';';
    kept += TrimCss(declaration);
  }
  return kept;
}

// Attribute values that must be a plain token (names a script could look for, a target, a type).
bool IsToken(const std::string& value, bool blanks) {
  if (value.empty()) return false;
  for (char c : value)
    if (!(IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':' ||
          (blanks && c == ' ')))
      return false;
  return true;
}

// The attributes a member's HTML keeps below the script level, on any element of its level.
constexpr const char* kTextAttributes[] = {
    "abbr",    "align",   "alt",     "axis",     "bgcolor", "border",  "cellpadding", "cellspacing",
    "char",    "charoff", "clear",   "color",    "cols",    "colspan", "compact",     "dir",
    "face",    "frame",   "headers", "height",   "hspace",  "label",   "lang",        "noshade",
    "nowrap",  "rowspan", "rules",   "scope",    "selected", "size",   "span",        "start",
    "summary", "title",   "valign",  "value",    "vspace",  "width",   "disabled",    "multiple",
    "reversed",
};

// Attributes whose value is an address a browser follows or loads.
bool IsAddressAttribute(const std::string& name) {
  for (const char* address : {"href", "src", "action", "formaction", "background", "lowsrc", "dynsrc",
                              "data", "codebase", "cite", "poster", "longdesc", "usemap", "xlink:href",
                              "ping", "archive", "classid", "profile", "manifest", "icon", "srcset"})
    if (name == address) return true;
  return false;
}

enum class AttrRule { kDrop, kKeep, kAddress, kToken, kTokens, kStyle };

AttrRule RuleOf(const std::string& element, const std::string& attribute) {
  if (attribute == "style") return AttrRule::kStyle;
  if (attribute == "href") return element == "a" ? AttrRule::kAddress : AttrRule::kDrop;
  if (attribute == "src") return element == "img" ? AttrRule::kAddress : AttrRule::kDrop;
  if (attribute == "background")
    return element == "table" || element == "td" || element == "th" || element == "tr" ||
                   element == "tbody"
               ? AttrRule::kAddress
               : AttrRule::kDrop;
  if (attribute == "id" || attribute == "name" || attribute == "target" || attribute == "type")
    return AttrRule::kToken;
  if (attribute == "class") return AttrRule::kTokens;
  for (const char* name : kTextAttributes)
    if (attribute == name) return AttrRule::kKeep;
  return AttrRule::kDrop;
}

// Elements that the filter closes where the member left them open: those that would take the
// page after the value as their content (its text out of a table, its tags dropped in a select,
// its text a link). Others stay as typed: a browser closes them with the page's own tags.
bool ClosedByTheFilter(const std::string& name) {
  for (const char* c : {"a", "select", "table", "form", "textarea", "script", "style"})
    if (name == c) return true;
  return false;
}

// Elements whose content the parser reads as text up to their end tag.
bool IsRawText(const std::string& name) {
  for (const char* r : {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
                        "plaintext"})
    if (name == r) return true;
  return false;
}

bool IsVoid(const std::string& name) {
  for (const char* v : {"br", "hr", "img", "input", "wbr", "area", "base", "col", "embed", "link",
                        "meta", "param", "source", "track", "keygen", "image"})
    if (name == v) return true;
  return false;
}

// A text decoded by the parser (UTF-8) written again as CP932 text or attribute value: "&", "<"
// and ">" (and the quotes, in an attribute) as references; a character without a CP932 form as
// its numeric reference.
void WriteDecoded(const std::string& utf8, bool attribute, std::string& out) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += attribute ? "&gt;" : ">"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&#39;" : "'"; break;
        default: out += static_cast<char>(c);
      }
      ++pos;
      continue;
    }
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    n = std::min(n, utf8.size() - pos);
    const std::string character = utf8.substr(pos, n);
    pos += n;
    char32_t code = c & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
    for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(character[k]) & 0x3F);
    std::string cp932;
    if (code == 0xA0) {
      out += "&nbsp;";
    } else if (code != 0xFFFD && platform::Utf8ToCp932Exact(character, cp932) && !cp932.empty()) {
      out += cp932;
    } else {
      out += Format("&#x%X;", static_cast<unsigned>(code));
    }
  }
}

// The judgement of a member's HTML at a level below 5, written again from the parser's tree.
class TreeWriter {
 public:
  TreeWriter(int level, const std::string& source, const std::string& utf8,
             const std::vector<uint32_t>& sourceOf)
      : level_(level), source_(source), utf8_(utf8), sourceOf_(sourceOf) {}

  std::string Write(const std::vector<platform::HtmlNode>& nodes) {
    for (const platform::HtmlNode& node : nodes) CoverTags(node);
    std::sort(tagStarts_.begin(), tagStarts_.end());
    for (const platform::HtmlNode& node : nodes) CoverTexts(node);
    for (const std::vector<platform::HtmlNode>* level = &nodes; !level->empty(); level = &level->back().children)
      lastBranch_.push_back(&level->back());
    std::sort(covered_.begin(), covered_.end());
    out_.reserve(source_.size() + 16);
    Nodes(nodes, nullptr);
    Advance(utf8_.size());
    // A "<" at the very end would take the page's next bytes as a tag: it is marked like a tag
    // the text ends in.
    if (!out_.empty() && out_.back() == '<') {
      out_.pop_back();
      out_ += "&LT;";
    }
    return std::move(out_);
  }

  // The source with every refused tag and every byte no node held written as the text it is
  // (what the browser will read in their place); the source itself when nothing was refused.
  bool Rewritten(std::string& text) const {
    if (changes_.empty()) return false;
    std::vector<Change> changes = changes_;
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.begin < b.begin; });
    std::string out;
    size_t at = 0;
    for (const Change& change : changes) {
      if (change.begin < at) continue;  // a tag the parser opened again
      out.append(source_, at, change.begin - at);
      out += change.text;
      at = change.end;
    }
    out.append(source_, at, std::string::npos);
    text = std::move(out);
    return true;
  }

 private:
  struct Change {
    size_t begin, end;  // in the source
    std::string text;
  };
  static constexpr int kScriptLevel = TagLevelOf("SCRIPT");

  size_t Src(size_t u) const { return sourceOf_[std::min(u, utf8_.size())]; }
  std::string SourceOf(size_t begin, size_t end) const {
    const size_t b = Src(begin), e = Src(end);
    return e > b ? source_.substr(b, e - b) : std::string();
  }

  void CoverTags(const platform::HtmlNode& node) {
    if (node.kind != platform::HtmlNode::kText && node.end > node.begin) {
      covered_.emplace_back(node.begin, node.end);
      tagStarts_.push_back(node.begin);
    }
    if (node.endTagEnd > node.endTagBegin) {
      covered_.emplace_back(node.endTagBegin, node.endTagEnd);
      tagStarts_.push_back(node.endTagBegin);
    }
    for (const platform::HtmlNode& child : node.children) CoverTags(child);
  }
  void CoverTexts(const platform::HtmlNode& node) {
    if (node.kind == platform::HtmlNode::kText && node.end > node.begin)
      covered_.emplace_back(node.begin, TextEnd(node));
    for (const platform::HtmlNode& child : node.children) CoverTexts(child);
  }

  // Writes the bytes before utf8 offset `to` that no node holds (tags the parser dropped, a tag
  // that the text ends in) as text.
  void Advance(size_t to) {
    while (cursor_ < to) {
      while (next_ < covered_.size() && covered_[next_].second <= cursor_) ++next_;
      size_t gapEnd = to;
      if (next_ < covered_.size() && covered_[next_].first <= cursor_) {
        cursor_ = std::min(to, covered_[next_].second);
        continue;
      }
      if (next_ < covered_.size()) gapEnd = std::min(to, covered_[next_].first);
      SourceText(cursor_, gapEnd);
      cursor_ = gapEnd;
    }
  }
  void Passed(size_t end) { cursor_ = std::max(cursor_, end); }

  // Text written for source bytes (utf8 offsets); a change is kept for the next reading.
  void Emit(size_t begin, size_t end, const std::string& text) {
    out_ += text;
    if (text != SourceOf(begin, end)) changes_.push_back(Change{Src(begin), Src(end), text});
  }

  // Source bytes (utf8 offsets) written as text: a refused tag, or bytes no node holds. Where
  // the text differs from the source, the change is kept for the next reading.
  void Refuse(size_t begin, size_t end, bool tag) {
    const std::string bytes = SourceOf(begin, end);
    const size_t mark = out_.size();
    if (tag)
      WriteRefusedTag(bytes);
    else
      WriteText(bytes, end == utf8_.size());
    if (out_.compare(mark, std::string::npos, bytes) != 0)
      changes_.push_back(Change{Src(begin), Src(end), out_.substr(mark)});
  }

  bool Refused(const std::string& name) const {
    std::string upper = name;
    for (char& c : upper) c = UpperByte(c);
    return TagLevelOf(upper) > level_;
  }

  // The name a tag text (after "<" or "&LT;") begins with, as far as a mark needs it.
  static std::string NameAt(const std::string& bytes, size_t at) {
    size_t end = at;
    if (end < bytes.size() && bytes[end] == '/') ++end;
    while (end < bytes.size() && !IsHtmlSpaceByte(bytes[end]) && bytes[end] != '/' &&
           bytes[end] != '>' && bytes[end] != '<' && bytes[end] != '&')
      ++end;
    return bytes.substr(at, end - at);
  }
  // Whether a tag of that name is one the level refuses: "<" or "&LT;" before it is a mark.
  bool MarksTag(const std::string& name) const {
    const size_t at = !name.empty() && name[0] == '/' ? 1 : 0;
    if (at >= name.size()) return false;
    if (name[at] == '!' || name[at] == '?') return true;
    if (!IsAsciiLetter(name[at])) return false;
    std::string out;
    return !CheckTagLevel(level_, name, out);
  }
  // A tag of the level read on its own, in a context where the parser keeps it (a cell in a
  // row, a row in a table body...), judged as in place: false when it is refused.
  bool JudgeLoneTag(const std::string& tag, std::string& out) const {
    const std::string name = LowerAscii(NameAt(tag, 1));
    const char* context = name == "td" || name == "th" ? "tr"
                          : name == "tr" ? "tbody"
                          : name == "tbody" || name == "thead" || name == "tfoot" || name == "col" ||
                                  name == "colgroup" || name == "caption"
                              ? "table"
                              : "body";
    std::vector<uint32_t> sourceOf;
    const std::string utf8 = platform::ShiftJisToUtf8(tag, &sourceOf);
    const std::vector<platform::HtmlNode> nodes = platform::ParseHtmlFragment(utf8, context);
    if (nodes.empty() || nodes[0].kind != platform::HtmlNode::kElement || nodes[0].begin != 0 ||
        nodes[0].end != utf8.size() || !nodes[0].html)
      return false;
    const TreeWriter reader(level_, tag, utf8, sourceOf);
    return reader.JudgeStartTag(nodes[0], tag, NameAt(tag, 1), out);
  }

  static bool StartsRun(const std::string& bytes, size_t at) {
    return at < bytes.size() && (IsAsciiLetter(bytes[at]) || bytes[at] == '/' || bytes[at] == '!' || bytes[at] == '?');
  }

  // Where a run of marks that begins with "&LT;" at bytes[at] ends: after the last "&GT;" before
  // the next "&LT;" that could begin a tag, or there (or at the end) when none comes.
  static size_t RunEnd(const std::string& bytes, size_t at) {
    size_t next = bytes.find("&LT;", at + 4);
    while (next != std::string::npos && !StartsRun(bytes, next + 4)) next = bytes.find("&LT;", next + 4);
    const size_t limit = next == std::string::npos ? bytes.size() : next;
    const size_t close = bytes.rfind("&GT;", limit >= 4 ? limit - 4 : 0);
    return close != std::string::npos && close >= at + 4 ? close + 4 : limit;
  }

  // Whether a run "&LT;...&GT;" is marks this filter writes: read back as the tag it stands for,
  // a tag the level refuses (by its name or its attributes), an end tag, a comment, or a tag the
  // text ends in. A typed "&LT;b&GT;" stands for a tag of the level: no marks.
  bool IsMarkRun(const std::string& run) const {
    std::string tag = run;
    for (const char* mark : {"&LT;", "&GT;"})
      for (size_t k; (k = tag.find(mark)) != std::string::npos;) tag.replace(k, 4, mark[1] == 'L' ? "<" : ">");
    if (tag.size() < 2 || tag.back() != '>') return true;
    if (tag[1] == '/' || tag[1] == '!' || tag[1] == '?') return true;
    if (MarksTag(NameAt(tag, 1))) return true;
    std::string out;
    return !JudgeLoneTag(tag, out);
  }

  // Source text written as text. The filter's own marks are "&LT;" and "&GT;" around a tag it
  // refused; a typed "&LT;" or "&GT;" is written as "&lt;" or "&gt;" (the same character), so
  // that only the marks read back as brackets, unless it stands where this filter itself would
  // have written marks (the text was filtered before): a run that reads back as a tag the
  // filter refuses. last: the bytes end the value.
  void WriteText(const std::string& bytes, bool last) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '&' && bytes.compare(i, 4, "&LT;") == 0) {
        const bool end = i + 4 == bytes.size();
        if ((end && last) || StartsRun(bytes, i + 4)) {
          const size_t runEnd = RunEnd(bytes, i);
          const std::string run = bytes.substr(i, runEnd - i);
          if ((end && last) || (!end && IsMarkRun(run))) {
            out_ += run;
            i = runEnd - 1;
            continue;
          }
        }
        out_ += "&lt;";
        i += 3;
      } else if (c == '&' && bytes.compare(i, 4, "&GT;") == 0) {
        out_ += "&gt;";
        i += 3;
      } else {
        out_ += c;
      }
    }
  }

  // A tag the level refuses, written as the text it is: its "<" and ">", and any inside it, as
  // marks. A "&LT;" or "&GT;" inside it stays (a value the filter judged before, put into the
  // tag's attribute): the whole tag reads back as it was.
  void WriteRefusedTag(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '<') {
        out_ += "&LT;";
      } else if (bytes[i] == '>') {
        out_ += "&GT;";
      } else {
        out_ += bytes[i];
      }
    }
  }

  void Nodes(const std::vector<platform::HtmlNode>& nodes, const platform::HtmlNode* parent) {
    for (size_t k = 0; k < nodes.size(); ++k) {
      const platform::HtmlNode& node = nodes[k];
      switch (node.kind) {
        case platform::HtmlNode::kText: Text(node, parent); break;
        case platform::HtmlNode::kComment:
          if (node.end > node.begin) {
            Advance(node.begin);
            Refuse(node.begin, node.end, true);
            Passed(node.end);
          }
          break;
        case platform::HtmlNode::kElement: Element(node); break;
      }
    }
  }

  void Text(const platform::HtmlNode& node, const platform::HtmlNode* parent) {
    if (node.end <= node.begin) {  // text the parser made (none is expected): as text
      WriteDecoded(node.text, false, out_);
      return;
    }
    Advance(node.begin);
    if (parent && IsRawText(parent->name) && Refused(parent->name)) {
      // The content of a raw-text element the level refuses: the browser will read it as
      // markup in the next reading, once its tag is text. Until then it is only text.
      WriteDecoded(node.text, false, out_);
    } else if (parent && !Refused(parent->name) && (parent->name == "script" || parent->name == "style")) {
      out_ += SourceOf(node.begin, TextEnd(node));  // the raw text of an element the level allows
    } else {
      SourceText(node.begin, TextEnd(node));
    }
    Passed(TextEnd(node));
  }

  // Text bytes of the source: kept where they are only text. Where they hold a tag the parser
  // dropped (an end tag of no open element, a cell outside a table: the value stands in a page
  // where it may be one), a tag of the level stays as judged on its own, and any other, or one
  // the text ends in, is shown as text.
  void SourceText(size_t begin, size_t end) {
    size_t from = begin;
    for (size_t i = begin; i + 1 < end; ++i) {
      if (utf8_[i] != '<' || !IsTagStart(utf8_[i + 1])) continue;
      WriteText(SourceOf(from, i), false);  // a tag follows
      const size_t tagEnd = std::min(TagEnd(utf8_, i), end);
      const std::string name = NameAt(utf8_, i + 1);
      std::string judged;
      if (MarksTag(name) || utf8_[tagEnd - 1] != '>') {
        Refuse(i, tagEnd, true);  // a tag the level refuses, or one the text ends in
      } else if (inSelect_ > 0) {
        // In a select a browser keeps tags that the parser drops: left out.
        Emit(i, tagEnd, std::string());
      } else if (name[0] == '/') {
        Emit(i, tagEnd, "</" + SourceOf(i + 2, i + 1 + name.size()) + ">");
      } else if (JudgeLoneTag(SourceOf(i, tagEnd), judged)) {
        Emit(i, tagEnd, judged);
      } else {
        Refuse(i, tagEnd, true);
      }
      from = tagEnd;
      i = tagEnd - 1;
    }
    WriteText(SourceOf(from, end), end == utf8_.size());
  }

  // Where a text node's bytes end: the parser counts to the next token it acts on, which may be
  // past tags it dropped and up to an end tag that closes an element.
  size_t TextEnd(const platform::HtmlNode& node) const {
    auto it = std::upper_bound(tagStarts_.begin(), tagStarts_.end(), node.begin);
    return it == tagStarts_.end() ? node.end : std::min(node.end, *it);
  }

  // Whether the element is still open where the text ends: on the last branch of the tree, and
  // no end tag of its name comes after its start tag.
  bool OpenAtTheEnd(const platform::HtmlNode& e) const {
    if (std::find(lastBranch_.begin(), lastBranch_.end(), &e) == lastBranch_.end()) return false;
    const std::string end = "</" + e.name;
    for (size_t at = utf8_.find("</", e.end); at != std::string::npos; at = utf8_.find("</", at + 2))
      if (LowerAscii(utf8_.substr(at, end.size())) == end) return false;
    return true;
  }

  // The tag's name as written in the source, after "<" or "</".
  std::string SpelledName(const std::string& tag) const {
    size_t at = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
    size_t end = at;
    while (end < tag.size() && !IsHtmlSpaceByte(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
    return tag.substr(at, end - at);
  }
  static bool IsHtmlSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  }

  void Element(const platform::HtmlNode& e) {
    const bool hasTag = e.end > e.begin;
    const std::string tag = hasTag ? SourceOf(e.begin, e.end) : std::string();
    const std::string spelled = hasTag ? SpelledName(tag) : e.name;
    std::string out;
    const bool allowed = e.html && (hasTag ? CheckTagLevel(level_, spelled, out) : !Refused(e.name));
    if (!hasTag) {  // made by the parser (a table's body): its content only, and its end tag
      Nodes(e.children, &e);
      EndTag(e, allowed, e.name);
      return;
    }
    // An element the parser opened again (a formatting element after misnested markup) has the
    // tag of the first: written once, where it stands in the source, so the bytes read as before.
    const bool again = !tagsWritten_.insert(e.begin).second;
    Advance(e.begin);
    Passed(e.end);
    const bool fromEndTag = tag.size() > 1 && tag[1] == '/';
    std::string start;
    if (!allowed || (!fromEndTag && !JudgeStartTag(e, tag, spelled, start))) {
      if (!again) Refuse(e.begin, e.end, true);
      Nodes(e.children, &e);
      EndTag(e, false, spelled);
      return;
    }
    if (fromEndTag) {  // "</br>", "</p>": the element an end tag made
      out_ += "<" + spelled + ">";
      if (!IsVoid(e.name)) out_ += "</" + spelled + ">";
      return;
    }
    if (!again) out_ += start;
    inSelect_ += e.name == "select";
    Nodes(e.children, &e);
    inSelect_ -= e.name == "select";
    EndTag(e, true, spelled);
  }

  void EndTag(const platform::HtmlNode& e, bool allowed, const std::string& spelled) {
    // The parser gives an element the end tag that closed it, also one of another name (the
    // "</ul>" that closes an item) or one already written (an element opened again): only its
    // own, once, is written as its end tag.
    if (e.endTagEnd > e.endTagBegin && e.endTagBegin >= cursor_ &&
        LowerAscii(SpelledName(SourceOf(e.endTagBegin, e.endTagEnd))) == e.name) {
      Advance(e.endTagBegin);
      Passed(e.endTagEnd);
      if (allowed)
        out_ += "</" + SpelledName(SourceOf(e.endTagBegin, e.endTagEnd)) + ">";
      else
        Refuse(e.endTagBegin, e.endTagEnd, true);
      return;
    }
    if (allowed && e.end > e.begin && ClosedByTheFilter(e.name) && OpenAtTheEnd(e))
      out_ += "</" + spelled + ">";
  }

  // The start tag of an element of the level as it may stand: each attribute kept as written,
  // written again, or left out; the source tag is copied whole when it holds nothing but its
  // name and the attributes kept as written. False when an attribute could run script or load
  // (a handler, an address of another scheme, a style with a function): the tag is refused.
  bool JudgeStartTag(const platform::HtmlNode& e, const std::string& tag, const std::string& spelled,
                     std::string& out) const {
    // "<br/>": the slash of an XHTML tag without attributes is left out.
    if (e.attributes.empty() && tag == "<" + spelled + "/>") {
      out = "<" + spelled + ">";
      return true;
    }
    if (level_ >= kScriptLevel) {  // a level that allows script keeps every tag as written
      out = tag;
      return true;
    }
    std::vector<std::string> written;
    bool asWritten = true;
    const size_t tagStart = Src(e.begin);
    size_t expected = 1 + spelled.size();  // where the next attribute may start in tag
    for (const platform::HtmlNode::Attribute& a : e.attributes) {
      if ((a.name.size() > 2 && a.name.compare(0, 2, "on") == 0) || a.name == "srcdoc") return false;
      // A name that is no plain name (a quote, a bracket: what a lone lead byte before a quote
      // makes of the rest of a value) is not judged apart: the tag is shown as typed.
      if (!IsAsciiLetter(a.name[0]) || !IsToken(a.name, false)) return false;
      if (IsAddressAttribute(a.name) && !IsSafeAddress(a.value)) return false;
      // A value that holds a tag: where a browser reads the element's content as raw text
      // (noscript with script on), the tag would stand there. The tag is shown as typed.
      for (size_t lt = a.value.find('<'); lt != std::string::npos; lt = a.value.find('<', lt + 1))
        if (lt + 1 < a.value.size() && IsTagStart(a.value[lt + 1])) return false;
      std::string value;
      bool keep = false, same = true;
      switch (RuleOf(e.name, a.name)) {
        case AttrRule::kDrop: break;
        case AttrRule::kKeep: keep = true; break;
        case AttrRule::kAddress: keep = true; break;
        case AttrRule::kToken: keep = IsToken(a.value, false); break;
        case AttrRule::kTokens: keep = IsToken(a.value, true); break;
        case AttrRule::kStyle:
          if (IsDangerousStyle(a.value)) return false;
          value = CleanStyle(a.value, same);
          keep = !value.empty();
          break;
      }
      const std::string original = a.end > a.begin ? SourceOf(a.begin, a.end) : std::string();
      if (keep && same && !original.empty()) {
        written.push_back(original);
      } else if (keep) {
        std::string rebuilt = a.name + "=\"";
        WriteDecoded(same ? a.value : value, true, rebuilt);
        written.push_back(rebuilt + "\"");
      }
      if (!keep || !same || original.empty()) asWritten = false;
      // Between attributes only blanks.
      const size_t at = a.end > a.begin ? Src(a.begin) - tagStart : std::string::npos;
      if (at == std::string::npos || at < expected ||
          !std::all_of(tag.begin() + static_cast<std::ptrdiff_t>(expected), tag.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char c) { return IsHtmlSpaceByte(c) || c == '/'; }))
        asWritten = false;
      else
        expected = Src(a.end) - tagStart;
    }
    if (asWritten && expected < tag.size() && tag.back() == '>') {
      // After the last attribute: blanks, a "/" and the ">".
      for (size_t k = expected; k + 1 < tag.size(); ++k)
        asWritten = asWritten && (IsHtmlSpaceByte(tag[k]) || tag[k] == '/');
    } else {
      asWritten = false;
    }
    if (asWritten) {
      out = tag;
      return true;
    }
    out = "<" + spelled;
    for (const std::string& attribute : written) out += " " + attribute;
    out += ">";
    return true;
  }

  const int level_;
  const std::string& source_;
  const std::string& utf8_;
  const std::vector<uint32_t>& sourceOf_;
  std::vector<std::pair<size_t, size_t>> covered_;
  std::vector<Change> changes_;
  std::vector<size_t> tagStarts_;  // where the tags the tree holds begin, ascending
  std::vector<const platform::HtmlNode*> lastBranch_;  // the last node of each depth
  int inSelect_ = 0;  // select elements around the node written
  std::unordered_set<size_t> tagsWritten_;  // the start tags written (or refused) so far
  size_t next_ = 0;
  size_t cursor_ = 0;
  std::string out_;
};

}  // namespace

std::string FilterTagsByLevel(int allowedLevel, const std::string& text, const std::string& context) {
  if (allowedLevel >= 5) return text;
  if (text.find('<') == std::string::npos && text.find("&LT;") == std::string::npos &&
      text.find("&GT;") == std::string::npos)
    return text;  // most values: no tag, no mark
  // The same pieces come again and again (a template's text around each record's values): the
  // answers of the thread's latest texts are kept, up to a bound.
  struct Filtered {
    std::unordered_map<std::string, std::string> answers;
    size_t bytes = 0;
  };
  thread_local Filtered cache[5];
  Filtered& kept = cache[std::max(0, allowedLevel)];
  const std::string key = context + '\0' + text;
  auto found = kept.answers.find(key);
  if (found != kept.answers.end()) return found->second;
  // A refused tag is text for the browser: it neither closes nor opens anything, nor makes what
  // follows raw text or moves it out of a table. So the text is read again with the refused
  // tags written as text in their places, until a reading refuses nothing (each reading turns
  // at least one "<" into text; after a few the last reading is written as it is, refused tags
  // in place, which is as safe).
  std::string current = text;
  std::string written;
  for (int reading = 1;; ++reading) {
    std::vector<uint32_t> sourceOf;
    const std::string utf8 = platform::ShiftJisToUtf8(current, &sourceOf);
    const std::vector<platform::HtmlNode> nodes = platform::ParseHtmlFragment(utf8, context);
    TreeWriter writer(allowedLevel, current, utf8, sourceOf);
    written = writer.Write(nodes);
    if (reading == 8 || !writer.Rewritten(current)) break;
  }
  constexpr size_t kCacheBytes = 256 * 1024;
  if (key.size() + written.size() <= kCacheBytes / 16) {
    if (kept.bytes + key.size() + written.size() > kCacheBytes) {
      kept.answers.clear();
      kept.bytes = 0;
    }
    kept.bytes += key.size() + written.size();
    kept.answers.emplace(key, written);
  }
  return written;
}

std::string FilterFieldsByLevel(int allowedLevel, const std::string& line) {
  if (allowedLevel >= 5 || line.find('<') == std::string::npos) return FilterTagsByLevel(allowedLevel, line);
  std::string result;
  result.reserve(line.size() + 16);
  for (size_t pos = 0;;) {
    const size_t tab = line.find('\t', pos);
    result += FilterTagsByLevel(allowedLevel, line.substr(pos, tab == std::string::npos ? tab : tab - pos));
    if (tab == std::string::npos) break;
    result += '\t';
    pos = tab + 1;
  }
  return result;
}

bool IsValidTag(size_t i, const std::string& text) {
  size_t pos = i + 1;
  if (pos < text.size() && text[pos] == '/') ++pos;
  std::string name;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '<' || c == '>') return false;
    name += UpperByte(c);
    if (name.size() > 40) return false;
    for (const TagLevel& tag : TagLevels)
      if (name == tag.name) return true;
  }
  return false;
}

size_t SkipComment(const std::string& text, size_t start) {
  size_t end = text.find("-->", start + 1);
  if (end == std::string::npos) return 0;
  return end + 2 - start;
}

std::string TagDelete(const std::string& text) {
  std::string out;
  auto put = [&](std::string_view bytes) { out.append(bytes); };
  bool inTag = false;
  bool inTitleOrScript = false;
  const size_t n = text.size();
  // Skips a closing tag up to and including its ">".
  auto skipToClose = [&](size_t from) {
    size_t gt = text.find('>', from);
    return gt == std::string::npos ? n : gt + 1;
  };
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {  // control bytes and DEL: no text
      ++i;
      continue;
    }
    if (c == ' ') {
      put(" ");
      ++i;
      continue;
    }
    if (c == '&') {
      bool decoded = false;
      for (const Entity& e : kEntities) {
        std::string name = e.name;
        if (text.compare(i + 1, name.size(), name) == 0) {
          put(e.text);
          i += 1 + name.size();
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    if (c == '<') {
      if (text.compare(i + 1, 3, "!--") == 0) {
        size_t k = SkipComment(text, i);
        i += (k > 0) ? k + 1 : 1;
        continue;
      }
      if (!IsValidTag(i, text)) {
        put("<");
        inTag = false;
        ++i;
        continue;
      }
      size_t at = i + 1;
      if (StartsNoCase(text, at, "br")) {
        if (at + 2 < n && text[at + 2] == '>') {
          put("\r\n");
          i = at + 3;
        } else {
          inTag = true;
          ++i;
        }
      } else if (StartsNoCase(text, at, "/listing") || StartsNoCase(text, at, "/tr") ||
                 StartsNoCase(text, at, "/li") || StartsNoCase(text, at, "/p>")) {
        i = skipToClose(at);
      } else if (text[at] == '!') {
        inTag = true;
        ++i;
      } else if (StartsNoCase(text, at, "title") || StartsNoCase(text, at, "script")) {
        inTag = inTitleOrScript = true;
        i = at + (StartsNoCase(text, at, "title") ? 5 : 6);
      } else if (StartsNoCase(text, at, "/title") || StartsNoCase(text, at, "/script")) {
        inTag = inTitleOrScript = false;
        i = skipToClose(at);
      } else {
        inTag = true;
        ++i;
      }
      continue;
    }
    if (c == '>') {
      if (!inTag) put(">");
      inTag = false;
      ++i;
      continue;
    }
    // A character whole: the second byte of a double-byte character is none of the bytes
    // looked for above.
    const size_t step = CharSize(text, i);
    if (!inTag && !inTitleOrScript) {
      // A lead byte without its second byte is no character: it is written as 0xFD, a byte
      // that is no character either (read as the replacement character U+FFFD) and that never
      // takes the first byte of what is written after it, once a tag or a control byte between
      // them is dropped or an entity decoded ("&copy;" is "@", a second byte).
      if (step == 1 && IsLeadByte(c))
        put("\xFD");
      else
        put(std::string_view(text).substr(i, step));
    }
    i += step;
  }
  return out;
}

std::string ReplaceWithCR(const std::string& sub, const std::string& text) {
  if (foundation::jFind(sub, text) == std::string::npos) return text;
  std::string result;
  std::string rest = text;
  std::string head;
  while (foundation::jFind(sub, rest) != std::string::npos) {
    foundation::SplitAt(sub, rest, head);
    result += head;
    result += '\r';
  }
  return result + rest;
}

int PosNoCase(const std::string& sub, const std::string& text) {
  size_t pos = foundation::jFind(UpperAscii(sub), UpperAscii(text));
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

namespace {

// "&", "<", ">", '"' and, for attribute values, "'" as entities.
std::string EscapeSpecials(const std::string& text, bool apostrophe) {
  auto special = [apostrophe](char c) {
    return c == '&' || c == '<' || c == '>' || c == '"' || (apostrophe && c == '\'');
  };
  size_t first = 0;
  while (first < text.size() && !special(text[first])) ++first;
  if (first == text.size()) return text;  // most texts: nothing to escape
  std::string out;
  out.reserve(text.size() + 16);
  out.assign(text, 0, first);
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (apostrophe) {
          out += "&#39;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string EscapeHtml(const std::string& text) { return EscapeSpecials(text, false); }

std::string QuotesAsEntities(std::string value) {
  if (value.find_first_of("\"'") == std::string::npos) return value;
  ReplaceAll("\"", "&quot;", value);
  ReplaceAll("'", "&#39;", value);
  return value;
}

std::string EscapeAttr(const std::string& text, bool unquoted) {
  std::string out = EscapeSpecials(text, true);
  if (!unquoted) return out;
  std::string bare;
  bare.reserve(out.size());
  // By characters: the "`" of a double-byte character (ダ is 0x83 0x60) is its second byte.
  for (size_t pos = 0, step; (step = CharSize(out, pos)) != 0; pos += step) {
    const char c = out[pos];
    const unsigned char b = static_cast<unsigned char>(c);
    if (step == 1 && (b <= 0x20 || b == 0x7f || c == '=' || c == '`'))
      bare += Format("&#%d;", b);
    else
      bare.append(out, pos, step);
  }
  return bare;
}

namespace {

// Named references that can hide a scheme's letters, its colon or a blank. Matched without
// regard to case and with or without the ";", so that more is decoded than a browser would:
// a decoded name can only make the judgement stricter.
struct NamedRef {
  const char* name;
  char ch;
};
constexpr NamedRef kAddressRefs[] = {
    {"colon", ':'}, {"tab", '\t'},   {"newline", '\n'}, {"nbsp", ' '},  {"amp", '&'},
    {"lt", '<'},    {"gt", '>'},     {"quot", '"'},     {"apos", '\''}, {"sol", '/'},
    {"num", '#'},   {"quest", '?'},  {"period", '.'},   {"plus", '+'},  {"hyphen", '-'},
    {"dash", '-'},  {"lpar", '('},   {"rpar", ')'},
};

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Stands for a character beyond ASCII that a reference named: a letter no scheme holds.
constexpr int kNotAscii = 0x100;

// One character reference at text[pos] ("&"): its character (kNotAscii beyond ASCII), and the
// length it took; false when no reference starts there.
bool DecodeReference(const std::string& text, size_t pos, int& ch, size_t& length) {
  size_t at = pos + 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    int base = 10;
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
      base = 16;
      ++at;
    }
    const size_t digits = at;
    long value = 0;
    for (int d; at < text.size() && (d = DigitValue(text[at], base)) >= 0; ++at)
      if (value < 0x110000) value = value * base + d;
    if (at == digits) return false;
    if (at < text.size() && text[at] == ';') ++at;
    ch = value < 0x80 ? static_cast<int>(value) : kNotAscii;
    length = at - pos;
    return true;
  }
  for (const NamedRef& ref : kAddressRefs) {
    if (!StartsNoCase(text, at, ref.name)) continue;
    size_t end = at + std::char_traits<char>::length(ref.name);
    if (end < text.size() && IsAsciiLetter(text[end])) continue;  // a longer name
    if (end < text.size() && text[end] == ';') ++end;
    ch = static_cast<unsigned char>(ref.ch);
    length = end - pos;
    return true;
  }
  return false;
}

bool IsSchemeChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

}  // namespace

bool IsSafeAddress(const std::string& address) {
  // The scheme as a browser reads it: the characters before the first ":", unless a "/", "?"
  // or "#" comes first, blanks and control characters left out.
  std::string scheme;
  for (size_t pos = 0; pos < address.size();) {
    int ch = static_cast<unsigned char>(address[pos]);
    size_t length = 1;
    if (ch == '&') DecodeReference(address, pos, ch, length);
    pos += length;
    if (ch <= 0x20 || ch == 0x7f) continue;
    if (ch == '/' || ch == '?' || ch == '#') return true;  // a relative address
    if (ch == ':') {
      if (scheme.empty() || !IsAsciiLetter(scheme[0])) return true;
      scheme = UpperAscii(scheme);
      return scheme == "HTTP" || scheme == "HTTPS" || scheme == "MAILTO" || scheme == "FTP";
    }
    if (!IsSchemeChar(ch)) return true;  // no scheme can hold it: a relative path
    scheme += static_cast<char>(ch);
  }
  return true;
}

std::string SafeAddress(const std::string& address) {
  return IsSafeAddress(address) ? address : std::string();
}

namespace {

// Lead bytes whose pair with a second byte 0x5C is no character of the code page: a browser
// reads a replacement character and then the 0x5C again, as a backslash.
constexpr bool LoneBeforeBackslash(unsigned char lead) {
  return lead == 0x82 || lead == 0x85 || lead == 0x86 || lead == 0x88 || lead == 0xEB ||
         lead == 0xEC || lead == 0xEF || lead == 0xFC;
}

// The escape of one single-byte character inside a script string; empty when it stands as it is.
std::string JsEscape(unsigned char c) {
  switch (c) {
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default:
      if (c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&')
        return Format("\\x%02X", c);
      return std::string();
  }
}

// What a browser shows for a lead byte that stands alone.
constexpr const char* kJsReplacementChar = "\\uFFFD";

}  // namespace

std::string EscapeJsString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0, step; (step = CharSize(text, pos)) != 0; pos += step) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (step == 2) {
      if (static_cast<unsigned char>(text[pos + 1]) == '\\' && LoneBeforeBackslash(c))
        out.append(kJsReplacementChar).append(JsEscape('\\'));
      else
        out.append(text, pos, 2);
      continue;
    }
    const std::string escape = JsEscape(c);
    if (!escape.empty()) {
      out += escape;
    } else if (IsLeadByte(c)) {
      // A lone lead byte stays only before a byte written as it is (never a second byte, by
      // CharSize). Before an escape, whose backslash is a second byte, or at the end, where the
      // caller's text follows, it would take that byte into a character of its own: the
      // browser's replacement character is written instead, as an escape.
      const bool nextStays = pos + 1 < text.size() &&
                             JsEscape(static_cast<unsigned char>(text[pos + 1])).empty();
      if (nextStays)
        out += static_cast<char>(c);
      else
        out += kJsReplacementChar;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace foundation
