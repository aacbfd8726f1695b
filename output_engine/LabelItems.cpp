// LabelItems: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/LabelItems.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

bool WriteLabel(LantrelRun& run, int, const std::string&) {
  NotBuilt(run, "WriteLabel");
  return false;
}

}  // namespace output_engine
