// PopupMenu: the popup menus of the top and side menus. A row of kind "メニュー" of the site's
// top-menu list becomes a cell that opens a popup listing the "サブメニュー" rows after it. The
// page head gets the style block and support functions (through the menu text) and the popup
// function with one case per menu row (through the script text), each piece once per page.
// Titles and addresses from the list are text: each is escaped for every place it passes through
// (script string, then the HTML that the popup function builds), so no row can break the page's
// script or add markup or handlers to it; an address of an unsafe scheme leads nowhere.
#pragma once
#include <string>
#include <vector>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void JavaHeaderWrite(OmbraneRun& r, const std::string& linkBackground,
                     const std::string& subBackground, const std::string& subColour);
void JavaMousePosition(OmbraneRun& r);
void JavaFirstMenu(OmbraneRun& r);
void JavaCaseWrite(OmbraneRun& r, bool sideMode, int caseNo, size_t startRow,
                   const std::vector<std::string>& list, const std::string& layout);
void JavaMenuWrite(OmbraneRun& r);
// The popup's opener; the menus take it as a filled text (the font tag's colour and the title
// values in it), or written alone.
void JavaHontai(OmbraneRun& r, bool sideMode, int caseNo, const std::string& title,
                foundation::FilledText& html, const std::string& left, const std::string& top,
                const foundation::FilledText& font);
void JavaHontai(OmbraneRun& r, bool sideMode, int caseNo, const std::string& title,
                std::string& html, const std::string& left, const std::string& top,
                const foundation::FilledText& font);

// The end of a menu builder's script pass: closes the popup switch and, when a menu row was met,
// writes the style block, the support functions (the mouse-position script on level-1 pages) and
// the end of the popup function. Returns the builder's result, the text for the page head.
std::string JavaScriptPassEnd(OmbraneRun& r, bool menuMet);

}  // namespace site_generator
