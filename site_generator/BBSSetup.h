// BBSSetup: the entry definitions of the bulletin boards of a site, one BBS kind or all the
// kinds that the site places on its pages.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool ChangeBBSSettei(OmbraneRun& r, std::int16_t bbsKind, const std::string& siteUser,
                     std::string& message);
bool AllBBSSet(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message);

}  // namespace site_generator
