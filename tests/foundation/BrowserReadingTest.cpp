// Every escaping routine against a browser's reading of Shift-JIS, through the platform's decoder
// that follows the Shift_JIS decoder of the WHATWG Encoding standard. Random byte strings of lead bytes,
// second bytes, zero bytes and ASCII specials go through each routine; the escaped text, read as
// the browser reads it where it lands and then unescaped for that context, must be the input as
// the browser reads it, and must hold no live quote, bracket, ampersand or backslash. The tag
// filter's output, read the same way, opens no tag above its level and no event handler.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/UrlEncode.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"

using namespace foundation;

namespace {

// The bytes as a browser decoding Shift_JIS reads them, as code points.
std::u32string BrowserReads(const std::string& bytes) {
  const std::string utf8 = platform::ShiftJisToUtf8(bytes);
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += 1 + more;
  }
  return out;
}

// The escaped text where it lands: the bytes around it, as the browser reads the whole, and what
// comes back of the escaped text itself. False when the text took a byte of its surroundings.
bool ReadInPlace(const std::string& escaped, char before, char after, std::u32string& inner) {
  const std::u32string all = BrowserReads(before + escaped + after);
  if (all.size() < 2 || all.front() != static_cast<unsigned char>(before) ||
      all.back() != static_cast<unsigned char>(after))
    return false;
  inner = all.substr(1, all.size() - 2);
  return true;
}

bool StartsWith(const std::u32string& text, size_t at, const char* ascii) {
  for (size_t k = 0; ascii[k] != '\0'; ++k)
    if (at + k >= text.size() || text[at + k] != static_cast<unsigned char>(ascii[k])) return false;
  return true;
}

// HTML text as the page shows it: the references the escapers write decoded. A "<" or ">", a
// quote in quotes (or any quote in quoted attributes), or an "&" that starts no such reference is
// live, and the answer is false.
bool UnescapeHtml(const std::u32string& text, bool quotesLive, std::u32string& out) {
  out.clear();
  static const struct {
    const char* name;
    char32_t ch;
  } kRefs[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text[i];
    if (c == '<' || c == '>' || (quotesLive && (c == '"' || c == '\''))) return false;
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    bool known = false;
    for (const auto& ref : kRefs) {
      if (!StartsWith(text, i, ref.name)) continue;
      out += ref.ch;
      i += std::char_traits<char>::length(ref.name);
      known = true;
      break;
    }
    if (known) continue;
    // A decimal reference "&#n;".
    size_t k = i + 1;
    char32_t value = 0;
    if (k < text.size() && text[k] == '#') {
      for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        value = value * 10 + (text[k] - '0');
    }
    if (k == i + 2 || k >= text.size() || text[k] != ';') return false;
    out += value;
    i = k + 1;
  }
  return true;
}

// A JavaScript string literal's inside as the script reads it; false when a quote, a bracket,
// an ampersand, a line end or a backslash stands live, or an escape is unknown.
bool UnescapeJs(const std::u32string& text, std::u32string& out) {
  out.clear();
  auto hex = [&](size_t at, int digits, char32_t& value) {
    value = 0;
    for (int d = 0; d < digits; ++d, ++at) {
      if (at >= text.size()) return false;
      const char32_t c = text[at];
      int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) return false;
      value = value * 16 + static_cast<char32_t>(v);
    }
    return true;
  };
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text[i];
    if (c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' || c == '\r' || c == '\n' ||
        c == 0x2028 || c == 0x2029)
      return false;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;  // it would take the closing quote
    const char32_t e = text[i + 1];
    char32_t value;
    if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
      out += e == '\\' ? U'\\' : e == 'n' ? U'\n' : e == 'r' ? U'\r' : U'\t';
      i += 2;
    } else if (e == 'x' && hex(i + 2, 2, value)) {
      out += value;
      i += 4;
    } else if (e == 'u' && hex(i + 2, 4, value)) {
      out += value;
      i += 6;
    } else {
      return false;
    }
  }
  return true;
}

