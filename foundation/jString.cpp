#include "foundation/jString.h"

#include <algorithm>
#include <cstring>

#include "platform/Ascii.h"

namespace foundation {

std::string VisibleText(const std::string& text) {
  size_t z = text.find('\0');
  return z == std::string::npos ? text : text.substr(0, z);
}

namespace {
// The walks below find the end of the visible text once and then step with CharBytes, so that
// going over a long text costs one pass, not one search for its end at every character.
bool MatchIn(const std::string& sub, size_t sn, const std::string& text, size_t tn, size_t pos) {
  if (sn == 0 || pos >= tn || sub[0] != text[pos]) return false;
  // Where the whole of sub fits, the walk below matches exactly when the bytes are equal: the
  // characters of both step alike, and a last lead byte of sub meets its own first byte.
  if (pos + sn <= tn) return std::memcmp(text.data() + pos, sub.data(), sn) == 0;
  size_t s = 0, t = pos;
  while (s < sn && t < tn) {
    size_t ss = CharBytes(sub, s, sn), ts = CharBytes(text, t, tn);
    // A double-byte character and a single byte compare by their first bytes only.
    if (ss != ts) {
      if (sub[s] != text[t]) return false;
    } else if (sub.compare(s, ss, text, t, ts) != 0) {
      return false;
    }
    s += ss;
    t += ts;
  }
  return s >= sn;
}

size_t BytesIn(const std::string& text, size_t from, int count, size_t n) {
  size_t pos = from;
  for (int i = 0; i < count; ++i) {
    size_t step = CharBytes(text, pos, n);
    if (step == 0) break;
    pos += step;
  }
  return pos - from;
}
}  // namespace

size_t NextChar(const std::string& text, size_t pos) {
  return CharBytes(text, pos, VisibleSize(text));
}

unsigned CharCodeAt(const std::string& text, size_t pos) {
  size_t step = NextChar(text, pos);
  if (step == 0) return 0;
  unsigned c = static_cast<unsigned char>(text[pos]);
  return step == 2 ? c * 256 + static_cast<unsigned char>(text[pos + 1]) : c;
}

static bool BlankIn(const std::string& text, size_t pos, size_t n, bool fullWidthSpace) {
  size_t step = CharBytes(text, pos, n);
  if (step == 0) return false;
  unsigned char c = static_cast<unsigned char>(text[pos]);
  if (step == 1) return c <= 32 || c == 127;
  return fullWidthSpace && c == 0x81 && static_cast<unsigned char>(text[pos + 1]) == 0x40;
}

int jLength(const std::string& text) {
  const size_t n = VisibleSize(text);
  int count = 0;
  for (size_t pos = 0, step; (step = CharBytes(text, pos, n)) != 0; pos += step) ++count;
  return count;
}

namespace {
// Whether any of the n bytes at p may start a double-byte character.
bool HoldsLeadByte(const char* p, size_t n) {
  bool lead = false;
  for (size_t i = 0; i < n; ++i) lead |= IsLeadByte(static_cast<unsigned char>(p[i]));
  return lead;
}
}  // namespace

size_t FindCharStart(const std::string& text, size_t visibleSize, size_t pos, char first) {
  // The walk goes from one byte equal to first to the next, over single-byte text at once.
  const char* t = text.data();
  while (pos < visibleSize) {
    const void* hit = std::memchr(t + pos, first, visibleSize - pos);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - t);
    if (HoldsLeadByte(t + pos, at - pos)) {
      while (pos < at) pos += CharBytes(text, pos, visibleSize);
    } else {
      pos = at;
    }
    if (pos == at) return at;  // else the byte found is the second one of a character
  }
  return std::string::npos;
}

size_t jFind(const std::string& sub, const std::string& text, size_t from) {
  const size_t sn = VisibleSize(sub), tn = VisibleSize(text);
  if (sn == 0) return std::string::npos;
  // Only a character that starts with the first byte of sub can begin a match.
  for (size_t at = FindCharStart(text, tn, 0, sub[0]); at != std::string::npos;
       at = FindCharStart(text, tn, at + CharBytes(text, at, tn), sub[0]))
    if (at >= from && MatchIn(sub, sn, text, tn, at)) return at;
  return std::string::npos;
}

int jPos(const std::string& sub, const std::string& text) {
  const size_t sn = VisibleSize(sub), tn = VisibleSize(text);
  if (sn == 0) return 0;
  const char first = sub[0];
  int index = 1;
  for (size_t pos = 0; pos < tn; pos += CharBytes(text, pos, tn), ++index)
    if (text[pos] == first && MatchIn(sub, sn, text, tn, pos)) return index;
  return 0;
}

std::string jCopy(const std::string& text, int index, int count) {
  if (index == 0) index = 1;
  const size_t n = VisibleSize(text);
  if (index < 0 || count < 1 || n == 0) return std::string();
  size_t start = BytesIn(text, 0, index - 1, n);
  if (CharBytes(text, start, n) == 0) return std::string();
  return text.substr(start, BytesIn(text, start, count, n));
}

std::string jTrim(const std::string& text) {
  const size_t n = VisibleSize(text);
  size_t pos = 0;
  while (pos < n && BlankIn(text, pos, n, true)) pos += CharBytes(text, pos, n);
  if (!HoldsLeadByte(text.data() + pos, n - pos)) {
    // Single bytes only: the blanks at the end are found from the end.
    size_t end = n;
    while (end > pos && BlankIn(text, end - 1, n, true)) --end;
    return text.substr(pos, end - pos);
  }
  size_t end = pos, lastNonBlank = pos;
  while (end < n) {
    size_t step = CharBytes(text, end, n);
    bool blank = BlankIn(text, end, n, true);
    end += step;
    if (!blank) lastNonBlank = end;
  }
  return text.substr(pos, lastNonBlank - pos);
}

std::string CutBytes(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = 0;
  while (end < text.size()) {
    size_t step = NextChar(text, end);
    if (end + step > maxBytes) break;
    end += step;
  }
  return text.substr(0, end);
}

// Up to the first difference both texts have the same characters, so a's characters tell
// where the second bytes stand in both.
int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  bool second = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (second) {
      second = false;
    } else if (CharSize(a, i) == 2) {
      second = true;
    } else {
      x = static_cast<unsigned char>(platform::FoldAscii(static_cast<char>(x)));
      y = static_cast<unsigned char>(platform::FoldAscii(static_cast<char>(y)));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace foundation
