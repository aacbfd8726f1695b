// PageContext: outside values put into a page as the browser will read them. The context of each
// insertion point is decided by parsing the template, with the insertion points marked, through
// the HTML5 parser (each distinct template once per run); each value is escaped once for its
// context; and before the page is written, a last look parses the whole page again and writes as
// plain text every value whose bytes would start an element, an attribute or a script address.
//
// The places a value may stand, and what it gets there (a closed list):
//   - element content: escaped text; a value typed as HTML goes through the tag filter at its
//     level, except inside select or an SVG or MathML element, where its tags are text and its
//     references read as they do (the parser and a current browser do not read markup there
//     alike);
//   - the text of title and textarea: escaped text, a value typed as HTML too;
//   - a quoted attribute value: text, every & < > " ' as a reference (a value typed as HTML keeps
//     its whole character references, which the browser decodes once as it does in the HTML's
//     text, except in a control's value, which is sent back as stored); in an address attribute the
//     scheme rule first where the value begins the address, the attribute escape after the
//     template's own http, https, mailto or ftp scheme or path; in style only CSS of its kind's
//     grammar; in a handler only inside a quoted string literal (the script-string escape, then
//     the attribute's);
//   - an unquoted attribute value: the same, where the value is one plain token as the browser
//     reads the characters (a second byte of a double-byte character ends nothing);
//   - the raw text of script: only inside a quoted string literal, with the script-string escape;
//   - the raw text of style: only CSS of its kind's grammar (an image file name: a path of this
//     host, never "//" or "..").
// Everywhere else a value is dropped with a trace line naming the template text and the place:
// a template literal or its ${...}, script code outside a string, a script comment or regular
// expression, a string that a script navigates to (location, open, href, src...), writes as
// markup (write, innerHTML...) or runs as code (eval, setTimeout...); a handler whose text
// before the value holds a named reference that could be a quote or a backslash; an address after the
// template's own javascript:, vbscript: or data: scheme; an address of script, link, base,
// object, embed, applet, iframe or frame whose host the template's text before it leaves open
// (it would load code or a page from anywhere); srcdoc; anything inside noscript (a
// browser with script reads it as raw text, the parser as markup); the raw text of xmp, iframe,
// noembed, noframes and plaintext (shown with its references as written, if at all);
// an SVG or MathML attribute off the address list (to, from, values, attributeName...); a script
// inside SVG; a comment; a tag or attribute name, and a place the parser drops.
// A value of kind Address gets the scheme rule wherever it lands as an attribute value.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/FilledText.h"

