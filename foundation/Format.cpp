#include "foundation/Format.h"

#include <cstdarg>
#include <cstdio>

namespace foundation {

std::string Format(const char* format, ...) {
  // Most texts fit a small buffer: formatted once there, and only a longer one a second time
  // at its full size.
  char small[512];
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, ap);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  return out;
}

}  // namespace foundation
