// OutputItems: items of type Output (a value shown at output time, the modification time or the
// line count of a related data file, a table of the files that match a pattern) and the small
// link routines that menus and the link writer share. Everything goes to the item text buffer.
// File names taken from values are plain names of the data folder; any other shows as missing.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// True when the item's value was written; false for the table definitions and the file figures.
bool WriteOutput(LantrelRun& run, int index);
// The table of the files matching the item's pattern, newest first.
void ShowMatchingFile(LantrelRun& run, int index);
// The number of lines of the file; 0 when it is missing, -1 when it is there and cannot be
// opened or read to its end.
int GetFileRecordCount(LantrelRun& run, const std::string& path);
// Field n (from 1) of the file's first line, or of its last line when firstLineOnly is false.
// Absent or Failed (no value) when the file is missing or could not be read to its end.
[[nodiscard]] platform::FileAnswer GetFileField(const std::string& path, int field,
                                                bool firstLineOnly, std::string& value);
// A text beginning with a date yyyymmdd becomes "yyyy/mm/dd"; any other stays as it is.
void FormatFileDate(std::string& text);
// The digits of text from pos on (at most maxDigits) as a number; false when there are none.
bool ReadDigits(const std::string& text, size_t& pos, size_t maxDigits, int& value);
// "menu 3 x" -> "menu&Val=3;x;".
void AddValParm(const std::string& list, std::string& parameter);
// One menu anchor, preceded by its number and a blank when the number is not negative.
void MenuDisplay(LantrelRun& run, int number, const std::string& address, const std::string& text,
                 std::string& result, const std::string& target);

}  // namespace output_engine
