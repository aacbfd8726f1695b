// PasswordFiles: the files of the suite that hold passwords, and where in them. Such a file is
// readable by its owner and group only (0640) after every write, copy or rewrite by any program,
// whatever mode it had before or the file it was copied from had; listings of their lines show
// the password fields masked. Known by name: the member registers (Members.dat), the group-key
// files (NSDATA.dat, NsData.dat, <site>NsData.dat), the site settings registers (MkSite.dat),
// the about values of a site (U-About.dat) and the settings file (SetupX.dat). Copies under
// other names (the model copies <site>.dat of a site's record) are written as secret by their
// writer.
#pragma once
#include <string>

namespace foundation {

constexpr unsigned kPasswordFileMode = 0640;

enum class PasswordFile { None, Members, GroupKeys, SiteRecords, About, Settings };

// The kind of file that path names, by its last component (ASCII letters without regard to case).
PasswordFile PasswordFileOf(const std::string& path);
inline bool HoldsPasswords(const std::string& path) {
  return PasswordFileOf(path) != PasswordFile::None;
}

// The fields (counted from 1) of a site settings record that hold passwords: the
// administrator's (12) and the invitation's (23).
bool IsSitePasswordField(int n);

// Whether field n (counted from 1) of a register line of the kind holds a password (the about
// values: the texts of field 2, one of which tells the password).
bool IsPasswordField(PasswordFile kind, int n);

// A register line of the kind with every non-empty password field shown as "********".
std::string MaskPasswordFields(PasswordFile kind, const std::string& line);

// Rewrites path as a whole (platform::WriteFileAtomic). A file that holds passwords, or any file
// when secret, comes out 0640 whatever it was; any other file keeps its mode (mode when new).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& errorText,
                    unsigned mode = 0644, bool sync = true, bool secret = false);
// The same, flushed to disk only when it replaces a file that was there
// (platform::ReplaceFileAtomic).
bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& errorText,
                      unsigned mode = 0644, bool secret = false);

// The mode a copy onto to takes: 0640 when the source or the copy holds passwords, else mode
// (negative: the source's own).
int CopyMode(const std::string& from, const std::string& to, int mode = -1);

}  // namespace foundation
