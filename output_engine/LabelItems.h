// LabelItems: label items, with their values, links, menus and calendars by attribute.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteLabel(LantrelRun& run, int index, const std::string& colour);

}  // namespace output_engine
