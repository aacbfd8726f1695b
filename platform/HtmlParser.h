// HtmlParser: a page read as a browser reads it, through the HTML5 parser of libgumbo (Debian's
// libgumbo-dev). Chosen because it follows the HTML5 parsing algorithm, fragments included, and
// tells for every element and attribute where its bytes lie in the source and how a value was
// quoted; Debian has no lexbor, and libxml2's HTML parser does not follow HTML5.
// The answer is a flat list of the pieces the parser found, in source order.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct HtmlPiece {
  enum Kind { kText, kComment, kTagName, kEndTagName, kAttrName, kAttrValue, kNone };
  Kind kind = kText;
  size_t begin = 0, end = 0;     // the piece's bytes in the parsed text (an attribute value with its quotes)
  size_t tagBegin = 0;    // for tag and attribute pieces: the start tag's "<" and the end after
  size_t tagEnd = 0;      //   its ">" (or the end of the text)
  std::string element;    // lower-case name: of the tag, or of the element holding the text
  std::string attribute;  // lower-case name of the attribute (name and value pieces)
  char quote = 0;         // the value's quote ('"' or '\''), 0 when unquoted
  std::string value;      // an attribute's value with its references decoded
  bool foreign = false;   // the element (of a text: its parent) is an SVG or MathML element
  bool inNoscript = false;  // a noscript element holds the piece (a browser with script reads its
                            //   content as raw text, the parser as markup)
  bool inSelect = false;    // a select element holds the piece (the parser drops start tags there
                            //   that a current browser keeps)
};

// Parses UTF-8 text. fragmentParent names the element the text stands in ("tbody", "tr", "ul",
// "select", "body"...); empty parses a whole document.
std::vector<HtmlPiece> ParseHtml(const std::string& utf8, const std::string& fragmentParent);
// The piece that holds each offset (ascending), as ParseHtml's list would answer it: the last
// piece in source order that begins at or before the offset and holds it, looking back past text
// only (text the parser moved may begin before a piece it ends after). kNone where no piece holds
// it. Only the pieces answered get their names and value.
std::vector<HtmlPiece> PiecesAt(const std::string& utf8, const std::string& fragmentParent,
                                const std::vector<size_t>& offsets);

// The tree the parser builds, for a reader that writes the text again from it. Offsets are in
// the parsed text; a range whose begin equals its end is absent.
struct HtmlNode {
  enum Kind { kElement, kText, kComment };
  struct Attribute {
    std::string name;         // lower case, as the parser reads it ("xlink:href" with its prefix)
    std::string value;        // references decoded
    size_t begin = 0, end = 0;  // the whole attribute in the text, name to the value's quote
  };
  Kind kind = kElement;
  std::string name;           // an element's lower-case name
  bool html = true;           // an element of the HTML namespace (not SVG or MathML)
  size_t begin = 0, end = 0;  // the start tag (empty for an element the parser made without one),
                              // the text's or the comment's bytes
  size_t endTagBegin = 0, endTagEnd = 0;  // the end tag that closed the element
  std::string text;           // a text's or a comment's content, decoded
  std::vector<Attribute> attributes;
  std::vector<HtmlNode> children;
};
// The nodes of UTF-8 text parsed as a fragment in fragmentParent ("body", "td"...), in the order
// the parser put them.
std::vector<HtmlNode> ParseHtmlFragment(const std::string& utf8, const std::string& fragmentParent);

}  // namespace platform
