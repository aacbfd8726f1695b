// FilledText: a template line whose placeholders are replaced by values that are never searched
// again. The text is held as segments, template text or an inserted value; Replace looks for a
// name only inside template segments, at character starts, never across a segment, so a value
// that holds a placeholder name (a title colour set to "$HONBUN", a Referer holding "$SETUP")
// stays as typed, and the template's own placeholders are replaced in the order of the calls.
// Used wherever a line's placeholders are filled in: pages, menus, entry copies, system values.
// A value from outside is put in as a PageValue, which says what it is (plain text, markup at a
// tag level, an address, a CSS value, a token); RenderPage (PageContext.h) escapes it for where
// it lands. A value put in as bytes is the program's own (built or escaped already).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// What an outside value is, as its writer knows it. kBuilt is the program's own bytes.
enum class ValueKind : unsigned char { kBuilt, kText, kHtml, kAddress, kCss, kToken };
// The grammar a CSS value must have: a colour (#rgb, #rrggbb, a colour name), a length or
// percentage, an image file name.
enum class CssKind : unsigned char { kNone, kColour, kLength, kImage };

struct PageValue {
  ValueKind kind = ValueKind::kText;
  std::string bytes;
  int level = 3;                  // kHtml: the tag filter's level
  CssKind css = CssKind::kNone;   // kCss: the grammar

  static PageValue Text(std::string v) { return {ValueKind::kText, std::move(v)}; }
  static PageValue Html(std::string v, int level) { return {ValueKind::kHtml, std::move(v), level}; }
  static PageValue Address(std::string v) { return {ValueKind::kAddress, std::move(v)}; }
  static PageValue Css(std::string v, CssKind k) { return {ValueKind::kCss, std::move(v), 3, k}; }
  static PageValue Token(std::string v) { return {ValueKind::kToken, std::move(v)}; }
};

class FilledText {
 public:
  struct Segment {
    std::string bytes;
    bool value;  // an inserted value: never searched
    ValueKind kind = ValueKind::kBuilt;
    unsigned char level = 3;
    CssKind css = CssKind::kNone;
  };

  FilledText() = default;
  explicit FilledText(std::string templateText) { AppendTemplate(std::move(templateText)); }

  // Replaces every occurrence of name in the template text, from the left, by value; false when
  // there is none.
  bool Replace(std::string_view name, std::string_view value) {
    return Put(name, value, true, true);
  }
  // Only the first occurrence.
  bool ReplaceFirst(std::string_view name, std::string_view value) {
    return Put(name, value, true, false);
  }
  // The same with an outside value, escaped where it lands when the text is rendered.
  bool Replace(std::string_view name, const PageValue& value) { return Put(name, value, true); }
  // The same with a fragment of built text and values; its text is never searched either.
  bool Replace(std::string_view name, const FilledText& fragment);
  bool ReplaceFirst(std::string_view name, const PageValue& value) { return Put(name, value, false); }
  // Rewrites template text into other template text (a class name, a tag), which later calls
  // may still search.
  bool Rewrite(std::string_view from, std::string_view to) { return Put(from, to, false, true); }
  // Whether the template text holds name.
  bool Holds(std::string_view name) const;

  void AppendTemplate(std::string text);
  void AppendValue(std::string value);
  void AppendValue(const PageValue& value);
  void AppendValue(PageValue&& value);
  void AppendSegment(Segment segment) { Add(std::move(segment)); }
  void Append(const FilledText& other);
  void Append(FilledText&& other);
  bool Empty() const { return segments_.empty(); }

  const std::vector<Segment>& Segments() const { return segments_; }
  // The bytes of the whole line.
  std::string Join() const;

 private:
  bool Put(std::string_view name, std::string_view with, bool asValue, bool all);
  bool Put(std::string_view name, const PageValue& value, bool all);
  bool Put(std::string_view name, const Segment& with, bool all) {
    return Put(name, std::vector<Segment>{with}, all);
  }
  bool Put(std::string_view name, const std::vector<Segment>& with, bool all);
  void Add(std::string bytes, bool value);
  void Add(Segment segment);

  std::vector<Segment> segments_;
};

// Built text and outside values joined into a fragment: "<a href=\"" + PageValue::Address(a) + "\">".
FilledText operator+(FilledText text, std::string_view built);
FilledText operator+(FilledText text, const PageValue& value);
FilledText operator+(FilledText text, PageValue&& value);
FilledText operator+(FilledText text, const FilledText& more);
FilledText operator+(FilledText text, FilledText&& more);
FilledText operator+(std::string_view built, const PageValue& value);
FilledText operator+(std::string_view built, PageValue&& value);
FilledText operator+(std::string_view built, const FilledText& text);
FilledText operator+(std::string_view built, FilledText&& text);
FilledText operator+(const PageValue& value, std::string_view built);
FilledText operator+(PageValue&& value, std::string_view built);

// The byte position of the first occurrence of name in text at a character start, from pos on
// (pos itself a character start); a match ends at a character end. npos when there is none.
size_t FindAtCharStart(std::string_view text, std::string_view name, size_t pos = 0);

}  // namespace foundation
