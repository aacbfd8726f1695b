// Value checks by attribute code: every code of the input check with a passing and a failing
// value, the range limits, and the output conversions.
#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/FmCheck.h"

using namespace output_engine;

namespace {

// relatedValue is the bound that codes 110 and 111 compare with. relatedRef is either the text or
// item number that code 10 compares with, or the $MIN/$MAX range. converted is checked only when
// ok, and message always.
struct CheckCase {
  const char* code;
  const char* value;
  const char* relatedValue;
  const char* relatedRef;
  bool ok;
  const char* converted;
  const char* message;
};

class FmCheckTest : public ::testing::Test {
 protected:
  // SetItems loads three items, so index 2 holds "x" and index 3 holds 7 under the variable name
  // limit.
  void SetUp() override {
    // Item 2 holds "x" (the value code 10 compares with); item 3 is the variable %limit.
    recordkit::SetItems(run, {"Text\t\tx\t\t\t0", "Text\t\tx\t\t\t0", "Text\t\t7\t\t\t0\t\t\t\t%limit"});
  }
  // The fixed clock sets today's date, which code 311 shows for an unreadable date in the output
  // conversions.
  recordkit::FixedClock clock;
  LantrelRun run;
};

}  // namespace

TEST_F(FmCheckTest, EveryCodePassesAndFails) {
  // Code 10 passes when the value equals relatedRef, or equals the value of the item whose number
  // relatedRef gives ("x" against item 2). Code 110 passes 5 against 9 and fails 10 against 9, and
  // compares as text when the values are not numbers ("b" against "a" fails). Code 301 upper-cases
  // the era letter and rejects dates past an era's end (S64.1.8, H31.5.1). "令和年月日" fails with no
  // message. Code 890 passes with a notice, an unknown code passes with an error message, and an
  // empty code passes silently.
  const CheckCase cases[] = {
      {"0", "abc", "", "", true, "", ""},
      {"1", "abc", "", "", true, "", ""},
      {"51", "ａｂ", "", "", true, "", ""},
      {"52", "abc", "", "", true, "", ""},
      {"53", "abc", "", "", true, "", ""},
      {"200", "abc", "", "", true, "", ""},
      {"300", "abc", "", "", true, "", ""},
      {"901", "abc", "", "", true, "", ""},
      {"902", "<b>", "", "", true, "", ""},
      {"903", "abc", "", "", true, "", ""},
      {"905", "abc", "", "", true, "", ""},
      {"10", "abc", "", "abc", true, "", ""},
      {"10", "x", "", "2", true, "", ""},
      {"10", "y", "", "abc", false, "", "エラー 指定値以外 : y <> abc"},
      {"100", "１.５", "", "", true, "", ""},
      {"100", "1.5x", "", "", false, "", "エラー Not 実数 : 1.5x"},
      {"101", "１２", "", "", true, "12", ""},
      {"101", "1.5", "", "", false, "", "エラー Not 整数 : 1.5"},
      {"110", "5", "9", "", true, "", ""},
      {"110", "5", "", "", true, "", ""},
      {"110", "10", "9", "", false, "", "エラー 最小値 : 9 < 10"},
      {"110", "b", "a", "", false, "", "エラー 最小値 : a < b"},
      {"111", "10", "9", "", true, "", ""},
      {"111", "5", "9", "", false, "", "エラー 最大値 : 9 > 5"},
      {"301", "h17.3.1", "", "", true, "H17.3.1", ""},
      {"301", "S64.1.7", "", "", true, "S64.1.7", ""},
      {"301", "r1.5.1", "", "", true, "R1.5.1", ""},
      {"301", "S64.1.8", "", "", false, "", "エラー Not 和暦 : S64.1.8"},
      {"301", "H31.5.1", "", "", false, "", "エラー Not 和暦 : H31.5.1"},
      {"301", "X17.3.1", "", "", false, "", "エラー 元号 : X17.3.1"},
      {"301", "H17.3", "", "", false, "", "エラー Not 和暦 : H17.3"},
      {"301", "令和年月日", "", "", false, "", ""},
      {"310", "2024/3/5", "", "", true, "24/03/05", ""},
      {"310", "2024/2/30", "", "", false, "", "エラー 日付エラー　(yy/mm/dd) : 2024/2/30"},
      {"311", "24/3/5", "", "", true, "2024/03/05", ""},
      {"311", "x", "", "", false, "", "エラー 日付エラー　(yyyy/mm/dd) : x"},
      {"330", "２００５", "", "", true, "2005", ""},
      {"330", "1867", "", "", false, "", "エラー 年（西暦） : 1867"},
      {"330", "2101", "", "", false, "", "エラー 年（西暦） : 2101"},
      {"331", "12", "", "", true, "12", ""},
      {"331", "13", "", "", false, "", "エラー 月 : 13"},
      {"332", "31", "", "", true, "31", ""},
      {"332", "0", "", "", false, "", "エラー 日 : 0"},
      {"350", "1234567", "", "", true, "1,234,567", ""},
      {"350", "1,234", "", "", true, "1,234", ""},
      {"400", "０１２", "", "", true, "012", ""},
      {"400", "12a", "", "", false, "", "エラー Not 数字 : 12a"},
      {"400", "", "", "", false, "", "エラー Not 数字 : "},
      {"401", "abＣ", "", "", true, "abC", ""},
      {"401", "ab1", "", "", false, "", "エラー Not 英字 : ab1"},
      {"402", "ab12", "", "", true, "ab12", ""},
      {"402", "ab 12", "", "", false, "", "エラー Not 英数 : ab 12"},
      {"403", "a-b_1!", "", "", true, "a-b_1!", ""},
      {"403", "a b", "", "", false, "", "エラー Not 英記号 : a b"},
      {"404", "03-1234", "", "", true, "03-1234", ""},
      {"404", "", "", "", true, "", ""},
      {"404", "03 1234", "", "", false, "", "エラー Not 数字ハイフン : 03 1234"},
      {"405", "192.168.0.1", "", "", true, "192.168.0.1", ""},
      {"405", "192.168.0.x", "", "", false, "", "エラー Not 数字 : 192.168.0.x"},
      {"600", "abc@de", "", "", true, "abc@de", ""},
      {"600", "", "", "", true, "", ""},
      {"600", "a@bcd", "", "", false, "", "エラー Not メール・アドレス : a@bcd"},
      {"600", "abc@d", "", "", false, "", "エラー Not メール・アドレス : abc@d"},
      {"601", "ABC@ＤＥ", "", "", true, "abc@de", ""},
      {"601", "A@BCD", "", "", false, "", "エラー Not メール・アドレス : A@BCD"},
      {"610", "http://", "", "", true, "", ""},
      {"610", "//example.jp", "", "", true, "http://example.jp", ""},
      {"610", "HTTP://example.jp", "", "", true, "HTTP://example.jp", ""},
      {"610", "ftp://example.jp", "", "", false, "", "エラー Not URL : ftp://example.jp"},
      {"610", "http://a", "", "", false, "", "エラー Not URL : http://a"},
      {"610", "http://a b.jp", "", "", false, "", "エラー Not URL : http://a b.jp"},
      {"710", "ab ｱ", "", "", true, "ａｂ　ア", ""},
      {"711", "ひらがな　です", "", "", true, "ひらがな　です", ""},
      {"711", "ひらがなa", "", "", false, "", "エラー Not ひらがな : ひらがなa"},
      {"712", "ｶﾀｶﾅ", "", "", true, "カタカナ", ""},
      {"712", "ｶﾞｲﾄﾞ ｶﾞ", "", "", true, "ガイド ガ", ""},
      {"712", "カタ カ　ナ", "", "", false, "", "エラー Not カタカナ : カタ カ　ナ"},
      {"712", "", "", "", false, "", "エラー Not カタカナ : "},
      {"890", "abc", "", "", true, "abc", "    ● 属性該当なし : 890"},
      {"abc", "abc", "", "", true, "", "Error CheckText Code : abc"},
      {"", "abc", "", "", true, "", ""},
  };
  for (const CheckCase& c : cases) {
    // Both outputs start as "stale", so a case that expects an empty message proves that CheckText
    // clears it.
    std::string converted = "stale", message = "stale";
    bool ok = CheckText(run, run.arForm, run.glCount, c.code, c.value, c.relatedValue, c.relatedRef,
                        converted, message);
    EXPECT_EQ(ok, c.ok) << c.code << " " << c.value;
    // A failing check's converted value is not compared, since the cases give none.
    if (ok) {
      EXPECT_EQ(converted, c.converted) << c.code << " " << c.value;
    }
    EXPECT_EQ(message, c.message) << c.code << " " << c.value;
  }
}

