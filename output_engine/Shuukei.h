// Shuukei: what the record engine writes around the records of a page: the running totals of
// the summed items and the sum row that shows them, the record and page footers with their
// submit and reset buttons, and the two hidden fields with the range of record keys on the page,
// which the front end uses to move between pages.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// Adds the record's values of the summed items to their totals (after its calculations).
void ShuukeiShori(LantrelRun& run);
// The cell text before its "@", followed by the total of the item the "@" names.
void ReplaceSumRecord(LantrelRun& run, const std::string& cell, std::string& result);
// The sum row, written after the header and before the first record of the page...
void ShowTableFooter(LantrelRun& run);
// ...and filled with the page's totals in the same place once the records are written.
void FillTableFooter(LantrelRun& run);
// Appends the first shown record-footer item (204) to the page-footer text; false when none.
bool GetRecordFooter(LantrelRun& run);
// Appends the text of a page-footer item: a label's value or a button.
void AddPageFooter(LantrelRun& run, int index, foundation::FilledText& footer);
// A submit or reset button, its record key and caption values of its attributes.
void GetWriteSubmit(LantrelRun& run, int index, foundation::FilledText& button);
// The hidden fields SYSKEYMAX and SYSKEYMIN.
void SetKeyMax(LantrelRun& run, int largestKey, int smallestKey, const std::string& nextKey);

}  // namespace output_engine
