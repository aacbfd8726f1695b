// Encoding: conversions between the suite's CP932 text and other encodings, through glibc iconv.
#pragma once
#include <string>

namespace platform {

// Converts text from one iconv encoding to another ("CP932", "UTF-8", "ISO-2022-JP").
// Bytes that cannot be converted become "?"; false only when the conversion is unknown.
bool ConvertEncoding(const std::string& text, const char* from, const char* to, std::string& out);

std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);

}  // namespace platform
