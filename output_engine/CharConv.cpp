// CharConv: width conversions and character classes as lookup tables (see CharConv.h).
#include "output_engine/CharConv.h"

#include <array>

#include "foundation/jString.h"

namespace output_engine {

namespace {

// The full-width forms of 0x20..0x7E in order; a double quote, apostrophe, backslash, grave
// accent and tilde take ” ’ ￥ ‘ ￣, which convert back the same way.
constexpr const char kAsciiWide[] =
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";
// The full-width forms of 0xA1..0xDF in order.
constexpr const char kKanaWide[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// Each entry is two bytes, plus the closing NUL. An edit that changes the count of forms fails to
// compile.
static_assert(sizeof(kAsciiWide) == 95 * 2 + 1, "95 full-width ASCII forms");
static_assert(sizeof(kKanaWide) == 63 * 2 + 1, "63 full-width kana forms");

// Builds lead * 256 + trail from the two bytes at index * 2, the same code form that GetCharCode
// gives.
unsigned WideAt(const char* table, int index) {
  return static_cast<unsigned char>(table[index * 2]) * 256u +
         static_cast<unsigned char>(table[index * 2 + 1]);
}

// The semi-voiced range is inside the voiced one, so bytes 0xCA..0xCE get both a voiced and a
// semi-voiced row.
bool VoicedBase(unsigned char b) { return (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE); }
bool SemiVoicedBase(unsigned char b) { return b >= 0xCA && b <= 0xCE; }

// The half-width form of a full-width character: up to two bytes; kind 1 ASCII, 2 kana.
struct HalfForm {
  unsigned code = 0;
  unsigned char bytes[2] = {0, 0};
  unsigned char count = 0;
  unsigned char group = 0;
};

// Full-width codes that have a half-width form, sorted by code for a binary search.
struct HalfTable {
  // Capacity: 95 ASCII rows, 63 kana rows, 20 voiced rows (15 from 0xB6..0xC4 plus 5 from
  // 0xCA..0xCE) and 5 semi-voiced rows.
  std::array<HalfForm, 95 + 63 + 20 + 5> rows{};
  int size = 0;
  HalfTable() {
    for (int i = 0; i < 95; ++i) Add(WideAt(kAsciiWide, i), static_cast<unsigned char>(0x20 + i), 0, 1);
    for (int i = 0; i < 63; ++i) {
      unsigned char b = static_cast<unsigned char>(0xA1 + i);
      unsigned wide = WideAt(kKanaWide, i);
      Add(wide, b, 0, 2);
      // The voiced and semi-voiced full-width codes are taken as wide + 1 and wide + 2, the codes
      // right after the base form.
      if (VoicedBase(b)) Add(wide + 1, b, 0xDE, 2);
      if (SemiVoicedBase(b)) Add(wide + 2, b, 0xDF, 2);
    }
    // Insertion sort: the table is built once.
    for (int i = 1; i < size; ++i)
      for (int j = i; j > 0 && rows[j - 1].code > rows[j].code; --j) std::swap(rows[j - 1], rows[j]);
  }
  void Add(unsigned code, unsigned char b1, unsigned char b2, unsigned char group) {
    HalfForm& f = rows[size++];
    f.code = code;
    f.bytes[0] = b1;
    f.bytes[1] = b2;
    f.count = b2 ? 2 : 1;
    f.group = group;
  }
  const HalfForm* Find(unsigned code) const {
    // Binary search over the first size rows; nullptr when the code has no half-width form.
    int lo = 0, hi = size - 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (rows[mid].code == code) return &rows[mid];
      if (rows[mid].code < code) lo = mid + 1; else hi = mid - 1;
    }
    return nullptr;
  }
};

const HalfTable& Halves() {
  // Built on the first call and shared by every later lookup.
  static const HalfTable table;
  return table;
}

bool DoAscii(int option) { return option != 2; }
bool DoKana(int option) { return option != 1; }

// The class of one double-byte character (without CC_DOUBLE).
std::uint16_t WideClass(unsigned code) {
  if (code == 0x8140) return CC_ZSPACE;
  if (code >= 0x824F && code <= 0x8258) return CC_ZDIGIT;
  if ((code >= 0x8260 && code <= 0x8279) || (code >= 0x8281 && code <= 0x829A)) return CC_ZLETTER;
  if (code == 0x8141 || code == 0x8142 || code == 0x8145 || code == 0x8175 || code == 0x8176)
    return CC_ZKANA_PUNCT;
  if (const HalfForm* f = Halves().Find(code)) return f->group == 1 ? CC_ZSYMBOL : CC_ZKANA;
  return CC_OTHER;
}

// Digits and letters are tested before the general 0x21..0x7E range, so they never also count as
// symbols. A return of 0 adds no bit to the mask.
std::uint16_t ByteClass(unsigned char b) {
  if ((b >= 0x01 && b <= 0x1F) || b == 0x7F) return CC_CONTROL;
  if (b == 0x20) return CC_BLANK;
  if (b >= '0' && b <= '9') return CC_DIGIT;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return CC_LETTER;
  if (b >= 0x21 && b <= 0x7E) return CC_SYMBOL;
  if (b >= 0xA1 && b <= 0xA5) return CC_HKANA_PUNCT;
  if (b >= 0xA6 && b <= 0xDF) return CC_HKANA;
  return 0;  // 0x00, 0x80, 0xA0, a lone lead byte, 0xFD..0xFF
}

bool IsHexLetter(unsigned char b) { return (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'); }

}  // namespace

unsigned GetCharCode(const std::string& text, size_t pos, size_t& bytes) {
  // The byte count comes from CharSize. For example, lead 0x82 and trail 0x60 give the code
  // 0x8260.
  bytes = foundation::CharSize(text, pos);
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  return bytes == 2 ? c * 256u + static_cast<unsigned char>(text[pos + 1]) : c;
}

void PutCharCode(std::string& out, unsigned code) {
  // A code above 0xFF writes its high byte, then its low byte. Any code up to 0xFF writes one
  // byte, so code 0 appends a NUL.
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

unsigned HanToZenChar(unsigned char first, int next, int option, int& taken) {
  // next is -1 at the end of the text, so it matches no mark. For example, 0xB6 followed by 0xDE
  // gives taken 2 and wide + 1.
  taken = 1;
  if (first >= 0x20 && first <= 0x7E) return DoAscii(option) ? WideAt(kAsciiWide, first - 0x20) : first;
  // With option 1 a kana byte fails this test and comes back unchanged.
  if (first >= 0xA1 && first <= 0xDF && DoKana(option)) {
    unsigned wide = WideAt(kKanaWide, first - 0xA1);
    if (next == 0xDE && VoicedBase(first)) {
      taken = 2;
      return wide + 1;
    }
    if (next == 0xDF && SemiVoicedBase(first)) {
      taken = 2;
      return wide + 2;
    }
    return wide;
  }
  return first;
}

std::string ZenToHanChar(unsigned code, int option) {
  std::string out;
  // Codes up to 0xFF are never looked up and come back as their one byte.
  const HalfForm* f = code > 0xFF ? Halves().Find(code) : nullptr;
  // A half-width form is used only when its group is enabled. Otherwise the code is written back
  // as its two bytes.
  if (f && ((f->group == 1 && DoAscii(option)) || (f->group == 2 && DoKana(option)))) {
    out.assign(reinterpret_cast<const char*>(f->bytes), f->count);
    return out;
  }
  PutCharCode(out, code);
  return out;
}

std::string ToZenkaku(const std::string& text, int option) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t pos = 0; pos < text.size();) {
    size_t bytes = 0;
    unsigned code = GetCharCode(text, pos, bytes);
    // Double-byte characters are copied unchanged; only single bytes convert.
    if (bytes == 2) {
      out.append(text, pos, 2);
      pos += 2;
      continue;
    }
    // The next byte is read ahead so that a voiced mark can merge, and taken 2 skips it.
    int next = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : -1;
    int taken = 1;
    PutCharCode(out, HanToZenChar(static_cast<unsigned char>(code), next, option, taken));
    pos += taken;
  }
  return out;
}

std::string ToHankaku(const std::string& text, int option) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t bytes = 0;
    unsigned code = GetCharCode(text, pos, bytes);
    // A single byte is kept as it is, so a half-width text passes through unchanged.
    if (bytes == 2)
      out += ZenToHanChar(code, option);
    else
      out += text[pos];
    pos += bytes;
  }
  return out;
}

