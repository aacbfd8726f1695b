// RecTrace: trace lines of the record units that are formatted only when the log is written, so
// a run without a log pays nothing for building them; and the masking of the values of a password
// item, whose substitutions would otherwise trace the password.
#pragma once
#include "foundation/Format.h"
#include "output_engine/LantrelRun.h"

namespace output_engine {

template <typename... Args>
inline void TraceF(LantrelRun& run, const char* format, Args... args) {
  if (run.log.LogEnabled()) run.log.LogOut(foundation::Format(format, args...));
}

// The text as a trace line may show it: "***" while a password item's value is being handled.
inline std::string Shown(const LantrelRun& run, const std::string& text) {
  return run.maskValues ? std::string("***") : text;
}

// Masks the traced values while it lives, when on is set (an enclosing mask stays in force).
class MaskedTrace {
 public:
  MaskedTrace(LantrelRun& run, bool on) : run_(run), old_(run.maskValues) {
    run.maskValues = old_ || on;
  }
  ~MaskedTrace() { run_.maskValues = old_; }
  MaskedTrace(const MaskedTrace&) = delete;
  MaskedTrace& operator=(const MaskedTrace&) = delete;

 private:
  LantrelRun& run_;
  bool old_;
};

}  // namespace output_engine
