#include "foundation/FieldSplit.h"

#include "foundation/jString.h"

namespace foundation {

std::vector<std::string> SplitFieldsOnce(const std::string& text, char delimiter) {
  std::vector<std::string> fields;
  const size_t n = VisibleSize(text);
  size_t start = 0;
  for (size_t pos = 0, step; (step = CharBytes(text, pos, n)) != 0; pos += step) {
    if (step != 1 || text[pos] != delimiter) continue;
    fields.emplace_back(text, start, pos - start);
    start = pos + 1;
  }
  if (start < n) fields.emplace_back(text, start, n - start);
  return fields;
}

}  // namespace foundation
