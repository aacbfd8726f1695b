// ProgramStart: what each program of the suite does first in its main. The programs read files
// that hold passwords (the settings file, the member registers, the group keys, the site
// register), so a process is made non-dumpable at once: a signal that kills it leaves no core
// file, and no other process of the same user can attach to it or read its memory. A program
// started as root then takes the powers of the installation's owner as soon as it knows its root.
// The creation mask is set to 022 as well: what the programs make gets the modes they give it
// (folders 0755, pages 0644, files that hold passwords and logs 0640), whatever the umask of the
// shell that started them, so that a site made from an operator's shell with umask 077 is still
// one the web server's user and the web server can read.
#pragma once
#include <string>

namespace platform {

// Makes the process non-dumpable and sets the creation mask to 022; false when the system
// refused the first (the program goes on).
bool ProgramStart();

// Once the program knows its installation's root, before it opens anything below it: takes the
// powers of the owner of <root>/User when started as root (TakeInstallationOwner). False when
// that failed: the reason is on standard error as "<program>: <reason>", nothing was written,
// and the program ends at once with exit status 1 (as root it may write no answer below the
// root).
bool EnterInstallation(const char* program, const std::string& root);

}  // namespace platform
