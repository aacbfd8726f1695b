#include "platform/LockFile.h"
#include "platform/FaultSeam.h"

#include "platform/Ascii.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// The name under which a new lock is created: its last component with ASCII letters in lower
// case. Two processes that spell one register differently ("NSDATA.dat", "NsData.dat") would
// otherwise link two names at the same moment and both hold "the" lock.
std::string NewLockName(const std::string& resolved) {
  std::string dir = DirName(resolved), name = FoldAsciiText(BaseName(resolved));
  return dir.empty() ? name : JoinPath(dir, name);
}

}  // namespace

namespace {
std::function<void()>& Seam(LockSeam point) {
  static std::function<void()> seams[2];
  return seams[point == LockSeam::StaleCheck ? 0 : 1];
}
void RunSeam(LockSeam point) {
  if (Seam(point)) Seam(point)();
}
}  // namespace

LockFile::~LockFile() { Release(); }

bool LockFile::TryAcquire(const std::string& lockPathIn, bool* exists) {
  if (exists) *exists = false;
  if (fd_ >= 0) return true;
  std::string lockPath = ResolvePath(lockPathIn);
  struct stat st;
  if (::lstat(lockPath.c_str(), &st) != 0) lockPath = NewLockName(lockPath);
  std::string dir = DirName(lockPath);
  // An unnamed file, locked and then linked to the lock path: a process killed at any moment
  // leaves no temporary name behind.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  std::string tempName;
  if (fd < 0) {
    // A file system without unnamed files: a named temporary, unlinked at once.
    std::string tmpl = lockPath + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    tempName = name.data();
  }
  if (StepFails(FaultStep::Lock) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    if (!tempName.empty()) ::unlink(tempName.c_str());
    return false;
  }
  int rc, err;
  if (tempName.empty()) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, lockPath.c_str(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno != EEXIST)
      rc = ::linkat(fd, "", AT_FDCWD, lockPath.c_str(), AT_EMPTY_PATH);
    err = errno;
  } else {
    rc = ::link(tempName.c_str(), lockPath.c_str());
    err = errno;
    ::unlink(tempName.c_str());
  }
  if (rc != 0) {
    if (exists) *exists = (err == EEXIST);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = lockPath;
  NoteAdded(FolderOf(lockPath), BaseName(lockPath), EntryType::File);
  return true;
}

void LockFile::Release() {
  if (fd_ < 0) return;
  // Unlinked while still locked: a stale-lock check that opens the path in between finds it
  // locked; closed first, the check could remove it and this unlink a successor's lock.
  if (::unlink(path_.c_str()) == 0) NoteRemoved(FolderOf(path_), BaseName(path_));
  RunSeam(LockSeam::Release);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool LockPathExists(const std::string& lockPath) {
  struct stat st;
  return ::lstat(ResolvePath(lockPath).c_str(), &st) == 0;
}

void SetLockSeam(LockSeam point, std::function<void()> seam) { Seam(point) = std::move(seam); }

bool RemoveStaleLock(const std::string& lockPathIn) {
  std::string lockPath = ResolvePath(lockPathIn);
  // Without blocking: a pipe in the lock's place must not hold the check.
  int fd = ::open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  RunSeam(LockSeam::StaleCheck);
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat held, now;
    // The path must still name the file that was locked: its owner may have released it and a
    // new owner linked a fresh lock in between.
    if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &now) == 0 &&
        held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
      removed = ::unlink(lockPath.c_str()) == 0;
      if (removed) NoteRemoved(FolderOf(lockPath), BaseName(lockPath));
    }
  }
  ::close(fd);
  return removed || !LockPathExists(lockPath);
}

namespace {
// How often a waiter looks whether the holder of the lock it waits for is still alive: a holder
// that dies leaves its lock file behind and no change of the folder to wake the waiter.
constexpr long long kHolderLookMs = 20;
}  // namespace

bool LockFile::AcquireOnRelease(const std::string& lockPathIn, unsigned ms) {
  if (fd_ >= 0) return true;
  const std::string lockPath = ResolvePath(lockPathIn);
  // A lock whose holder has died is taken over as a new run would take it: removed (only when
  // nobody holds it) and taken, before any pause.
  auto takeOverStale = [&] {
    bool exists = false;
    return RemoveStaleLock(lockPath) && TryAcquire(lockPath, &exists);
  };
  if (takeOverStale()) return true;
  bool acquired = false;
  SleepOrWaitMs(ms, [&](unsigned scaledMs) {
    // Woken when a name leaves the lock's folder; a folder without change notices is looked at
    // every few milliseconds.
    const std::string dir = DirName(lockPath), name = BaseName(lockPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs);
    int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (in >= 0 && ::inotify_add_watch(in, dir.empty() ? "." : dir.c_str(),
                                       IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
      ::close(in);
      in = -1;
    }
    alignas(struct inotify_event) char events[4096];
    for (;;) {
      if (LockPathExists(lockPath) && takeOverStale()) {
        acquired = true;
        break;
      }
      if (!LockPathExists(lockPath)) {
        bool exists = false;
        if (TryAcquire(lockPath, &exists)) {
          acquired = true;
          break;
        }
        if (!exists) break;  // not a lost race: the caller's next attempt sees to it
        continue;  // another waiter was quicker: wait for its release
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      if (in < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
        continue;
      }
      struct pollfd p = {in, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, kHolderLookMs))) > 0)
        while (::read(in, events, sizeof events) > 0) {
        }
    }
    if (in >= 0) ::close(in);
  });
  return acquired;
}

}  // namespace platform
