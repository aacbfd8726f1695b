// KvCalendar: date arithmetic and cell layout of the calendar model (see KvCalendar.h).
#include "output_engine/KvCalendar.h"

#include "output_engine/FmConst.h"
#include "platform/Clock.h"

namespace output_engine {

// SetToday must run first, because UpdateCalendar derives monthOffset_ from year_ and month_.
KvCalendar::KvCalendar() {
  SetToday();
  UpdateCalendar();
}

void KvCalendar::SetToday() {
  platform::LocalTime t = platform::Now();
  year_ = t.year;
  month_ = t.month;
  day_ = t.day;
}

bool KvCalendar::IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int KvCalendar::DaysPerMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 gives 0 days, so CellText shows no day numbers.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int KvCalendar::WeekdayOf(int year, int month, int day) {
  // Days from 1970-01-01 (a Thursday) in the proleptic Gregorian calendar.
  int y = month <= 2 ? year - 1 : year;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = era * 146097 + doe - 719468;
  // Day 0 is a Thursday, and 4 is Thursday when counting from Sunday as 0.
  long w = (days + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

void KvCalendar::UpdateCalendar() {
  int w = WeekdayOf(year_, month_, 1) + 1;  // 1 = Sunday .. 7 = Saturday
  // A month starting on Wednesday gives w=4 and an offset of -2, so column 3 of row 1 holds day 1.
  // Saturday gives 0 here and an offset of 2, which is remapped to -5 so that column 6 holds day
  // 1.
  monthOffset_ = 2 - ((w + 7) % 7);
  if (monthOffset_ == 2) monthOffset_ = -5;
}

std::string KvCalendar::CellText(int column, int row) const {
  if (row == 0) return tblWeekday[column % 7];
  int n = monthOffset_ + column + (row - 1) * 7;
  if (n < 1 || n > DaysThisMonth()) return std::string();
  return std::to_string(n);
}

}  // namespace output_engine