TEST_F(FmCheckTest, RangeLimitsOfTheRelatedReference) {
  // The range in relatedRef is $MIN and $MAX separated by ';', in either order and with an
  // optional trailing ';'. Above the maximum, the message gives the value, ':' and the maximum;
  // below the minimum, the value, '/' and the minimum. A bound that is not a number is ignored,
  // and codes 0 and 402 ignore the range entirely.
  const CheckCase cases[] = {
      {"101", "12", "", "$MIN=1;$MAX=9", false, "", "エラー 範囲外 : 12:9"},
      {"101", "0", "", "$MAX=9;$MIN=1;", false, "", "エラー 範囲外 : 0/1"},
      {"101", "5", "", "$MIN=1;$MAX=9", true, "5", ""},
      {"101", "5", "", "$MAX=x;", true, "5", ""},
      {"0", "abc", "", "$MIN=1;$MAX=9", true, "", ""},
      {"402", "abc", "", "$MIN=1;$MAX=9", true, "abc", ""},
  };
  for (const CheckCase& c : cases) {
    std::string converted, message;
    // No related value is passed, so only the range in relatedRef applies.
    EXPECT_EQ(CheckText(run, run.arForm, run.glCount, c.code, c.value, "", c.relatedRef, converted,
                        message),
              c.ok)
        << c.value << " " << c.relatedRef;
    EXPECT_EQ(message, c.message) << c.value;
  }
}

