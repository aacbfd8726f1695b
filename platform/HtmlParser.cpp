#include "platform/HtmlParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <memory>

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

// A piece as the walk finds it: where it lies and the parser's node it comes from, its names
// and value read only for the pieces asked for.
struct Entry {
  size_t begin, end;
  size_t tagBegin, tagEnd;
  const GumboElement* element;   // of a tag or attribute piece; the parent of a text (none at the top)
  const GumboAttribute* attribute;
  HtmlPiece::Kind kind;
  unsigned char within;  // kNoscript, kSelect: the elements around the piece
};

constexpr unsigned char kNoscript = 1, kSelect = 2;

struct Walker {
  const std::string& text;
  std::vector<Entry>& out;
  unsigned char within = 0;

  size_t Offset(const char* data) const { return static_cast<size_t>(data - text.data()); }
  bool Inside(const GumboStringPiece& s) const {
    return s.data != nullptr && s.data >= text.data() && s.data + s.length <= text.data() + text.size();
  }

  void Node(const GumboNode* node, const GumboElement* parent) {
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
        out.push_back(Entry{Offset(s.data), Offset(s.data) + s.length, 0, 0, parent, nullptr,
                            node->type == GUMBO_NODE_COMMENT ? HtmlPiece::kComment : HtmlPiece::kText,
                            within});
        break;
      }
    }
  }

  void Element(const GumboElement& e) {
    // An element that the parser opens again (a formatting element after misnested markup)
    // points at the same source tag: its pieces come twice here and are listed once (Sorted).
    if (Inside(e.original_tag) && e.original_tag.length > 1) {
      const size_t tagBegin = Offset(e.original_tag.data);
      const size_t tagEnd = tagBegin + e.original_tag.length;
      out.push_back(Entry{tagBegin + 1, tagBegin + 1 + NameLength(text, tagBegin + 1, tagEnd), tagBegin,
                          tagEnd, &e, nullptr, HtmlPiece::kTagName, within});
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const GumboAttribute* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (Inside(a->original_name) && a->original_name.length > 0) {
          out.push_back(Entry{Offset(a->original_name.data),
                              Offset(a->original_name.data) + a->original_name.length, tagBegin, tagEnd,
                              &e, a, HtmlPiece::kAttrName, within});
        }
        if (Inside(a->original_value) && a->original_value.length > 0) {
          out.push_back(Entry{Offset(a->original_value.data),
                              Offset(a->original_value.data) + a->original_value.length, tagBegin,
                              tagEnd, &e, a, HtmlPiece::kAttrValue, within});
        }
      }
    }
    const unsigned char outer = within;
    if (e.tag == GUMBO_TAG_NOSCRIPT) within |= kNoscript;
    if (e.tag == GUMBO_TAG_SELECT) within |= kSelect;
    for (unsigned i = 0; i < e.children.length; ++i)
      Node(static_cast<const GumboNode*>(e.children.data[i]), &e);
    within = outer;
    if (Inside(e.original_end_tag) && e.original_end_tag.length > 2) {
      const size_t at = Offset(e.original_end_tag.data);
      const size_t end = at + e.original_end_tag.length;
      out.push_back(Entry{at + 2, at + 2 + NameLength(text, at + 2, end), at, end, &e, nullptr,
                          HtmlPiece::kEndTagName, within});
    }
  }
};

// The entries in source order. Children come after their element's start tag, so they mostly
// stand in order already; text that the parser moved (out of a table) is put back in its place,
// and the pieces of a source tag met again (an element opened again) are kept once, the first.
void Sorted(std::vector<Entry>& entries) {
  auto before = [](const Entry& a, const Entry& b) { return a.begin < b.begin; };
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it == entries.begin() || !before(*it, *(it - 1))) continue;
    std::rotate(std::upper_bound(entries.begin(), it, *it, before), it, it + 1);
  }
  size_t kept = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    bool again = false;
    if (entries[k].kind != HtmlPiece::kText && entries[k].kind != HtmlPiece::kComment) {
      for (size_t j = kept; j-- > 0 && entries[j].begin == entries[k].begin;)
        again = again || (entries[j].kind == entries[k].kind && entries[j].end == entries[k].end);
    }
    if (!again) entries[kept++] = entries[k];
  }
  entries.resize(kept);
}

