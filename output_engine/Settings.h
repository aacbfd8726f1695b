// Settings: Lantrel's settings (ROOT, USERDIR, SMTP_FROM from SetupX.dat in the current
// folder), the opening of its trace log below the root, and the folders and file paths of a site
// user built from them. Paths are built with "/"; a "\" a caller writes still separates.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

constexpr const char* kSetupFileName = "SetupX.dat";

// Reads SetupX.dat from the current folder, then opens the log <ROOT>/LOG/<log name> (when a
// name is given). False, with the message, when the settings file cannot be opened. The
// program's own run enters the installation once ROOT is known, before the log opens: refused
// there, run.refused is set and nothing else happens.
bool ReadSystemSetup(LantrelRun& run, int mode, const std::string& logName,
                     std::string& message, bool enterInstallation = false);
// The entry and data folders of a site user (USERDIR defaults to <ROOT>/User).
void SetUpEntryDir(LantrelRun& run, const std::string& siteUser, std::string& entryDir,
                   std::string& dataDir);
// folder/name + extension; a folder without a separator lies below base, and a name that
// already has a full stop keeps its own extension.
void GetFormMasterName(const std::string& base, const std::string& folder, const std::string& name,
                       const std::string& extension, std::string& result);
// <USERDIR>/<site user or SYS>/Module
void MakeModuleName(const LantrelRun& run, const std::string& siteUser, std::string& result);

}  // namespace output_engine
