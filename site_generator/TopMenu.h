// TopMenu: the top menu of the start pages, with the script for the page head, and the top-menu item
// lists (TopMenu.dat and the photo menu).
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void WriteTopMenu(OmbraneRun& r, bool scriptPass, const std::string& site, const std::string& page,
                  std::string& result);
bool TopMenuTsuika(OmbraneRun& r, const std::string& site, std::string& message);

}  // namespace site_generator
