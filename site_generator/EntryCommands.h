// EntryCommands: the member-system, content, new-member and top-menu entry commands.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool MemberSet(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message);
bool CGISetup(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message);
bool NewMemberShori(OmbraneRun& r, const std::string& siteUser, std::string& message);
bool AddTopMenu(OmbraneRun& r, const std::string& siteUser, std::string& message);

}  // namespace site_generator
