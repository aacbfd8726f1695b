// SiteSettei: Ombrane's settings (its keys of SetupX.dat), the caller's parameter file
// (ArPrivate), and the site settings record: MkSite.dat loaded into ArSite by KakuninList and
// written back by SaveSetfile (administration register, under its lock), MoveSettei (the site's
// own copy) and SiteNumberSetup (CM_START). Passwords never reach the log or the LIST table.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// The rights line of every site's feeds.
constexpr const char* kRssRightsKey = "RSS_RIGHTS";
constexpr const char* kRssRightsDefault = "All rights reserved.";

bool ReadSetteiFile(OmbraneRun& r, const std::string& site, std::string& message);
bool ReadParmFile(OmbraneRun& r, const std::string& path, std::string& message);
bool KakuninList(OmbraneRun& r, const std::string& loadCommand, const std::string& user,
                 const std::string& key, std::string& message);
bool SaveSetfile(OmbraneRun& r, const std::string& user, const std::string& key,
                 std::string& message);
bool MoveSettei(OmbraneRun& r, const std::string& siteUser, std::string& message);
bool SiteNumberSetup(OmbraneRun& r, const std::string& siteNumber, const std::string& user,
                     std::string& message);

// The register line of the record in ArSite under key: key, then TAB and field 2..295.
std::string SiteRecordLine(const OmbraneRun& r, const std::string& key);
// Fields whose value is a password: never logged, masked in tables.
bool IsPasswordField(int n);

// The site's SSL entry list by the installation's SSL mode (arPath[2]): "メンバー新規" copies the
// model site's list, "全体" writes an empty one (the whole site), any other mode removes it (false).
bool SSLSettei(OmbraneRun& r, std::string& message);

}  // namespace site_generator
