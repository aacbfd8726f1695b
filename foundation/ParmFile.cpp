// ParmFile: reader of the numbered parameter files (see ParmFile.h).
#include "foundation/ParmFile.h"

#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace foundation {

namespace {
// Slots 0..21 exist as soon as the file opens.
constexpr size_t kInitialSlots = 22;
constexpr long kHighestNumber = 32767;
}  // namespace

platform::FileAnswer ReadNumberedParms(const std::string& path, std::vector<std::string>& values,
                                       const ParmTrace& trace, std::string& message) {
  platform::TextFile file;
  std::string real;
  // A name that leaves its folder names no file this reader may open.
  const platform::FileAnswer opened = platform::ResolveCallerPath(".", path, real)
                                          ? file.OpenRead(real)
                                          : platform::FileAnswer::Failed;
  if (opened != platform::FileAnswer::Present) {
    message = "Cannot Read :" + path;
    return opened;
  }
  // Reset only after a successful open, so a failed open leaves the caller's values untouched.
  // Anything earlier in values is discarded here.
  values.assign(kInitialSlots, std::string());
  std::string line;
  while (file.ReadLine(line)) {
    if (jTrim(line).empty()) continue;
    std::string value = line, head;
    SplitAt("\t", value, head);
    long number = StrToIntDef(head, 0);
    if (number < 0 || number > kHighestNumber) continue;
    const size_t n = static_cast<size_t>(number);
    // Growth always leaves room for slot n+1 and never shrinks. A line numbered 30 makes 32 slots,
    // and a later line numbered 25 keeps all 32.
    if (number > 20 && values.size() < n + 2) values.resize(n + 2);
    // A repeated number overwrites the earlier value.
    values[n] = value;
    if (trace) trace(static_cast<int>(number), value);
  }
  // A failure after the open still leaves the values read so far in place, though the answer is
  // Failed.
  if (file.ReadFailed()) {
    message = "Cannot Read :" + path;
    return platform::FileAnswer::Failed;
  }
  return platform::FileAnswer::Present;
}

}  // namespace foundation
