// The ISO-2022-JP conversion and the encoded words of the sender's name and the subject, byte
// by byte.
#include <gtest/gtest.h>

#include "mail_sender/MailCompose.h"
#include "support/TestSupport.h"

using namespace mail_sender;

namespace {

// One conversion case: what names it in failure messages, sjis is the Shift_JIS input and jis the
// expected ISO-2022-JP bytes.
struct Case {
  const char* what;
  std::string sjis;
  std::string jis;
};

TEST(EncodedWord, ConversionTable) {
  // esc2 (ESC $ B) switches to the two-byte JIS X 0208 set and esc1 (ESC ( J) switches back to
  // one-byte Roman. Each non-ASCII run is wrapped in them, ASCII and line breaks stay outside, and
  // empty input gives empty output.
  const std::string esc2 = "\x1B$B", esc1 = "\x1B(J";
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"empty", "", ""},
      {"kanji only", "日本", esc2 + "\x46\x7C\x4B\x5C" + esc1},
      {"ends in kanji", "a日", "a" + esc2 + "\x46\x7C" + esc1},
      {"kanji then ascii", "日a", esc2 + "\x46\x7C" + esc1 + "a"},
      {"line break leaves two-byte set", "日\r\n", esc2 + "\x46\x7C" + esc1 + "\r\n"},
      {"half-width ka with voiced mark", "\xB6\xDE", esc2 + "\x25\x2C" + esc1},
      {"half-width ha with semi-voiced mark", "\xCA\xDF", esc2 + "\x25\x51" + esc1},
      {"half-width u with voiced mark", "\xB3\xDE", esc2 + "\x25\x74" + esc1},
      {"lone voiced mark", "\xDE", esc2 + "\x21\x2B" + esc1},
      {"half-width punctuation", "\xA1\xA2\xA3\xA4\xA5\xB0",
       esc2 + "\x21\x23\x21\x56\x21\x57\x21\x22\x21\x26\x21\x3C" + esc1},
      {"mark that cannot merge", "\xB1\xDE", esc2 + "\x25\x22\x21\x2B" + esc1},
      {"kana and kanji share one designation", "\xB1日", esc2 + "\x25\x22\x46\x7C" + esc1},
      {"so with 5C trail byte", "ソ", esc2 + "\x25\x3D" + esc1},
      {"lead byte at the end pairs with zero", "a\x93", "a" + esc2 + "\x45\xE1" + esc1},
  };
  // Half-width kana come out as two-byte codes. A voiced or semi-voiced mark merges with the kana
  // before it when it can and otherwise becomes a code of its own. A lead byte left at the end is
  // paired with a zero trail byte.
  for (const Case& c : cases) EXPECT_BYTES_EQ(c.jis, SjisToIso2022jp(c.sjis)) << c.what;
}

TEST(EncodedWord, JisArithmetic) {
  EXPECT_EQ(0x467Cu, SjisToJisChar(0x93, 0xFA));  // 日
  EXPECT_EQ(0x2422u, SjisToJisChar(0x82, 0xA0));  // あ
  EXPECT_EQ(0x2121u, SjisToJisChar(0x81, 0x40));  // full-width space
  EXPECT_EQ(0x3021u, SjisToJisChar(0x88, 0x9F));  // 亜
  EXPECT_EQ(0x7426u, SjisToJisChar(0xEA, 0xA4));  // 熙
}

// HankanaToJis reads one kana at pos, returns its code and moves pos past what it used: 2 bytes
// when the following mark merges, else 1. An example of 1 is "\xC5\xDE", whose mark does not
// merge.
TEST(EncodedWord, HalfWidthKana) {
  const struct {
    const char* sjis;
    unsigned jis;
    size_t consumed;
  } cases[] = {
      {"\xA6", 0x2572, 1},     {"\xAF", 0x2543, 1},     {"\xDD", 0x2573, 1},
      {"\xDC", 0x256F, 1},     {"\xB7\xDE", 0x252E, 2}, {"\xCE\xDF", 0x255D, 2},
      {"\xC3\xDE", 0x2547, 2}, {"\xCA\xDE", 0x2550, 2}, {"\xC5\xDE", 0x254A, 1},
      {"\xDF", 0x212C, 1},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(c.jis, HankanaToJis(c.sjis, pos)) << c.sjis;
    EXPECT_EQ(c.consumed, pos) << c.sjis;
  }
}

