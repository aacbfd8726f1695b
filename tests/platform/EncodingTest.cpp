// CP932 text into UTF-8 as a browser decoding Shift-JIS reads it, and back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Encoding.h"

using namespace platform;

TEST(Encoding, Cp932ReadsAsABrowserReadsIt) {
  struct Case {
    std::string cp932, utf8;
  } cases[] = {
      {"a\x83\x5c" "b", "a\xE3\x82\xBD" "b"},                // ソ
      {"x\x81');", "x\xEF\xBF\xBD');"},                     // a lone lead byte, its quote kept
      {"\x9F\"\xE0<\xFC&", "\xEF\xBF\xBD\"\xEF\xBF\xBD<\xEF\xBF\xBD&"},
      {"t\xE0", "t\xEF\xBF\xBD"},                             // at the end
      {"\x85\x40", "\xEF\xBF\xBD@"},                          // no character: "@" read again
      {"\x85\xA1", "\xEF\xBF\xBD"},                           // no character, both bytes taken
      {"\x9F\xFD" "a", "\xEF\xBF\xBD" "a"},                     // a second byte of no pair, taken too
      {"\xFC\x5c", "\xEF\xBF\xBD\\"},
      {"\x80\xA0\xFD", "\xC2\x80\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
    EXPECT_EQ(ShiftJisToUtf8(c.cp932), c.utf8) << c.cp932;
    std::vector<uint32_t> sourceOf;  // the decoder that keeps the offsets reads the same
    EXPECT_EQ(ShiftJisToUtf8(c.cp932, &sourceOf), c.utf8) << c.cp932;
  }
  std::string out;
  EXPECT_TRUE(Utf8ToCp932Exact("\xE3\x82\xBD", out));
  EXPECT_EQ(out, "\x83\x5c");
  EXPECT_FALSE(Utf8ToCp932Exact("\xF0\x9F\x98\x80", out));  // an emoji has no CP932 form
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"), "a????");
}

// The page decoder (its own table) and the converter (iconv) read every pair of bytes alike,
// alone, before an ASCII byte and before a lead byte.
TEST(Encoding, TheDecoderAndTheConverterReadEveryPairAlike) {
  int differ = 0;
  for (int first = 0; first < 256; ++first)
    for (int second = 0; second < 256; ++second)
      for (const char* after : {"", "a", "\x81"}) {
        const std::string bytes = std::string{static_cast<char>(first), static_cast<char>(second)} + after;
        if (ShiftJisToUtf8(bytes) != Cp932ToUtf8(bytes) && differ++ < 5)
          ADD_FAILURE() << std::hex << first << " " << second << " then " << std::string(after).size() << " more";
      }
  EXPECT_EQ(differ, 0);
}

// Each byte of the decoded text leads back to the source byte its character starts at.
TEST(Encoding, TheDecoderMapsBackToTheSource) {
  struct Case {
    std::string cp932;
    std::vector<uint32_t> sourceOf;
  } cases[] = {
      {"a\x83\x5c" "b", {0, 1, 1, 1, 3, 4}},
      {"\x81<", {0, 0, 0, 1, 2}},         // a lone lead byte, the "<" read again
      {"\xB1\x85\x40", {0, 0, 0, 1, 1, 1, 2, 3}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> sourceOf;
    ShiftJisToUtf8(c.cp932, &sourceOf);
    EXPECT_EQ(sourceOf, c.sourceOf) << c.cp932;
  }
}
