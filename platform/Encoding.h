// Encoding: conversions between the suite's CP932 text and other encodings, through glibc iconv.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Converts text from one iconv encoding to another ("CP932", "UTF-8", "ISO-2022-JP").
// Bytes that cannot be converted become "?" (counted in *lost when given); false only when the
// conversion is unknown.
bool ConvertEncoding(const std::string& text, const char* from, const char* to, std::string& out,
                     size_t* lost = nullptr);

// CP932 text as a browser decoding Shift-JIS reads it: a byte that is no character (a lead byte
// before a byte that cannot follow it, or at the end) becomes the replacement character U+FFFD.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
// The same, false when some character of the text has no CP932 form (an emoji, 𠮷): a window
// refuses such a value instead of storing "?" in its place.
bool Utf8ToCp932Exact(const std::string& text, std::string& out);

}  // namespace platform
