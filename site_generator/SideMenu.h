// SideMenu: the side menu of the start pages, with the script for the page head, and the right side box.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, std::string& result);
void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   std::string& result);

}  // namespace site_generator