TEST(EncodedWord, Words) {
  EXPECT_EQ("=?ISO-2022-JP?B?YWJj?=", EncodedWord("abc"));
  EXPECT_EQ("=?ISO-2022-JP?B?\?=", EncodedWord(""));
  // 日本 as ESC $ B F | K \ ESC ( J, then the display name's blank.
  EXPECT_EQ("=?ISO-2022-JP?B?GyRCRnxLXBsoSiA=?=", EncodedWord("日本 "));
}

TEST(EncodedWord, WhatIso2022jpCarries) {
  // FitsJis is true only when every character has an ISO-2022-JP code. CP932 extensions, the user
  // area, unassigned cells, a byte with no character and a cut-off pair all make it false.
  const std::pair<std::string, bool> cases[] = {
      {"abc", true},         {"日本語の件名", true},      {"ｶﾞｷﾞ", true},  {"凜熙", true},
      {"◯∬\x81\xF0", true},        {"①", false},                {"㈱", false},   {"№", false},
      {"ⅰ", false},          {"髙", false},               {"\xF0\x40", false},  // user area
      {"\x85\x40", false},   {"\x81\xAD", false},         // unassigned cells
      {"\x80", false},        {"a\x93", false},             // no CP932 character; a cut pair
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, FitsJis(c.first)) << c.first;
}

TEST(EncodedWord, LongTextsSplitIntoCompleteWords) {
  std::string kanji, mixed;
  for (int i = 0; i < 40; ++i) kanji += "会員各位へのお知らせ";
  for (int i = 0; i < 30; ++i) mixed += "ab①ｶﾞ";
  for (const std::string& text : {kanji, mixed, std::string(200, 'x')}) {
    // The first word must fit the 67 bytes given, and every word stays within RFC 2047's 75. A
    // text FitsJis rejects, such as mixed with its ①, gets UTF-8 words.
    std::vector<std::string> words = EncodedWords(text, 67);
    ASSERT_GT(words.size(), 1u);
    EXPECT_LE(words[0].size(), 67u);
    const std::string prefix = FitsJis(text) ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
    for (const std::string& w : words) {
      EXPECT_LE(w.size(), 75u);
      ASSERT_EQ(0u, w.find(prefix)) << w;
      std::string b64 = w.substr(prefix.size(), w.size() - prefix.size() - 2);
      EXPECT_FALSE(b64.empty());
    }
  }
  // Each ISO-2022-JP word is the conversion of a whole run of characters.
  std::vector<std::string> words = EncodedWords(kanji, 67);
  std::string rebuilt;
  size_t pos = 0;
  for (const std::string& w : words) {
    size_t end = pos;
    while (end < kanji.size() && EncodedWord(kanji.substr(pos, end + 2 - pos)).size() <= w.size()) end += 2;
    EXPECT_EQ(EncodedWord(kanji.substr(pos, end - pos)), w);
    rebuilt += kanji.substr(pos, end - pos);
    pos = end;
  }
  EXPECT_EQ(kanji, rebuilt);
  // A text that fits one word keeps its one word, whatever room the first line has.
  EXPECT_EQ((std::vector<std::string>{EncodedWord("日本語の件名")}), EncodedWords("日本語の件名", 30));
  EXPECT_EQ((std::vector<std::string>{"=?UTF-8?B?4pGg?="}), EncodedWords("①", 67));
  EXPECT_EQ("=?ISO-2022-JP?B?\?=", HeaderWords("", 9));
}

TEST(EncodedWord, Base64) {
  // One or two trailing bytes are padded with "==" or "=", and the three-argument string keeps the
  // NUL byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {std::string("\xFF\x00\x80", 3), "/wCA"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, Base64Encode(c.first)) << c.first;
}

}  // namespace
