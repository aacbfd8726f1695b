// RecTrace: trace lines of the record units that are formatted only when the log is written, so
// a run without a log pays nothing for building them.
#pragma once
#include "foundation/Format.h"
#include "output_engine/LantrelRun.h"

namespace output_engine {

template <typename... Args>
inline void TraceF(LantrelRun& run, const char* format, Args... args) {
  if (run.log.LogEnabled()) run.log.LogOut(foundation::Format(format, args...));
}

}  // namespace output_engine
