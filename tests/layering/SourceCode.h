// SourceCode: the text of a source file as the layering and unused-code tests read it: the code
// alone, without comments and without the insides of string and character literals (raw
// strings too), every line break kept so that line numbers stay.
#pragma once
#include <cctype>
#include <string>

namespace layering {

// The source without comments and the insides of literals, line breaks kept.
inline std::string CodeOnly(const std::string& text) {
  std::string out;
  enum { kCode, kLine, kBlock, kString, kChar, kRaw } state = kCode;
  std::string rawEnd;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i], next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/') {
          state = kLine;
        } else if (c == '/' && next == '*') {
          state = kBlock, ++i;
        } else if (c == 'R' && next == '"' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
          size_t open = text.find('(', i + 2);
          rawEnd = ")" + text.substr(i + 2, open - i - 2) + "\"";
          state = kRaw, out += "\"", i = open;
        } else if (c == '"') {
          state = kString, out += c;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
          state = kChar, out += c;  // a digit separator (1'000) is no character literal
        } else {
          out += c;
        }
        break;
      case kLine:
        if (c == '\n') state = kCode, out += c;
        break;
      case kBlock:
        if (c == '\n') out += c;
        if (c == '*' && next == '/') state = kCode, ++i;
        break;
      case kString:
      case kChar:
        if (c == '\\') ++i;
        else if (c == (state == kString ? '"' : '\'')) state = kCode, out += c;
        else if (c == '\n') state = kCode, out += c;
        break;
      case kRaw:
        if (c == '\n') out += c;
        if (text.compare(i, rawEnd.size(), rawEnd) == 0) state = kCode, out += "\"", i += rawEnd.size() - 1;
        break;
    }
  }
  return out;
}

}  // namespace layering
