// SiteCommands: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/SiteCommands.h"

namespace site_generator {

bool CheckSiteType(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return NotBuilt(r, "CheckSiteType", m);
}

bool SetStartPage(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "SetStartPage", m);
}

bool SetMemberInfo(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "SetMemberInfo", m);
}

bool SetStartControl(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return NotBuilt(r, "SetStartControl", m);
}

bool SetBBSInit(OmbraneRun& r, std::string& m) { return NotBuilt(r, "SetBBSInit", m); }

bool CheckStartBBS(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "CheckStartBBS", m);
}

bool YobidashiNinshou(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return NotBuilt(r, "YobidashiNinshou", m);
}

bool MemberShinki(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return NotBuilt(r, "MemberShinki", m);
}

bool UpdateSiteInfo(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "UpdateSiteInfo", m);
}

bool GeneralMakeStartPage(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "GeneralMakeStartPage", m);
}

bool AboutSiteInfo(OmbraneRun& r, const std::string&, const std::string&, const std::string&,
                   std::string& m) {
  return NotBuilt(r, "AboutSiteInfo", m);
}

bool ModelSiteCopy(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "ModelSiteCopy", m);
}

}  // namespace site_generator
