// ParmFile: the parameter files that the front ends write, lines "nn<TAB>value" (Quenlo's and
// Ombrane's form values). Value n goes into slot n; there are 22 slots at first and more as a
// line numbered above 20 needs them, never fewer (a later, smaller number keeps what is filled).
// Blank lines and numbers outside 0..32767 are skipped. Each program traces the values in its
// own form, since some of them are passwords.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/TextFile.h"

namespace foundation {

using ParmTrace = std::function<void(int number, const std::string& value)>;

// A relative path must stay below the current folder. Absent: no such file; Failed: the file
// is there and could not be read whole, or its name leaves the current folder. Unless Present,
// message is "Cannot Read :" + path; values are left as they were when the file did not open
// (a read that fails after the open has changed them).
[[nodiscard]] platform::FileAnswer ReadNumberedParms(const std::string& path, std::vector<std::string>& values,
                       const ParmTrace& trace, std::string& message);

}  // namespace foundation
