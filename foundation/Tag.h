// Tag: HTML inside record values and texts. FilterTagsByLevel lets through the tags an entry
// allows and escapes the others; TagDelete turns HTML into plain text (memo items here, feed
// descriptions in the site generator).
// The filter judges what the HTML5 parser reads (the parser of the page core, libgumbo), never
// the bytes alone: what it writes is read by a browser as the tree it judged.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

struct TagLevel {
  std::string_view name;  // upper case
  int level;         // 1 (always harmless) to 5 (never allowed below level 5)
};

inline constexpr TagLevel TagLevels[52] = {
    {"TT", 3},     {"A", 3},        {"B", 2},       {"BIG", 2},     {"BLINK", 2},
    {"BR", 1},     {"CAPTION", 5},  {"CENTER", 3},  {"DD", 3},      {"DIV", 3},
    {"DL", 3},     {"DT", 3},       {"EM", 2},      {"FONT", 3},    {"FORM", 4},
    {"H1", 3},     {"H2", 3},       {"H3", 3},      {"H4", 3},      {"H5", 3},
    {"H6", 3},     {"HEAD", 5},     {"HR", 3},      {"HTML", 5},    {"I", 2},
    {"IMG", 3},    {"INPUT", 4},    {"LI", 3},      {"LISTING", 3}, {"MAP", 5},
    {"META", 5},   {"OL", 3},       {"OPTION", 3},  {"P", 1},       {"PRE", 3},
    {"S", 3},      {"SCRIPT", 4},   {"SELECT", 3},  {"SMALL", 2},   {"SPAN", 2},
    {"STRONG", 2}, {"STYLE", 4},    {"TABLE", 3},   {"TBODY", 3},   {"TD", 3},
    {"TEXTAREA", 4}, {"TH", 3},     {"TITLE", 5},   {"TR", 3},      {"U", 3},
    {"UL", 3},     {"!DOCTYPE", 5},
};

// The level of a tag name (upper case, no "/"); 5 for a name the table does not hold.
constexpr int TagLevelOf(std::string_view upperName) {
  for (const TagLevel& tag : TagLevels)
    if (upperName == tag.name) return tag.level;
  return 5;
}

// A member's HTML as the level allows it. Below level 5 the text is read by the HTML5 parser as
// a fragment standing in context, as a browser reads it, and written again from the tree:
// - an element whose tag is above the level is shown as text: its "<" as "&LT;", its ">" as
//   "&GT;" (the filter's marks; a typed "&LT;" or "&GT;" is written "&lt;" or "&gt;", so that
//   only the marks read back as brackets); so are comments and tags the parser drops at the end;
// - an element of the level keeps its tag as written; below the script level only with the
//   attributes of the list, an address by the scheme rule (http, https, mailto, ftp, relative),
//   a style with the declarations of listed properties in their grammars and no function but
//   the colour ones; an end tag left out is added, except where a browser closes the element by
//   itself; "<br/>" becomes "<br>";
// - text keeps its bytes; a tag the parser drops inside text (an end tag of nothing, a cell
//   outside a table) is left out.
std::string FilterTagsByLevel(int allowedLevel, const std::string& text,
                              const std::string& context = "body");
// The same for each TAB-separated field of a register line on its own: a tag never runs from one
// value into the next, where the page would read the rest of it apart from its start.
std::string FilterFieldsByLevel(int allowedLevel, const std::string& line);
// Judges one tag text (what follows "<"); out is "<" or "&LT;" followed by the tag text.
bool CheckTagLevel(int allowedLevel, const std::string& tagText, std::string& out);
// Plain text of HTML: tags, comments, title and script elements dropped, seven entities decoded,
// a bare break tag turned into CR LF, control bytes and DEL dropped. A lead byte without its
// second byte becomes 0xFD (no character, read as U+FFFD), which joins no byte after it.
std::string TagDelete(const std::string& text);
// Whether the "<" at byte offset i starts a name of TagLevels (a word beginning with one counts).
bool IsValidTag(size_t i, const std::string& text);
// From the "<" of a comment at byte offset start: the distance to the comment's last ">";
// 0 when the comment is never closed.
size_t SkipComment(const std::string& text, size_t start);
// Every occurrence of sub, in any case of its letters, becomes a lone CR (when sub occurs as given).
std::string ReplaceWithCR(const std::string& sub, const std::string& text);
// Position (from 1, in bytes, at a character boundary) of sub in text, ASCII letters compared
// without regard to case; 0 when absent.
int PosNoCase(const std::string& sub, const std::string& text);

// A text written into a page as it stands: "&", "<", ">" and '"' as entities.
std::string EscapeHtml(const std::string& text);
// A value put into HTML that may land inside an attribute: its quotes as "&quot;" and "&#39;",
// so it cannot end the attribute; "&", "<" and ">" stay (shown as text it reads the same, and
// markup that the tag filter let through stays markup).
std::string QuotesAsEntities(std::string value);

// Text from outside as an attribute value between double or single quotes: "&", "<", ">", '"'
// and "'" as entities. Text without them keeps its bytes. For a value that a format writes
// without quotes (unquoted), blanks, control characters, "=" and "`" become character
// references as well, so nothing in it can end the value.
std::string EscapeAttr(const std::string& text, bool unquoted = false);
// Whether an address may stand in href, src, action or a script call: no scheme (a relative
// address) or http, https, mailto or ftp. The scheme is judged as a browser reads it: character
// references decoded ("jav&#x61;script:", "javascript&colon;"), blanks and control characters
// dropped ("jav&Tab;ascript:").
bool IsSafeAddress(const std::string& address);
// The address when it is safe, else empty.
std::string SafeAddress(const std::string& address);
// Text as the inside of a JavaScript string literal in either quotes, in a script element or an
// attribute: backslash, quotes, "<", ">", "&" and control characters become escapes of ASCII
// only, so nothing in it can end the string, the attribute or the script ("</script>", "]]>").
// Double-byte characters are kept whole (a second byte 0x5C is not a backslash). A lead byte
// that a browser reads as a replacement character before a quote or a backslash (a byte that
// is no second byte, or 0x5C after a lead byte whose pair with it is no character) is written
// as the escape of that replacement character, so it cannot take the escape's backslash.
std::string EscapeJsString(const std::string& text);

}  // namespace foundation
