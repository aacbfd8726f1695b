// BBSSetup: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/BBSSetup.h"

namespace site_generator {

bool ChangeBBSSettei(OmbraneRun& r, std::int16_t, const std::string&, std::string& m) {
  return NotBuilt(r, "ChangeBBSSettei", m);
}

bool AllBBSSet(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return NotBuilt(r, "AllBBSSet", m);
}

}  // namespace site_generator
