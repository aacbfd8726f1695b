// SiteCommands: the commands that change a site record in the administration register or
// regenerate the start pages after a change of settings (CM_12, CM_40, CM_50, CM_54, CM_60,
// MkSite58, MemNew, About, SiteType and the design commands).
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool CheckSiteType(OmbraneRun& r, const std::string& modelSiteUser, const std::string& siteKey,
                   std::string& message);
bool SetStartPage(OmbraneRun& r, const std::string& modelSiteUser, std::string& message);
bool SetMemberInfo(OmbraneRun& r, const std::string& siteKey, std::string& message);
bool SetStartControl(OmbraneRun& r, const std::string& parameterFile,
                     const std::string& colourPattern, std::string& message);
bool SetBBSInit(OmbraneRun& r, std::string& message);
bool CheckStartBBS(OmbraneRun& r, const std::string& parameterFile, std::string& message);
bool YobidashiNinshou(OmbraneRun& r, const std::string& siteKey, const std::string& clientAddress,
                      std::string& message);
bool MemberShinki(OmbraneRun& r, const std::string& siteUser, const std::string& siteKey,
                  std::string& message);
bool UpdateSiteInfo(OmbraneRun& r, const std::string& siteUser, std::string& message);
bool GeneralMakeStartPage(OmbraneRun& r, const std::string& siteUser, std::string& message);
bool AboutSiteInfo(OmbraneRun& r, const std::string& siteUser, const std::string& parameterFile,
                   const std::string& siteKey, std::string& message);
bool CopyMove(OmbraneRun& r, const std::string& siteUser, std::string keywords,
              std::string description, std::string baseTag);
bool ModelSiteCopy(OmbraneRun& r, const std::string& siteUser, std::string& message);

}  // namespace site_generator
