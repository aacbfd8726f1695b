// SelectItems: selection lists, radio groups and check boxes with their selected states.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteSelect(LantrelRun& run, int index, const std::string& sourceName);
bool WriteRdGrp(LantrelRun& run, int index, const std::string& sourceName);
bool WriteCheckBox(LantrelRun& run, int index);

}  // namespace output_engine
