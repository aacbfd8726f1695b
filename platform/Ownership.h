// Ownership: who the files and folders that a program makes below the installation belong to.
// The programs run as the web server's user; the operator may run the settings tool, and the
// site generator it starts, as root. What a process running as root makes below one of the
// installation's folders that the web server's user keeps (User, Log, tmp, Home/vk/wcount) is
// given the owner and group of that folder, so the web server's user can read and change it.
// Run by anyone else nothing is changed: a new file is its maker's. Modes are left as made.
#pragma once
#include <string>

namespace platform {

// The installation whose folders give new files their owner. Without a call it is the root of
// the running program when that lies in <root>/Home/vk (the folder before "/Home/vk").
void SetInstallationRoot(const std::string& root);

// Gives the file or folder that was just made at path (open as fd, or -1) the owner and group
// of the installation's folder that holds it, when this process runs as root and the path lies
// below one; otherwise nothing.
void OwnAsInstallation(int fd, const std::string& path);

// Whether this process runs as root.
bool RunsAsRoot();
// The user this process runs as, by name (the number when it has none).
std::string CurrentUserName();
// Whether this process runs as the owner of path, and that owner's name ("" when path cannot be
// looked at).
bool OwnsPath(const std::string& path, std::string& ownerName);

}  // namespace platform
