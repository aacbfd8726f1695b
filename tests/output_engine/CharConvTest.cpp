// Width conversions and character classes of Shift-JIS text.
#include <gtest/gtest.h>

#include <cstdio>

#include "output_engine/CharConv.h"

using namespace output_engine;

namespace {
// Renders each byte as two uppercase hex digits and a space, so "\x83\x5C" becomes "83 5C ".
// Failure messages therefore show the raw Shift-JIS bytes rather than text a terminal may garble.
std::string Hex(const std::string& s) {
  std::string out;
  // Four bytes hold two hex digits, the space and the null that snprintf writes after them.
  char b[4];
  // The loop walks the bytes as unsigned char, so bytes above 0x7F print as two digits and not as
  // sign-extended negative values.
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

}  // namespace

// Each case pairs a text with the exact mask CharClass must return. The empty text and lone bytes
// that are no character on their own, such as 0x80, 0xA0 and 0xFD, expect 0.
TEST(CharConv, EveryClassOfTheMask) {
  struct Case {
    std::string text;
    unsigned mask;
  } cases[] = {
      {"\x01", 0x0001},      {"\x7F", 0x0001},      {" ", 0x0002},         {"!", 0x0004},
      {"~", 0x0004},         {"12", 0x0088},        {"1F", 0x0098},        {"1f", 0x0098},
      {"1G", 0x0018},        {"ab", 0x0010},        {"1.5", 0x000C},       {"\xA1", 0x0020},
      {"\xA5", 0x0020},      {"\xA6", 0x0040},      {"\xDF", 0x0040},      {"あ", 0x8100},
      {"　", 0x0300},        {"！", 0x0500},        {"”", 0x0500},         {"￥", 0x0500},
      {"１", 0x0900},        {"Ａ", 0x1100},        {"ｚ", 0x1100},        {"、", 0x2100},
      {"「」", 0x2100},      {"ア　イ", 0x4300},    {"ガパー゛゜", 0x4100}, {"ヴ", 0x8100},
      {"～", 0x8100},        {"\x80", 0x0000},      {"\xA0", 0x0000},      {"\xFD", 0x0000},
      {"a\x82", 0x0010},     {"", 0x0000},
      // A lead byte before a byte that is no trail byte stands alone; that byte is itself.
      {"\x81'", 0x0004},     {"\xFC<", 0x0004},     {"\x9F" "1", 0x0088}, {"\xE0 ", 0x0002},
  };
  // The mask is compared whole, so one extra or missing bit fails the case, and the message names
  // the text's bytes.
  for (const Case& c : cases) EXPECT_EQ(CharClass(c.text), c.mask) << Hex(c.text);
}

// In the first block, option 1 converts only the letters and digits and option 2 only the
// katakana. Options 3 and 0 give the same full result there.
TEST(CharConv, ConversionsByOption) {
  struct Case {
    bool toHalf;
    std::string text;
    int option;
    std::string expected;
  } cases[] = {
      {true, "ＡＢ１２アイ", 1, "AB12アイ"},
      {true, "ＡＢ１２アイ", 2, "ＡＢ１２ｱｲ"},
      {true, "ＡＢ１２アイ", 3, "AB12ｱｲ"},
      {true, "ＡＢ１２アイ", 0, "AB12ｱｲ"},
      {true, "ガ", 3, "\xB6\xDE"},
      {true, "パピプペポ", 3, "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
      {true, "ヴヵヶヮヰヱ", 3, "ヴヵヶヮヰヱ"},
      {true, "ひらがな", 3, "ひらがな"},
      {true, "￥”’‘￣　", 1, "\\\"'`~ "},
      {true, "＂＇～＼", 3, "＂＇～＼"},
      {true, "。「」、・ー゛゜", 2, "｡｢｣､･ｰﾞﾟ"},
      {true, "\x82", 3, "\x82"},
      {false, "\xB6\xDE", 3, "ガ"},
      {false, "ｶﾞｷﾞﾄﾞﾊﾞﾎﾟ", 3, "ガギドバポ"},
      {false, "ｳﾞ", 3, "ウ゛"},
      {false, "ｶﾟ", 3, "カ゜"},
      {false, "\\", 3, "￥"},
      {false, "\"'`~ ", 3, "”’‘￣　"},
      {false, "aｱ", 1, "ａｱ"},
      {false, "aｱ", 2, "aア"},
      {false, "漢字a", 3, "漢字ａ"},
      {false, "a\x82", 3, "ａ\x82"},
      {false, "\x81'", 3, "\x81’"},
      {true, "\xE0\"", 3, "\xE0\""},
  };
  // Half-width cases go through ToHankaku and the others through ToZenkaku, with the same option.
  for (const Case& c : cases) {
    std::string got = c.toHalf ? ToHankaku(c.text, c.option) : ToZenkaku(c.text, c.option);
    EXPECT_EQ(got, c.expected) << (c.toHalf ? "ToHankaku " : "ToZenkaku ") << Hex(c.text)
                               << " option " << c.option;
  }
}

// Round trip over every single-byte character from 0x20 to 0x7E and from 0xA1 to 0xDF. Each must
// widen to exactly two bytes and narrow back to itself.
TEST(CharConv, EveryHalfWidthCharacterComesBack) {
  for (int b = 0x20; b <= 0xDF; ++b) {
    // Skips 0x7F to 0xA0, the gap between the two ranges.
    if (b > 0x7E && b < 0xA1) continue;
    std::string half(1, static_cast<char>(b));
    std::string wide = ToZenkaku(half, 3);
    // ASSERT ends the test on a wrong width, so the narrowing check below never runs on a value
    // that is not two bytes.
    ASSERT_EQ(wide.size(), 2u) << Hex(half);
    EXPECT_EQ(ToHankaku(wide, 3), half) << Hex(half);
  }
  // The table's codes for a few characters, as the character set gives them.
  EXPECT_EQ(Hex(ToZenkaku("-", 1)), "81 7C ");
  EXPECT_EQ(Hex(ToZenkaku("~", 1)), "81 50 ");
  EXPECT_EQ(Hex(ToZenkaku("\xDD", 2)), "83 93 ");
}

TEST(CharConv, LowerCase) {
  // With true, full-width letters are lowered as well (Ｃ to ｃ) and katakana is left alone. With
  // false, only the ASCII letters change.
  EXPECT_EQ(LowerCaseText("AbＣソZ", true), "abｃソz");
  EXPECT_EQ(LowerCaseText("AbＣ", false), "abＣ");
}
