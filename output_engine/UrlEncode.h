// UrlEncode: percent-encoding of the bytes 0x80 and above in the query part of page links.
// Every other byte (blanks, "&", "=", "%" included) is copied unchanged. Tressik links it too.
#pragma once
#include <string>

namespace output_engine {

// The byte as two hexadecimal digits, high half first, lower-case letters.
std::string ByteToHex(unsigned char byte);
std::string UrlEncodeHigh(const std::string& text);

}  // namespace output_engine
