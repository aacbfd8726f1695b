// PageContext: outside values put into a page as the browser will read them. The context of each
// insertion point is decided by parsing the template, with the insertion points marked, through
// the HTML5 parser (each distinct template once per run); each value is escaped once for its
// context; and before the page is written, a last look parses the whole page again and writes as
// plain text every value whose bytes would start an element, an attribute or a script address.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/FilledText.h"

namespace foundation {

enum class Context : unsigned char {
  kText,      // element content
  kRcdata,    // the text of title or textarea (and the raw text of xmp, iframe, noscript...)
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
  std::string element;    // lower case
  std::string attribute;  // lower case
};

// The context of each outside value of text (each value segment that is not kBuilt), in order.
// fragmentParent as for platform::ParseHtml; "*" decides it from the text's first start tag (a
// row in a table body, a cell in a row, an item in a list, a whole document for <html>).
std::vector<InsertionPoint> DecideContexts(const FilledText& text,
                                           const std::string& fragmentParent = "*");
// The same, as the run's store of decided templates holds it: valid until the next decision.
const std::vector<InsertionPoint>& DecidedContexts(const FilledText& text,
                                                   const std::string& fragmentParent = "*");
// The same for a template given as the texts between its insertion points (n texts, n - 1 points).
std::vector<InsertionPoint> DecideContexts(const std::vector<TemplateText>& between,
                                           const std::string& fragmentParent = "*");

// A value escaped once for where it lands. A value that its context cannot take (a CSS value
// outside its grammar, a name that is no plain token, an address of another scheme) is written
// as nothing, and a trace line says why.
std::string EscapeFor(const InsertionPoint& at, const PageValue& value, std::vector<std::string>& trace);

// The bytes of one value in a page, and whether they are markup that the tag filter let through.
struct ValueSpan {
  size_t begin, end;
  bool markup = false;
  int level = 3;
};
// The last look: the page (CP932) decoded and parsed as a browser does; the indexes of the spans
// whose bytes start an element, an attribute, a comment, a javascript:/data:/vbscript: address, a
// srcdoc, a meta refresh or a style url(, or end a tag or quote of the template. Markup spans may
// hold elements of their level, whole, without script below the script level.
std::vector<size_t> LastLook(const std::string& page, const std::vector<ValueSpan>& spans,
                             const std::string& fragmentParent, std::vector<std::string>& trace);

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
