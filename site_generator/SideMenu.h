// SideMenu: the side menu of the start pages (the rows of the site's top-menu list shown on the
// left, the content sections placed on the left with their short lists, the boards, the member
// block, the feed links, the administration menu and the access counter), with its popup script
// for the page head, and the right side box (feed links and the latest trackbacks).
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, std::string& result);
void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   std::string& result);
bool SideAbout(OmbraneRun& r, const std::string& site, const std::string& layout,
               const std::string& font, std::string& text);
bool SideWhats(OmbraneRun& r, const std::string& site, const std::string& layout,
               const std::string& font, std::string& text);

}  // namespace site_generator
