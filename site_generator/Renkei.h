// Renkei: reposting of newly published items into the threads of linked sites.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool RenkeiShori(OmbraneRun& r, const std::string& parameterFile, const std::string& command,
                 const std::string& siteUser, std::string& message);

}  // namespace site_generator
