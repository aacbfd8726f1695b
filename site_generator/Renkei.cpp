// Renkei: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/Renkei.h"

namespace site_generator {

bool RenkeiShori(OmbraneRun& r, const std::string&, const std::string&, const std::string&,
                 std::string& m) {
  return NotBuilt(r, "RenkeiShori", m);
}

}  // namespace site_generator
