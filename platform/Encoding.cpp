#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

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
  return IsCp932Lead(b) && next >= 0x80 ? 2 : 1;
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

namespace {

constexpr size_t kPointers = 188 * 60;  // 60 lead bytes, 188 second bytes each

size_t Pointer(unsigned char lead, unsigned char trail) {
  return (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188u + trail - (trail < 0x7F ? 0x40 : 0x41);
}

#include "platform/Cp932Table.inc"
static_assert(sizeof kCp932CodePoints / sizeof kCp932CodePoints[0] == kPointers, "one code point a pair");

// The code point of a pair (0 where the pair is no character), from iconv's CP932 table as the
// build wrote it down.
char32_t PairCodePoint(unsigned char lead, unsigned char trail) {
  return kCp932CodePoints[Pointer(lead, trail)];
}

// The character at bytes[i] as the decoder reads it into cp; the offset after it.
size_t DecodeAt(const std::string& bytes, size_t i, char32_t& cp) {
  const size_t n = bytes.size();
  const unsigned char b = static_cast<unsigned char>(bytes[i]);
  if (b <= 0x80) {
    cp = b;
    return i + 1;
  }
  if (b >= 0xA1 && b <= 0xDF) {
    cp = 0xFF61 - 0xA1 + b;
    return i + 1;
  }
  cp = 0xFFFD;
  if (!IsCp932Lead(b) || i + 1 >= n) return i + 1;
  const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
  if (IsCp932Trail(t)) {
    const size_t pointer = Pointer(b, t);
    const char32_t pair = pointer >= 8836 && pointer <= 10715  // the user-defined area
                              ? static_cast<char32_t>(0xE000 - 8836 + pointer)
                              : PairCodePoint(b, t);
    if (pair != 0) {
      cp = pair;
      return i + 2;
    }
  }
  return t >= 0x80 ? i + 2 : i + 1;  // a byte of 0x80 or above goes with the lead byte; ASCII is read again
}

// Calls emit(codePoint, sourceOffset) for each character the decoder reads.
template <typename Emit>
void DecodeShiftJis(const std::string& bytes, Emit emit) {
  char32_t cp = 0;
  for (size_t i = 0, next = 0; i < bytes.size(); i = next) {
    next = DecodeAt(bytes, i, cp);
    emit(cp, i);
  }
}

// The UTF-8 bytes of a code point into bytes (room for four); their number.
size_t Utf8Bytes(char32_t cp, char* bytes) {
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | cp >> 6);
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | cp >> 12);
    bytes[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | cp >> 18);
  bytes[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  bytes[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, Utf8Bytes(cp, bytes));
}

}  // namespace

std::string ShiftJisToUtf8(const std::string& text, std::vector<uint32_t>* sourceOf) {
  std::string out;
  if (!sourceOf) {
    out.reserve(text.size() + text.size() / 2);
    DecodeShiftJis(text, [&](char32_t cp, size_t) { AppendUtf8(out, cp); });
    return out;
  }
  // With the source offsets: an ASCII byte gives one byte of UTF-8 and any other byte at most
  // three (a double-byte character three, a half-width katakana three), so both are written in
  // place into room made once for that many, and cut to their length at the end. A run of ASCII
  // (most of a template's markup) is copied as it stands.
  size_t room = text.size();
  for (char c : text) room += static_cast<unsigned char>(c) >= 0x80 ? 2 : 0;
  out.resize(room);
  sourceOf->resize(room + 1);
  char* to = &out[0];
  uint32_t* from = sourceOf->data();
  const size_t n = text.size();
  char32_t cp = 0;
  for (size_t i = 0; i < n;) {
    size_t ascii = i;
    while (ascii < n && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      std::memcpy(to, text.data() + i, ascii - i);
      to += ascii - i;
      for (; i < ascii; ++i) *from++ = static_cast<uint32_t>(i);
      continue;
    }
    const size_t next = DecodeAt(text, i, cp);
    char bytes[4];
    const size_t count = Utf8Bytes(cp, bytes);
    for (size_t k = 0; k < count; ++k) {
      *to++ = bytes[k];
      *from++ = static_cast<uint32_t>(i);
    }
    i = next;
  }
  *from++ = static_cast<uint32_t>(text.size());
  out.resize(static_cast<size_t>(to - out.data()));
  sourceOf->resize(static_cast<size_t>(from - sourceOf->data()));
  return out;
}

}  // namespace platform