TEST_F(FmCheckTest, RelatedItemNamedByVariable) {
  // "limit" names item 3 (its column 11 is %limit): its value 7 is the bound of code 111.
  std::string converted, message;
  // 8 passes and 6 fails against 7, the same way the 111 cases above passed 10 and failed 5
  // against 9.
  EXPECT_TRUE(CheckText(run, run.arForm, run.glCount, "111", "8", "", "limit", converted, message));
  EXPECT_FALSE(CheckText(run, run.arForm, run.glCount, "111", "6", "", "limit", converted, message));
  EXPECT_EQ(message, "エラー 最大値 : 7 > 6");
}

// CheckOutputZokusei rewrites the value in place for display. For some cases it also stores the
// result as item 1's current value (FM_REQ), as the req column shows.
TEST_F(FmCheckTest, OutputConversions) {
  struct Case {
    const char* code;
    const char* value;
    bool ok;
    const char* shown;
    const char* req;  // the item's current value afterwards
  } cases[] = {
      {"301", "平成17年3月1日", true, "2005/03/01", "2005/03/01"},
      {"301", "令和1年5月1日", true, "2019/05/01", "2019/05/01"},
      {"301", "平成31年5月1日", false, "平成31年5月1日", ""},
      {"301", "平成年月日", true, "平成年月日", ""},
      {"301", "令和年月日", true, "令和年月日", ""},
      {"301", "年月日", true, "年月日", ""},
      {"301", "西暦1年1月1日", false, "西暦1年1月1日", ""},
      {"302", "2024/03/05 10:20", true, "2024/03/05 10:20", ""},
      {"302", "2024年3月5日", true, "2024年3月5日", ""},
      {"302", "", true, "", ""},
      {"302", "x", false, "x", ""},
      {"306", "年月日", true, "年月日", ""},
      {"306", "2024年2月30日", false, "2024年2月30日", ""},
      {"311", "2023/12/1", true, "2023/12/01", ""},
      {"311", "x", true, "2024/03/05", ""},
      {"350", "1234567", true, "1,234,567", "1,234,567"},
      {"350", "1,234", true, "1,234", ""},
      {"999", "abc", true, "abc", ""},
  };
  for (const Case& c : cases) {
    // FM_REQ is cleared before each case, so it shows only what this conversion wrote.
    run.arForm[1][FM_REQ].clear();
    std::string value = c.value, message;
    EXPECT_EQ(CheckOutputZokusei(run, run.arForm, 1, c.code, value, message), c.ok)
        << c.code << " " << c.value;
    EXPECT_EQ(value, c.shown) << c.code << " " << c.value;
    EXPECT_EQ(run.arForm[1][FM_REQ], c.req) << c.code << " " << c.value;
    // Every failing case here has code 301, 302 or 306. Code 301 reports "Not 和暦" and the other
    // two report "Not 西暦", followed by the original value.
    if (!c.ok) {
      EXPECT_EQ(message, std::string("エラー ") +
                             (std::string(c.code) == "301" ? "Not 和暦" : "Not 西暦") + " : " +
                             c.value);
    }
  }
  // A 306 item with a link does not take the empty date text.
  run.arForm[1][FM_LINK] = "x.htm";
  std::string value = "年月日", message;
  // The same text passed as a 306 case above, while the item had no link.
  EXPECT_FALSE(CheckOutputZokusei(run, run.arForm, 1, "306", value, message));
}

TEST(AttributeCodes, TextOfACodeComparesAsText) {
  // IsAttr matches the code's exact text, so zero padding, a leading space, a shorter or longer
  // code, or an empty code does not match.
  EXPECT_TRUE(IsAttr("600", attr::Mail));
  EXPECT_TRUE(IsAttr("0", attr::None));
  EXPECT_TRUE(IsAttr("52", attr::Hidden));
  EXPECT_FALSE(IsAttr("0600", attr::Mail));  // a code is its text, not its number
  EXPECT_FALSE(IsAttr("60", attr::Mail));
  EXPECT_FALSE(IsAttr("6000", attr::Mail));
  EXPECT_FALSE(IsAttr("", attr::None));
  EXPECT_FALSE(IsAttr(" 600", attr::Mail));
  static_assert(IsAttr("902", attr::Unconverted), "the comparison is a constant expression");
}

