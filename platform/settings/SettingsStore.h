// SettingsStore: the per-user store of the windowed programs' values (what Windows keeps in the
// current user's registry): sections of named values, held as text. Integers are decimal text,
// Booleans "0" or "1". The suite's side of every name and value is CP932; the file holds UTF-8.
// OpenUserSettings keeps the store in an INI file of the user's configuration folder through
// QtCore's QSettings, the only Qt that this library brings (programs without a window do not
// link it).
#pragma once
#include <memory>
#include <string>

namespace platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // False when the value is missing.
  virtual bool Read(const std::string& section, const std::string& key, std::string& value) const = 0;
  virtual void Write(const std::string& section, const std::string& key, const std::string& value) = 0;
  virtual void Remove(const std::string& section, const std::string& key) = 0;
  // Writes what changed to its file; false with a message when it cannot.
  virtual bool Save(std::string& message) = 0;
  // Where the values are kept.
  virtual std::string Location() const = 0;

  // The value, or fallback when it is missing (or, for numbers, not a decimal number).
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
  int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;  // 0: false, else true
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
};

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config.
std::string UserConfigFolder();
// The INI file of a store: <configuration folder>/<folder>/<name>.ini (folder "SoftWare/ZEK" and
// name "Common" give the file of the registry key \SoftWare\ZEK\Common), where QSettings' user
// scope keeps it.
std::string UserSettingsFile(const std::string& folder, const std::string& name);
// The store of that file; nothing is read or written before it is used.
std::unique_ptr<SettingsStore> OpenUserSettings(const std::string& folder, const std::string& name);

}  // namespace platform
