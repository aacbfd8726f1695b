// Pending: routines of the list header, the record checks, the sums and footers and of the
// item writers that the record engine calls and whose units are not built yet. Each keeps its
// final signature; until its unit replaces it, it writes nothing and says so in one trace line.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// List table: colours, header, table format, next page, one HTML attribute.
void SetTableColor(LantrelRun& run, const TArForm& table, int count, int part, int& colourItem,
                   std::string& background, std::string& colour0, std::string& colour1,
                   std::string& colour2);
void ShowTableHeader(LantrelRun& run, const TArForm& table, int count, std::string& headerOption,
                     bool& footerFlag, short& headerCells, std::string& rowTag);
bool SetTableFormat(LantrelRun& run, int index, const std::string& code, const std::string& value);
void TsuginoPageOut(LantrelRun& run, int doneCount, const std::string& doneKey);
// " name="value"", or empty when the value is empty.
void FormatAttr(const std::string& name, const std::string& value, std::string& result);

// Record checks and calculations.
bool DealCheck(LantrelRun& run, TArForm& table, int count, std::string& message);
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int count, int index,
                     const std::string& label, std::string& value, std::string& message);

// Sums, key range and footers.
void ShuukeiShori(LantrelRun& run);
void ShowTableFooter(LantrelRun& run);
bool GetRecordFooter(LantrelRun& run);
void AddPageFooter(LantrelRun& run, int index, std::string& footer);
void SetKeyMax(LantrelRun& run, int largestKey, int smallestKey, const std::string& nextKey);

// Item writers.
bool WriteOutput(LantrelRun& run, int index);
bool WriteLabel(LantrelRun& run, int index, const std::string& colour);
bool WriteMemo(LantrelRun& run, int index);
bool WriteImage(LantrelRun& run, int index);
bool WriteSelect(LantrelRun& run, int index, const std::string& sourceName);
bool WriteRdGrp(LantrelRun& run, int index, const std::string& sourceName);
bool WriteCheckBox(LantrelRun& run, int index);

}  // namespace output_engine
