// Module: parts of a program that only some runs need, kept in a shared module beside the program
// and loaded at run time, so the other runs never load what the module links (a window toolkit).
#pragma once
#include <string>

namespace platform {

// Loads the module at path and calls its entry point, extern "C" int entry(int, char**).
// False (with errorText) when the module or the entry cannot be loaded; result is the entry's.
bool RunModuleEntry(const std::string& path, const char* entry, int argc, char** argv, int& result,
                    std::string& errorText);

// A display for a window: DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform
// of its own (offscreen and the like).
bool DisplayAvailable();

}  // namespace platform
