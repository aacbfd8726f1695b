// Settings: settings, log and site paths of a Lantrel run (see Settings.h).
#include "output_engine/Settings.h"

#include "foundation/SetupFile.h"
#include "foundation/jString.h"
#include "platform/ProgramStart.h"

namespace output_engine {

namespace {
bool HasSeparator(const std::string& path) {
  // A path counts as already holding a folder when it contains "/" or "\".
  return path.find('/') != std::string::npos ||
         foundation::jFind("\\", path) != std::string::npos;
}
}  // namespace

bool ReadSystemSetup(LantrelRun& run, int mode, const std::string& logName,
                     std::string& message, bool enterInstallation) {
  foundation::SetupValues setup;
  const platform::FileAnswer read = setup.Read(kSetupFileName, foundation::SetupParse::RestOfLine);
  // ROOT is set only from a file that was read, so the installation check below sees the ROOT the
  // run already had when the file is absent or unreadable.
  if (read == platform::FileAnswer::Present) run.ROOT = setup.Get("ROOT");
  // The installation check comes before the read result is reported. A refused run therefore
  // returns with an empty message even when the settings file is missing.
  if (enterInstallation && !platform::EnterInstallation("Lantrel", run.ROOT)) {
    run.refused = true;
    message.clear();
    return false;
  }
  switch (read) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = std::string("システム設定ファイルが見つかりません..　") + kSetupFileName;
      return false;
    case platform::FileAnswer::Failed:
      // There and unreadable: the run answers that instead of going on without its settings.
      run.setupUnread = kSetupFileName;
      message = std::string("Cannot Read : ") + kSetupFileName;
      return false;
  }
  run.USERDIR = setup.Get("USERDIR");
  run.SMTP_FROM = setup.Get("SMTP_FROM");
  // The log opens only after the settings are read, under that ROOT. An empty log name opens none.
  if (!logName.empty()) run.log.LogOpen(mode, run.ROOT + "/LOG/" + logName);
  return true;
}

void SetUpEntryDir(LantrelRun& run, const std::string& siteUser, std::string& entryDir,
                   std::string& dataDir) {
  // The default is stored back into run, so MakeModuleName and later calls see it too.
  if (run.USERDIR.empty()) run.USERDIR = run.ROOT + "/User";
  entryDir = run.USERDIR + "/" + siteUser + "/" + "Entry";
  dataDir = run.USERDIR + "/" + siteUser + "/" + "Data";
}

void GetFormMasterName(const std::string& base, const std::string& folder, const std::string& name,
                       const std::string& extension, std::string& result) {
  // Any full stop in the name keeps it as it is. With ".frm", "a.b" stays "a.b", while "form"
  // becomes "form.frm".
  std::string ext = name.find('.') != std::string::npos ? std::string() : extension;
  std::string dir = HasSeparator(folder) ? folder : base + "/" + folder;
  result = dir + "/" + name + ext;
}

void MakeModuleName(const LantrelRun& run, const std::string& siteUser, std::string& result) {
  // An empty site user uses the SYS folder.
  result = run.USERDIR + "/" + (siteUser.empty() ? std::string("SYS") : siteUser) + "/" + "Module";
}

}  // namespace output_engine
