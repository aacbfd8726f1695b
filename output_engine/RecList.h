// RecList: the three lists that the front end hands over in the arguments: the record-list file
// (which record check boxes were ticked on the previous page; read once, then deleted), the
// keywords that restrict a record list, and the items that are not to be shown.
// A relative record-list file name is taken below the installation root and may not leave it.
#pragma once
#include <array>
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool ReadRecordFile(LantrelRun& run, const std::string& fileName, std::string& message);
void SetKeyword(LantrelRun& run, const std::string& text, int& count,
                std::array<std::string, MaxKeywords>& keywords, int highest);
void SetHihyoujiItem(LantrelRun& run, const std::string& text);

// Splits one record-list line into item number, key number and text.
void SplitRecordLine(const std::string& line, int& item, int& keyNumber, std::string& text);

}  // namespace output_engine
