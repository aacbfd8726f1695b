// EntryText: the second reading of a form definition, which tells which fields a data record
// has (every input line defines one record variable, in file order), the page and record texts
// and page size of the entry, and the look-up of an expansion record in the entry's sub data file.
// Page size: the "KS=" argument beats the entry's attribute-820 item, which beats 30.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool ReadEntryText(LantrelRun& run, const std::string& path, std::string& message);
void SetItemNumber(LantrelRun& run, int lineNumber, std::string& reference);
void KaisekiEntryData(LantrelRun& run);
bool YobidashiDataFile(LantrelRun& run, const std::string& folder, std::string& fileName,
                       std::string& message);
bool ReadTenkaiData(LantrelRun& run, const std::string& folder, const std::string& fileName,
                    std::string& message);
void TenkaiRecord(LantrelRun& run, const std::string& text);
void TenkaiStub(int a, int b, const std::string& c);

}  // namespace output_engine
