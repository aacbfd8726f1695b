// Ownership: whose powers a program uses inside the installation. User, Log, tmp and
// Home/vk/wcount belong to the web server's user, the owner of <root>/User, and every program
// works there as that user, never as root. A program started as root that works only inside
// the installation takes the owner's groups, group and user for good before it opens anything
// below the root; the settings tool, which keeps root for the files root owns, lends its
// working thread the owner's file-system user, group and groups around each piece of work in
// those folders. Nothing is ever given to another owner: a new file is its maker's.
#pragma once
#include <string>
#include <vector>

namespace platform {

// A user as a process takes it on.
struct Account {
  unsigned uid = 0, gid = 0;
  std::vector<unsigned> groups;  // supplementary groups, the primary group among them
  std::string name;              // the number when the user database has no name for it
};

// The owner of <root>/User: its user, its primary group and its groups from the user database
// (for a number the database does not know, the folder's group alone). False, with the reason,
// when the root is not known or <root>/User cannot be looked at or is no folder (a link too).
bool InstallationOwner(const std::string& root, Account& owner, std::string& message);

// For a program that works only inside the installation, once it knows its root and before it
// opens anything below it: started as root, it takes the owner's groups, then group, then
// user, with no way back, checks that each took, and stays non-dumpable. Not started as root,
// or an installation that is root's own: nothing changes. False, with the reason, when the
// owner cannot be found or the change did not take; the program must then end.
bool TakeInstallationOwner(const std::string& root, std::string& message);

// While it lives, the thread that made it reads and writes files with the file-system user,
// group and groups of the owner of <root>/User, when this process runs as root; afterwards
// the thread is root again. Other threads keep their powers, so the work it covers must stay
// on this thread. Not root, an installation that is root's own, or already inside another
// such scope: nothing changes. Taken() is false, with Message(), when the owner cannot be found
// or the switch did not take; the thread is then unchanged and the caller does no work below
// the root.
class OwnerPowers {
 public:
  explicit OwnerPowers(const std::string& root);
  ~OwnerPowers();
  OwnerPowers(const OwnerPowers&) = delete;
  OwnerPowers& operator=(const OwnerPowers&) = delete;

  bool Taken() const { return taken_; }
  const std::string& Message() const { return message_; }
  // The owner whose powers the thread has now; null when nothing was switched.
  const Account* Lent() const { return switched_ ? &owner_ : nullptr; }

 private:
  bool taken_ = false, switched_ = false;
  std::string message_;
  Account owner_;
  unsigned savedFsgid_ = 0;
  std::vector<unsigned> savedGroups_;
};

// Whether this process runs as root.
bool RunsAsRoot();
// The user this process runs as, by name (the number when it has none).
std::string CurrentUserName();
// Whether this process runs as the owner of path, and that owner's name ("" when path cannot be
// looked at).
bool OwnsPath(const std::string& path, std::string& ownerName);

}  // namespace platform
