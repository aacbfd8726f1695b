// CharConv: half-width and full-width forms of Shift-JIS text, and the classes of characters a
// text holds. Two groups convert separately: ASCII (0x20..0x7E and their full-width forms, the
// blank to the full-width space) and kana (the one-byte katakana 0xA1..0xDF and their
// full-width forms; voiced and semi-voiced katakana split into a base byte and 0xDE or 0xDF).
// The value checks normalise input with it. Conversion option: 1 ASCII only, 2 kana only, any
// other value both.
#pragma once
#include <cstdint>
#include <string>

namespace output_engine {

// Class bits of CharClass.
constexpr std::uint16_t CC_CONTROL = 0x0001;     // 0x01..0x1F, 0x7F
constexpr std::uint16_t CC_BLANK = 0x0002;       // 0x20
constexpr std::uint16_t CC_SYMBOL = 0x0004;      // ASCII symbols
constexpr std::uint16_t CC_DIGIT = 0x0008;       // 0-9
constexpr std::uint16_t CC_LETTER = 0x0010;      // A-Z, a-z
constexpr std::uint16_t CC_HKANA_PUNCT = 0x0020; // 0xA1..0xA5
constexpr std::uint16_t CC_HKANA = 0x0040;       // 0xA6..0xDF
constexpr std::uint16_t CC_NUMBER = 0x0080;      // the whole text is digits (hex letters allowed)
constexpr std::uint16_t CC_DOUBLE = 0x0100;      // some double-byte character
constexpr std::uint16_t CC_ZSPACE = 0x0200;      // full-width space
constexpr std::uint16_t CC_ZSYMBOL = 0x0400;     // full-width forms of the ASCII symbols
constexpr std::uint16_t CC_ZDIGIT = 0x0800;
constexpr std::uint16_t CC_ZLETTER = 0x1000;
constexpr std::uint16_t CC_ZKANA_PUNCT = 0x2000; // 、。・「」
constexpr std::uint16_t CC_ZKANA = 0x4000;       // katakana with a half-width form, ゛ ゜ ー
constexpr std::uint16_t CC_OTHER = 0x8000;       // any other double-byte character

std::string ToZenkaku(const std::string& text, int option);
std::string ToHankaku(const std::string& text, int option);
std::uint16_t CharClass(const std::string& text);

// Lower case of the ASCII letters, and of the full-width Latin capitals when fullWidth is set;
// the trail byte of a double-byte character is never taken for a letter.
std::string LowerCaseText(const std::string& text, bool fullWidth);

// Character steps. HanToZenChar converts the byte at text[pos] (merging a voiced mark that
// follows) into a character code and tells how many bytes it took; a byte of neither group
// comes back as itself. ZenToHanChar gives the one or two bytes of a code's half-width form,
// or the character itself when it has none.
unsigned HanToZenChar(unsigned char first, int next, int option, int& taken);
std::string ZenToHanChar(unsigned code, int option);
// The character at pos (lead * 256 + trail for a double-byte character) and its byte count.
unsigned GetCharCode(const std::string& text, size_t pos, size_t& bytes);
// Appends a character code: two bytes above 0xFF, else one.
void PutCharCode(std::string& out, unsigned code);

}  // namespace output_engine