HtmlPiece PieceOf(const Entry& entry) {
  HtmlPiece p;
  p.kind = entry.kind;
  p.begin = entry.begin;
  p.end = entry.end;
  p.tagBegin = entry.tagBegin;
  p.tagEnd = entry.tagEnd;
  if (entry.element) {
    p.element = ElementName(*entry.element);
    p.foreign = entry.element->tag_namespace != GUMBO_NAMESPACE_HTML;
  }
  p.inNoscript = (entry.within & kNoscript) != 0;
  p.inSelect = (entry.within & kSelect) != 0;
  if (const GumboAttribute* a = entry.attribute) {
    p.attribute = Lower(a->name, std::char_traits<char>::length(a->name));
    if (entry.kind == HtmlPiece::kAttrValue) {
      const char first = a->original_value.data[0];
      if (first == '"' || first == '\'') p.quote = first;
      p.value = a->value ? a->value : "";
    }
  }
  return p;
}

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

// One parse of a text: in the arena given (a text of up to Arena::kMaxText bytes) or in the
// parser's own memory, which is given back when the parse ends. An empty fragmentParent parses
// a whole document.
class GumboParse {
 public:
  GumboParse(const std::string& utf8, const std::string& fragmentParent, Arena& arena)
      : inArena_(utf8.size() <= Arena::kMaxText) {
    options_.max_errors = 0;  // the errors themselves are not wanted, only the tree
    if (!fragmentParent.empty()) {
      options_.fragment_context = gumbo_tag_enum(fragmentParent.c_str());
      options_.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    if (inArena_) {
      arena.Reset();
      options_.allocator = Arena::Allocate;
      options_.deallocator = Arena::Release;
      options_.userdata = &arena;
    }
    output_ = gumbo_parse_with_options(&options_, utf8.data(), utf8.size());
  }
  ~GumboParse() {
    if (!inArena_) gumbo_destroy_output(&options_, output_);
  }
  GumboParse(const GumboParse&) = delete;
  GumboParse& operator=(const GumboParse&) = delete;

  const GumboOutput& output() const { return *output_; }
  bool inArena() const { return inArena_; }

 private:
  GumboOptions options_ = kGumboDefaultOptions;
  const bool inArena_;
  GumboOutput* output_ = nullptr;
};

// The parser's entries for the text, sorted, handed to use while the parse's memory holds.
template <typename Use>
void Parse(const std::string& utf8, const std::string& fragmentParent, Use use) {
  thread_local Arena arena;
  const GumboParse parse(utf8, fragmentParent, arena);
  // The list keeps its room for the thread's next parse, as the arena does: growing it anew
  // each time would copy it and touch fresh pages.
  thread_local std::vector<Entry> entries;
  entries.clear();
  entries.reserve(utf8.size() / 4 + 8);
  Walker walker{utf8, entries};
  walker.Node(parse.output().document, nullptr);
  Sorted(entries);
  use(entries);
  // A text too large for the arena gives its long list back. (The arena's memory is taken
  // again by the next parse.)
  if (!parse.inArena()) std::vector<Entry>().swap(entries);
}

}  // namespace

std::vector<HtmlPiece> ParseHtml(const std::string& utf8, const std::string& fragmentParent) {
  std::vector<HtmlPiece> pieces;
  Parse(utf8, fragmentParent, [&](const std::vector<Entry>& entries) {
    pieces.reserve(entries.size());
    for (const Entry& e : entries) pieces.push_back(PieceOf(e));
  });
  return pieces;
}

