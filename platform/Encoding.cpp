#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Ascii.h"

namespace platform {

namespace {

// What is written for a sequence that cannot be converted; the answer is the bytes it takes.
using Stand = size_t (*)(const char* in, size_t left, std::string& out);

size_t QuestionMark(const char*, size_t, std::string& out) {
  out += '?';
  return 1;
}

// Shift-JIS read as a browser reads it: 0x80 is U+0080, anything else that is no character a
// replacement character. A lead byte takes a second byte of 0x80 or above with it; before any
// other byte it stands alone, and that byte is read again.
size_t AsBrowserReads(const char* in, size_t left, std::string& out) {
  const unsigned char b = static_cast<unsigned char>(in[0]);
  if (b == 0x80) {
    out += "\xC2\x80";
    return 1;
  }
  out += "\xEF\xBF\xBD";
  const unsigned char next = left > 1 ? static_cast<unsigned char>(in[1]) : 0;
  return IsCp932Lead(b) && next >= 0x80 && IsCp932Trail(next) ? 2 : 1;
}

bool Convert(const std::string& text, const char* from, const char* to, std::string& out,
             size_t* lost, Stand stand) {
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
      // An invalid or incomplete sequence: its stand-in, and go on after it.
      const size_t taken = stand(in, inLeft, out);
      if (lost) ++*lost;
      in += taken;
      inLeft -= taken;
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

}  // namespace

bool ConvertEncoding(const std::string& text, const char* from, const char* to, std::string& out,
                     size_t* lost) {
  return Convert(text, from, to, out, lost, QuestionMark);
}

std::string Cp932ToUtf8(const std::string& text) {
  std::string out;
  Convert(text, "CP932", "UTF-8", out, nullptr, AsBrowserReads);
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
