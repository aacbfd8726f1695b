// SiteTables: the small tables of the model site that steer generation: site types
// (SiteType.dat), member levels (UserLevel.dat, the site's or the model site's), error pages
// (Error.dat) and the administration-menu choice (MenuUX.dat), and level names to numbers.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool ReadSampleSite(OmbraneRun& r, std::string& message);
bool GetSiteuserLevel(OmbraneRun& r, const std::string& siteUser, std::string& message);
std::int16_t ChangeUserLevel(OmbraneRun& r, const std::string& level);
bool ReadErrorHTML(OmbraneRun& r, std::string& message);
bool ReadHTMLError(OmbraneRun& r, std::string& message);  // the same, under its own log label
bool ReadKakuchousettei(OmbraneRun& r, const std::string& siteUser, std::string& message);

// The CGI list of the model site (CGIAll.dat with all, else CGISet.dat) into arCGI, with a spare
// record at its end.
bool ReadCGISet(OmbraneRun& r, bool all, const std::string& user, std::string& message);

}  // namespace site_generator
