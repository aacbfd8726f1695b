// Reads pages with the suite's own page reader, as the last look before a page is written reads
// it: each file named on the command line is decoded from Shift_JIS as a browser decodes it (a
// feed that declares UTF-8 is taken as it is) and parsed with the HTML5 parser. Prints, after a
// line ["F", name], every element that the page's bytes spell, every text and every comment, in
// source order, one JSON array a line: ["E", tag, [[name, value], ...]] (values with their
// references decoded), ["T", element holding it, text as written] and ["C", element, text].
// The generated page test compares these with the pages of plain values.
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string Json(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool DeclaresUtf8(const std::string& page) {
  return page.compare(0, 5, "<?xml") == 0 && page.substr(0, page.find('>')).find("UTF-8") != std::string::npos;
}

void Print(const std::string& text) {
  // An element that the parser opens again (a formatting element reconstructed after a table
  // cell or a misnested tag) comes with the same source pieces as the first: each piece once.
  auto pieces = platform::ParseHtml(text, "");
  pieces.erase(std::unique(pieces.begin(), pieces.end(),
                           [](const platform::HtmlPiece& a, const platform::HtmlPiece& b) {
                             return a.kind == b.kind && a.begin == b.begin && a.end == b.end;
                           }),
               pieces.end());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto& p = pieces[i];
    const std::string bytes = text.substr(p.begin, p.end - p.begin);
    if (p.kind == platform::HtmlPiece::kTagName) {
      std::cout << "[\"E\"," << Json(p.element) << ",[";
      bool first = true;
      for (size_t k = i + 1; k < pieces.size() && pieces[k].tagBegin == p.tagBegin &&
                             (pieces[k].kind == platform::HtmlPiece::kAttrName ||
                              pieces[k].kind == platform::HtmlPiece::kAttrValue);
           ++k) {
        const auto& a = pieces[k];
        // A name with its value, or a name alone (a value of its own follows it when there is one).
        if (a.kind == platform::HtmlPiece::kAttrValue) continue;
        const bool valued = k + 1 < pieces.size() && pieces[k + 1].kind == platform::HtmlPiece::kAttrValue &&
                            pieces[k + 1].tagBegin == p.tagBegin && pieces[k + 1].attribute == a.attribute;
        std::cout << (first ? "" : ",") << "[" << Json(a.attribute) << ","
                  << Json(valued ? pieces[k + 1].value : "") << "]";
        first = false;
      }
      std::cout << "]]\n";
    } else if (p.kind == platform::HtmlPiece::kText || p.kind == platform::HtmlPiece::kComment) {
      std::cout << "[\"" << (p.kind == platform::HtmlPiece::kText ? "T" : "C") << "\"," << Json(p.element) << ","
                << Json(bytes) << "]\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "page_tree: cannot read " << argv[i] << "\n";
      return 1;
    }
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << "[\"F\"," << Json(argv[i]) << "]\n";
    Print(DeclaresUtf8(page) ? page : platform::ShiftJisToUtf8(page));
  }
  return 0;
}
