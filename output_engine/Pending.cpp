// Pending: the record-list routines that the main sequence calls and that are not built yet.
// Each does nothing and leaves one trace line saying so, so that a run's log shows which step
// was skipped. Their units replace them one by one.
#include "output_engine/LantrelRun.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* name) {
  run.log.LogOut(std::string(name) + " : not built yet");
}
}  // namespace

void SetParmVariable(LantrelRun& run, int) { NotBuilt(run, "SetParmVariable"); }

int GetKinshiTagLevel(LantrelRun& run, int, const TArForm&) {
  NotBuilt(run, "GetKinshiTagLevel");
  return 4;
}

bool ReadRecordFile(LantrelRun& run, const std::string&, std::string&) {
  NotBuilt(run, "ReadRecordFile");
  return true;
}

void SetKeyword(LantrelRun& run, const std::string&, int&, std::array<std::string, MaxKeywords>&,
                int) {
  NotBuilt(run, "SetKeyword");
}

void SetHihyoujiItem(LantrelRun& run, const std::string&) { NotBuilt(run, "SetHihyoujiItem"); }

bool ReadEntryText(LantrelRun& run, const std::string&, std::string&) {
  NotBuilt(run, "ReadEntryText");
  return true;
}

void KaisekiEntryData(LantrelRun& run) { NotBuilt(run, "KaisekiEntryData"); }

bool YobidashiDataFile(LantrelRun& run, const std::string&, std::string&, std::string&) {
  NotBuilt(run, "YobidashiDataFile");
  return false;
}

bool ReadDataFile(LantrelRun& run, const std::string&, std::string&) {
  NotBuilt(run, "ReadDataFile");
  return true;
}

}  // namespace output_engine
