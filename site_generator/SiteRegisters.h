// SiteRegisters: the small registers of a member site and the group keys: Members.dat, the
// group-key files (<site>NsData.dat in the administration site, NsData.dat in the site), the
// site list NsMember.dat, the operation options MbSite.dat, and the site's SSL mode.
// A regenerated site keeps its members: only the administrator's line "0001" is rewritten.
#pragma once
#include <string>
#include <vector>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool CHeckUserLeverl(OmbraneRun& r, const std::string& siteUser, const std::string& id,
                     const std::string& password, std::string& message,
                     const std::string& requiredLevel);
bool CheckNinshouGroup(OmbraneRun& r, int mode, const std::string& siteKey,
                       std::vector<std::string>& list, std::string& message);
bool SetKanrishaInfo(OmbraneRun& r, const std::string& key, const std::string& password,
                     std::string& message);
bool SetDefaultNinshou(OmbraneRun& r, const std::string& siteKey, std::vector<std::string>& list,
                       std::string& message);
bool SetNinshouCGI(OmbraneRun& r, std::string& message);
bool WriteNinshouLogin(OmbraneRun& r, const std::string& siteFolder);
bool WriteMemberList(OmbraneRun& r, const std::string& siteFolder, const std::string& nickname,
                     std::string& message);
bool AddUserList(OmbraneRun& r, const std::string& siteUser, const std::string& nickname,
                 std::string& message);
bool CopyMbSiteFile(OmbraneRun& r, const std::string& siteUser);
bool GetMbSiteInfo(OmbraneRun& r, std::string& message);
void SetListCount(OmbraneRun& r, const std::string& rest);
bool SSLSettei(OmbraneRun& r, std::string& message);

// name_start and arHTML from html_start.
void DeriveStartPages(OmbraneRun& r);

}  // namespace site_generator
