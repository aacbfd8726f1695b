// EntryCopy: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/EntryCopy.h"

namespace site_generator {

bool MakeCGI(OmbraneRun& r, const std::string&, std::string& m) { return NotBuilt(r, "MakeCGI", m); }

bool CopyEntry(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "CopyEntry", m);
}

bool CopyShashinEntry(OmbraneRun& r, std::string& m) { return NotBuilt(r, "CopyShashinEntry", m); }

}  // namespace site_generator
