#include "platform/LockFile.h"

#include "platform/Ascii.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Paths.h"

namespace platform {
namespace {

// The name under which a new lock is created: its last component with ASCII letters in lower
// case. Two processes that spell one register differently ("NSDATA.dat", "NsData.dat") would
// otherwise link two names at the same moment and both hold "the" lock.
std::string NewLockName(const std::string& resolved) {
  std::string dir = DirName(resolved), name = BaseName(resolved);
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < name.size())
      ++i;  // the second byte of a double-byte character stays as it is
    else
      name[i] = FoldAscii(name[i]);
  }
  return dir.empty() ? name : JoinPath(dir, name);
}

}  // namespace

LockFile::~LockFile() { Release(); }

bool LockFile::TryAcquire(const std::string& lockPathIn, bool* exists) {
  if (exists) *exists = false;
  if (fd_ >= 0) return true;
  std::string lockPath = ResolvePath(lockPathIn);
  struct stat st;
  if (::lstat(lockPath.c_str(), &st) != 0) lockPath = NewLockName(lockPath);
  std::string tmpl = lockPath + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  int rc = ::link(name.data(), lockPath.c_str());
  int err = errno;
  ::unlink(name.data());
  if (rc != 0) {
    if (exists) *exists = (err == EEXIST);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = lockPath;
  return true;
}

void LockFile::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool LockPathExists(const std::string& lockPath) {
  struct stat st;
  return ::lstat(ResolvePath(lockPath).c_str(), &st) == 0;
}

bool RemoveStaleLock(const std::string& lockPathIn) {
  std::string lockPath = ResolvePath(lockPathIn);
  int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat held, now;
    // The path must still name the file that was locked: its owner may have released it and a
    // new owner linked a fresh lock in between.
    if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &now) == 0 &&
        held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
      removed = ::unlink(lockPath.c_str()) == 0;
    }
  }
  ::close(fd);
  return removed || !LockPathExists(lockPath);
}

}  // namespace platform
