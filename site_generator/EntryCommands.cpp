// EntryCommands: not built yet. Each routine keeps its final signature, so callers are wired already;
// a command that reaches one answers NG saying it is not available, and a generation step that
// calls one goes on without it.
#include "site_generator/EntryCommands.h"

namespace site_generator {

bool MemberSet(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return NotBuilt(r, "MemberSet", m);
}

bool CGISetup(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return NotBuilt(r, "CGISetup", m);
}

bool NewMemberShori(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "NewMemberShori", m);
}

bool AddTopMenu(OmbraneRun& r, const std::string&, std::string& m) {
  return NotBuilt(r, "AddTopMenu", m);
}

}  // namespace site_generator