// Random texts of the bytes that matter: lead bytes (some whose pair with 0x5C is no
// character), second bytes, single bytes beside both ranges, zero, and the ASCII specials.
std::vector<std::string> RandomTexts(size_t count) {
  static const unsigned char kBytes[] = {
      0x81, 0x82, 0x83, 0x85, 0x88, 0x9F, 0xE0, 0xEB, 0xEF, 0xF0, 0xFA, 0xFC,  // lead bytes
      0x40, 0x5C, 0x60, 0x7E, 0x80, 0xA1, 0xDF,                                // second bytes
      0x00, 0x7F, 0xA0, 0xFD, 0xFF, 'a', '1', ' ', '\t', '\r', '\n', '=', ';', '#', '/',
      '"', '\'', '<', '>', '&', '\\',
  };
  std::mt19937 random(20261217);
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 1), length(0, 10);
  std::vector<std::string> texts;
  for (size_t n = 0; n < count; ++n) {
    std::string text;
    for (size_t k = length(random); k > 0; --k) text += static_cast<char>(kBytes[pick(random)]);
    texts.push_back(text);
  }
  return texts;
}

// Random texts of pieces of markup among lead bytes, second bytes and specials.
std::vector<std::string> RandomMarkup(size_t count) {
  static const char* const kPieces[] = {
      "<", ">", "/", " ", "\t", "=", "\"", "'", "&", "b", "Br", "img", "script", "!--", "x",
      "onerror=", "src=", "\x81", "\x9F", "\xE0", "\xFC", "\x82", "\x5C", "\x40", "\x80", "\xA1"};
  std::mt19937 random(1217);
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1), length(0, 12);
  std::vector<std::string> texts;
  for (size_t n = 0; n < count; ++n) {
    std::string text;
    for (size_t k = length(random); k > 0; --k) text += kPieces[pick(random)];
    texts.push_back(text);
  }
  return texts;
}

bool IsHtmlBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the page, as a browser tokenizes it, opens a tag above the level or a tag with an
// event handler: a "<" before a letter, "/" and a letter, or "!" starts markup; its name runs to
// a blank, "/" or ">", and its attributes are read as the browser reads them.
bool OpensForbiddenMarkup(const std::u32string& page, int level) {
  const size_t n = page.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    if (page[i] != '<') continue;
    size_t k = i + 1;
    if (page[k] == '!') return true;
    if (page[k] == '/') ++k;
    if (k >= n || !IsAsciiLetter(page[k])) continue;
    std::string name;
    for (; k < n && !IsHtmlBlank(page[k]) && page[k] != '/' && page[k] != '>'; ++k)
      name += page[k] >= 0x80 ? '?' : page[k] >= 'a' && page[k] <= 'z' ? static_cast<char>(page[k] - 32)
                                                                : static_cast<char>(page[k]);
    if (name != "BR" && TagLevelOf(name) > level) return true;
    while (k < n && page[k] != '>') {
      if (IsHtmlBlank(page[k]) || page[k] == '/') {
        ++k;
        continue;
      }
      std::string attribute;
      for (attribute += static_cast<char>(page[k++]);
           k < n && !IsHtmlBlank(page[k]) && page[k] != '/' && page[k] != '>' && page[k] != '=';
           ++k)
        attribute += page[k] < 0x80 ? static_cast<char>(page[k] | 0x20) : '?';
      if (attribute.size() > 2 && (attribute[0] | 0x20) == 'o' && attribute[1] == 'n') return true;
      while (k < n && IsHtmlBlank(page[k])) ++k;
      if (k >= n || page[k] != '=') continue;
      for (++k; k < n && IsHtmlBlank(page[k]); ++k) {
      }
      if (k < n && (page[k] == '"' || page[k] == '\'')) {
        const char32_t quote = page[k];
        for (++k; k < n && page[k] != quote; ++k) {
        }
        ++k;
      } else {
        while (k < n && !IsHtmlBlank(page[k]) && page[k] != '>') ++k;
      }
    }
  }
  return false;
}

std::string Shown(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) out += std::string{kDigits[b >> 4], kDigits[b & 15], ' '};
  return out;
}

}  // namespace

