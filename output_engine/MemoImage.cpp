// MemoImage: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/MemoImage.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

bool WriteMemo(LantrelRun& run, int) {
  NotBuilt(run, "WriteMemo");
  return false;
}

bool WriteImage(LantrelRun& run, int) {
  NotBuilt(run, "WriteImage");
  return false;
}

}  // namespace output_engine
