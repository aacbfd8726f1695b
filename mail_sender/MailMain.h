// MailMain: Tressik's command line, its three modes and the end of a run.
// Relay mode (the third argument is anything but ".tmp") answers through a result file; transfer
// mode (".tmp") sends a body file to a mail list and answers nothing; fewer than two arguments make
// an interactive run, whose window (mail_sender/window) calls MainShori as well.
#pragma once
#include <string>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

// The folder of the program as it was started: the folder part of argv[0] when it names one
// (a program installed as a link still finds the SetupX.dat beside the link), else the folder
// of the running executable.
std::string ProgramFolderFor(const char* argv0);

// Fills the run's arguments from the command line.
void SetArguments(TressikRun& run, int argc, char** argv);
// Overwrites a relay run's password argument with blanks in argv itself (after SetArguments).
void BlankPasswordArgument(int argc, char** argv);

bool ReadSystemSetup(TressikRun& run, int logMode, const std::string& logName, std::string& message);
void MainShori(TressikRun& run);
void TerminateShori(TressikRun& run, const std::string& message);

// A batch run (relay or transfer mode) from start to end, without a window. Exit code 0.
int RunBatch(int argc, char** argv);

// An interactive run: the window module (TressikWindow.so beside the program) when a display
// can be reached; otherwise, or when the module cannot be loaded, one line on standard error
// and in the log. Exit code 0.
int RunWindowMode(int argc, char** argv);

}  // namespace mail_sender
