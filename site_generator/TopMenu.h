// TopMenu: the top menu of the start pages (links to the content sections, the rows of the site's
// top-menu list, some opening popups, the boards, the member functions, the administration menu,
// the feed and the right-menu switch), with its popup script for the page head; the pieces that
// the side menu shares (member block, layout filter, short content lists); and the top-menu item
// lists (TopMenu.dat and the photo menu U-PhMenu.dat), loaded once per page-generation run.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// The menu as the page takes it, its values apart (see MenuText), or written alone.
void WriteTopMenu(OmbraneRun& r, bool scriptPass, const std::string& site, const std::string& page,
                  foundation::FilledText& result);
void WriteTopMenu(OmbraneRun& r, bool scriptPass, const std::string& site, const std::string& page,
                  std::string& result);
void AddMemberLink(OmbraneRun& r, bool sideMode, const std::string& site,
                   const std::string& headingOpen, const std::string& headingClose,
                   const std::string& itemOpen, const std::string& itemClose,
                   const foundation::FilledText& loginFont, const foundation::FilledText& titleStyle,
                   const foundation::FilledText& itemFont, const std::string& layout);
bool IsLayoutTarget(const OmbraneRun& r, const std::string& layouts);
bool WhatsWrite(OmbraneRun& r, int kind, const std::string& site, const std::string& file,
                const std::string& entry, const foundation::FilledText& itemFont,
                const std::string& layout);
bool GyoujiOut(OmbraneRun& r, int kind, const std::string& site, const std::string& entry,
               const foundation::FilledText& sideFont, const foundation::FilledText& titleStyle,
               const foundation::FilledText& itemFont, const std::string& layout, SortedList& list);
bool TBWrite(OmbraneRun& r, int kind, const std::string& site, const std::string& file,
             const std::string& before, const foundation::FilledText& itemFont,
             const std::string& after);

bool TopMenuTsuika(OmbraneRun& r, const std::string& site, std::string& message);
bool ExtraMenuURL(OmbraneRun& r, const std::string& site, const std::string& file,
                  std::string& message);
bool ShashinMenuURL(OmbraneRun& r, const std::string& site, const std::string& file,
                    std::string& message);

// The level rule of the menus: a piece whose level field names level n is shown on a page of
// level curLevel when n is 0 or n >= curLevel.
bool LevelPasses(OmbraneRun& r, const std::string& levelField);
// "<Font color="<colour>">", the colour a value of the tag, or with the fallback colour when
// colour is empty. The font tags and title styles of the menus are filled texts: a setting in
// them stays a value until the page it goes into is read.
foundation::FilledText FontTag(const std::string& colour, const char* fallback);

// A content section of the menus: its caption field, and position field, level field and entry
// of its first link (the section) and its second link (its write or change page).
struct MenuSection {
  std::int16_t kind, section;
  int caption;
  int position1, level1;
  const char* entry1;
  int position2, level2;
  const char* entry2Top;
  const char* entry2Side;
  const char* suffix;
};
// In the order in which both menus append them.
enum MenuSectionIndex { kSiteInfo, kWhatsNew, kEvents, kTreeColumn, kColumn, kLinks, kSchedule,
                        kProjects, kMenuSectionCount };
extern const MenuSection kMenuSections[kMenuSectionCount];

}  // namespace site_generator
