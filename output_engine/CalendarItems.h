// CalendarItems: the month calendar of a label item of attribute 340 (a grid whose day numbers
// fill a date field of the form, or a list of the month's days with the records of a month list)
// and the day options of a selection item of attribute 340. Both use the run's one calendar
// model, which starts on today's date. Day files lie in the site's data folder: year/month/dd.htm
// for the grid, <value>yyyymmdd.dat for the selection; a value that is no plain name has none.
#pragma once
#include <array>
#include <string>

#include "foundation/FilledText.h"
#include "output_engine/LantrelRun.h"

namespace output_engine {

// The table of the calendar label i, its values apart; name is its FM_VALUE, the date field's
// name. A month list that is there and cannot be read gives no table: its error stands in its
// place.
bool CalendarText(LantrelRun& run, int index, const std::string& name, foundation::FilledText& html);
// The options of the selection item i and "</SELECT>" into the item text buffer; false, without
// the options, when a day file is there and cannot be read (its error goes before the control).
bool SelectCalendar(LantrelRun& run, int index);
void SetupKvCalendar(LantrelRun& run);
void SetVisibleDateLink(LantrelRun& run);
// The month list into list (every kind reads the data folder's ".dat"); a list that is missing
// is logged and leaves list empty. False when it is there and cannot be read: its error is then
// in the item text.
bool GetMonthList(LantrelRun& run, int kind, int year, int month, int count,
                  std::array<std::string, 32>& list);
// A day's cell; its link is front (the front end's address, a value of the link) and link after it.
void MakeCalendarCell(LantrelRun& run, bool isToday, int year, int month, int day,
                      std::string dayText, const std::string& fieldName, const std::string& colour,
                      const std::string& front, std::string link, std::string target,
                      foundation::FilledText& cell);
// The day links' address: the item's own link when it is one ("/", "http://", "https://"), else
// the front end's address (the caller's first argument) in front and the query after it in url.
void MakeCalendarUrl(const LantrelRun& run, const std::string& link, std::string& front, std::string& url);

}  // namespace output_engine
