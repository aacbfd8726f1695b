// Format: printf-style building of trace lines, messages and record fields ("%4.4d", "%s").
// The texts are CP932 bytes; "%s" copies them unchanged.
#pragma once
#include <cstdarg>
#include <string>

namespace foundation {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments as a va_list (left as they were).
std::string FormatList(const char* format, va_list ap) __attribute__((format(printf, 1, 0)));

}  // namespace foundation
