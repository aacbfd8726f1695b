// RecCheck: the checks of one record item by item, with the group-required checks, the
// calculations and the environment values.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool DealCheck(LantrelRun& run, TArForm& table, int count, std::string& message);
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int count, int index,
                     const std::string& label, std::string& value, std::string& message);

}  // namespace output_engine
