/*
 * Parses SetupX.dat lines into a key-to-value map. Read clears the map first and again on a failed
 * read, so Has and Get see either a whole file or nothing. Get falls back to the caller's default.
 */
#include "foundation/SetupFile.h"

#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/TextFile.h"

namespace foundation {

bool SetupValues::ParseLine(const std::string& line, SetupParse rule, std::string& key,
                            std::string& value) {
  // Only the first TAB separates the key. A line without one gives no entry.
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return false;
  key = line.substr(0, tab);
  std::string rest = line.substr(tab + 1);
  // With RestOfLine, "K\t a\tb " gives "a\tb". With SecondField, "K\ta\tb" gives "a", untrimmed.
  if (rule == SetupParse::RestOfLine) {
    value = jTrim(rest);
  } else {
    size_t next = rest.find('\t');
    value = next == std::string::npos ? rest : rest.substr(0, next);
  }
  return true;
}

platform::FileAnswer SetupValues::Read(const std::string& path, SetupParse rule) {
  values_.clear();
  platform::TextFile file;
  const platform::FileAnswer opened = file.OpenReadWaiting(path);
  if (opened != platform::FileAnswer::Present) return opened;
  std::string line, key, value;
  while (file.ReadLine(line))
    if (ParseLine(line, rule, key, value)) values_[key] = value;
  if (file.ReadFailed()) {
    // Not the end of the file: what it says is unknown, not empty.
    values_.clear();
    return platform::FileAnswer::Failed;
  }
  return platform::FileAnswer::Present;
}

std::string SetupValues::Get(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

}  // namespace foundation
