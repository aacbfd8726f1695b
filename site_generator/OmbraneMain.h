// OmbraneMain: Ombrane's main sequence: the seven arguments, the root from the result file,
// the log, the settings every command needs, the command table in its order, and the answer in
// the result file ("OK(PGM)" or the NG comment, then the message line). PerformMain handles
// CM_END, LIST and CM_GEN and every command that no other handler claims.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// The whole run; always returns 0, the exit code of every handled path.
int OmbraneMain(int argc, char** argv);

bool PerformMain(OmbraneRun& r, const std::string& parameterFile, const std::string& command,
                 const std::string& intext, const std::string& extra6, std::string& message);

// Applies the command table to r.command; stop is set when the run must end without an answer.
bool DispatchCommand(OmbraneRun& r, bool& stop);

}  // namespace site_generator
