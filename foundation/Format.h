// Format: printf-style building of trace lines, messages and record fields ("%4.4d", "%s").
// The texts are CP932 bytes; "%s" copies them unchanged.
#pragma once
#include <string>

namespace foundation {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace foundation
