// SideMenu: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/SideMenu.h"

#include "foundation/LogCommon.h"

namespace site_generator {

void WriteSideMenu(OmbraneRun& r, bool, const std::string&, const std::string&,
                   std::string& result) {
  result.clear();
  r.Log(foundation::NotBuiltYet("WriteSideMenu"));
}

void RightSideMenu(OmbraneRun& r, const std::string&, const std::string&, std::string& result) {
  result.clear();
  r.Log(foundation::NotBuiltYet("RightSideMenu"));
}

}  // namespace site_generator
