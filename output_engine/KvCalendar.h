// KvCalendar: the calendar model of the calendar items. It holds one date and lays out that
// date's month as 7 columns by 7 rows: row 0 the day names, rows 1 to 6 the day numbers, column 0
// the weekday StartOfWeek (0 = Sunday). It starts on today's date of the platform clock. A plain
// class: nothing of it is ever shown, only its date arithmetic and cell texts are used.
#pragma once
#include <functional>
#include <string>

namespace output_engine {

class KvCalendar {
 public:
  KvCalendar();  // today's date, UseCurrentDate true, StartOfWeek 0

  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  // 1 the year, 2 the month, 3 the day; -1 for any other index.
  int GetDateElement(int index) const;
  // Values of 0 or below, months above 12, days beyond the month and unchanged values are
  // ignored (true). A year or month that leaves the day outside its month is no date: the date
  // stays and the answer is false.
  bool SetDateElement(int index, int value);
  bool SetCalendarDate(int year, int month, int day);  // false when it is no date
  void PrevMonth() { ChangeMonth(-1); }
  void NextMonth() { ChangeMonth(1); }

  int StartOfWeek() const { return startOfWeek_; }
  void SetStartOfWeek(int weekday);
  bool UseCurrentDate() const { return useCurrentDate_; }
  void SetUseCurrentDate(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  std::function<void()> OnChange;

  // The day number column 0 of row 1 would hold (-5 to 1).
  int MonthOffset() const { return monthOffset_; }
  // The cell holding the date's day.
  int CurrentColumn() const { return currentColumn_; }
  int CurrentRow() const { return currentRow_; }
  std::string CellText(int column, int row) const;

  static int DaysPerMonth(int year, int month);
  static bool IsLeapYear(int year);
  int DaysThisMonth() const { return DaysPerMonth(year_, month_); }
  // 0 = Sunday .. 6 = Saturday.
  static int WeekdayOf(int year, int month, int day);

 private:
  void ChangeMonth(int delta);
  void SetToday();
  void UpdateCalendar();
  void Change() {
    if (OnChange) OnChange();
  }

  int year_ = 1, month_ = 1, day_ = 1;
  int monthOffset_ = 1;
  int currentColumn_ = 0, currentRow_ = 1;
  int startOfWeek_ = 0;
  bool useCurrentDate_ = true;
  bool readOnly_ = false;
};

}  // namespace output_engine
