// Tag: tag filter by level, HTML to plain text, and case-blind searching (see Tag.h).
#include "foundation/Tag.h"

#include <cctype>

#include <algorithm>
#include <vector>

#include "foundation/Format.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"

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

// Whether a browser would read a tag after this "<": a letter, "!" or "/" and a letter.
bool StartsTagName(const std::string& afterLt) {
  if (afterLt.empty()) return false;
  if (IsAsciiLetter(afterLt[0]) || afterLt[0] == '!') return true;
  return afterLt[0] == '/' && afterLt.size() > 1 && IsAsciiLetter(afterLt[1]);
}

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

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

struct Attribute {
  std::string name;
  std::string value;
};

// The attributes of a tag as a browser reads them, from pos (just after the tag name): a quoted
// value runs to its closing quote whatever it holds (a ">" or "<" inside it ends nothing), an
// unquoted one to a blank or ">". The answer is the position of the ">" that ends the tag, npos
// when the text ends inside the tag.
size_t ReadAttributes(const std::string& text, size_t pos, std::vector<Attribute>& attributes) {
  const size_t n = text.size(), npos = std::string::npos;
  while (pos < n) {
    const char c = text[pos];
    if (IsHtmlSpace(c) || c == '/') {
      ++pos;
      continue;
    }
    if (c == '>') return pos;
    Attribute attribute;
    const size_t start = pos++;  // the first character is the name's, also an "="
    while (pos < n && !IsHtmlSpace(text[pos]) && text[pos] != '/' && text[pos] != '>' &&
           text[pos] != '=')
      ++pos;
    attribute.name = text.substr(start, pos - start);
    size_t after = pos;
    while (after < n && IsHtmlSpace(text[after])) ++after;
    if (after < n && text[after] == '=') {
      pos = after + 1;
      while (pos < n && IsHtmlSpace(text[pos])) ++pos;
      if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
        const size_t close = text.find(text[pos], pos + 1);
        attribute.value = text.substr(pos + 1, close == npos ? npos : close - pos - 1);
        attributes.push_back(attribute);
        if (close == npos) return npos;
        pos = close + 1;
        continue;
      }
      const size_t valueStart = pos;
      while (pos < n && !IsHtmlSpace(text[pos]) && text[pos] != '>') ++pos;
      attribute.value = text.substr(valueStart, pos - valueStart);
    } else {
      pos = after;
    }
    attributes.push_back(attribute);
  }
  return npos;
}

// A text as a browser's script or style reading sees it: character references decoded, blanks,
// control characters and backslashes left out, ASCII letters in lower case.
std::string Squeezed(const std::string& text);

// Attributes whose value is an address a browser follows or loads.
constexpr const char* kAddressAttributes[] = {
    "href",       "src",   "action",   "formaction", "background", "lowsrc", "dynsrc",
    "data",       "codebase", "cite",  "poster",     "longdesc",   "usemap", "xlink:href",
    "ping",       "archive",  "classid", "profile",  "manifest",   "icon",   "srcset",
};

// Whether one attribute can run script or load a document: an event handler ("on..."), an
// inline document (srcdoc), an address of another scheme than http, https, mailto, ftp or a
// relative one, a script scheme anywhere in a value, or a style with script in it.
bool IsScriptAttribute(const Attribute& attribute) {
  const std::string name = Squeezed(attribute.name);
  if (name.size() > 2 && name.compare(0, 2, "on") == 0) return true;
  if (name == "srcdoc") return true;
  for (const char* address : kAddressAttributes)
    if (name == address && !IsSafeAddress(attribute.value)) return true;
  const std::string value = Squeezed(attribute.value);
  for (const char* part : {"javascript:", "vbscript:", "livescript:", "mocha:"})
    if (value.find(part) != std::string::npos) return true;
  if (name != "style") return false;
  for (const char* part : {"expression", "behavior", "binding", "@import"})
    if (value.find(part) != std::string::npos) return true;
  // Every url(...) of a style is an address.
  for (size_t at = value.find("url("); at != std::string::npos; at = value.find("url(", at + 4)) {
    std::string address = value.substr(at + 4, value.find(')', at) - at - 4);
    if (!address.empty() && (address[0] == '"' || address[0] == '\'')) address.erase(0, 1);
    if (!IsSafeAddress(address)) return true;
  }
  return false;
}

}  // namespace

