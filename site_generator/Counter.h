// Counter: the access-counter tag of a site and the counter host list.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void MakeCounter(OmbraneRun& r, const std::string& counterName, std::string& tag);

}  // namespace site_generator
