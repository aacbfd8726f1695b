// RecCommon: the record engine. It reads a data file line by line, passes over the lines that
// earlier pages showed, keeps the records holding a keyword, moves each record's fields into the
// items through the entry's record variables and writes the record: header items, items above
// the grid, the grid tables, items below it and footer items, all into the page buffer.
// The next-page control hands on the line after the last line read, so pages neither repeat nor
// skip records (with keywords as well). Traces name a record by its key, never by its line.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool ReadDataFile(LantrelRun& run, const std::string& path, std::string& message);
void DealRec(LantrelRun& run, const std::string& key, const std::string& nextKey,
             const std::string& line, bool& tableOpen);
void MoveDataToOutput(LantrelRun& run, const std::string& line);
// The field-number reference "%n".
bool GetNarabijun(LantrelRun& run, const std::string& text, std::string& result);
bool CheckZokuseiValueClear(LantrelRun& run, int index);
void EnzanShori(LantrelRun& run);
bool CheckRecordValid(LantrelRun& run, std::string& message);
void OutItemsByAttr(LantrelRun& run, int code);
void NonTableItem(LantrelRun& run, const std::string& rowText);
bool WriteWebItem(LantrelRun& run, int index);
void TableDealItemHyouji(LantrelRun& run);
bool ExistKeyword(LantrelRun& run, const std::string& line);
bool IsAttr380or381(const std::string& code);


}  // namespace output_engine
