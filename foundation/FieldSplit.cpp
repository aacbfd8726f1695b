/*
 * Splits register lines into fields and builds records back from fields. SplitFieldsOnce walks
 * whole characters, so a delimiter byte inside a double-byte character is not a cut, while
 * SplitFields cuts at every TAB.
 */
#include "foundation/FieldSplit.h"

#include "foundation/jString.h"

namespace foundation {

std::vector<std::string> SplitFieldsOnce(const std::string& text, char delimiter) {
  std::vector<std::string> fields;
  const size_t n = VisibleSize(text);
  size_t start = 0;
  for (size_t pos = 0, step; (step = CharBytes(text, pos, n)) != 0; pos += step) {
    // Only a one-byte character can be a cut.
    if (step != 1 || text[pos] != delimiter) continue;
    fields.emplace_back(text, start, pos - start);
    start = pos + 1;
  }
  // A trailing delimiter leaves start equal to n, so "a\tb\t" gives {a, b}, and empty text gives
  // no field.
  if (start < n) fields.emplace_back(text, start, n - start);
  return fields;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // The rest is always pushed, so "a\t" gives {"a", ""}.
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string RegisterField(std::string value) {
  for (size_t i = 0; i < value.size(); ++i) {
    // The pair is stepped over whole so both bytes stay, while a lone 0x0C or 0x0B becomes a
    // blank.
    if (value.compare(i, 2, "\x0C\x0B") == 0) {
      ++i;
      continue;
    }
    char& c = value[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
  }
  return value;
}

std::string RegisterRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += RegisterField(fields[i]);
  }
  return line;
}

std::string JoinCrlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace foundation
