#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

bool ConvertEncoding(const std::string& text, const char* from, const char* to, std::string& out,
                     size_t* lost) {
  out.clear();
  if (lost) *lost = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  char* in = input.empty() ? nullptr : &input[0];
  size_t inLeft = input.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or incomplete sequence: one "?" for the byte, and go on after it.
      out += '?';
      if (lost) ++*lost;
      ++in;
      --inLeft;
    }
  }
  // Flush any shift state (ISO-2022-JP returns to ASCII here).
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, sizeof buf - oLeft);
  iconv_close(cd);
  return true;
}

std::string Cp932ToUtf8(const std::string& text) {
  std::string out;
  ConvertEncoding(text, "CP932", "UTF-8", out);
  return out;
}

std::string Utf8ToCp932(const std::string& text) {
  std::string out;
  ConvertEncoding(text, "UTF-8", "CP932", out);
  return out;
}

bool Utf8ToCp932Exact(const std::string& text, std::string& out) {
  size_t lost = 0;
  return ConvertEncoding(text, "UTF-8", "CP932", out, &lost) && lost == 0;
}

}  // namespace platform
