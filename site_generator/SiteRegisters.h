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
// A site's group keys as they were before a command rewrote them, so that the command can put
// them back when its next step fails.
struct GroupKeysBefore {
  std::string path, bytes;
  bool existed = false;
};
// False, with the run's fault, when the keys are there and could not be read.
bool KeepGroupKeys(OmbraneRun& r, const std::string& siteKey, GroupKeysBefore& kept);
// Writes the kept keys back (or removes a file that was not there), also in a faulted run.
void PutBackGroupKeys(OmbraneRun& r, const GroupKeysBefore& kept);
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

// name_start and arHTML from html_start.
void DeriveStartPages(OmbraneRun& r);

}  // namespace site_generator
