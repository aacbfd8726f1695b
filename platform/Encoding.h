// Encoding: conversions between the suite's CP932 text and other encodings, through glibc iconv,
// and the Shift_JIS decoder of the WHATWG Encoding standard (what a browser reads of a page), with
// a map from each byte of its UTF-8 output back to the byte of the source it came from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Converts text from one iconv encoding to another ("CP932", "UTF-8", "ISO-2022-JP").
// Bytes that cannot be converted become "?" (counted in *lost when given); false only when the
// conversion is unknown.
bool ConvertEncoding(const std::string& text, const char* from, const char* to, std::string& out,
                     size_t* lost = nullptr);

// CP932 text as a browser decoding Shift-JIS reads it: a byte that is no character (a lead byte
// before a byte that cannot follow it, or at the end) becomes the replacement character U+FFFD.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
// The same, false when some character of the text has no CP932 form (an emoji, 𠮷): a window
// refuses such a value instead of storing "?" in its place.
bool Utf8ToCp932Exact(const std::string& text, std::string& out);

// Shift_JIS decoded as the WHATWG decoder does: a lead byte takes the next byte when it is a
// second byte and the pair is a character (the user-defined rows read as U+E000 on); otherwise
// the lead byte reads U+FFFD and an ASCII byte after it is read again as itself. 0x80 reads
// U+0080, 0xA1-0xDF the half-width katakana, 0xA0 and 0xFD-0xFF U+FFFD. When sourceOf is given
// it receives, for each byte of the answer, the offset in text of the character it belongs to,
// and one more entry, text.size(), for the end.
std::string ShiftJisToUtf8(const std::string& text, std::vector<uint32_t>* sourceOf = nullptr);

}  // namespace platform
