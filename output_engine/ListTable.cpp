// ListTable: not built yet. Each routine keeps its final signature, does nothing and leaves one
// trace line saying so, so that a run's log shows which step was skipped.
#include "output_engine/ListTable.h"

#include "foundation/LogCommon.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* routine) { run.log.LogOut(foundation::NotBuiltYet(routine)); }
}  // namespace

void SetTableColor(LantrelRun& run, const TArForm&, int, int, int&, std::string&, std::string&,
                   std::string&, std::string&) {
  NotBuilt(run, "SetTableColor");
}

void ShowTableHeader(LantrelRun& run, const TArForm&, int, std::string&, bool&, short&,
                     std::string&) {
  NotBuilt(run, "ShowTableHeader");
}

bool SetTableFormat(LantrelRun& run, int, const std::string&, const std::string&) {
  NotBuilt(run, "SetTableFormat");
  return false;
}

void TsuginoPageOut(LantrelRun& run, int, const std::string&) { NotBuilt(run, "TsuginoPageOut"); }

// Already the real routine: the grid table's attributes need it.
void FormatAttr(const std::string& name, const std::string& value, std::string& result) {
  result = value.empty() ? std::string() : " " + name + "=\"" + value + "\"";
}

}  // namespace output_engine
