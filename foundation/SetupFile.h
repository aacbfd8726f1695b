// SetupFile: the installation's settings file SetupX.dat, lines KEY<TAB>value.
// Keys compare case-sensitively; unknown keys and lines without a TAB are passed over; a later
// line for a key replaces an earlier one. Two parsing rules exist, one per pair of programs:
// Lantrel and Tressik take the rest of the line after the first TAB without surrounding blanks
// (a value may hold TABs); Ombrane and Tallowbrook take the second TAB-separated field as it is.
#pragma once
#include <map>
#include <string>

#include "platform/TextFile.h"

namespace foundation {

enum class SetupParse {
  RestOfLine,   // Lantrel, Tressik
  SecondField,  // Ombrane, Tallowbrook
};

// The two passwords a new site gets from the settings file, with the defaults that hold without
// a line for them: Ombrane writes them into the site, Tallowbrook refuses to make a site while
// they are still the defaults.
constexpr const char* kGroupPassKey = "GROUP_PASS";    // the general group key of new sites
constexpr const char* kGroupPassDefault = "そらのしずく";
constexpr const char* kMemberPassKey = "MEMBER_PASS";  // shown on a new site's about page
constexpr const char* kMemberPassDefault = "かぜのこ";

class SetupValues {
 public:
  // Reads the file whole. Absent: there is no such file (the settings are empty and the
  // defaults hold). Failed: the file is there and could not be read whole (held by a writer, no
  // permission, a device error, no regular file); the settings are then empty too, which is no
  // reason to go on with the defaults: the caller answers its error naming the file.
  [[nodiscard]] platform::FileAnswer Read(const std::string& path, SetupParse rule);
  // Parses one line into key and value; false when it has no TAB.
  static bool ParseLine(const std::string& line, SetupParse rule, std::string& key,
                        std::string& value);

  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  // The value of key, or def when the file has no line for it.
  std::string Get(const std::string& key, const std::string& def = std::string()) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace foundation
