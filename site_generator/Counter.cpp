// Counter: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/Counter.h"

#include "foundation/LogCommon.h"

namespace site_generator {

void MakeCounter(OmbraneRun& r, const std::string&, std::string& tag) {
  tag.clear();
  r.Log(foundation::NotBuiltYet("MakeCounter"));
}

}  // namespace site_generator
