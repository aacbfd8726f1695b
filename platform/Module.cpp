/*
 * Loads a shared module with dlopen and runs a named entry point from it, keeping it loaded
 * afterwards, and tells from the environment whether a window can be shown.
 */
#include "platform/Module.h"

#include <dlfcn.h>

#include <cstdlib>

namespace platform {

bool RunModuleEntry(const std::string& path, const char* entry, int argc, char** argv, int& result,
                    std::string& errorText) {
  errorText.clear();
  // RTLD_NOW binds every symbol at load, so a module with an unresolved symbol fails here with
  // dlerror's text rather than partway through the entry.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* e = dlerror();
    errorText = e ? e : "cannot load " + path;
    return false;
  }
  using Entry = int (*)(int, char**);
  Entry call = reinterpret_cast<Entry>(dlsym(module, entry));
  if (!call) {
    errorText = std::string("no entry ") + entry + " in " + path;
    // Closed only on this path: nothing from the module has run yet.
    dlclose(module);
    return false;
  }
  result = call(argc, argv);
  // The module stays loaded: what it registered (toolkit clean-up at exit) may still run.
  return true;
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    if (value && *value) return true;
  }
  return false;
}

}  // namespace platform
