// Format writes what snprintf writes, whether the conversions are the plain ones it writes itself
// ("%s", "%d", "%%") or any other.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "foundation/Format.h"

using foundation::Format;

namespace {

template <typename... Args>
std::string Printed(const char* format, Args... args) {
  std::string out(8192, '\0');
  const int n = std::snprintf(&out[0], out.size(), format, args...);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

TEST(Format, WritesWhatPrintfWrites) {
  const std::string longText(3000, 'x');  // longer than the buffer on the stack
  const char* sjis = "\x83\x5c\x95\x5c";  // CP932 with 0x5C trail bytes, copied unchanged
  EXPECT_EQ(Printed("%s<Input Name=\"%s\" Value=\"%s\">", "\r\n", "REC:8-1", sjis),
            Format("%s<Input Name=\"%s\" Value=\"%s\">", "\r\n", "REC:8-1", sjis));
  EXPECT_EQ(Printed("%d|%d|%d|%d", 0, -7, INT_MAX, INT_MIN),
            Format("%d|%d|%d|%d", 0, -7, INT_MAX, INT_MIN));
  EXPECT_EQ(Printed("100%% %s%%", "a"), Format("100%% %s%%", "a"));
  EXPECT_EQ(Printed("%s", longText.c_str()), Format("%s", longText.c_str()));
  EXPECT_EQ(Printed("plain"), Format("plain"));
  EXPECT_EQ("", Format("%s", ""));
  // Conversions with flags, widths or other types go through the library.
  EXPECT_EQ(Printed("%4.4d/%02d %-5s| %.0f %ld", 7, 3, "ab", 2.5, 9L),
            Format("%4.4d/%02d %-5s| %.0f %ld", 7, 3, "ab", 2.5, 9L));
  EXPECT_EQ(Printed("%s %5d", longText.c_str(), 42), Format("%s %5d", longText.c_str(), 42));
}

}  // namespace
