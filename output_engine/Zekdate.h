// Zekdate: dates of the Japanese era calendar. TZekDate turns era, year of the era, month and day
// into the Gregorian year and tells by a status code whether the date exists and lies within its
// era: 1 valid, 2 era not 1..5, 3 era year below 1, 4 month not 1..12, 5 day not in the month,
// 7 after the end of its era. Eras: 1 明治, 2 大正, 3 昭和, 4 平成 (to 31.4.30), 5 令和 (from
// 2019-05-01). Eras have no lower limit: the first day of every era's first year is accepted.
#pragma once

namespace output_engine {

constexpr int EraCount = 5;

class TZekDate {
 public:
  int Convert(int era, int eraYear, int month, int day);

  bool SetGengou(int era);
  void CalcSeireki();
  int CheckDate();
  int CheckMonth();
  int DaysInMonth(int month) const;
  bool IsLeapYear() const;
  int CheckGengouRange();

  int eraYear = 0;
  int seireki = 0;   // the Gregorian year; 0 when the era year is below 1
  int era = 0;
  int month = 0;
  int day = 0;
  int status = 0;
};

}  // namespace output_engine
