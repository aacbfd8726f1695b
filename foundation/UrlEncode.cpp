/*
 * Percent-encodes each byte 0x80 and above as "%" with two lower-case hex digits; every other byte
 * is copied unchanged.
 */
#include "foundation/UrlEncode.h"

namespace foundation {

std::string ByteToHex(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // For example, 0xE3 becomes "e3", high half first.
  return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string UrlEncodeHigh(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x80) {
      out += '%';
      out += ByteToHex(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace foundation
