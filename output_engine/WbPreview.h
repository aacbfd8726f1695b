// WbPreview: the item dispatcher and the small routines the item writers share. Every item that
// a record list writes, outside the grid or inside a cell, passes WriteItemData: it decides
// whether the item is shown, puts values in place of the placeholders of its value, link and
// column 6, and hands it to the writer of its type.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteItemData(LantrelRun& run, int index, const std::string& colour);
void GetDefaultRadioValue(LantrelRun& run, int index, std::string& value);
void ConvInputKanrenAlias(LantrelRun& run, int index, std::string& value);
bool HihyoujiItem(LantrelRun& run, int index);

}  // namespace output_engine
