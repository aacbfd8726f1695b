// Pending: the routines of later units that the record engine already calls (see Pending.h).
// Each does nothing and leaves one trace line saying so, so that a run's log shows which step
// was skipped. Their units replace them one by one. FormatAttr is already the real routine:
// the grid table's attributes need it.
#include "output_engine/Pending.h"

namespace output_engine {

namespace {
void NotBuilt(LantrelRun& run, const char* name) {
  run.log.LogOut(std::string(name) + " : not built yet");
}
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

void FormatAttr(const std::string& name, const std::string& value, std::string& result) {
  result = value.empty() ? std::string() : " " + name + "=\"" + value + "\"";
}

bool DealCheck(LantrelRun& run, TArForm&, int, std::string&) {
  NotBuilt(run, "DealCheck");
  return true;
}

// Until the calculations exist, an item keeps its defined value.
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int, int index, const std::string&,
                     std::string& value, std::string&) {
  NotBuilt(run, "EnzanCheckEntry");
  if (index >= 1 && index < static_cast<int>(table.size())) value = table[index][FM_VALUE];
  return true;
}

void ShuukeiShori(LantrelRun& run) { NotBuilt(run, "ShuukeiShori"); }
void ShowTableFooter(LantrelRun& run) { NotBuilt(run, "ShowTableFooter"); }

bool GetRecordFooter(LantrelRun& run) {
  NotBuilt(run, "GetRecordFooter");
  return false;
}

void AddPageFooter(LantrelRun& run, int, std::string&) { NotBuilt(run, "AddPageFooter"); }
void SetKeyMax(LantrelRun& run, int, int, const std::string&) { NotBuilt(run, "SetKeyMax"); }

bool WriteOutput(LantrelRun& run, int) {
  NotBuilt(run, "WriteOutput");
  return false;
}
bool WriteLabel(LantrelRun& run, int, const std::string&) {
  NotBuilt(run, "WriteLabel");
  return false;
}
bool WriteMemo(LantrelRun& run, int) {
  NotBuilt(run, "WriteMemo");
  return false;
}
bool WriteImage(LantrelRun& run, int) {
  NotBuilt(run, "WriteImage");
  return false;
}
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
