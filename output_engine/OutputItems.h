// OutputItems: items of type Output: values shown at output time, file dates, record counts,
// file lists and menus.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteOutput(LantrelRun& run, int index);

}  // namespace output_engine