std::string LowerCaseText(const std::string& text, bool fullWidth) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t bytes = 0;
    unsigned code = GetCharCode(text, pos, bytes);
    // Because a double-byte code is lead * 256 + trail, a trail byte in 'A'..'Z' never matches the
    // ASCII test. Full-width capitals move up by 0x21 to their lower-case forms.
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    else if (fullWidth && code >= 0x8260 && code <= 0x8279) code += 0x21;
    PutCharCode(out, code);
    pos += bytes;
  }
  return out;
}

std::uint16_t CharClass(const std::string& text) {
  // The mask ORs the class of every character, so an empty text gives 0 and not CC_NUMBER.
  std::uint16_t mask = 0;
  bool hexLettersOnly = true;
  for (size_t pos = 0; pos < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    // A lead byte before a byte that is no trail byte stands alone (it adds no bit), and that
    // byte is classed as itself: a quote cannot pass for the second half of a character.
    if (foundation::CharSize(text, pos) == 2) {
      mask |= CC_DOUBLE | WideClass(c * 256u + static_cast<unsigned char>(text[pos + 1]));
      pos += 2;
      continue;
    }
    std::uint16_t cls = ByteClass(c);
    // hexLettersOnly turns false at the first letter outside A-F or a-f.
    if (cls == CC_LETTER && !IsHexLetter(c)) hexLettersOnly = false;
    mask |= cls;
    ++pos;
  }
  // CC_NUMBER is set only for digits alone, or for digits plus hex letters with no other class. So
  // "1F" gets it, while "F" alone and "1G" do not.
  if (mask == CC_DIGIT || (mask == (CC_DIGIT | CC_LETTER) && hexLettersOnly)) mask |= CC_NUMBER;
  return mask;
}

}  // namespace output_engine
