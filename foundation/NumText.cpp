// NumText: the suite's readers of numbers and dates (see NumText.h).
#include "foundation/NumText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"

namespace foundation {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from pos; the count taken.
size_t Digits(const std::string& s, size_t pos) {
  // Counts only; pos is not moved, and a pos at or past the end gives 0.
  size_t n = 0;
  while (pos + n < s.size() && IsDigit(s[pos + n])) ++n;
  return n;
}

// A run of 1..maxDigits digits from pos as a number; false when there is none or it is longer.
bool Field(const std::string& s, size_t& pos, size_t maxDigits, int& value) {
  size_t n = Digits(s, pos);
  if (n == 0 || n > maxDigits) return false;
  value = 0;
  // At most four digits reach here in every call, so the value stays within 0..9999 and cannot
  // overflow.
  for (size_t k = 0; k < n; ++k) value = value * 10 + (s[pos + k] - '0');
  pos += n;
  return true;
}

bool ReadDatePart(const std::string& s, size_t& pos, DateValue& d) {
  size_t start = pos;
  int y = 0, m = 0, day = 0;
  if (!Field(s, pos, 4, y)) return false;
  size_t yearDigits = pos - start;
  if (pos >= s.size() || (s[pos] != '/' && s[pos] != '-')) return false;
  // The separator is kept so the second one must match it: "2024/05-01" is refused.
  char sep = s[pos++];
  if (!Field(s, pos, 4, m) || pos >= s.size() || s[pos] != sep) return false;
  ++pos;
  if (!Field(s, pos, 4, day)) return false;
  // Counted by digits typed, so "0076" is read as year 76, while "76" is moved into the window.
  if (yearDigits <= 2) {
    // The hundred years that start fifty years before the current year.
    int base = platform::Now().year - 50;
    // Example with base 1976 (current year 2026): year 5 becomes 1905, which lies below the base,
    // so 100 is added and it is 2005.
    y += base / 100 * 100;
    if (y < base) y += 100;
  }
  // A month outside 1..12 makes DaysInMonth return 0, so any day fails the check and no separate
  // month test is needed.
  if (y < 1 || y > 9999 || day < 1 || day > DaysInMonth(y, m)) return false;
  d.year = y;
  d.month = m;
  d.day = day;
  d.hour = d.minute = d.second = 0;
  return true;
}
}  // namespace

bool TextToInt(const std::string& text, int& value) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t n = Digits(text, pos);
  // A lone sign (no digits) and any trailing character, blank included, are refused here before
  // strtoll sees the text.
  if (n == 0 || pos + n != text.size()) return false;
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  // Digits past the range of long long set ERANGE; the bounds check covers values that fit long
  // long but not int.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToIntDef(const std::string& text, int def) {
  int v = 0;
  return TextToInt(text, v) ? v : def;
}

bool TextToReal(const std::string& text, double& value) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t whole = Digits(text, pos);
  pos += whole;
  size_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    fraction = Digits(text, pos);
    pos += fraction;
  }
  // "+", "." and "-." have no digits at all and are refused; ".5" and "5." pass.
  if (whole + fraction == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t e = Digits(text, pos);
    if (e == 0) return false;
    pos += e;
  }
  if (pos != text.size()) return false;
  double v = std::strtod(text.c_str(), nullptr);
  // A syntactically valid text can still overflow, as "1e999" does, and strtod then returns
  // infinity, which is refused.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string FloatToStr(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s = buf;
  // "1.5E-05" -> "1.5E-5", "1E+20" -> "1E20".
  size_t e = s.find('E');
  // Negative zero prints as "-0" and is given back as "0".
  if (e == std::string::npos) return s == "-0" ? "0" : s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TextToDate(const std::string& text, DateValue& date) {
  size_t pos = 0;
  DateValue d;
  // ReadDatePart stops after the day; any text left after it, a time included, is refused here.
  if (!ReadDatePart(text, pos, d) || pos != text.size()) return false;
  date = d;
  return true;
}

bool TextToDateTime(const std::string& text, DateValue& date) {
  size_t pos = 0;
  DateValue d;
  if (!ReadDatePart(text, pos, d)) return false;
  // With no time part, hour, minute and second keep the zeros ReadDatePart set.
  if (pos < text.size()) {
    if (text[pos] != ' ') return false;
    ++pos;
    int h = 0, n = 0, s = 0;
    if (!Field(text, pos, 2, h) || pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    if (!Field(text, pos, 2, n)) return false;
    if (pos < text.size()) {
      if (text[pos] != ':') return false;
      ++pos;
      if (!Field(text, pos, 2, s)) return false;
    }
    // Fields are one or two digits, so they cannot be negative; only the upper bounds need
    // checking, and seconds stay 0 when omitted.
    if (pos != text.size() || h > 23 || n > 59 || s > 59) return false;
    d.hour = h;
    d.minute = n;
    d.second = s;
  }
  date = d;
  return true;
}

}  // namespace foundation
