// MemoImage: memo items and image items with their aliases and enlarged pictures.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteMemo(LantrelRun& run, int index);
bool WriteImage(LantrelRun& run, int index);

}  // namespace output_engine
