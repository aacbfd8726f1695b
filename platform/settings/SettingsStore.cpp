/*
 * Puts the SettingsStore interface on top of a QSettings INI file and adds typed reads and writes
 * built only from the virtual text calls. On the caller's side names and values are CP932, and
 * each call converts them to and from UTF-8 QStrings. IniStore decides once, in its constructor,
 * whether the file can be used. When it cannot, reads find nothing, writes and removals are
 * dropped, and Save reports failure.
 */
#include "platform/settings/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace platform {
namespace {

QString FromSjis(const std::string& text) { return QString::fromStdString(Cp932ToUtf8(text)); }
std::string ToSjis(const QString& text) { return Utf8ToCp932(text.toStdString()); }

// Whether the settings file is a regular file or not there yet: a pipe, device or socket in its
// place is no settings file (its reading would block, or never end), and is neither read nor
// written.
bool SettingsFileUsable(const std::string& file) {
  struct stat st;
  // A stat failure of ENOENT means the file does not exist yet, which is usable; any other failure
  // counts as unusable. stat follows links, so a link to a regular file passes.
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

class IniStore : public SettingsStore {
 public:
  explicit IniStore(const std::string& file) : file_(file) {
    // The check runs only here, so a file replaced by a pipe later is not checked again.
    if (SettingsFileUsable(file))
      settings_ = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
  }

  bool Read(const std::string& section, const std::string& key, std::string& value) const override {
    // Section "Common" and key "Width" give the name "Common/Width", which QSettings keeps as
    // Width under the [Common] group.
    QString name = Name(section, key);
    if (!settings_ || !settings_->contains(name)) return false;
    QVariant v = settings_->value(name);
    // A hand-written value with unquoted commas reads as a list.
    if (v.typeId() == QMetaType::QStringList) {
      // For example, an unquoted a=b,c comes back from QSettings as the two items b and c and is
      // returned as "b,c".
      value = ToSjis(v.toStringList().join(QStringLiteral(",")));
    } else {
      value = ToSjis(v.toString());
    }
    return true;
  }

  void Write(const std::string& section, const std::string& key, const std::string& value) override {
    // The change stays in QSettings until Save, or until QSettings syncs on its own.
    if (settings_) settings_->setValue(Name(section, key), FromSjis(value));
  }

  void Remove(const std::string& section, const std::string& key) override {
    if (settings_) settings_->remove(Name(section, key));
  }

  bool Save(std::string& message) override {
    if (settings_) {
      // sync writes pending changes and rereads the file, and status reports any error from that.
      // A store without QSettings always fails here, and the message names the file.
      settings_->sync();
      if (settings_->status() == QSettings::NoError) return true;
    }
    message = "Cannot Write : " + file_;
    return false;
  }

  std::string Location() const override { return file_; }

 private:
  // A section or key that itself contains '/' adds further group levels.
  static QString Name(const std::string& section, const std::string& key) {
    return FromSjis(section) + QLatin1Char('/') + FromSjis(key);
  }
  std::string file_;
  std::unique_ptr<QSettings> settings_;  // none for a file that is no regular file
};

// strtol works in base 10 and accepts leading whitespace and a sign, while any trailing character
// fails: "-7" gives -7, but "12 " and "0x10" fail. errno catches values out of range for long, and
// the INT bounds catch those out of range for int.
bool ParseInteger(const std::string& text, int& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

std::string SettingsStore::ReadString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const {
  std::string value;
  // Only a missing value gives the fallback; an empty stored value comes back as "".
  return Read(section, key, value) ? value : fallback;
}

int SettingsStore::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
  std::string value;
  int n = 0;
  // An empty or non-numeric value also gives the fallback, so "yes" reads as fallback.
  return Read(section, key, value) && ParseInteger(value, n) ? n : fallback;
}

bool SettingsStore::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  // Any non-zero integer is true, so "2" and "-1" read as true, while text that does not parse
  // gives the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void SettingsStore::WriteInteger(const std::string& section, const std::string& key, int value) {
  Write(section, key, std::to_string(value));
}

void SettingsStore::WriteBool(const std::string& section, const std::string& key, bool value) {
  Write(section, key, value ? "1" : "0");
}

std::string UserConfigFolder() {
  std::string xdg = GetEnv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored; with HOME empty the result is "/.config".
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  return GetEnv("HOME") + "/.config";
}

std::string UserSettingsFile(const std::string& folder, const std::string& name) {
  // Folder "A/B" and name "Common" give <configuration folder>/A/B/Common.ini.
  return UserConfigFolder() + "/" + folder + "/" + name + ".ini";
}

std::unique_ptr<SettingsStore> OpenUserSettings(const std::string& folder, const std::string& name) {
  // The constructor makes only the usability check; the store owns its QSettings, and the caller
  // owns the store.
  return std::make_unique<IniStore>(UserSettingsFile(folder, name));
}

}  // namespace platform
