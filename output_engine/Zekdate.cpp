// Zekdate: era dates (see Zekdate.h).
#include "output_engine/Zekdate.h"

#include "foundation/NumText.h"

namespace output_engine {

namespace {
// One row for each era, indexed by era - 1; the last* fields give the era's final day as era year,
// month and day, and they serve only as the upper bound.
struct EraRow {
  int offset;  // Gregorian year = era year + offset
  int lastYear, lastMonth, lastDay;
};
constexpr EraRow kEras[EraCount] = {
    {1867, 45, 7, 30},   // 明治
    {1911, 15, 12, 25},  // 大正
    {1925, 64, 1, 7},    // 昭和
    {1988, 31, 4, 30},   // 平成
    {2018, 99, 12, 31},  // 令和
};
}  // namespace

// An era outside 1..5 returns 2 from SetGengou and leaves the previous date's fields as they were.
// Otherwise the date is stored, its Gregorian year derived, and then checked.
int TZekDate::Convert(int newEra, int newEraYear, int newMonth, int newDay) {
  status = 1;
  if (!SetGengou(newEra)) return status;
  eraYear = newEraYear;
  month = newMonth;
  day = newDay;
  CalcSeireki();
  return CheckGengouRange();
}

bool TZekDate::SetGengou(int newEra) {
  if (newEra < 1 || newEra > EraCount) {
    status = 2;
    return false;
  }
  era = newEra;
  return true;
}

// Example: era 4, year 2 gives 2 + 1988 = 1990. An era year below 1 gives 0, which CheckDate
// reports as 3.
void TZekDate::CalcSeireki() { seireki = eraYear < 1 ? 0 : eraYear + kEras[era - 1].offset; }

int TZekDate::CheckMonth() { return (month < 1 || month > 12) ? 4 : 1; }

int TZekDate::CheckDate() {
  if (seireki < 1) return status = 3;
  if (CheckMonth() != 1) return status = 4;
  // The day limit follows the Gregorian year, so February 29 passes only in a leap year.
  if (day < 1 || day > DaysInMonth(month)) return status = 5;
  return status = 1;
}

int TZekDate::DaysInMonth(int m) const { return foundation::DaysInMonth(seireki, m); }

bool TZekDate::IsLeapYear() const { return foundation::IsLeapYear(seireki); }

int TZekDate::CheckGengouRange() {
  if (CheckDate() != 1) return status;
  const EraRow& e = kEras[era - 1];
  // Compares year, then month, then day against the era's last day. For era 4 (31, 4, 30), year
  // 31, month 5, day 1 is after the end, so the status is 7.
  bool after = eraYear != e.lastYear   ? eraYear > e.lastYear
               : month != e.lastMonth ? month > e.lastMonth
                                      : day > e.lastDay;
  return status = after ? 7 : 1;
}

}  // namespace output_engine
