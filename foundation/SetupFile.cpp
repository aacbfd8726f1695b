#include "foundation/SetupFile.h"

#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/TextFile.h"

namespace foundation {

bool SetupValues::ParseLine(const std::string& line, SetupParse rule, std::string& key,
                            std::string& value) {
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return false;
  key = line.substr(0, tab);
  std::string rest = line.substr(tab + 1);
  if (rule == SetupParse::RestOfLine) {
    value = jTrim(rest);
  } else {
    size_t next = rest.find('\t');
    value = next == std::string::npos ? rest : rest.substr(0, next);
  }
  return true;
}

bool SetupValues::Read(const std::string& path, SetupParse rule) {
  values_.clear();
  unreadable_ = false;
  platform::TextFile file;
  int error = 0;
  if (!file.OpenWaiting(path, platform::OpenMode::Read, &error)) {
    unreadable_ = !platform::NoSuchFile(error);
    return false;
  }
  std::string line, key, value;
  while (file.ReadLine(line))
    if (ParseLine(line, rule, key, value)) values_[key] = value;
  if (file.ReadFailed()) {
    // Not the end of the file: what it says is unknown, not empty.
    values_.clear();
    unreadable_ = true;
    return false;
  }
  return true;
}

std::string SetupValues::Get(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

}  // namespace foundation