namespace foundation {

enum class Context : unsigned char {
  kText,      // element content
  kRcdata,    // the text of title or textarea
  kRawText,   // the raw text of xmp, iframe, noembed, noframes, plaintext (no value stands there)
  kScript,    // the raw text of script
  kStyle,     // the raw text of style
  kComment,
  kName,      // a tag or attribute name, or a place the parser drops
  kQuoted,    // an attribute value in quotes
  kUnquoted,  // an attribute value without quotes
};

enum class AttrKind : unsigned char { kNone, kAddress, kHandler, kStyle, kSrcdoc, kOther };

struct InsertionPoint {
  Context context = Context::kName;
  AttrKind attr = AttrKind::kNone;
  char quote = 0;         // kQuoted: '"' or '\''
  bool valueStart = true; // an attribute value: the value comes first in it (an address's scheme)
  bool schemeDecided = false;  // the template's text before the value ends the scheme (":/?#")
  bool schemeAfter = false;    // the template's text after the value has a ":" before any "/?#"
  std::string element;    // lower case
  std::string attribute;  // lower case
  bool htmlAsText = false;  // element content where a value typed as HTML is written as text
  std::string refused;      // why no value may stand here (empty where one may)
  std::string place;        // the template's text around the point, for the trace
};

// The context of each outside value of text (each value segment that is not kBuilt), in order.
// fragmentParent as for platform::ParseHtml; "*" decides it from the text's first start tag (a
// row in a table body, a cell in a row, an item in a list, a whole document for <html>).
std::vector<InsertionPoint> DecideContexts(const FilledText& text,
                                           const std::string& fragmentParent = "*");
// The same for a template given as the texts between its insertion points (n texts, n - 1 points).
std::vector<InsertionPoint> DecideContexts(const std::vector<TemplateText>& between,
                                           const std::string& fragmentParent = "*");

// A value escaped once for where it lands. A value that its context cannot take (a CSS value
// outside its grammar, a value in a name, an unquoted value that is no plain token, an address
// of another scheme) is written as nothing, and a trace line says why.
std::string EscapeFor(const InsertionPoint& at, const PageValue& value, std::vector<std::string>& trace);

// The bytes of one value in a page, and whether they are markup that the tag filter let through.
struct ValueSpan {
  size_t begin, end;
  bool markup = false;
  int level = 3;
  Context context = Context::kText;  // where the value landed: what plain text is there
  unsigned char stage = 0;           // 0 as landed, 1 written as plain text, 2 written as nothing
};
// The last look: the page (CP932) decoded and parsed as a browser does; the indexes of the spans
// whose bytes start an element, an attribute, a comment, a javascript:/data:/vbscript: address, a
// srcdoc, a meta refresh or a style url(, or end a tag or quote of the template. Markup spans may
// hold elements of their level, whole, without script below the script level.
std::vector<size_t> LastLook(const std::string& page, const std::vector<ValueSpan>& spans,
                             const std::string& fragmentParent, std::vector<std::string>& trace);

// The one way onto a page. Appends text to page with every outside value escaped for its
// context, and a span for every value (an empty one too) to spans, in page offsets. read, where
// given, reads a value of text, and a value typed as HTML outside element content, before it is
// escaped. The answer: whether some value could make markup of its own once escaped, so that the
// page needs the last look (MendPage).
bool LandText(const FilledText& text, std::string& page, std::vector<ValueSpan>& spans,
              std::vector<std::string>& trace, const std::string& fragmentParent = "*",
              std::string (*read)(std::string) = nullptr);
// Whether a value landed at a place, as landed, could make markup of its own: markup from the
// tag filter that holds a "<" in element content, a value in a meta tag, a value later in an
// address whose scheme the template has not decided, a value that a ":" of the template's may
// make a scheme of. Escaped text anywhere else holds no bracket,
// quote, reference or url( (by its escape), so the page reads as the template does.
bool CouldMakeMarkup(const InsertionPoint& at, ValueKind kind, const std::string& landed);
// The last look and its mending, the one for every page: the page is looked at (LastLook) until
// no value offends; a value found offending is written as plain text for its context, and found
// again, as nothing. The spans move with the bytes.
void MendPage(std::string& page, std::vector<ValueSpan>& spans, const std::string& fragmentParent,
              std::vector<std::string>& trace);
// A value's landed bytes as plain text for its context: in text and attribute values every
// "< > \" '" and every "&" that begins no reference as a reference (the references the bytes
// hold already read as they did); nothing anywhere else.
std::string PlainText(Context context, const std::string& landed);

// The whole text with every outside value escaped for its context, after the last look.
std::string RenderPage(const FilledText& text, std::vector<std::string>& trace,
                       const std::string& fragmentParent = "*");

// Whether text can stand as an attribute value without quotes: nothing in it ends the value.
bool IsUnquotedValue(const std::string& text);
// Whether text is a value of the CSS grammar (see CssKind).
bool IsCssValue(const std::string& text, CssKind kind);
// A lone lead byte at the end of text (which would take the next byte of the page) written as
// replacement, by default the reference of U+FFFD.
void EndLoneLead(std::string& text, const char* replacement = "&#xFFFD;");

}  // namespace foundation
