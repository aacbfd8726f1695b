#include "platform/HtmlParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>

namespace platform {

namespace {

std::string Lower(const char* data, size_t size) {
  std::string out(data, size);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ElementName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece name = e.original_tag;
  gumbo_tag_from_original_text(&name);
  return Lower(name.data, name.length);
}

// The length of a tag name after "<" or "</" at text[at]: up to a blank, "/" or ">".
size_t NameLength(const std::string& text, size_t at, size_t limit) {
  size_t end = at;
  while (end < limit) {
    const char c = text[end];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>') break;
    ++end;
  }
  return end - at;
}

HtmlPiece Piece(HtmlPiece::Kind kind, size_t begin, size_t end, size_t tagBegin, size_t tagEnd,
                const std::string& element, const std::string& attribute = std::string()) {
  HtmlPiece p;
  p.kind = kind;
  p.begin = begin;
  p.end = end;
  p.tagBegin = tagBegin;
  p.tagEnd = tagEnd;
  p.element = element;
  p.attribute = attribute;
  return p;
}

struct Walker {
  const std::string& text;
  std::vector<HtmlPiece>& out;
  std::unordered_set<const char*> seen;

  size_t Offset(const char* data) const { return static_cast<size_t>(data - text.data()); }
  bool Inside(const GumboStringPiece& s) const {
    return s.data != nullptr && s.data >= text.data() && s.data + s.length <= text.data() + text.size();
  }

  void Node(const GumboNode* node, const std::string& parent) {
    switch (node->type) {
      case GUMBO_NODE_DOCUMENT:
        for (unsigned i = 0; i < node->v.document.children.length; ++i)
          Node(static_cast<const GumboNode*>(node->v.document.children.data[i]), parent);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        Element(node->v.element);
        break;
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_COMMENT: {
        const GumboStringPiece& s = node->v.text.original_text;
        if (!Inside(s) || s.length == 0) break;
        out.push_back(Piece(node->type == GUMBO_NODE_COMMENT ? HtmlPiece::kComment : HtmlPiece::kText,
                            Offset(s.data), Offset(s.data) + s.length, 0, 0, parent));
        break;
      }
    }
  }

  void Element(const GumboElement& e) {
    const std::string name = ElementName(e);
    // An element that the parser opens again (a formatting element after misnested markup)
    // points at the same source tag: its pieces are listed once.
    if (Inside(e.original_tag) && e.original_tag.length > 1 && seen.insert(e.original_tag.data).second) {
      const size_t tagBegin = Offset(e.original_tag.data);
      const size_t tagEnd = tagBegin + e.original_tag.length;
      out.push_back(Piece(HtmlPiece::kTagName, tagBegin + 1,
                          tagBegin + 1 + NameLength(text, tagBegin + 1, tagEnd), tagBegin, tagEnd, name));
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const GumboAttribute* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string attribute = Lower(a->name, std::char_traits<char>::length(a->name));
        if (Inside(a->original_name) && a->original_name.length > 0) {
          out.push_back(Piece(HtmlPiece::kAttrName, Offset(a->original_name.data),
                              Offset(a->original_name.data) + a->original_name.length, tagBegin, tagEnd,
                              name, attribute));
        }
        if (Inside(a->original_value) && a->original_value.length > 0) {
          HtmlPiece v = Piece(HtmlPiece::kAttrValue, Offset(a->original_value.data),
                              Offset(a->original_value.data) + a->original_value.length, tagBegin,
                              tagEnd, name, attribute);
          const char first = a->original_value.data[0];
          if (first == '"' || first == '\'') v.quote = first;
          v.value = a->value ? a->value : "";
          out.push_back(std::move(v));
        }
      }
    }
    for (unsigned i = 0; i < e.children.length; ++i)
      Node(static_cast<const GumboNode*>(e.children.data[i]), name);
    if (Inside(e.original_end_tag) && e.original_end_tag.length > 2 &&
        seen.insert(e.original_end_tag.data).second) {
      const size_t at = Offset(e.original_end_tag.data);
      const size_t end = at + e.original_end_tag.length;
      out.push_back(Piece(HtmlPiece::kEndTagName, at + 2, at + 2 + NameLength(text, at + 2, end), at,
                          end, name));
    }
  }
};

// The parser's memory: taken from large blocks and given back all at once when the next parse
// of the thread starts, instead of a malloc and a free for each of its many small pieces. The
// blocks stay for the thread's next parse. Only a text of up to kMaxText bytes is parsed this
// way (what the parser keeps grows with the text).
class Arena {
 public:
  static constexpr size_t kMaxText = 256 * 1024;

  static void* Allocate(void* self, size_t size) { return static_cast<Arena*>(self)->Take(size); }
  static void Release(void*, void*) {}

  // Everything taken so far is free again.
  void Reset() {
    used_ = 0;
    next_ = blocks_.empty() ? nullptr : blocks_[0].data.get();
    room_ = blocks_.empty() ? 0 : blocks_[0].size;
  }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kBlock = 64 * 1024;

  struct Block {
    std::unique_ptr<char[]> data;
    size_t size;
  };

  void* Take(size_t size) {
    size = (size + kAlign - 1) / kAlign * kAlign;
    while (size > room_) {
      if (used_ + 1 < blocks_.size() && blocks_[used_ + 1].size >= size) {
        ++used_;
      } else {
        // new[] of char gives memory aligned for any object of the block's size.
        const size_t block = std::max(size, kBlock);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blocks_.empty() ? 0 : used_ + 1),
                       Block{std::unique_ptr<char[]>(new char[block]), block});
        if (blocks_.size() > 1) ++used_;
      }
      next_ = blocks_[used_].data.get();
      room_ = blocks_[used_].size;
    }
    void* at = next_;
    next_ += size;
    room_ -= size;
    return at;
  }

  std::vector<Block> blocks_;
  size_t used_ = 0;  // the block taken from now
  char* next_ = nullptr;
  size_t room_ = 0;
};

}  // namespace

std::vector<HtmlPiece> ParseHtml(const std::string& utf8, const std::string& fragmentParent) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the errors themselves are not wanted, only the tree
  if (!fragmentParent.empty()) {
    options.fragment_context = gumbo_tag_enum(fragmentParent.c_str());
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  }
  thread_local Arena arena;
  const bool inArena = utf8.size() <= Arena::kMaxText;
  if (inArena) {
    arena.Reset();
    options.allocator = Arena::Allocate;
    options.deallocator = Arena::Release;
    options.userdata = &arena;
  }
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  std::vector<HtmlPiece> pieces;
  pieces.reserve(utf8.size() / 8 + 8);
  Walker walker{utf8, pieces, {}};
  walker.seen.reserve(utf8.size() / 16 + 8);
  walker.Node(output->document, "");
  if (!inArena) gumbo_destroy_output(&options, output);  // the arena's memory goes with it
  // Children come after their element's start tag, so the pieces mostly stand in source order
  // already; text that the parser moved (out of a table) is put back in its place.
  auto before = [](const HtmlPiece& a, const HtmlPiece& b) { return a.begin < b.begin; };
  for (auto it = pieces.begin(); it != pieces.end(); ++it) {
    if (it == pieces.begin() || !before(*it, *(it - 1))) continue;
    std::rotate(std::upper_bound(pieces.begin(), it, *it, before), it, it + 1);
  }
  return pieces;
}

}  // namespace platform
