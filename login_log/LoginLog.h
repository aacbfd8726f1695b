// LoginLog: Quenlo, which a front end starts after a member has logged in to a site.
// It reads the login form's values from a parameter file and appends one record to the site's
// login log <root>/User/<site>/Data/LoginR.dat; its result file stays empty unless the parameter
// file could not be read (or the site user is not a plain name), or the record could not be
// written whole ("WriteLogError:" and the message; the log is then as it was).
#pragma once
#include <string>
#include <vector>

#include "foundation/LogCommon.h"
#include "foundation/pgCommon.h"

namespace login_log {

struct QuenloRun {
  std::string root;
  std::vector<std::string> ArParm;  // parameter values by number
  foundation::TextSlots slots;
  foundation::TraceLog log;
};

// Reads the parameter file into ArParm (slots 0 to 21 from the start).
bool ReadParmFile(QuenloRun& run, const std::string& path, std::string& message);
// Appends the login record (slots 15, 1, 3, 14 and 16, TAB-separated) to the site's login log.
bool MakeLogRireki(QuenloRun& run, const std::string& siteUser, std::string& message);
// The whole program: args are the command-line arguments without the program name.
int QuenloMain(const std::vector<std::string>& args);

}  // namespace login_log
