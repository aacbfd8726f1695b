// TrackBack: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/TrackBack.h"

namespace site_generator {

bool MakeTrackBackEntry(OmbraneRun& r, std::string& m) {
  return NotBuilt(r, "MakeTrackBackEntry", m);
}

}  // namespace site_generator
