// ProgramStart: what each program of the suite does first in its main. The programs read files
// that hold passwords (the settings file, the member registers, the group keys, the site
// register), so a process is made non-dumpable at once: a signal that kills it leaves no core
// file, and no other process of the same user can attach to it or read its memory.
#pragma once

namespace platform {

// Makes the process non-dumpable; false when the system refused (the program goes on).
bool ProgramStart();

}  // namespace platform
