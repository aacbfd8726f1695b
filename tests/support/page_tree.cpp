// Reads pages (UTF-8, already decoded from Shift_JIS as a browser decodes it), each file named on
// the command line after a line ["F", name], with the HTML5 parser and prints each tree in
// document order, one JSON array a line:
// ["E", depth, tag, [[name, value], ...]] for an element (the tag as the parser names it, an
// unknown tag by its name as written), ["T", depth, text] for text and ["C", depth, text] for a
// comment. The generated page test compares these trees with the trees of plain values.
#include <gumbo.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string TagName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece piece = e.original_tag;
  gumbo_tag_from_original_text(&piece);
  std::string name(piece.data ? piece.data : "", piece.length);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void Print(const GumboNode* node, int depth) {
  switch (node->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = node->v.element;
      std::cout << "[\"E\"," << depth << "," << Json(TagName(e)) << ",[";
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        std::cout << (i ? "," : "") << "[" << Json(a->name) << "," << Json(a->value) << "]";
      }
      std::cout << "]]\n";
      for (unsigned i = 0; i < e.children.length; ++i)
        Print(static_cast<const GumboNode*>(e.children.data[i]), depth + 1);
      break;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      std::cout << "[\"T\"," << depth << "," << Json(node->v.text.text) << "]\n";
      break;
    case GUMBO_NODE_COMMENT:
      std::cout << "[\"C\"," << depth << "," << Json(node->v.text.text) << "]\n";
      break;
    default:
      break;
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
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << "[\"F\"," << Json(argv[i]) << "]\n";
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    Print(output->root, 0);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  return 0;
}
