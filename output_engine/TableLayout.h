// TableLayout: the grid of a record. For each table number the cells of the entry's cell block
// are walked in number order; a new row starts whenever the computed row changes, and each cell
// writes its opening tag, its items through the item dispatcher and its closing tag. Items of
// attribute 397 open a nested table. A table's text is collected and goes to the page as one line.
// Limits: at most 100 tables per record (a guard against a runaway layout, which a normal page of
// many records and tables never reaches); a nested table is produced in every record.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

constexpr int MaxTablesPerRecord = 100;

bool ProduceTABLE(LantrelRun& run, int tableNumber);
bool HyoujiItem(LantrelRun& run, const std::string& members, int tableNumber);
bool CellToRowCol(LantrelRun& run, int tableNumber, int cellNumber, int& row, int& column);
void SetFormatTDParm(LantrelRun& run, TDParm cell, std::string& tag);
void AddParmString(LantrelRun& run, std::string& text, const std::string& parameter);
void GetItemColour(LantrelRun& run, const std::string& option, std::string& colour);
void SetTableParm(LantrelRun& run, short tableNumber, std::string& attributes);
// Shows again, after the record, the nested-table items that the record's layout produced.
void RestoreNestedTables(LantrelRun& run);

}  // namespace output_engine
