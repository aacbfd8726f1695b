// RecCheck: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/RecCheck.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

bool DealCheck(LantrelRun& run, TArForm&, int, std::string&) {
  NotBuilt(run, "DealCheck");
  return true;
}

// Until the calculations exist, an output item takes the record's value, any other item keeps
// its defined value, and calculations count as permitted (so the sums see the record's values).
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int, int index, const std::string&,
                     std::string& value, std::string&) {
  NotBuilt(run, "EnzanCheckEntry");
  if (index < 1 || index >= static_cast<int>(table.size())) return true;
  const TArFormRow& item = table[index];
  value = (item[FM_TYPE] == "Output" && !item[FM_REQ].empty()) ? item[FM_REQ] : item[FM_VALUE];
  run.EnzanKyoka = true;
  return true;
}

}  // namespace output_engine
