// Ascii: the two text conventions every layer of the suite shares. Letters are folded as
// ASCII only (the user locale's case-insensitive comparison of names and register keys), and
// text lines end in CR LF.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kCrLf = "\r\n";

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Code page 932: a lead byte and the next byte are one character only when that byte can be a
// second byte; otherwise the lead byte stands alone and the next byte is a character of its own,
// as a browser decoding Shift-JIS reads them. Every walk over CP932 text by characters steps with
// Cp932CharSize.
constexpr bool IsCp932Lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool IsCp932Trail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}
// The bytes of the character at pos: 2, 1, or 0 at the end of the text.
inline size_t Cp932CharSize(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  return pos + 1 < text.size() && IsCp932Lead(static_cast<unsigned char>(text[pos])) &&
                 IsCp932Trail(static_cast<unsigned char>(text[pos + 1]))
             ? 2
             : 1;
}

// ASCII letters folded where they are characters: the second byte of a double-byte character
// stays as it is (ア is 83 41, チ 83 61), so two texts that fold alike differ only in case.
inline std::string FoldAsciiText(std::string text) {
  for (size_t i = 0, step; (step = Cp932CharSize(text, i)) != 0; i += step)
    if (step == 1) text[i] = FoldAscii(text[i]);
  return text;
}
// Whether a and b are one name without regard to the case of their ASCII letters.
inline bool SameFoldedCp932(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0, step; (step = Cp932CharSize(a, i)) != 0; i += step) {
    if (step == 2 ? a.compare(i, 2, b.substr(i, 2)) != 0 : FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

}  // namespace platform
