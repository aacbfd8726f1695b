// LockFile: the lock files (".lck") of the keyed registers.
// On Windows a held lock is an open file that cannot be deleted. Here "held" means that some
// process holds LOCK_EX on the file. Taking the lock links a locked temporary file to the lock
// path (EEXIST: somebody else has it); removing a stale lock first takes LOCK_EX|LOCK_NB on it and
// checks that the path still names the inode that was locked, so a live lock is never removed.
// The locked file is unnamed until it is linked to the lock path, so a crash leaves no temporary.
#pragma once
#include <functional>
#include <string>

namespace platform {

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // One attempt. False when the lock path exists (held or stale) or cannot be created;
  // exists tells which. A new lock file takes its name in lower case, so that every spelling
  // of one register meets on one lock.
  bool TryAcquire(const std::string& lockPath, bool* exists = nullptr);
  // Waits up to ms (through the platform clock) for a held lock to be released and takes it at
  // once when it is, also when several releases pass before this waiter wins one: a waiter
  // woken by every release does not lose every race, as a fixed poll would. A lock whose holder
  // has died (its file left, nobody holding it) is removed and taken at once, before the wait
  // and whenever the wait finds it so.
  bool AcquireOnRelease(const std::string& lockPath, unsigned ms);
  // Unlinks the lock path, then closes the file.
  void Release();

 private:
  int fd_ = -1;
  std::string path_;
};

// Removes a lock left behind by a process that ended without releasing it; a lock held by a
// live process stays. True when no lock file is left afterwards.
bool RemoveStaleLock(const std::string& lockPath);

bool LockPathExists(const std::string& lockPath);



}  // namespace platform
