// UrlEncode: percent-encoding of the bytes 0x80 and above in the query part of page links.
// Every other byte (blanks, "&", "=", "%" included) is copied unchanged. Lantrel and Tressik use it.
#pragma once
#include <string>

namespace foundation {

// The byte as two hexadecimal digits, high half first, lower-case letters.
std::string ByteToHex(unsigned char byte);
std::string UrlEncodeHigh(const std::string& text);

}  // namespace foundation
