// FilledText: a template line whose placeholders are replaced by values that are never searched
// again. The text is held as segments, template text or an inserted value; Replace looks for a
// name only inside template segments, at character starts, never across a segment, so a value
// that holds a placeholder name (a title colour set to "$HONBUN", a Referer holding "$SETUP")
// stays as typed, and the template's own placeholders are replaced in the order of the calls.
// Used wherever a line's placeholders are filled in: pages, menus, entry copies, system values.
// Template text is a type of its own, TemplateText: a literal in the code, the bytes of a
// template file or of a model site's file, or what the program built of those and its own
// figures. A plain std::string never becomes template text by itself. Every other string that
// reaches a page is put in as a PageValue, which says what it is (plain text, markup at a tag
// level, an address, a CSS value, a token); RenderPage (PageContext.h) escapes it for where it
// lands.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Bytes that may stand in a page as markup and be searched for placeholders. Made from a literal
// in the code (TemplateText t = "<br>"), from a template file or a model site's file as read
// (FromFile), or from bytes the program built itself of template text and its own figures: a
// number, a tag, a date (Built). A string from outside (an argument, a record field, a setting,
// an environment value) is never made into one: it goes onto a page as a PageValue.
class TemplateText {
 public:
  TemplateText() = default;
  template <size_t N>
  TemplateText(const char (&literal)[N]) : bytes_(literal, N - 1) {}  // NOLINT: a literal is template text
  static TemplateText FromFile(std::string bytes) { return TemplateText(std::move(bytes), 0); }
  static TemplateText Built(std::string bytes) { return TemplateText(std::move(bytes), 0); }

  const std::string& Bytes() const& { return bytes_; }
  std::string Bytes() && { return std::move(bytes_); }
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  // A part of template text is template text.
  TemplateText Sub(size_t pos, size_t n = std::string::npos) const {
    return TemplateText(bytes_.substr(pos, n), 0);
  }
  TemplateText& operator+=(const TemplateText& more) {
    bytes_ += more.bytes_;
    return *this;
  }
  friend TemplateText operator+(TemplateText a, const TemplateText& b) {
    a.bytes_ += b.bytes_;
    return a;
  }
  friend bool operator==(const TemplateText& a, const TemplateText& b) { return a.bytes_ == b.bytes_; }
  friend bool operator!=(const TemplateText& a, const TemplateText& b) { return a.bytes_ != b.bytes_; }

 private:
  TemplateText(std::string bytes, int) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// The program's own bytes as template text: Built(Format("<td width=%d>", n)).
inline TemplateText Built(std::string bytes) { return TemplateText::Built(std::move(bytes)); }

// What an outside value is, as its writer knows it. kBuilt is the program's own bytes (template
// text put in whole, never searched again).
enum class ValueKind : unsigned char { kBuilt, kText, kHtml, kAddress, kCss };
// The grammar a CSS value must have: a colour (a name, #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(),
// rgba(), hsl(), hsla() of numbers and percentages), a length or percentage, an image file name.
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
  explicit FilledText(TemplateText templateText) { AppendTemplate(std::move(templateText)); }
  template <size_t N>
  explicit FilledText(const char (&literal)[N]) { AppendTemplate(TemplateText(literal)); }

  // Replaces every occurrence of name in the template text, from the left, by the program's own
  // bytes, which are never searched again; false when there is none.
  bool Replace(std::string_view name, const TemplateText& built) {
    return Put(name, built.Bytes(), true, true);
  }
  // Only the first occurrence.
  bool ReplaceFirst(std::string_view name, const TemplateText& built) {
    return Put(name, built.Bytes(), true, false);
  }
  // The same with an outside value, escaped where it lands when the text is rendered.
  bool Replace(std::string_view name, const PageValue& value) { return Put(name, value, true); }
  // The same with a fragment of built text and values; its text is never searched either.
  bool Replace(std::string_view name, const FilledText& fragment);
  bool ReplaceFirst(std::string_view name, const PageValue& value) { return Put(name, value, false); }
  // Rewrites template text into other template text (a class name, a tag), which later calls
  // may still search.
  bool Rewrite(std::string_view from, const TemplateText& to) { return Put(from, to.Bytes(), false, true); }
  // Whether the template text holds name.
  bool Holds(std::string_view name) const;

  void AppendTemplate(TemplateText text);
  // The program's own bytes, never searched again.
  void AppendBuilt(TemplateText built);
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

// Template text and outside values joined into a fragment: "<a href=\"" + PageValue::Address(a) + "\">".
FilledText operator+(FilledText text, const TemplateText& built);
FilledText operator+(FilledText text, const PageValue& value);
FilledText operator+(FilledText text, PageValue&& value);
FilledText operator+(FilledText text, const FilledText& more);
FilledText operator+(FilledText text, FilledText&& more);
FilledText operator+(const TemplateText& built, const PageValue& value);
FilledText operator+(const TemplateText& built, PageValue&& value);
FilledText operator+(const TemplateText& built, const FilledText& text);
FilledText operator+(const TemplateText& built, FilledText&& text);
FilledText operator+(const PageValue& value, const TemplateText& built);
FilledText operator+(PageValue&& value, const TemplateText& built);

// The byte position of the first occurrence of name in text at a character start, from pos on
// (pos itself a character start); a match ends at a character end. npos when there is none.
size_t FindAtCharStart(std::string_view text, std::string_view name, size_t pos = 0);

}  // namespace foundation
