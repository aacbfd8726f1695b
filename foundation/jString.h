// jString: Shift-JIS (CP932) text as a sequence of characters.
// Counting, cutting, searching and trimming never split a double-byte character and never take
// the second byte of one (0x5C in "ソ" included) for a character of its own. A lead byte and the
// next byte are one character only when that byte can be a second byte, as a browser decoding
// Shift-JIS reads them: a quote, bracket or "$" after a lead byte is a character of its own.
// Text ends at its first zero byte, as the routines see it.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Ascii.h"

namespace foundation {

constexpr bool IsLeadByte(unsigned char c) { return platform::IsCp932Lead(c); }
// A byte that can be the second byte of a double-byte character.
constexpr bool IsTrailByte(unsigned char c) { return platform::IsCp932Trail(c); }

// The bytes of the character at pos, as a browser decoding Shift-JIS reads it: 2 for a lead
// byte followed by a second byte, 1 for any other byte (a lead byte before a byte that cannot
// follow it stands alone, and that byte is a character of its own), 0 at the end.
inline size_t CharSize(std::string_view text, size_t pos) {
  return platform::Cp932CharSize(text, pos);
}

// The visible text: the bytes up to the first zero byte.
std::string VisibleText(const std::string& text);
// Its length in bytes.
inline size_t VisibleSize(const std::string& text) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
}
// NextChar for a walk that has found the end of the visible text once (visibleSize from
// VisibleSize): a long text is then walked in one pass.
inline size_t CharBytes(const std::string& text, size_t pos, size_t visibleSize) {
  return CharSize(std::string_view(text.data(), visibleSize), pos);
}

// The first position from pos on (pos where a character starts, within visibleSize) where a
// character starts with the byte first; npos when none does.
size_t FindCharStart(const std::string& text, size_t visibleSize, size_t pos, char first);

// Character code at pos: lead * 256 + trail for a double-byte character, else the byte; 0 at end.
unsigned CharCodeAt(const std::string& text, size_t pos);
// Bytes of the character at pos: 2, 1, or 0 at the end of the text.
size_t NextChar(const std::string& text, size_t pos);

int jLength(const std::string& text);
// Position (in characters, from 1) of the first occurrence of sub; 0 when none or either is empty.
int jPos(const std::string& sub, const std::string& text);
// Byte offset of the first occurrence of sub at a character boundary, from byte from; npos if none.
size_t jFind(const std::string& sub, const std::string& text, size_t from = 0);
std::string jCopy(const std::string& text, int index, int count);
std::string jTrim(const std::string& text);

// The text cut to at most maxBytes bytes, never in the middle of a double-byte character.
std::string CutBytes(const std::string& text, size_t maxBytes);

// Order of the sorted lists and registers: ASCII letters fold to small letters only where they
// are characters (never the second byte of a double-byte character), then bytes compare
// unsigned. Negative, 0 (equal without regard to case) or positive.
int CompareFolded(std::string_view a, std::string_view b);

}  // namespace foundation
