#include "settings_tool/ToolForm.h"

#include <cstdio>

#include "foundation/pgCommon.h"
#include "platform/Clock.h"
#include "platform/TextFile.h"

namespace settings_tool {

std::string BoolToOnOff(bool b) { return b ? "on" : "off"; }

std::string CommaToCrLf(const std::string& text) {
  std::string out = text;
  foundation::ReplaceAll(",", "\r\n", out);
  return out;
}

std::string MemoToComma(const std::string& memo) {
  std::string out;
  std::vector<std::string> lines = MemoLines(memo);
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + lines[i];
  return out;
}

std::vector<std::string> MemoLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  lines = MemoLines(bytes);
  return true;
}

std::string Today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buf;
}

}  // namespace settings_tool
