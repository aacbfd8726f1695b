// Ownership: whose powers a program uses inside the installation. User, Log, tmp and
// Home/vk/wcount belong to the web server's user, the owner of <root>/User, and every program
// works there as that user, never as root. A program started as root that works only inside
// the installation takes the owner's groups, group and user for good before it opens anything
// below the root; the settings tool, which keeps root for the files root owns, does each piece
// of work in those folders in a child process that has taken the owner for good. Root works as
// the owner only where the four folders have one owner. Nothing is ever given to another
// owner: a new file is its maker's.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A user as a process takes it on.
struct Account {
  unsigned uid = 0, gid = 0;
  std::vector<unsigned> groups;  // supplementary groups, the primary group among them
  std::string name;              // the number when the user database has no name for it
  std::string home = "/";        // its home folder from the user database
};

// The owner of <root>/User: its user, its primary group and its groups from the user database
// (for a number the database does not know, the folder's group alone). False, with the reason,
// when the root is not known, <root>/User cannot be looked at or is no folder (a link too), or
// Log, tmp or Home/vk/wcount is there with another owner: the reason then names that folder and
// the chown that gives the four folders one owner.
bool InstallationOwner(const std::string& root, Account& owner, std::string& message);

// Takes account's groups, then group, then user (real, effective and saved) for good in this
// process, which must have a single thread (a program at its start, a child just forked): every
// capability goes, the bounding set too, no program it starts can gain any, and it is
// non-dumpable. Checks that each took and that root is out of reach. Answers 0 or an error
// number; it asks no database and allocates nothing, so a child forked from a process with
// threads may call it.
int DropToAccount(const Account& account);

// For a program that works only inside the installation, once it knows its root and before it
// opens anything below it: started as root, it takes the owner (DropToAccount). Not started as
// root, or an installation that is root's own: nothing changes. False, with the reason, when
// the owner cannot be found or the change did not take; the program must then end.
bool TakeInstallationOwner(const std::string& root, std::string& message);

// Runs work with the powers of the owner of <root>/User and gives back what it returned. In a
// process that runs as root, over an installation that is not root's own: in a child forked
// for it, which leaves this process's session, keeps none of its open files but the pipe of
// its answer (its standard files are /dev/null) and takes the owner for good (DropToAccount)
// before work runs. Otherwise work runs here. False, with the reason, when the owner cannot be
// found or taken or the child ended without its answer.
bool RunAsOwner(const std::string& root, const std::function<std::string()>& work, std::string& answer,
                std::string& message);

// Whether this process runs as root.
bool RunsAsRoot();
// The user this process runs as, by name (the number when it has none).
std::string CurrentUserName();
// Whether this process runs as the owner of path, and that owner's name ("" when path cannot be
// looked at).
bool OwnsPath(const std::string& path, std::string& ownerName);

}  // namespace platform
