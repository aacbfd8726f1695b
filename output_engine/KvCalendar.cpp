// KvCalendar: date arithmetic and cell layout of the calendar model (see KvCalendar.h).
#include "output_engine/KvCalendar.h"

#include "output_engine/FmConst.h"
#include "platform/Clock.h"

namespace output_engine {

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
  long w = (days + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

void KvCalendar::UpdateCalendar() {
  int w = WeekdayOf(year_, month_, 1) + 1;  // 1 = Sunday .. 7 = Saturday
  monthOffset_ = 2 - ((w - startOfWeek_ + 7) % 7);
  if (monthOffset_ == 2) monthOffset_ = -5;
  currentColumn_ = (day_ - monthOffset_) % 7;
  currentRow_ = (day_ - monthOffset_) / 7 + 1;
}

int KvCalendar::GetDateElement(int index) const {
  switch (index) {
    case 1: return year_;
    case 2: return month_;
    case 3: return day_;
    default: return -1;
  }
}

bool KvCalendar::SetDateElement(int index, int value) {
  if (value <= 0) return true;
  int y = year_, m = month_, d = day_;
  switch (index) {
    case 1:
      if (value == y) return true;
      y = value;
      break;
    case 2:
      if (value > 12 || value == m) return true;
      m = value;
      break;
    case 3:
      if (value > DaysThisMonth() || value == d) return true;
      d = value;
      break;
    default:
      return true;
  }
  if (d > DaysPerMonth(y, m)) return false;
  year_ = y, month_ = m, day_ = d;
  useCurrentDate_ = false;
  UpdateCalendar();
  Change();
  return true;
}

bool KvCalendar::SetCalendarDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysPerMonth(year, month)) return false;
  year_ = year, month_ = month, day_ = day;
  UpdateCalendar();
  Change();
  return true;
}

void KvCalendar::ChangeMonth(int delta) {
  // Forward from the month's last day, or back from its first day, by delta days: a step of a
  // month either way (a delta of 0 stays in the month).
  int y = year_, m = month_;
  if (delta >= 1) {
    if (++m > 12) m = 1, ++y;
  } else if (delta <= -1) {
    if (--m < 1) m = 12, --y;
  }
  int last = DaysPerMonth(y, m);
  SetCalendarDate(y, m, day_ >= last ? last : day_);
}

void KvCalendar::SetStartOfWeek(int weekday) {
  if (weekday == startOfWeek_ || weekday < 0 || weekday > 6) return;
  startOfWeek_ = weekday;
  UpdateCalendar();
}

void KvCalendar::SetUseCurrentDate(bool value) {
  if (value == useCurrentDate_) return;
  useCurrentDate_ = value;
  if (value) {
    SetToday();
    UpdateCalendar();
  }
}

std::string KvCalendar::CellText(int column, int row) const {
  if (row == 0) return tblWeekday[(startOfWeek_ + column) % 7];
  int n = monthOffset_ + column + (row - 1) * 7;
  if (n < 1 || n > DaysThisMonth()) return std::string();
  return std::to_string(n);
}

}  // namespace output_engine
