// Shuukei: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/Shuukei.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

void ShuukeiShori(LantrelRun& run) { NotBuilt(run, "ShuukeiShori"); }
void ShowTableFooter(LantrelRun& run) { NotBuilt(run, "ShowTableFooter"); }

bool GetRecordFooter(LantrelRun& run) {
  NotBuilt(run, "GetRecordFooter");
  return false;
}

void AddPageFooter(LantrelRun& run, int, std::string&) { NotBuilt(run, "AddPageFooter"); }
void SetKeyMax(LantrelRun& run, int, int, const std::string&) { NotBuilt(run, "SetKeyMax"); }

}  // namespace output_engine
