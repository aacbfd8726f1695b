// SelectItems: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/SelectItems.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

bool WriteSelect(LantrelRun& run, int, const std::string&) {
  NotBuilt(run, "WriteSelect");
  return false;
}

bool WriteRdGrp(LantrelRun& run, int, const std::string&) {
  NotBuilt(run, "WriteRdGrp");
  return false;
}

bool WriteCheckBox(LantrelRun& run, int) {
  NotBuilt(run, "WriteCheckBox");
  return false;
}

}  // namespace output_engine
