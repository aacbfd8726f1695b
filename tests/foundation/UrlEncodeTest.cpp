// The percent-encoding of links: every byte from 0x80 up becomes "%" and two lower-case hex
// digits, every other byte stays as it is.
#include <gtest/gtest.h>

#include "foundation/UrlEncode.h"
#include "support/TestSupport.h"

using namespace foundation;

TEST(UrlEncode, EveryByteFromEightyUpIsEncoded) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string hex{kDigits[b >> 4], kDigits[b & 0x0F]};
    EXPECT_EQ(hex, ByteToHex(static_cast<unsigned char>(b))) << b;
    EXPECT_BYTES_EQ(b >= 0x80 ? "%" + hex : byte, UrlEncodeHigh(byte)) << b;
  }
}

TEST(UrlEncode, TextsOfDoubleByteAndHalfWidthCharacters) {
  struct Case {
    std::string text, encoded;
  } cases[] = {
      {"ム", "%83%80"},  // its second byte is 0x80
      {"日", "%93%fa"},
      {"ｱｲ", "%b1%b2"},
      {"?Parm=ムa&b=1 %/", "?Parm=%83%80a&b=1 %/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_BYTES_EQ(c.encoded, UrlEncodeHigh(c.text)) << c.encoded;
}
