// Writes the code point of every CP932 pair, from iconv's CP932 table, as a C++ array that the
// decoder of platform/Encoding.cpp compiles in: a run then reads pages without loading the
// converter modules at all. 0 stands for a pair that is no character. The order is the pairs'
// pointer order (60 lead bytes, 188 second bytes each). Run by the build: Cp932Table <output>.
#include <iconv.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: Cp932Table <output>\n");
    return 2;
  }
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by platform/generate/Cp932Table.cpp at build time.\n");
  std::fprintf(out, "constexpr uint32_t kCp932CodePoints[188 * 60] = {\n");
  int column = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char bytes[8] = {};
      char* src = in;
      char* dst = reinterpret_cast<char*>(bytes);
      size_t left = 2, room = sizeof bytes;
      uint32_t cp = 0;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1) && left == 0 && room == 4)
        cp = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      std::fprintf(out, "0x%X,%s", static_cast<unsigned>(cp), ++column % 12 == 0 ? "\n" : "");
    }
  }
  std::fprintf(out, "};\n");
  iconv_close(cd);
  return std::fclose(out) == 0 ? 0 : 1;
}
