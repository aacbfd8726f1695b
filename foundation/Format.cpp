#include "foundation/Format.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace foundation {

namespace {

// Whether every conversion of the format is a plain "%s", "%d" or "%%": those are written here
// directly, everything else goes through vsnprintf.
bool PlainConversions(const char* format) {
  for (const char* f = std::strchr(format, '%'); f; f = std::strchr(f + 2, '%'))
    if (f[1] != 's' && f[1] != 'd' && f[1] != '%') return false;
  return true;
}

// The plain conversions written as printf writes them, into a text sized once for all of them.
std::string FormatPlain(const char* format, va_list ap) {
  size_t size = std::strlen(format);
  va_list lengths;
  va_copy(lengths, ap);
  for (const char* f = std::strchr(format, '%'); f; f = std::strchr(f + 2, '%')) {
    if (f[1] == 's') {
      const char* text = va_arg(lengths, const char*);
      size += text ? std::strlen(text) : 6;
    } else if (f[1] == 'd') {
      va_arg(lengths, int);
      size += 11;
    }
  }
  va_end(lengths);
  std::string out;
  out.reserve(size);
  for (const char* f = format;;) {
    const char* percent = std::strchr(f, '%');
    if (!percent) {
      out.append(f);
      return out;
    }
    out.append(f, static_cast<size_t>(percent - f));
    if (percent[1] == 's') {
      const char* text = va_arg(ap, const char*);
      out.append(text ? text : "(null)");
    } else if (percent[1] == 'd') {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, va_arg(ap, int)).ptr;
      out.append(digits, static_cast<size_t>(end - digits));
    } else {
      out += '%';
    }
    f = percent + 2;
  }
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string out = FormatList(format, ap);
  va_end(ap);
  return out;
}

std::string FormatList(const char* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  if (PlainConversions(format)) {
    std::string out = FormatPlain(format, ap);
    va_end(ap);
    return out;
  }
  // Most texts (trace lines, headers, a list message's body) fit a small buffer and take one
  // formatting pass; a longer one is formatted again into a string of its size.
  char small[2048];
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
