// Shuukei: the sums of a record list, its key range and its footers.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

void ShuukeiShori(LantrelRun& run);
void ShowTableFooter(LantrelRun& run);
bool GetRecordFooter(LantrelRun& run);
void AddPageFooter(LantrelRun& run, int index, std::string& footer);
void SetKeyMax(LantrelRun& run, int largestKey, int smallestKey, const std::string& nextKey);

}  // namespace output_engine
