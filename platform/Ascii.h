// Ascii: the two text conventions every layer of the suite shares. Letters are folded as
// ASCII only (the user locale's case-insensitive comparison of names and register keys), and
// text lines end in CR LF.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kCrLf = "\r\n";

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Every byte folded: only for text that is ASCII or where a folded trail byte does not matter.
inline std::string FoldAsciiText(std::string text) {
  for (char& c : text) c = FoldAscii(c);
  return text;
}

}  // namespace platform
