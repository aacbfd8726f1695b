// TopMenu: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/TopMenu.h"

#include "foundation/LogCommon.h"

namespace site_generator {

void WriteTopMenu(OmbraneRun& r, bool, const std::string&, const std::string&,
                  std::string& result) {
  result.clear();
  r.Log(foundation::NotBuiltYet("WriteTopMenu"));
}

bool TopMenuTsuika(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "TopMenuTsuika", m);
}

}  // namespace site_generator
