// ListTable: the record-list table: its colours, header row and sort links, the table's own
// attributes, the next-page control, and one HTML attribute for the item writers.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// Colours of the header, the two record rows and the footer; the colour item's index.
void SetTableColor(LantrelRun& run, const TArForm& table, int count, int part, int& colourItem,
                   std::string& background, std::string& colour0, std::string& colour1,
                   std::string& colour2);
// The header row of the record list and the options of its cells.
void ShowTableHeader(LantrelRun& run, const TArForm& table, int count, std::string& headerOption,
                     bool& footerFlag, short& headerCells, std::string& rowTag);
// One attribute of the table-format record of a table.
bool SetTableFormat(LantrelRun& run, int index, const std::string& code, const std::string& value);
// The next-page control after a full page.
void TsuginoPageOut(LantrelRun& run, int doneCount, const std::string& doneKey);
// " name="value"", or empty when the value is empty.
void FormatAttr(const std::string& name, const std::string& value, std::string& result);

}  // namespace output_engine
