// SiteGenerate: CM_GEN's generation of a member site from its record in the administration
// register: folders and copied files, first registers, entry definitions, start pages, the
// site's own settings record and its bulletin boards. The site's Data folder appears first,
// since the settings tool waits for it. A step the site cannot work without fails the command.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool Generate(OmbraneRun& r, bool reload, const std::string& siteKey, std::string& message);

}  // namespace site_generator
