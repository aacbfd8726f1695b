// RssFeed: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/RssFeed.h"

namespace site_generator {

bool MakeRSSXML(OmbraneRun& r, std::string& m) { return NotBuilt(r, "MakeRSSXML", m); }

}  // namespace site_generator