std::vector<HtmlPiece> PiecesAt(const std::string& utf8, const std::string& fragmentParent,
                                const std::vector<size_t>& offsets) {
  std::vector<HtmlPiece> pieces;
  Parse(utf8, fragmentParent, [&](const std::vector<Entry>& entries) {
    for (size_t offset : offsets) {
      auto it = std::upper_bound(entries.begin(), entries.end(), offset,
                                 [](size_t o, const Entry& e) { return o < e.begin; });
      const Entry* found = nullptr;
      while (it != entries.begin()) {
        --it;
        if (offset < it->end) {
          found = &*it;
          break;
        }
        if (it->kind != HtmlPiece::kText) break;
      }
      if (found) {
        pieces.push_back(PieceOf(*found));
      } else {
        pieces.emplace_back();
        pieces.back().kind = HtmlPiece::kNone;
      }
    }
  });
  return pieces;
}

}  // namespace platform

namespace platform {

namespace {

struct TreeBuilder {
  const std::string& text;

  size_t Offset(const char* data) const { return static_cast<size_t>(data - text.data()); }
  bool Inside(const GumboStringPiece& s) const {
    return s.data != nullptr && s.data >= text.data() && s.data + s.length <= text.data() + text.size();
  }

  void Children(const GumboVector& children, std::vector<HtmlNode>& out) {
    out.reserve(children.length);
    for (unsigned i = 0; i < children.length; ++i) Node(*static_cast<const GumboNode*>(children.data[i]), out);
  }

  void Node(const GumboNode& node, std::vector<HtmlNode>& out) {
    switch (node.type) {
      case GUMBO_NODE_DOCUMENT: Children(node.v.document.children, out); break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& e = node.v.element;
        out.emplace_back();
        HtmlNode& n = out.back();
        n.kind = HtmlNode::kElement;
        n.name = ElementName(e);
        n.html = e.tag_namespace == GUMBO_NAMESPACE_HTML;
        if (Inside(e.original_tag) && e.original_tag.length > 1) {
          n.begin = Offset(e.original_tag.data);
          n.end = n.begin + e.original_tag.length;
        }
        if (Inside(e.original_end_tag) && e.original_end_tag.length > 2) {
          n.endTagBegin = Offset(e.original_end_tag.data);
          n.endTagEnd = n.endTagBegin + e.original_end_tag.length;
        }
        n.attributes.reserve(e.attributes.length);
        for (unsigned i = 0; i < e.attributes.length; ++i) {
          const GumboAttribute& a = *static_cast<const GumboAttribute*>(e.attributes.data[i]);
          HtmlNode::Attribute attribute;
          attribute.name = Lower(a.name, std::char_traits<char>::length(a.name));
          attribute.value = a.value ? a.value : "";
          if (Inside(a.original_name) && a.original_name.length > 0) {
            attribute.begin = Offset(a.original_name.data);
            attribute.end = attribute.begin + a.original_name.length;
            if (Inside(a.original_value) && a.original_value.length > 0)
              attribute.end = Offset(a.original_value.data) + a.original_value.length;
          }
          n.attributes.push_back(std::move(attribute));
        }
        Children(e.children, n.children);
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_COMMENT: {
        out.emplace_back();
        HtmlNode& n = out.back();
        n.kind = node.type == GUMBO_NODE_COMMENT ? HtmlNode::kComment : HtmlNode::kText;
        n.text = node.v.text.text ? node.v.text.text : "";
        const GumboStringPiece& s = node.v.text.original_text;
        if (Inside(s)) {
          n.begin = Offset(s.data);
          n.end = n.begin + s.length;
        }
        break;
      }
    }
  }
};

}  // namespace

std::vector<HtmlNode> ParseHtmlFragment(const std::string& utf8, const std::string& fragmentParent) {
  // An arena of its own: a fragment is read while a page's parse may hold the other one.
  thread_local Arena arena;
  const GumboParse parse(utf8, fragmentParent.empty() ? "body" : fragmentParent, arena);
  std::vector<HtmlNode> nodes;
  TreeBuilder builder{utf8};
  // The fragment's nodes are the children of the root the parser makes for it.
  const GumboNode* root = parse.output().root;
  if (root && root->type == GUMBO_NODE_ELEMENT) builder.Children(root->v.element.children, nodes);
  return nodes;
}

}  // namespace platform
