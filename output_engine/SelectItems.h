// SelectItems: selection lists, radio groups and check boxes with their selected states.
// A selection or radio group takes its choices from the Option or Radio items that follow it in
// the item table, or from an outside source by attribute code (450 and 256 an option data file,
// 340 the calendar's days, 452 a module and 903 an entry definition, 453 the site's data files).
// A check box is ticked by its value (normalised by attribute code) and, in a record list, by
// the record-list file's entry for its item and record.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteSelect(LantrelRun& run, int index, const std::string& sourceName);
void OptionWrite(LantrelRun& run, int index, std::string current);
bool WriteRdGrp(LantrelRun& run, int index, const std::string& sourceName);
// The Radio items that follow the group; columns buttons a line (the count starts at 0).
bool RadioWrite(LantrelRun& run, int index, const std::string& current,
                const std::string& groupAttr, int columns);
// The text before its first "<" (all of it when it holds none).
void TextBeforeTag(const std::string& text, std::string& part);
bool WriteCheckBox(LantrelRun& run, int index);
// The record-list entry of an item for the key number after the first "-" of key.
bool SearchItemRecord(const LantrelRun& run, int item, const std::string& key, std::string& text);

}  // namespace output_engine