TEST(BrowserReading, TheDecoderReadsAsABrowserDoes) {
  struct Case {
    std::string bytes;
    std::u32string read;
  } cases[] = {
      {"\x83\x5c", U"\u30BD"},  // ソ
      {"\x81\x27", U"\uFFFD'"},       // a lead byte before a byte that is no second byte
      {"\x82\x5c", U"\uFFFD\\"},      // 82 5C is no character: 5C is read again
      {"\x85\xA1", U"\uFFFD"},        // no character, and its second byte is no ASCII byte
      {"\xF0\x40", U"\uE000"},        // the user-defined area
      {"\xFC\x4B\xFC\x4C", U"\u9ED1\uFFFDL"},
      {"\xB1\x80\xA0\x81", U"\uFF71\u0080\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(BrowserReads(c.bytes), c.read) << Shown(c.bytes);
}

TEST(BrowserReading, EscapedTextReadsBackAsTyped) {
  struct Context {
    const char* name;
    std::string (*escape)(const std::string&);
    char before, after;  // the bytes around the text where it lands
    enum { Content, Attribute, Unquoted, Quotes, Script } kind;
  } contexts[] = {
      {"EscapeHtml", EscapeHtml, '>', '<', Context::Content},
      {"EscapeAttr", [](const std::string& t) { return EscapeAttr(t); }, '"', '"',
       Context::Attribute},
      {"EscapeAttr'", [](const std::string& t) { return EscapeAttr(t); }, '\'', '\'',
       Context::Attribute},
      {"EscapeAttr unquoted", [](const std::string& t) { return EscapeAttr(t, true); }, '=', '>',
       Context::Unquoted},
      {"QuotesAsEntities", [](const std::string& t) { return QuotesAsEntities(t); }, '"', '"',
       Context::Quotes},
      {"EscapeJsString", EscapeJsString, '\'', '\'', Context::Script},
      {"EscapeJsString\"", EscapeJsString, '"', '"', Context::Script},
  };
  const std::vector<std::string> texts = RandomTexts(12000);
  for (const Context& context : contexts) {
    int failures = 0;
    for (const std::string& text : texts) {
      const std::string escaped = context.escape(text);
      const std::u32string typed = BrowserReads(text);
      std::u32string inner, read;
      bool ok = ReadInPlace(escaped, context.before, context.after, inner);
      switch (context.kind) {
        case Context::Content: ok = ok && UnescapeHtml(inner, false, read); break;
        case Context::Attribute: ok = ok && UnescapeHtml(inner, true, read); break;
        case Context::Unquoted:
          // A blank would end the value.
          for (char32_t c : inner) ok = ok && !IsHtmlBlank(c);
          ok = ok && UnescapeHtml(inner, true, read);
          break;
        case Context::Script: ok = ok && UnescapeJs(inner, read); break;
        case Context::Quotes:
          // Only the quotes are references: "&", "<" and ">" stay markup.
          read = inner;
          for (char32_t c : inner) ok = ok && c != '"' && c != '\'';
          for (const char* ref : {"&quot;", "&#39;"}) {
            for (size_t at = 0; ok && at < read.size(); ++at) {
              if (!StartsWith(read, at, ref)) continue;
              read.replace(at, std::char_traits<char>::length(ref), 1, ref[1] == 'q' ? '"' : '\'');
            }
          }
          break;
      }
      ok = ok && read == typed;
      if (!ok && ++failures <= 5)
        ADD_FAILURE() << context.name << ": " << Shown(text) << "-> " << Shown(escaped);
    }
  }
}

TEST(BrowserReading, FilteredMarkupOpensNoForbiddenTag) {
  for (int level : {0, 2, 3}) {
    int failures = 0;
    for (const std::string& text : RandomMarkup(6000)) {
      // The filtered value lands between the page's own text: "<td>" + value + "</td>".
      const std::string filtered = FilterTagsByLevel(level, text);
      if (OpensForbiddenMarkup(BrowserReads(">" + filtered + "<"), level) && ++failures <= 5)
        ADD_FAILURE() << level << ": " << Shown(text) << "-> " << Shown(filtered);
    }
  }
}

TEST(BrowserReading, PercentEncodedLinksHoldNoLeadByte) {
  // The texts hold no "%": every "%" of the link is one the encoder wrote.
  for (const std::string& text : RandomTexts(2000)) {
    const std::string encoded = UrlEncodeHigh(text);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i) {
      ASSERT_LT(static_cast<unsigned char>(encoded[i]), 0x80) << Shown(text);
      if (encoded[i] != '%') {
        decoded += encoded[i];
        continue;
      }
      decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
    EXPECT_EQ(decoded, text) << Shown(text);
  }
}

namespace {

// The elements, attributes and comments of a page as the parser reads it, with the attributes'
// names, the values of the attributes that run or load (handlers, addresses, style), and the
// text of scripts: what a value may never change.
std::vector<std::string> Shape(const std::string& page) {
  std::vector<std::string> shape;
  for (const platform::HtmlPiece& p : platform::ParseHtml(platform::ShiftJisToUtf8(page), "body")) {
    switch (p.kind) {
      case platform::HtmlPiece::kTagName: shape.push_back("<" + p.element); break;
      case platform::HtmlPiece::kEndTagName: shape.push_back("</" + p.element); break;
      case platform::HtmlPiece::kAttrName: shape.push_back("@" + p.attribute); break;
      case platform::HtmlPiece::kComment: shape.push_back("<!--"); break;
      case platform::HtmlPiece::kAttrValue:
        if (p.attribute.rfind("on", 0) == 0 || p.attribute == "style" || p.attribute == "srcdoc")
          shape.push_back("=" + p.attribute + ":" + std::to_string(!p.value.empty()));
        if ((p.attribute == "href" || p.attribute == "src" || p.attribute == "to") && !IsSafeAddress(p.value))
          shape.push_back("=unsafe " + p.value);
        break;
      default: break;
    }
  }
  return shape;
}

}  // namespace

// Random byte strings at the places of the list, and at the places where no value stands: the
// page the browser reads holds the template's elements, attributes and comments, and no address
// of another scheme, whatever the value.
TEST(BrowserReading, NoValueChangesWhatThePageIs) {
  const char* const templates[] = {
      "<p>$V</p><b>t</b>", "<p title=\"$V\">t</p>", "<p title='$V'>t</p>", "<input value=$V><b>t</b>",
      "<a href=\"$V\">t</a>", "<a href=\"/p?k=$V\">t</a>", "<a href=\"$V$V\">t</a>",
      "<a href=\"javascript:go('$V')\">t</a>", "<a onclick=\"go('$V')\">t</a>",
      "<a onclick=\"go($V)\">t</a>", "<a onclick=\"go(`$V`)\">t</a>", "<script>a='$V';b=\"$V\";</script><b>t</b>",
      "<script>a=`$V`;</script><b>t</b>", "<script>go($V);</script><b>t</b>", "<textarea>$V</textarea><b>t</b>",
      "<title>$V</title><b>t</b>", "<xmp>$V</xmp><b>t</b>", "<noscript><p title=\"$V\">$V</p></noscript><b>t</b>",
      "<select><option>$V</option></select><b>t</b>", "<svg><a href=\"#\"><set attributeName=\"href\" to=\"$V\"/></a></svg>",
      "<!-- $V --><b>t</b>", "<iframe srcdoc=\"$V\"></iframe>", "<p style=\"color:$V\">t</p>", "<$V>t", "<p $V=1>t</p>",
  };
  int failures = 0;
  for (const char* templ : templates) {
    FilledText plain{TemplateText::FromFile(templ)};
    plain.Replace("$V", PageValue::Text("v"));
    std::vector<std::string> trace;
    const std::vector<std::string> own = Shape(RenderPage(plain, trace));
    std::mt19937 random(54);
    static const char* const kPieces[] = {"javascript:", "JaVaScRiPt:alert(1)", "`", "${alert(1)}", "-->", "</script>",
                                          "<b>x</b>", "<img src=x onerror=alert(1)>", "//evil.example/", "data:",
                                          "&#106;avascript:", "</textarea>", "</noscript>", "<!--", "url(x)"};
    std::uniform_int_distribution<size_t> piece(0, sizeof kPieces / sizeof kPieces[0] - 1);
    for (const std::string& random_bytes : RandomTexts(400)) {
      const std::string text = kPieces[piece(random)] + random_bytes + kPieces[piece(random)];
      for (const PageValue& value : {PageValue::Text(text), PageValue::Html(text, 3), PageValue::Address(text),
                                     PageValue::Css(text, CssKind::kColour)}) {
        FilledText filled{TemplateText::FromFile(templ)};
        filled.Replace("$V", value);
        const std::string page = RenderPage(filled, trace);
        std::vector<std::string> shape = Shape(page);
        // Markup that the tag filter let through brings its own elements in element content.
        if (value.kind == ValueKind::kHtml && shape != own) {
          std::vector<std::string> without;
          for (const std::string& s : shape)
            if (s.rfind("=unsafe", 0) == 0 || s.rfind("=on", 0) == 0 || s.rfind("<script", 0) == 0 ||
                s.rfind("=srcdoc", 0) == 0)
              without.push_back(s);
          if (without.empty()) continue;
        }
        if (shape != own && ++failures <= 5) ADD_FAILURE() << templ << ": " << Shown(text) << "-> " << page;
      }
    }
  }
}
