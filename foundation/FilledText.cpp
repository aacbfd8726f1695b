#include "foundation/FilledText.h"

#include <algorithm>
#include <cstring>

#include "foundation/jString.h"

namespace foundation {

size_t FindAtCharStart(std::string_view text, std::string_view name, size_t pos) {
  if (name.empty()) return std::string_view::npos;
  const size_t n = text.size();
  while (pos < n) {
    // The bytes are looked for first: where they are not, no character is walked.
    const size_t at = text.find(name, pos);
    if (at == std::string_view::npos) break;
    // Walk to the character start at or after the bytes found: a byte that is the second one of
    // a character starts nothing. A byte that can be no second byte (a blank, a digit, "<")
    // is a character of its own, so the walk starts after the last one before the bytes found.
    size_t from = at;
    while (from > pos && platform::IsCp932Trail(static_cast<unsigned char>(text[from - 1]))) --from;
    pos = from;
    while (pos < at) pos += CharSize(text, pos);
    if (pos != at) continue;
    size_t end = at;
    while (end < at + name.size()) end += CharSize(text, end);
    if (end == at + name.size()) return at;
    pos += CharSize(text, pos);
  }
  return std::string_view::npos;
}

bool FilledText::Holds(std::string_view name) const {
  if (name.empty()) return false;
  for (const Segment& s : segments_)
    if (!s.value && FindAtCharStart(s.bytes, name) != std::string_view::npos) return true;
  return false;
}

void FilledText::Add(std::string bytes, bool value) { Add(Segment{std::move(bytes), value}); }

namespace {

// Puts a segment at the end of a list, template text joining the template text before it. An
// empty value still stands between the template text before and after it.
void Push(std::vector<FilledText::Segment>& list, FilledText::Segment&& segment) {
  if (segment.bytes.empty() && !segment.value) return;
  if (!segment.value && !list.empty() && !list.back().value) {
    list.back().bytes += segment.bytes;
    return;
  }
  // Lines are mostly built a few segments at a time: room for some from the start.
  if (list.capacity() == 0) list.reserve(4);
  list.push_back(std::move(segment));
}

}  // namespace

void FilledText::Add(Segment segment) { Push(segments_, std::move(segment)); }

void FilledText::AppendTemplate(TemplateText text) { Add(std::move(text).Bytes(), false); }
void FilledText::AppendBuilt(TemplateText built) { Add(std::move(built).Bytes(), true); }
void FilledText::AppendValue(const PageValue& value) {
  Add(Segment{value.bytes, true, value.kind, static_cast<unsigned char>(value.level), value.css});
}
void FilledText::AppendValue(PageValue&& value) {
  Add(Segment{std::move(value.bytes), true, value.kind, static_cast<unsigned char>(value.level), value.css});
}
void FilledText::Append(const FilledText& other) {
  for (const Segment& s : other.segments_) Add(s);
}
void FilledText::Append(FilledText&& other) {
  if (segments_.empty()) {
    segments_ = std::move(other.segments_);
  } else {
    // A page takes its lines one after another: its room grows by doubling, not by each line.
    const size_t needed = segments_.size() + other.segments_.size();
    if (needed > segments_.capacity()) segments_.reserve(std::max(needed, 2 * segments_.capacity()));
    for (Segment& s : other.segments_) Add(std::move(s));
  }
  other.segments_.clear();
}

bool FilledText::Put(std::string_view name, std::string_view with, bool asValue, bool all) {
  // Most calls find no such placeholder: the replacement is made only for a line that has one.
  if (!Holds(name)) return false;
  return Put(name, Segment{std::string(with), asValue}, all);
}

bool FilledText::Put(std::string_view name, const PageValue& value, bool all) {
  if (!Holds(name)) return false;
  return Put(name,
             Segment{value.bytes, true, value.kind, static_cast<unsigned char>(value.level), value.css},
             all);
}

bool FilledText::Replace(std::string_view name, const FilledText& fragment) {
  if (!Holds(name)) return false;
  std::vector<Segment> with;
  for (Segment s : fragment.segments_) {
    s.value = true;  // the fragment's own text is built: never searched again
    with.push_back(std::move(s));
  }
  if (with.empty()) with.push_back(Segment{std::string(), true});
  return Put(name, with, true);
}

FilledText operator+(FilledText text, const TemplateText& built) {
  text.AppendTemplate(built);
  return text;
}
FilledText operator+(FilledText text, const PageValue& value) {
  text.AppendValue(value);
  return text;
}
FilledText operator+(FilledText text, PageValue&& value) {
  text.AppendValue(std::move(value));
  return text;
}
FilledText operator+(FilledText text, const FilledText& more) {
  text.Append(more);
  return text;
}
FilledText operator+(FilledText text, FilledText&& more) {
  text.Append(std::move(more));
  return text;
}
FilledText operator+(const TemplateText& built, const PageValue& value) {
  return FilledText(built) + value;
}
FilledText operator+(const TemplateText& built, PageValue&& value) {
  return FilledText(built) + std::move(value);
}
FilledText operator+(const TemplateText& built, const FilledText& text) {
  return FilledText(built) + text;
}
FilledText operator+(const TemplateText& built, FilledText&& text) {
  return FilledText(built) + std::move(text);
}
FilledText operator+(const PageValue& value, const TemplateText& built) {
  return FilledText() + value + built;
}
FilledText operator+(PageValue&& value, const TemplateText& built) {
  return FilledText() + std::move(value) + built;
}

bool FilledText::Put(std::string_view name, const std::vector<Segment>& with, bool all) {
  // The callers have looked for name first (most calls find none): the line holds it.
  // The segments are moved into the new list: the old one is given up either way.
  std::vector<Segment> out;
  out.reserve(segments_.size() + 2 * with.size() + 2);
  bool any = false;
  // Neighbouring template pieces join again as they are put, so that a rewrite's text can be
  // found as a whole.
  for (Segment& s : segments_) {
    if (s.value || (any && !all)) {
      Push(out, std::move(s));
      continue;
    }
    std::string_view text = s.bytes;
    size_t done = 0;
    for (size_t at = FindAtCharStart(text, name); at != std::string_view::npos;
         at = all ? FindAtCharStart(text, name, done) : std::string_view::npos) {
      any = true;
      if (at > done) Push(out, Segment{std::string(text.substr(done, at - done)), false});
      for (const Segment& w : with) Push(out, Segment(w));
      done = at + name.size();
    }
    if (done == 0) {
      Push(out, std::move(s));  // not found here: the segment whole
    } else if (done < text.size()) {
      Push(out, Segment{std::string(text.substr(done)), false});
    }
  }
  segments_ = std::move(out);
  return any;
}

std::string FilledText::Join() const {
  size_t size = 0;
  for (const Segment& s : segments_) size += s.bytes.size();
  std::string out;
  out.reserve(size);
  for (const Segment& s : segments_) out += s.bytes;
  return out;
}

}  // namespace foundation
