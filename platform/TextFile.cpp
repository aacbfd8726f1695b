#include "platform/TextFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/Paths.h"

namespace platform {
namespace {
int g_failWrite = 0;
int g_failRename = 0;

bool WriteAllFd(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (SeamWriteFails()) {
      errno = ENOSPC;
      return false;
    }
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void FailNthWrite(int n) { g_failWrite = n; }
void FailNthRename(int n) { g_failRename = n; }
bool SeamWriteFails() { return g_failWrite > 0 && --g_failWrite == 0; }
bool SeamRenameFails() { return g_failRename > 0 && --g_failRename == 0; }

TextFile::~TextFile() { Close(); }

TextFile::TextFile(TextFile&& o) noexcept { *this = std::move(o); }

TextFile& TextFile::operator=(TextFile&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    writing_ = o.writing_;
    eof_ = o.eof_;
    path_ = std::move(o.path_);
    in_ = std::move(o.in_);
    inPos_ = o.inPos_;
    consumed_ = o.consumed_;
    out_ = std::move(o.out_);
    failed_ = o.failed_;
    o.fd_ = -1;
  }
  return *this;
}

bool TextFile::Open(const std::string& path, OpenMode mode, int* errorNumber) {
  Close();
  std::string real = ResolvePath(path);
  int flags = O_CLOEXEC;
  if (mode == OpenMode::Read)
    flags |= O_RDONLY;
  else
    flags |= O_WRONLY | O_CREAT;  // never O_TRUNC: the lock comes first
  int fd = ::open(real.c_str(), flags, 0644);
  if (fd < 0) {
    if (errorNumber) *errorNumber = errno;
    return false;
  }
  struct stat st;
  if (mode == OpenMode::Read && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder opens for reading on Linux; as a text file it is no file at all.
    if (errorNumber) *errorNumber = EISDIR;
    ::close(fd);
    return false;
  }
  int lockOp = (mode == OpenMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
  if (::flock(fd, lockOp) != 0) {
    if (errorNumber) *errorNumber = errno;
    ::close(fd);
    return false;
  }
  if (mode == OpenMode::Rewrite && ::ftruncate(fd, 0) != 0) {
    if (errorNumber) *errorNumber = errno;
    ::close(fd);
    return false;
  }
  if (mode == OpenMode::Append) ::lseek(fd, 0, SEEK_END);
  fd_ = fd;
  writing_ = mode != OpenMode::Read;
  eof_ = false;
  path_ = real;
  in_.clear();
  inPos_ = 0;
  consumed_ = 0;
  out_.clear();
  failed_ = false;
  return true;
}

bool TextFile::FillBuffer() {
  if (eof_ || fd_ < 0 || writing_) return false;
  if (inPos_ > 0) {
    in_.erase(0, inPos_);
    inPos_ = 0;
  }
  size_t old = in_.size();
  ssize_t n;
  if (in_.capacity() - old > 65536) {
    // Room reserved for a large read (a whole file): read straight into it.
    size_t chunk = in_.capacity() - old;
    in_.resize(old + chunk);
    do {
      n = ::read(fd_, &in_[old], chunk);
    } while (n < 0 && errno == EINTR);
    in_.resize(old + static_cast<size_t>(n > 0 ? n : 0));
  } else {
    // Line by line: read into a block of its own and append, since growing the string first
    // would clear every byte of it.
    char block[65536];
    do {
      n = ::read(fd_, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n > 0) in_.append(block, static_cast<size_t>(n));
  }
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  return true;
}

bool TextFile::AtEnd() {
  if (inPos_ < in_.size()) return in_[inPos_] == '\x1A';
  if (!FillBuffer()) return true;
  return in_[inPos_] == '\x1A';
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    size_t end = inPos_;
    while (end < in_.size() && in_[end] != '\n' && in_[end] != '\x1A') ++end;
    if (end == in_.size() && FillBuffer()) continue;  // need more bytes for this line
    // Copy the line, dropping every CR (a CR before LF ends the line; a lone CR is dropped).
    line.reserve(end - inPos_);
    for (size_t i = inPos_; i < end; ++i)
      if (in_[i] != '\r') line += in_[i];
    if (end < in_.size() && in_[end] == '\n') ++end;
    consumed_ += static_cast<long long>(end - inPos_);
    inPos_ = end;
    return true;
  }
}

long long TextFile::SkipLines(long long count) {
  long long skipped = 0;
  while (skipped < count && !AtEnd()) {
    const char* start = in_.data() + inPos_;
    const size_t avail = in_.size() - inPos_;
    // 0x1A ends the file: look for it once per block, then count line ends before it.
    const char* mark = static_cast<const char*>(std::memchr(start, '\x1A', avail));
    const size_t scan = mark ? static_cast<size_t>(mark - start) : avail;
    size_t pos = 0;
    while (skipped < count) {
      const char* nl = static_cast<const char*>(std::memchr(start + pos, '\n', scan - pos));
      if (!nl) break;
      pos = static_cast<size_t>(nl - start) + 1;
      ++skipped;
    }
    inPos_ += pos;
    consumed_ += static_cast<long long>(pos);
    if (skipped == count) break;
    if (mark || !FillBuffer()) {
      // The end of the file: what is left before it is a last line without its end.
      size_t rest = mark ? scan - pos : in_.size() - inPos_;
      if (rest > 0) {
        ++skipped;
        inPos_ += rest;
        consumed_ += static_cast<long long>(rest);
      }
      break;
    }
  }
  return skipped;
}

bool TextFile::Write(const std::string& bytes) {
  if (fd_ < 0 || !writing_) return false;
  out_ += bytes;
  if (out_.size() >= (1u << 20)) return Flush();
  return !failed_;
}

bool TextFile::WriteLine(const std::string& line) {
  if (fd_ < 0 || !writing_) return false;
  out_ += line;
  out_ += "\r\n";
  if (out_.size() >= (1u << 20)) return Flush();
  return !failed_;
}

bool TextFile::Flush() {
  if (fd_ < 0) return false;
  if (!out_.empty()) {
    if (!WriteAllFd(fd_, out_.data(), out_.size())) failed_ = true;
    out_.clear();
  }
  return !failed_;
}

bool TextFile::Sync() { return Flush() && ::fsync(fd_) == 0; }

bool TextFile::Close() {
  if (fd_ < 0) return true;
  bool ok = writing_ ? Flush() : true;
  ::close(fd_);
  fd_ = -1;
  in_.clear();
  out_.clear();
  inPos_ = 0;
  return ok;
}

bool TextFile::ReadRest(std::string& bytes) {
  bytes.clear();
  if (fd_ < 0 || writing_) return false;
  struct stat st;
  // Room for the whole file and the last read that finds its end, so the buffer never moves.
  if (::fstat(fd_, &st) == 0 && st.st_size > 0)
    in_.reserve(in_.size() + static_cast<size_t>(st.st_size) + 65536);
  while (FillBuffer()) {
  }
  if (inPos_ == 0) {
    bytes.swap(in_);  // the whole buffer is the rest: hand it over without a copy
    consumed_ += static_cast<long long>(bytes.size());
    in_.clear();
    return true;
  }
  bytes.assign(in_, inPos_, std::string::npos);
  consumed_ += static_cast<long long>(in_.size() - inPos_);
  inPos_ = in_.size();
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  TextFile f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return f.ReadRest(bytes);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& errorText,
                     unsigned mode, bool sync) {
  std::string real = ResolvePath(path);
  std::string dir = DirName(real);
  std::string tmpl = JoinPath(dir.empty() ? "." : dir, "." + BaseName(real) + ".XXXXXX");
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    errorText = "Cannot Create " + real;
    return false;
  }
  struct stat st;
  unsigned perm = (::stat(real.c_str(), &st) == 0) ? (st.st_mode & 07777) : mode;
  ::fchmod(fd, perm);
  bool ok = WriteAllFd(fd, bytes.data(), bytes.size()) && (!sync || ::fdatasync(fd) == 0);
  if (::close(fd) != 0) ok = false;
  if (ok && (SeamRenameFails() || ::rename(name.data(), real.c_str()) != 0)) ok = false;
  if (!ok) {
    ::unlink(name.data());
    errorText = "Cannot Write " + real;
  }
  return ok;
}

}  // namespace platform
