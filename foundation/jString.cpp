#include "foundation/jString.h"

namespace foundation {

std::string VisibleText(const std::string& text) {
  size_t z = text.find('\0');
  return z == std::string::npos ? text : text.substr(0, z);
}

static size_t VisibleSize(const std::string& text) {
  size_t z = text.find('\0');
  return z == std::string::npos ? text.size() : z;
}

bool IsDBCSChar(const std::string& text, size_t pos) {
  size_t n = VisibleSize(text);
  return pos + 1 < n && IsLeadByte(static_cast<unsigned char>(text[pos]));
}

size_t NextChar(const std::string& text, size_t pos) {
  size_t n = VisibleSize(text);
  if (pos >= n) return 0;
  return IsDBCSChar(text, pos) ? 2 : 1;
}

unsigned CharCodeAt(const std::string& text, size_t pos) {
  size_t step = NextChar(text, pos);
  if (step == 0) return 0;
  unsigned c = static_cast<unsigned char>(text[pos]);
  return step == 2 ? c * 256 + static_cast<unsigned char>(text[pos + 1]) : c;
}

bool IsBlankChar(const std::string& text, size_t pos, bool fullWidthSpace) {
  size_t step = NextChar(text, pos);
  if (step == 0) return false;
  unsigned code = CharCodeAt(text, pos);
  if (step == 1) return code <= 32 || code == 127;
  return fullWidthSpace && code == 0x8140;
}

bool MatchAt(const std::string& sub, const std::string& text, size_t pos) {
  size_t sn = VisibleSize(sub), tn = VisibleSize(text);
  if (sn == 0 || pos >= tn || sub[0] != text[pos]) return false;
  size_t s = 0, t = pos;
  while (s < sn && t < tn) {
    size_t ss = NextChar(sub, s), ts = NextChar(text, t);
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

int jLength(const std::string& text) {
  int count = 0;
  for (size_t pos = 0, step; (step = NextChar(text, pos)) != 0; pos += step) ++count;
  return count;
}

size_t jFind(const std::string& sub, const std::string& text, size_t from) {
  if (VisibleSize(sub) == 0) return std::string::npos;
  size_t pos = 0;
  for (size_t step; (step = NextChar(text, pos)) != 0; pos += step)
    if (pos >= from && MatchAt(sub, text, pos)) return pos;
  return std::string::npos;
}

int jPos(const std::string& sub, const std::string& text) {
  if (VisibleSize(sub) == 0) return 0;
  int index = 1;
  for (size_t pos = 0, step; (step = NextChar(text, pos)) != 0; pos += step, ++index)
    if (MatchAt(sub, text, pos)) return index;
  return 0;
}

size_t BytesOfChars(const std::string& text, int count) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    size_t step = NextChar(text, pos);
    if (step == 0) break;
    pos += step;
  }
  return pos;
}

std::string jCopy(const std::string& text, int index, int count) {
  if (index == 0) index = 1;
  if (index < 0 || count < 1 || VisibleSize(text) == 0) return std::string();
  size_t start = BytesOfChars(text, index - 1);
  if (NextChar(text, start) == 0) return std::string();
  size_t len = 0;
  for (int i = 0; i < count; ++i) {
    size_t step = NextChar(text, start + len);
    if (step == 0) break;
    len += step;
  }
  return text.substr(start, len);
}

std::string jTrim(const std::string& text) {
  size_t n = VisibleSize(text);
  size_t pos = 0;
  while (pos < n && IsBlankChar(text, pos, true)) pos += NextChar(text, pos);
  size_t end = pos, lastNonBlank = pos;
  while (end < n) {
    size_t step = NextChar(text, end);
    bool blank = IsBlankChar(text, end, true);
    end += step;
    if (!blank) lastNonBlank = end;
  }
  return text.substr(pos, lastNonBlank - pos);
}

}  // namespace foundation
