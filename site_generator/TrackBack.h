// TrackBack: the trackback entry definitions of a site.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool MakeTrackBackEntry(OmbraneRun& r, std::string& message);

}  // namespace site_generator
