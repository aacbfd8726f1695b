// KvCalendar: the calendar model of the calendar items. It holds one date and lays out that
// date's month as 7 columns by 7 rows: row 0 the day names, rows 1 to 6 the day numbers, column 0
// Sunday. It starts on today's date of the platform clock. A plain class: nothing of it is ever
// shown, only its date arithmetic and cell texts are used. The pages carry buttons for the month
// before and after, but no answer of them is read back, so every calendar shows today's month.
#pragma once
#include <string>

namespace output_engine {

class KvCalendar {
 public:
  KvCalendar();  // today's date

  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  // Row 0 the day names from Sunday; rows 1 to 6 the day numbers, empty outside the month.
  std::string CellText(int column, int row) const;

  static int DaysPerMonth(int year, int month);
  static bool IsLeapYear(int year);
  int DaysThisMonth() const { return DaysPerMonth(year_, month_); }
  // 0 = Sunday .. 6 = Saturday.
  static int WeekdayOf(int year, int month, int day);

 private:
  void SetToday();
  void UpdateCalendar();

  int year_ = 1, month_ = 1, day_ = 1;
  int monthOffset_ = 1;  // the day number column 0 of row 1 would hold (-5 to 1)
};

}  // namespace output_engine
