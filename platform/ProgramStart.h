// ProgramStart: what each program of the suite does first in its main. The programs read files
// that hold passwords (the settings file, the member registers, the group keys, the site
// register), so a process is made non-dumpable at once: a signal that kills it leaves no core
// file, and no other process of the same user can attach to it or read its memory. A program
// started as root then takes the powers of the installation's owner as soon as it knows its root.
#pragma once
#include <string>

namespace platform {

// Makes the process non-dumpable; false when the system refused (the program goes on).
bool ProgramStart();

// Once the program knows its installation's root, before it opens anything below it: takes the
// powers of the owner of <root>/User when started as root (TakeInstallationOwner). False when
// that failed: the reason is on standard error as "<program>: <reason>", nothing was written,
// and the program ends at once with exit status 1 (as root it may write no answer below the
// root).
bool EnterInstallation(const char* program, const std::string& root);

}  // namespace platform
