// SideMenu: the side menu of the start pages (the rows of the site's top-menu list shown on the
// left, the content sections placed on the left with their short lists, the boards, the member
// block, the feed links, the administration menu and the access counter), with its popup script
// for the page head, and the right side box (feed links and the latest trackbacks).
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// Each menu as the page takes it, its values apart (see MenuText), or written alone.
void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, foundation::FilledText& result);
void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, std::string& result);
void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   foundation::FilledText& result);
void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   std::string& result);

}  // namespace site_generator
