// TextUtil: printf-style building of trace lines and HTML formats for Lantrel's record units.
// The texts are CP932 bytes; "%s" copies them unchanged.
// Hot loops test LogEnabled() before they build a trace line, so a run without a log pays
// nothing for its tracing.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>


namespace output_engine {

inline std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, ap);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  return out;
}

}  // namespace output_engine