std::string FilterTagsByLevel(int allowedLevel, const std::string& text) {
  if (allowedLevel >= 5) return text;
  const size_t npos = std::string::npos;
  // Below the level that allows script itself, an allowed tag stands only when a browser reads
  // it as this filter does: it ends with its own ">" within the text (quoted values read as
  // values) and none of its attributes carries script. Otherwise it is escaped like a forbidden
  // one, so that a permitted <a> or <img> cannot bring script into the page, and a tag left open
  // cannot take what follows it in the page as its attributes.
  constexpr int scriptLevel = TagLevelOf("SCRIPT");
  const bool judgeAttributes = allowedLevel < scriptLevel;
  std::string result;
  result.reserve(text.size() + 16);
  bool ok = true;
  size_t pos = 0;
  // The next "<" and ">" at or after pos, found again only once pos has passed them.
  size_t p = text.find('<'), q = text.find('>');
  auto refresh = [&]() {
    if (p != npos && p < pos) p = text.find('<', pos);
    if (q != npos && q < pos) q = text.find('>', pos);
  };
  while (pos < text.size()) {
    refresh();
    if (p == npos) {  // no "<" left: the rest as it stands, a lone ">" included
      result.append(text, pos, npos);
      break;
    }
    if (q != npos && q < p) {
      result.append(text, pos, q - pos);
      result += ok ? ">" : "&GT;";
      pos = q + 1;
      continue;
    }
    result.append(text, pos, p - pos);
    size_t name = p + 1;
    if (q == npos && !StartsTagName(text.substr(name, 2))) {
      // No ">" follows and no tag name either: an ordinary "<".
      result += '<';
      pos = name;
      continue;
    }
    // The tag text ends at a blank, at its ">", or at a further "<": a browser would read a
    // tag there, so that "<" is judged on its own instead of riding inside this tag text.
    size_t nextLt = text.find('<', name);
    size_t end = std::min(std::min(q, nextLt), text.size());
    size_t blank = std::find(text.begin() + name, text.begin() + end, ' ') - text.begin();
    const std::string tagText = text.substr(name, std::min(blank, end) - name);
    std::string out;
    ok = CheckTagLevel(allowedLevel, tagText, out);
    if (ok && judgeAttributes && (blank < end || end != q)) {
      std::vector<Attribute> attributes;
      const size_t close = blank < end ? ReadAttributes(text, blank, attributes) : npos;
      // Left open, the page after it would become its attributes.
      ok = close != npos && std::none_of(attributes.begin(), attributes.end(), IsScriptAttribute);
      if (ok) {  // the whole tag as a browser reads it, up to its ">"
        result.append(text, p, close + 1 - p);
        pos = close + 1;
        p = text.find('<', pos);
        continue;
      }
      out = "&LT;" + tagText;
    }
    result += out;
    if (blank < end) {
      result += ' ';
      pos = blank + 1;
    } else if (end == q) {
      result += ok ? ">" : "&GT;";
      pos = q + 1;
    } else {
      pos = end;  // the further "<", or the end of the text
    }
    p = nextLt;
  }
  return result;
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

std::string Squeezed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    int ch = static_cast<unsigned char>(text[pos]);
    size_t length = 1;
    if (ch == '&') DecodeReference(text, pos, ch, length);
    pos += length;
    if (ch <= 0x20 || ch == 0x7f || ch == '\\') continue;
    out += ch >= 0x80 ? '?' : static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  }
  return out;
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
