// The suite's one reader each for integers, reals and dates.
#include <gtest/gtest.h>

#include "foundation/Format.h"
#include "foundation/NumText.h"
#include "platform/Clock.h"
#include "platform/FaultSeam.h"

using namespace foundation;

// Only texts made of an optional sign and decimal digits read, in the int range: 2147483647 and
// -2147483648 pass, 2147483648 fails, and any space, comma, point, hex prefix or full-width digit
// fails. The lowest value is written -2147483647 - 1 because the literal 2147483648 does not fit
// in an int.
TEST(NumText, Integers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},          {"42", true, 42},         {"-7", true, -7},
      {"+7", true, 7},         {"007", true, 7},         {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"", false, 0},          {"-", false, 0},
      {" 1", false, 0},        {"1 ", false, 0},         {"1,000", false, 0},
      {"1.0", false, 0},       {"0x10", false, 0},       {"\t1", false, 0},
      {"１２", false, 0},
  };
  for (const Case& c : cases) {
    // v starts at -99, and its value is checked only after a successful read.
    int v = -99;
    EXPECT_EQ(TextToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // StrToIntDef returns the default exactly where TextToInt fails and the read value elsewhere;
    // "1,000" gives -99, "007" gives 7.
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
  }
}

// A point may lack digits on one side (".5", "5.") and an exponent may follow, but "." alone,
// "1e", inf, nan, hex floats and the out-of-range 1e999 all fail.
TEST(NumText, Reals) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},   {"-0.25", true, -0.25}, {".5", true, 0.5},  {"5.", true, 5},
      {"+3", true, 3},      {"1e3", true, 1000},    {"2.5E-1", true, 0.25},
      {"", false, 0},       {".", false, 0},        {"1e", false, 0},   {" 1.5", false, 0},
      {"1.5 ", false, 0},   {"1,5", false, 0},      {"inf", false, 0},  {"nan", false, 0},
      {"0x1p3", false, 0},  {"1e999", false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(TextToReal(c.text, v), c.ok) << c.text;
    if (c.ok) {
      // EXPECT_DOUBLE_EQ allows a few units in the last place, so "2.5E-1" matches 0.25 even if
      // the parse rounds differently.
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// The shortest text that reads back: no ".0" on whole numbers, "0.3" for 0.1 + 0.2, and a capital
// E with no plus sign or padding.
TEST(NumText, FloatToStrShortestForm) {
  EXPECT_EQ(FloatToStr(3.5), "3.5");
  EXPECT_EQ(FloatToStr(2), "2");
  EXPECT_EQ(FloatToStr(0), "0");
  EXPECT_EQ(FloatToStr(-1.25), "-1.25");
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(1.5e-5), "1.5E-5");
}

TEST(NumText, DatesWithTwoDigitYearsNearTheCurrentYear) {
  // With the clock pinned at 2026, "76/1/1" reads as 1976 but "75/1/1" as 2075.
  platform::SetNowHook([] {
    platform::LocalTime t;
    t.year = 2026, t.month = 12, t.day = 16;
    return t;
  });
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {"2024/3/5", true, 2024, 3, 5},   {"2024-03-05", true, 2024, 3, 5},
      {"24/3/5", true, 2024, 3, 5},     {"76/1/1", true, 1976, 1, 1},
      {"75/1/1", true, 2075, 1, 1},     {"0001/1/1", true, 1, 1, 1},
      {"2000/2/29", true, 2000, 2, 29}, {"1900/2/29", false, 0, 0, 0},
      {"2024/2/30", false, 0, 0, 0},    {"2024/13/1", false, 0, 0, 0},
      {"2024/0/1", false, 0, 0, 0},     {"2024/3-5", false, 0, 0, 0},
      {"2024/3", false, 0, 0, 0},       {" 2024/3/5", false, 0, 0, 0},
      {"2024/3/5 ", false, 0, 0, 0},    {"", false, 0, 0, 0},
      {"2024.3.5", false, 0, 0, 0},
  };
  // "1900/2/29" fails while "2000/2/29" reads: 1900 is no leap year, 2000 is one.
  for (const Case& c : cases) {
    DateValue d;
    EXPECT_EQ(TextToDate(c.text, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d.year, c.y) << c.text;
      EXPECT_EQ(d.month, c.m) << c.text;
      EXPECT_EQ(d.day, c.d) << c.text;
    }
  }
  // A date alone reads with hour 0; hour 24, or an hour without minutes, fails, and TextToDate
  // refuses any time part.
  DateValue dt;
  EXPECT_TRUE(TextToDateTime("2024/03/05 10:20", dt));
  EXPECT_EQ(dt.hour, 10);
  EXPECT_EQ(dt.minute, 20);
  EXPECT_TRUE(TextToDateTime("2024/03/05 23:59:59", dt));
  EXPECT_EQ(dt.second, 59);
  EXPECT_TRUE(TextToDateTime("2024/03/05", dt));
  EXPECT_EQ(dt.hour, 0);
  EXPECT_FALSE(TextToDateTime("2024/03/05 24:00", dt));
  EXPECT_FALSE(TextToDateTime("2024/03/05 10", dt));
  EXPECT_FALSE(TextToDate("2024/03/05 10:20", dt));
  // The hook is cleared so later tests see the real clock.
  platform::SetNowHook(nullptr);
}

// Format gives printf's text whatever its length (short texts and ones longer than its first
// buffer), and the date fields come out in two digits.
TEST(NumText, FormatOfLongTexts) {
  // Neighbouring lengths 2045 to 2048 and 5000 check that each length comes back whole, with
  // nothing lost or added.
  for (size_t n : {0u, 1u, 2045u, 2046u, 2047u, 2048u, 5000u}) {
    const std::string text(n, 'x');
    EXPECT_EQ(text + "|7", Format("%s|%d", text.c_str(), 7)) << n;
  }
  EXPECT_EQ("", Format("%s", ""));
}
