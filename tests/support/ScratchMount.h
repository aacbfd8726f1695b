// A file system of its own for a test, mounted below a scratch folder: an ext4 image in a scratch
// file with 128-byte inodes (time stamps in whole seconds, as older and small file systems keep
// them), loop-mounted, or a small tmpfs; or a small tmpfs mounted over a folder of an
// installation, which a test fills. Mounting needs root (as CI runs): a test that mounts is
// skipped for another user (SKIP_UNLESS_ROOT before it mounts). Where root has no loop device
// for the image, ok() is false and error() says why, so that the test fails with that reason
// instead of passing.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class ScratchMount {
 public:
  enum class Kind { WholeSecondExt4, Tmpfs };
  // size: of the image or the tmpfs, in kilobytes.
  ScratchMount(Kind kind, unsigned sizeKb) {
    if (::geteuid() != 0) {
      error_ = "needs root: mounting a file system";
      return;
    }
    path_ = dir_ / "mnt";
    MakeDirs(path_);
    if (kind == Kind::Tmpfs) {
      const std::string options = "size=" + std::to_string(sizeKb) + "k,mode=0755";
      if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        error_ = "cannot mount a tmpfs: " + std::string(strerror(errno));
        return;
      }
      mounted_ = true;
      return;
    }
    const std::string image = dir_ / "ext4.img";
    RunResult made = RunProgram("/usr/bin/truncate", {"-s", std::to_string(sizeKb) + "K", image});
    if (made.exitCode == 0)
      made = RunProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", "-I", "128", "-O", "^has_journal", image});
    if (made.exitCode != 0) {
      error_ = "cannot make the ext4 image: " + made.out;
      return;
    }
    const RunResult mounted = RunProgram("/usr/bin/mount", {"-o", "loop", image, path_});
    if (mounted.exitCode != 0) {
      error_ = "no loop device to mount the ext4 image: " + mounted.out;
      return;
    }
    mounted_ = true;
  }
  ~ScratchMount() {
    // The mount goes before the scratch folder that holds it; a loop device goes with it.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  ScratchDir dir_{"mount"};
  std::string path_, error_;
  bool mounted_ = false;
};

// A folder moved onto a small tmpfs of its own, mounted over it, that a test fills up to its
// last page and then makes room in again. Needs root, as ScratchMount.
class SmallFolder {
 public:
  SmallFolder(const std::string& folder, unsigned sizeKb) : folder_(folder) {
    if (::geteuid() != 0) {
      error_ = "needs root: mounting a file system";
      return;
    }
    const std::string kept = kept_ / "folder";
    if (!CopyTree(folder, kept)) {
      error_ = "cannot copy " + folder;
      return;
    }
    const std::string options = "size=" + std::to_string(sizeKb) + "k";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = "cannot mount a tmpfs: " + std::string(strerror(errno));
      return;
    }
    mounted_ = true;
    const RunResult back = RunProgram("/bin/cp", {"-a", kept + "/.", folder});
    if (back.exitCode != 0) error_ = "cannot copy the folder onto the tmpfs: " + back.out;
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;

  bool ok() const { return mounted_ && error_.empty(); }
  const std::string& error() const { return error_; }
  // Takes every free page of the file system; true when the disk is full afterwards.
  bool Fill() {
    const int fd = ::open((folder_ + "/.filler").c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    ssize_t n;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
  }
  void MakeRoom() { ::unlink((folder_ + "/.filler").c_str()); }

 private:
  ScratchDir kept_{"kept"};
  std::string folder_, error_;
  bool mounted_ = false;
};

// Points TMPDIR at a folder while it lives, so that scratch folders (installations among them)
// are made there.
class TempDirAt {
 public:
  explicit TempDirAt(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempDirAt() {
    if (had_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace testsupport
