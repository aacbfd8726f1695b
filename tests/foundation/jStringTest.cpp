// Shift-JIS character routines: counting, searching, copying and trimming by characters.
#include <gtest/gtest.h>

#include "foundation/jString.h"

using namespace foundation;

TEST(jString, LengthCountsCharacters) {
  struct Case {
    std::string text;
    int length;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"aソb", 3},                       // one double-byte character between two letters
      {"\x83", 1},                       // a lead byte as the last byte is one character
      {"a\x83", 2},
      {"ｱｲｳ", 3},                        // half-width katakana are single bytes
      {std::string("ab\0cd", 5), 2},     // the text ends at its first zero byte
      // A lead byte and the next byte are one character only when that byte can be a second
      // byte (0x40-0x7E, 0x80-0xFC); else the lead byte stands alone, as a browser reads it.
      {"\x81\x09", 2},
      {"\x81\"", 2},
      {"\x81'<", 3},
      {"\x81\x3F", 2},
      {"\x81\x40", 1},
      {"\x81\x7E", 1},
      {"\x81\x7F", 2},
      {"\x81\x80", 1},
      {"\xFC\xFC", 1},
      {"\xFC\xFD", 2},
      // Both ends of both lead-byte ranges, and the single bytes beside them.
      {"\x80" "A", 2},
      {"\x81" "A", 1},
      {"\x9F" "A", 1},
      {"\xA0" "A", 2},
      {"\xDF" "A", 2},
      {"\xE0" "A", 1},
      {"\xFC\x4B", 1},
      {"\xFD" "A", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(jLength(c.text), c.length) << c.text;
}

TEST(jString, PosNeverMatchesATrailByte) {
  EXPECT_EQ(jPos("\\", "ソ\\"), 2);  // ソ is 83 5C
  EXPECT_EQ(jPos("\\", "ソ"), 0);
  EXPECT_EQ(jPos("b", "aソb"), 3);
  EXPECT_EQ(jPos("ソb", "aソb"), 2);
  EXPECT_EQ(jPos("", "abc"), 0);
  EXPECT_EQ(jPos("a", ""), 0);
  EXPECT_EQ(jPos("abcd", "abc"), 0);
  EXPECT_EQ(jPos("c", std::string("ab\0c", 4)), 0);  // nothing beyond the first zero byte
}

TEST(jString, FindStartsOnlyAtACharacter) {
  const size_t npos = std::string::npos;
  const std::string longAscii(100, 'x');
  struct Case {
    std::string sub, text;
    size_t from, at;
  } cases[] = {
      {"\\", "ソ\\", 0, 2},                   // the 5C inside ソ (83 5C) is no character
      {"\\", "ソソ", 0, npos},
      {"\\", "ソ\\", 1, 2},                   // from the middle of a character
      {"ソ", "x\x83\x83\\", 0, npos},         // 83 83 is one character; the 83 5C after it is none
      {"ソ", "x\x83\x83ソ", 0, 3},
      {"<BR>", "x<br><BR>", 0, 5},
      {"a", "abca", 1, 3},
      {"c", std::string("ab\0c", 4), 0, npos},  // nothing beyond the first zero byte
      {"", "abc", 0, npos},
      {"\\", longAscii + "ソ\\", 0, 102},
      {"ソ\\", longAscii + "aソソ\\", 0, 103},
      {"ソ", "ab\x83", 0, 2},      // a lead byte that ends the text meets the first byte of ソ
      {"\x83", "aソ", 0, 1},       // a lead byte that ends sub meets the first byte of ソ
      {"aソ", "aソ\x83", 0, 0},
      {"aソ", "aソ", 1, npos},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jFind(c.sub, c.text, c.from), c.at) << c.sub << " in " << c.text;
}

TEST(jString, CopyByCharacters) {
  struct Case {
    std::string text;
    int index, count;
    std::string expected;
  } cases[] = {
      {"aソb", 2, 1, "ソ"},
      {"aソb", 0, 2, "aソ"},  // index 0 counts as 1
      {"aソb", 1, 2, "aソ"},
      {"aソb", 4, 1, ""},     // beyond the last character
      {"aソb", 3, 1, "b"},
      {"aソb", 2, 99, "ソb"},  // a count past the end yields the rest
      {"aソb", -1, 1, ""},
      {"aソb", 1, 0, ""},
      {"", 1, 1, ""},
      {std::string("ab\0cd", 5), 1, 9, "ab"},
      {"a\x83", 2, 1, "\x83"},  // a lead byte at the end is a character of its own
  };
  for (const Case& c : cases)
    EXPECT_EQ(jCopy(c.text, c.index, c.count), c.expected) << c.text << " " << c.index;
}

TEST(jString, TrimRemovesBlanksAndTheFullWidthSpace) {
  EXPECT_EQ(jTrim("　a\t"), "a");
  EXPECT_EQ(jTrim(" \t　 "), "");
  EXPECT_EQ(jTrim("a b"), "a b");
  EXPECT_EQ(jTrim("\x7F" "x y\r\n"), "x y");
  EXPECT_EQ(jTrim("　ソ　"), "ソ");
  EXPECT_EQ(jTrim("\x81\x40 x\x01\x7F \x81\x40"), "x");  // full-width spaces around single bytes
  EXPECT_EQ(jTrim(" ab\x81"), "ab\x81");  // a lead byte that ends the text is no blank
  EXPECT_EQ(jTrim(std::string("x \0 y", 5)), "x");  // the text ends at its first zero byte
  EXPECT_EQ(jTrim("\xA0 "), "\xA0");
  std::string original = "  keep ";
  jTrim(original);
  EXPECT_EQ(original, "  keep ");
}

TEST(jString, DoubleByteTest) {
  std::string text = "aソ";
  EXPECT_EQ(NextChar(text, 0), 1u);
  EXPECT_EQ(NextChar(text, 1), 2u);
  EXPECT_EQ(NextChar("\x83", 0), 1u);  // no second byte
  EXPECT_EQ(CharCodeAt(text, 1), 0x835Cu);
  EXPECT_EQ(CharCodeAt(text, 3), 0u);
}

