// NumText: the one integer reader, the one real-number reader and the one date reader of the
// suite. Every unit that turns text into a number or a date goes through these, so a value that
// one program accepts is accepted the same way everywhere.
//   Integers: an optional "+" or "-", then decimal digits, 32-bit range; no blanks, no grouping
//   commas, no hexadecimal.
//   Reals: an optional sign, digits with an optional "." and fraction (".5" and "5." too), an
//   optional exponent ("e" or "E", optional sign, digits); no blanks, no grouping commas.
//   Dates: year, month and day separated by "/" or "-" (the same one twice), each 1 to 4
//   digits; a year of one or two digits lies in the hundred years that start fifty years before
//   the current year (in 2026: 76 is 1976, 75 is 2075). A date and time adds a blank and
//   hh:nn or hh:nn:ss. The date must exist (Gregorian leap years).
#pragma once
#include <string>

namespace foundation {

bool TextToInt(const std::string& text, int& value);
// The value of an integer text; def when the text is not one.
int StrToIntDef(const std::string& text, int def);

bool TextToReal(const std::string& text, double& value);
// A real number in its shortest form of up to 15 significant digits: "3.5", "2", "1E20",
// "1.5E-5".
std::string FloatToStr(double value);

struct DateValue {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool TextToDate(const std::string& text, DateValue& date);
// A date, optionally followed by one blank and a time of day.
bool TextToDateTime(const std::string& text, DateValue& date);

}  // namespace foundation
