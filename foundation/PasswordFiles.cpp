/*
 * Sorts files into password-holding kinds by their base name, hides the password fields of a
 * tab-separated register line, and picks the permissions for whole-file writes and copies.
 * PasswordFileOf drives the rest: HoldsPasswords is built on it, and RewriteMode uses that both to
 * choose the mode and to tell the platform writer whether to replace the existing file's mode or
 * keep it. CopyMode applies the same rule to copies, checking both the source and the target.
 */
#include "foundation/PasswordFiles.h"

#include "platform/Ascii.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace foundation {

namespace {

constexpr const char* kMask = "********";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

PasswordFile PasswordFileOf(const std::string& path) {
  // Slashes are normalised before the base name is taken, and ASCII letters are folded, so
  // "site\NsData.DAT" is compared as "nsdata.dat".
  const std::string name = platform::FoldAsciiText(platform::BaseName(platform::ToSlashes(path)));
  if (name == "members.dat") return PasswordFile::Members;
  // A suffix match, so a "<site>NsData.dat" also counts as a group-key file.
  if (EndsWith(name, "nsdata.dat")) return PasswordFile::GroupKeys;
  if (name == "mksite.dat") return PasswordFile::SiteRecords;
  if (name == "u-about.dat") return PasswordFile::About;
  // Settings counts as holding passwords for permissions, but IsPasswordField has no case for it,
  // so its lines are never masked.
  if (name == "setupx.dat") return PasswordFile::Settings;
  return PasswordFile::None;
}

bool IsSitePasswordField(int n) { return n == 12 || n == 23; }

bool IsPasswordField(PasswordFile kind, int n) {
  switch (kind) {
    case PasswordFile::Members:
      return n == 3;
    case PasswordFile::GroupKeys:
      return n == 2;
    case PasswordFile::SiteRecords:
      return IsSitePasswordField(n);
    case PasswordFile::About:
      return n == 2;  // the texts, among them the one that tells the members' password
    default:
      return false;
  }
}

// Fields are counted from 1 and re-joined with single tabs. For Members, "a\tb\tpw" becomes
// "a\tb\t********". A line without a tab is field 1 alone.
std::string MaskPasswordFields(PasswordFile kind, const std::string& line) {
  auto secret = [kind](int n) { return IsPasswordField(kind, n); };
  std::string out;
  int n = 1;
  for (size_t start = 0;; ++n) {
    size_t tab = line.find('\t', start);
    std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (n > 1) out += '\t';
    // An empty password field stays empty, so an unset password still looks unset.
    out += secret(n) && !field.empty() ? std::string(kMask) : field;
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

namespace {

// The permission a rewrite of path gives: 0640 in place of whatever it had for a file that holds
// passwords (or any file when secret); else mode for a new file, the old one's kept.
unsigned RewriteMode(const std::string& path, unsigned mode, bool secret,
                     platform::ExistingMode& existing) {
  // When locked, Replace makes the platform writer drop the old file's mode for 0640. Otherwise
  // Keep leaves an existing file's mode alone, and mode applies only to a new file.
  const bool locked = secret || HoldsPasswords(path);
  existing = locked ? platform::ExistingMode::Replace : platform::ExistingMode::Keep;
  return locked ? kPasswordFileMode : mode;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& errorText,
                    unsigned mode, bool sync, bool secret) {
  platform::ExistingMode existing;
  const unsigned perm = RewriteMode(path, mode, secret, existing);
  return platform::WriteFileAtomic(path, bytes, errorText, perm, sync, existing);
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& errorText,
                      unsigned mode, bool secret) {
  platform::ExistingMode existing;
  const unsigned perm = RewriteMode(path, mode, secret, existing);
  return platform::ReplaceFileAtomic(path, bytes, errorText, perm, existing);
}

int CopyMode(const std::string& from, const std::string& to, int mode) {
  // Either end is enough. Copying Members.dat to a file of any other name still gives 0640.
  return HoldsPasswords(from) || HoldsPasswords(to) ? static_cast<int>(kPasswordFileMode) : mode;
}

}  // namespace foundation
