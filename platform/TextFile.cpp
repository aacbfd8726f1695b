#include "platform/TextFile.h"

#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/platform/x86.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/Clock.h"
#include "platform/FaultSeam.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"

namespace platform {
namespace {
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

bool SeamWriteFails() { return StepFails(FaultStep::Write); }
bool SeamRenameFails() { return StepFails(FaultStep::Rename); }
namespace {
bool& UnnamedTemporaries() {
  static bool available = true;
  return available;
}
}  // namespace
void SetUnnamedTemporaries(bool available) { UnnamedTemporaries() = available; }
namespace {
bool SyncFd(int fd) {
  if (StepFails(FaultStep::Sync)) {
    errno = EIO;
    return false;
  }
  return ::fsync(fd) == 0;
}
bool LockFd(int fd, int op) {
  if (StepFails(FaultStep::Lock)) {
    errno = EWOULDBLOCK;
    return false;
  }
  return ::flock(fd, op) == 0;
}

// A step of the fault seam that fails sets errno as the failing system call would.
bool Planted(FaultStep step) {
  if (!StepFails(step)) return false;
  errno = FaultErrno(step);
  return true;
}

// A read that a signal interrupts is made again; any other failure is answered (-1, errno).
ssize_t ReadFd(int fd, char* data, size_t size) {
  if (Planted(FaultStep::Read)) return -1;
  ssize_t n;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// As ReadFd, at an offset of the file (its own position stays).
ssize_t ReadFdAt(int fd, char* data, size_t size, off_t at) {
  if (Planted(FaultStep::Read)) return -1;
  ssize_t n;
  do {
    n = ::pread(fd, data, size, at);
  } while (n < 0 && errno == EINTR);
  return n;
}

// How files open here: without blocking, and so without waiting on a pipe in a file's place.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC;

// The look at a file just opened with openFlags: a regular file, or a failure with errno
// (EISDIR for a folder, kNotRegularFile for a pipe, device or socket). Opened without blocking
// (a pipe without a writer would hold the open for ever), the file reads and writes as usual
// from here on: its flags are the ones it was opened with, less O_NONBLOCK.
bool CheckRegular(int fd, int openFlags, struct stat& st) {
  if (Planted(FaultStep::Stat) || ::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    return false;
  }
  return (openFlags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK) == 0;
}

// An open file descriptor that is no regular file is closed (fd -1, errno kept from the look).
void KeepRegular(int& fd, int openFlags, struct stat& st) {
  if (fd < 0 || CheckRegular(fd, openFlags, st)) return;
  const int error = errno;
  ::close(fd);
  fd = -1;
  errno = error;
}

// A whole-file rewrite never changes the file it replaces: besides its exclusive lock it marks
// the file with a read lock of one byte far beyond any content (an open-file-description lock,
// which is apart from flock's), so that a reader who finds the exclusive lock can tell the
// rewrite's hold from a writer in place and read the old file, which stays whole.
constexpr off_t kReplacingMark = static_cast<off_t>(1) << 62;

struct flock ReplacingMark(short type) {
  struct flock mark {};
  mark.l_type = type;
  mark.l_whence = SEEK_SET;
  mark.l_start = kReplacingMark;
  mark.l_len = 1;
  return mark;
}

void MarkReplacing(int fd) {
  struct flock mark = ReplacingMark(F_RDLCK);
  ::fcntl(fd, F_OFD_SETLK, &mark);  // without it readers wait for the rewrite, as before
}

// The errno of a failed open: a socket, or a pipe that nobody reads, answers ENXIO, which is
// as much no file as a pipe that opens.
int OpenError() { return errno == ENXIO ? kNotRegularFile : errno; }

bool HeldForReplacing(int fd) {
  struct flock probe = ReplacingMark(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}
}  // namespace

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
    inCap_ = o.inCap_;
    inLen_ = o.inLen_;
    inPos_ = o.inPos_;
    sizeHint_ = o.sizeHint_;
    readFailed_ = o.readFailed_;
    readError_ = o.readError_;
    readSoFar_ = o.readSoFar_;
    stamp_ = o.stamp_;
    out_ = std::move(o.out_);
    failed_ = o.failed_;
    writtenTo_ = o.writtenTo_;
    o.fd_ = -1;
    o.inCap_ = o.inLen_ = o.inPos_ = 0;
  }
  return *this;
}

namespace {
// The span of a whole-second change time (FAT keeps two seconds).
constexpr long long kWholeSecondStampSpan = 2;

FileStamp StampFrom(const struct stat& st, const struct timespec& clock) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  // A change time with a fraction of a second comes from a file system that keeps them; one
  // in whole seconds may come from one that keeps nothing finer (older ext4, FAT, some network
  // file systems), where a change later in the same second (or two, on FAT) keeps the stamp:
  // such a file is steady once its change time lies that far back.
  const bool fine = st.st_ctim.tv_nsec != 0;
  const long long age = static_cast<long long>(clock.tv_sec) - st.st_ctim.tv_sec;
  s.steady = fine ? (st.st_ctim.tv_sec != clock.tv_sec || st.st_ctim.tv_nsec != clock.tv_nsec)
                  : age > kWholeSecondStampSpan;
  return s;
}
}  // namespace

bool StampOf(const std::string& resolvedPath, FileStamp& stamp) {
  struct stat st;
  if (::stat(resolvedPath.c_str(), &st) != 0) return false;
  stamp = StampFrom(st, timespec{});
  return true;
}

namespace {
// An emptied file is marked by ext4 to have its new contents given their blocks and sent to the
// disk when it is next closed: the file system's guard for a program that replaces a file by
// emptying and rewriting it, so that a power cut leaves the old or the new bytes. An answer is
// read from memory by its caller at once and kept no longer, and on it that guard costs every
// run a block allocated and written at the close and freed again at the next run's emptying
// (where the disk is mounted with discard, a discard that the emptying waits for). Any close of
// the file takes the mark away, and the close of a second opening, made while the file is still
// empty, writes nothing. It is opened through the descriptor, not the path, so that it is the
// same file; flock's lock belongs to the first opening and stays. Where /proc is missing the
// mark simply stays.
void ForgoWriteAtClose(int fd) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const int again = ::open(self, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (again >= 0) ::close(again);
}
}  // namespace

FileAnswer AnswerOfError(int errorNumber) {
  return NoSuchFile(errorNumber) ? FileAnswer::Absent : FileAnswer::Failed;
}

bool TextFile::Open(const std::string& path, OpenMode mode, int* errorNumber, unsigned createMode) {
  return OpenFile(path, false, mode, errorNumber, createMode);
}

FileAnswer TextFile::OpenRead(const std::string& path, int* errorNumber) {
  int error = 0;
  if (OpenFile(path, true, OpenMode::Rewrite, &error, 0)) return FileAnswer::Present;
  if (errorNumber) *errorNumber = error;
  return AnswerOfError(error);
}

bool TextFile::OpenFile(const std::string& path, bool reading, OpenMode mode, int* errorNumber,
                        unsigned createMode) {
  Close();
  std::string real;
  int fd = -1;
  struct stat st {};
  // Without blocking, and a regular file only: a pipe, device or socket in a file's place is
  // refused at once (a folder, which opens for reading on Linux, is no text file either).
  if (Planted(FaultStep::Open)) {
    real = ResolvePath(path);
  } else if (reading) {
    fd = OpenResolved(path, kReadFlags, real);
  } else {
    real = ResolvePath(path);
    // Never O_TRUNC: the lock comes first.
    fd = ::open(real.c_str(), kWriteFlags, createMode);
  }
  KeepRegular(fd, reading ? kReadFlags : kWriteFlags, st);
  if (fd >= 0 && !reading) NoteAdded(FolderOf(real), BaseName(real), EntryType::File);
  if (fd < 0) {
    if (errorNumber) *errorNumber = OpenError();
    return false;
  }
  sizeHint_ = 0;
  int lockOp = (reading ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // A reader that finds the file held by a whole-file rewrite reads it as it is: the rewrite
  // puts a new file in its place and never changes this one.
  if (!LockFd(fd, lockOp) &&
      !(reading && errno == EWOULDBLOCK && HeldForReplacing(fd))) {
    if (errorNumber) *errorNumber = errno;
    ::close(fd);
    return false;
  }
  const bool emptied = !reading && (mode == OpenMode::Rewrite || mode == OpenMode::Answer);
  if (emptied && ::ftruncate(fd, 0) != 0) {
    if (errorNumber) *errorNumber = errno;
    ::close(fd);
    return false;
  }
  if (!reading && mode == OpenMode::Answer) ForgoWriteAtClose(fd);
  writtenTo_ = 0;
  if (!reading && mode == OpenMode::Append) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
      if (errorNumber) *errorNumber = errno;
      ::close(fd);
      return false;
    }
    writtenTo_ = static_cast<long long>(end);
  }
  if (reading && st.st_size > 0 && S_ISREG(st.st_mode))
    sizeHint_ = static_cast<size_t>(st.st_size);
  readSoFar_ = 0;
  stamp_ = FileStamp();
  if (reading) {
    // The coarse clock after the look at the file and before any byte of it is read.
    struct timespec after {};
    clock_gettime(CLOCK_REALTIME_COARSE, &after);
    stamp_ = StampFrom(st, after);
  }
  fd_ = fd;
  writing_ = !reading;
  eof_ = false;
  readFailed_ = false;
  readError_ = 0;
  path_ = real;
  inLen_ = 0;
  inPos_ = 0;
  out_.clear();
  failed_ = false;
  return true;
}

bool TextFile::OpenWaiting(const std::string& path, OpenMode mode, int* errorNumber) {
  int error = 0;
  for (int attempt = 1;; ++attempt) {
    if (Open(path, mode, &error)) return true;
    if (error != EWOULDBLOCK || attempt >= kHoldAttempts) break;
    SleepMs(kHoldPauseMs);
  }
  if (errorNumber) *errorNumber = error;
  return false;
}

FileAnswer TextFile::OpenReadWaiting(const std::string& path, int* errorNumber) {
  int error = 0;
  for (int attempt = 1;; ++attempt) {
    const FileAnswer answer = OpenRead(path, &error);
    if (answer != FileAnswer::Failed || error != EWOULDBLOCK || attempt >= kHoldAttempts) {
      if (answer != FileAnswer::Present && errorNumber) *errorNumber = error;
      return answer;
    }
    SleepMs(kHoldPauseMs);
  }
}

namespace {
constexpr size_t kReadBlock = 1u << 17;
constexpr size_t kFirstBlock = 1u << 13;

// Counting line ends a vector of bytes at a time: every byte lane counts the LFs it sees, so a
// span holds at most 255 vectors.
typedef unsigned char ByteVector __attribute__((vector_size(32)));
constexpr size_t kCountSpan = 255 * sizeof(ByteVector);

// The number of LFs among the n bytes at p (n at most kCountSpan), built once for any x86-64
// processor and once for one with AVX2.
__attribute__((always_inline)) inline size_t CountLineEndsIn(const char* p, size_t n) {
  const ByteVector lf = ByteVector{} + '\n';
  ByteVector lanes{};
  size_t i = 0;
#pragma GCC unroll 4
  for (; i + sizeof(ByteVector) <= n; i += sizeof(ByteVector)) {
    ByteVector v;
    std::memcpy(&v, p + i, sizeof v);
    lanes -= reinterpret_cast<ByteVector>(v == lf);  // a match is all ones, that is -1
  }
  size_t ends = 0;
  for (size_t k = 0; k < sizeof(ByteVector); ++k) ends += lanes[k];
  for (; i < n; ++i) ends += p[i] == '\n';
  return ends;
}
size_t CountLineEndsPlain(const char* p, size_t n) { return CountLineEndsIn(p, n); }
__attribute__((target("avx2"))) size_t CountLineEndsAvx2(const char* p, size_t n) {
  return CountLineEndsIn(p, n);
}

// The processor's widest version, chosen at the first count from what the C library found at
// start-up (asking the processor itself costs a trap to the host in a virtual machine, at every
// start of every program, which a run that counts no lines would pay for nothing).
size_t CountLineEnds(const char* p, size_t n) {
  static size_t (*const count)(const char*, size_t) =
      CPU_FEATURE_ACTIVE(AVX2) ? CountLineEndsAvx2 : CountLineEndsPlain;
  return count(p, n);
}
}  // namespace

bool TextFile::FillBuffer(bool wholeBlock) {
  if (eof_ || fd_ < 0 || writing_) return false;
  // The unread bytes (part of a line) move to the front; the rest of the block takes the read.
  if (inPos_ > 0) {
    std::memmove(in_.get(), in_.get() + inPos_, inLen_ - inPos_);
    inLen_ -= inPos_;
    inPos_ = 0;
  }
  // The first block holds a small file whole, and the first lines of a large one: a reader that
  // stops after a page of records touches a few pages of memory, not a whole block (each new
  // page costs a fault). A line longer than half the block makes it grow, and so does a file
  // read on past what the block holds, up to the full block size. A reader passing over lines
  // beyond the block (wholeBlock) takes the full block at once: each smaller block on the way
  // would be fresh memory too.
  const bool moreToRead = sizeHint_ > readSoFar_ + (inCap_ - inLen_);
  if (inCap_ - inLen_ < inCap_ / 2 + 1 || (inCap_ < kReadBlock && inCap_ > 0 && moreToRead)) {
    size_t cap =
        inCap_ > 0 ? inCap_ * 2 : std::min(kFirstBlock, std::max<size_t>(4096, sizeHint_ + 1));
    if (wholeBlock && moreToRead) cap = std::max(cap, kReadBlock);
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (inLen_ > 0) std::memcpy(bigger.get(), in_.get(), inLen_);
    in_.swap(bigger);
    inCap_ = cap;
  }
  const size_t want = inCap_ - inLen_;
  const ssize_t n = ReadFd(fd_, in_.get() + inLen_, want);
  if (n < 0) {
    // A failure, never the end: the reader hears of it through ReadFailed.
    readFailed_ = true;
    readError_ = errno;
  }
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  inLen_ += static_cast<size_t>(n);
  readSoFar_ += static_cast<size_t>(n);
  // A regular file that gave less than asked, having given all its opened size, is at its end:
  // no further read to hear so.
  if (static_cast<size_t>(n) < want && sizeHint_ > 0 && readSoFar_ >= sizeHint_) eof_ = true;
  return true;
}

bool TextFile::AtEnd() {
  if (inPos_ < inLen_) return in_[inPos_] == '\x1A';
  if (!FillBuffer()) return true;
  return in_[inPos_] == '\x1A';
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    // The line ends at the first LF or 0x1A.
    const char* base = in_.get();
    const size_t avail = inLen_ - inPos_;
    const char* nl = static_cast<const char*>(std::memchr(base + inPos_, '\n', avail));
    const size_t limit = nl ? static_cast<size_t>(nl - base) : inLen_;
    const char* mark = static_cast<const char*>(std::memchr(base + inPos_, '\x1A', limit - inPos_));
    size_t end = mark ? static_cast<size_t>(mark - base) : limit;
    if (end == inLen_) {
      if (FillBuffer()) continue;  // need more bytes for this line
      if (readFailed_) {
        line.clear();  // not the last line: the file could not be read to its end
        return false;
      }
      // The end of the file: the last line has no end of its own. FillBuffer has moved the
      // unread bytes to the front of the block, so the line is what is left there.
      base = in_.get();
      end = inLen_;
    }
    // Copy the line, dropping every CR (a CR before LF ends the line; a lone CR is dropped).
    line.reserve(end - inPos_);
    for (size_t i = inPos_; i < end;) {
      const char* cr = static_cast<const char*>(std::memchr(base + i, '\r', end - i));
      const size_t stop = cr ? static_cast<size_t>(cr - base) : end;
      line.append(base + i, stop - i);
      i = cr ? stop + 1 : end;
    }
    if (end < inLen_ && in_[end] == '\n') ++end;
    inPos_ = end;
    return true;
  }
}

long long TextFile::SkipLines(long long count) {
  long long skipped = 0;
  while (skipped < count && !AtEnd()) {
    const char* start = in_.get() + inPos_;
    const size_t avail = inLen_ - inPos_;
    // 0x1A ends the file: look for it once per block, then count line ends before it.
    const char* mark = static_cast<const char*>(std::memchr(start, '\x1A', avail));
    const size_t scan = mark ? static_cast<size_t>(mark - start) : avail;
    size_t pos = 0;  // just after the last line end passed over
    // Spans that end no later than the last line end to pass over go at once: their line ends
    // are counted, not looked for one by one.
    for (size_t counted = 0; skipped < count && counted < scan;) {
      const size_t span = std::min(kCountSpan, scan - counted);
      const size_t ends = CountLineEnds(start + counted, span);
      if (skipped + static_cast<long long>(ends) > count) break;
      counted += span;
      if (ends == 0) continue;
      skipped += static_cast<long long>(ends);
      pos = static_cast<size_t>(static_cast<const char*>(memrchr(start, '\n', counted)) - start) + 1;
    }
    // The rest line end by line end: the span that holds the last one to pass over.
    while (skipped < count) {
      const char* nl = static_cast<const char*>(std::memchr(start + pos, '\n', scan - pos));
      if (!nl) break;
      pos = static_cast<size_t>(nl - start) + 1;
      ++skipped;
    }
    inPos_ += pos;
    if (skipped == count) break;
    if (mark || !FillBuffer(true)) {
      if (readFailed_) break;
      // The end of the file: what is left before it is a last line without its end.
      size_t rest = mark ? scan - pos : inLen_ - inPos_;
      if (rest > 0) {
        ++skipped;
        inPos_ += rest;
      }
      break;
    }
  }
  return skipped;
}

bool TextFile::FlushWhenFull() { return out_.size() >= (1u << 20) ? Flush() : !failed_; }

bool TextFile::Write(const std::string& bytes) {
  if (fd_ < 0 || !writing_) return false;
  out_ += bytes;
  return FlushWhenFull();
}

bool TextFile::Write(std::string&& bytes) {
  if (fd_ < 0 || !writing_) return false;
  if (out_.empty())
    out_.swap(bytes);
  else
    out_ += bytes;
  return FlushWhenFull();
}

bool TextFile::WriteLine(const std::string& line) {
  if (fd_ < 0 || !writing_) return false;
  out_ += line;
  out_ += "\r\n";
  return FlushWhenFull();
}

bool TextFile::Flush() {
  if (fd_ < 0) return false;
  if (!out_.empty()) {
    // What goes out at once is there whole or not at all: a write that stops short (a full
    // disk) is cut back to the length the file had before it. Under the exclusive lock of a
    // writer nobody else of the suite writes to the file; one that wrote past what this write
    // can have made keeps what it wrote.
    if (!failed_ && WriteAllFd(fd_, out_.data(), out_.size())) {
      writtenTo_ += static_cast<long long>(out_.size());
    } else {
      failed_ = true;
      const int error = errno;
      struct stat st;
      if (::fstat(fd_, &st) == 0 && st.st_size > writtenTo_ &&
          st.st_size <= writtenTo_ + static_cast<long long>(out_.size()) &&
          ::ftruncate(fd_, static_cast<off_t>(writtenTo_)) == 0)
        ::lseek(fd_, static_cast<off_t>(writtenTo_), SEEK_SET);
      errno = error;
    }
    out_.clear();
  }
  return !failed_;
}

bool TextFile::Sync() { return Flush() && SyncFd(fd_); }

bool TextFile::Close() {
  if (fd_ < 0) return true;
  bool ok = writing_ ? Flush() : true;
  ::close(fd_);
  fd_ = -1;
  in_.reset();
  inCap_ = inLen_ = 0;
  out_.clear();
  inPos_ = 0;
  return ok;
}

bool TextFile::ReadRest(std::string& bytes) {
  bytes.clear();
  if (fd_ < 0 || writing_) return false;
  // What the buffer holds, then the rest of the file read straight into the string, sized for
  // the whole file and the last read that finds its end, so it never moves. It grows (and is
  // filled) only when a read has no room left: a file that grew, or one of unknown size.
  bytes.assign(in_.get() + inPos_, inLen_ - inPos_);
  inPos_ = inLen_ = 0;
  struct stat st;
  size_t have = bytes.size();
  size_t whole = 0;  // what the string holds once a regular file is read to its end
  if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    bytes.resize(have + size + 1);
    if (S_ISREG(st.st_mode) && size >= readSoFar_) whole = have + (size - readSoFar_);
  }
  while (!eof_) {
    if (bytes.size() == have) bytes.resize(bytes.size() + kReadBlock);
    const size_t want = bytes.size() - have;
    const ssize_t n = ReadFd(fd_, &bytes[have], want);
    if (n < 0) {
      readFailed_ = true;
      readError_ = errno;
      eof_ = true;
      bytes.clear();
      return false;
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    have += static_cast<size_t>(n);
    // Less than asked, and the whole file is in: its end (as in FillBuffer).
    if (static_cast<size_t>(n) < want && whole > 0 && have >= whole) eof_ = true;
  }
  bytes.resize(have);
  return true;
}

FileAnswer ReadWholeFile(const std::string& path, std::string& bytes, int* errorNumber) {
  bytes.clear();
  TextFile f;
  const FileAnswer opened = f.OpenReadWaiting(path, errorNumber);
  if (opened != FileAnswer::Present) return opened;
  if (f.ReadRest(bytes)) return FileAnswer::Present;
  if (errorNumber) *errorNumber = f.ReadError();
  return FileAnswer::Failed;
}

bool FileHolds(const std::string& resolvedPath, const std::string& bytes) {
  int fd = Planted(FaultStep::Open) ? -1 : ::open(resolvedPath.c_str(), kReadFlags);
  if (fd < 0) return false;
  struct stat st;
  bool same = CheckRegular(fd, kReadFlags, st) &&
              static_cast<unsigned long long>(st.st_size) == bytes.size();
  if (same) {
    // One byte more than the file's size is asked for: a read that gives the size and no more
    // has reached the end (as a text file's reading takes it), and a file that grew meanwhile
    // shows as different.
    std::unique_ptr<char[]> buf(new char[bytes.size() + 1]);
    size_t have = 0;
    for (;;) {
      const ssize_t n = ReadFd(fd, buf.get() + have, bytes.size() + 1 - have);
      if (n < 0) have = bytes.size() + 1;  // unreadable: not known to hold them
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      if (have >= bytes.size()) break;
    }
    same = have == bytes.size() && std::memcmp(buf.get(), bytes.data(), have) == 0;
  }
  ::close(fd);
  return same;
}

bool NoSuchFile(int errorNumber) { return errorNumber == ENOENT || errorNumber == ENOTDIR; }

namespace {
constexpr size_t kOutBuffer = 1u << 18;

// Whether a link of an open file by its descriptor alone (AT_EMPTY_PATH) works for this process:
// unknown until tried, else yes or no. Where it does (a process that may, or a kernel that lets
// the file's own opener link it), it spares the walk through /proc that the link by name takes.
enum class EmptyPathLink { Unknown, Works, Refused };
// Atomic, as the folder listings are kept under a lock: the layer keeps its memos safe for a
// caller with threads.
std::atomic<EmptyPathLink> gEmptyPathLink{EmptyPathLink::Unknown};

bool LinkBySelfPath(int fd, int dirFd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Links an unnamed file (O_TMPFILE) under name in the folder dirFd. False with errno EEXIST when
// the name is taken.
bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
  if (gEmptyPathLink != EmptyPathLink::Refused) {
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) {
      gEmptyPathLink = EmptyPathLink::Works;
      return true;
    }
    if (errno == EEXIST) return false;
    // Refused for want of the right (ENOENT, EPERM), or a folder that is gone: the link by the
    // descriptor's name in /proc tells which.
    if (LinkBySelfPath(fd, dirFd, name)) {
      if (gEmptyPathLink == EmptyPathLink::Unknown) gEmptyPathLink = EmptyPathLink::Refused;
      return true;
    }
    return false;
  }
  if (LinkBySelfPath(fd, dirFd, name)) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

FileRewrite::~FileRewrite() { Release(); }

void FileRewrite::Release() {
  if (map_) ::munmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
  read_.reset();
  if (tempFd_ >= 0) ::close(tempFd_);
  if (tempNamed_ && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  if (heldFd_ >= 0) ::close(heldFd_);
  if (dirFd_ >= 0) ::close(dirFd_);
  tempFd_ = heldFd_ = dirFd_ = -1;
  tempMode_ = -1;
  tempNamed_ = failed_ = holding_ = false;
  readAt_ = written_ = startedTo_ = 0;
  existingMode_ = 0;
  existingSize_ = 0;
  existingUid_ = existingGid_ = -1;
  out_.clear();
}

bool FileRewrite::Hold(const std::string& path, int attempts, unsigned pauseMs) {
  Release();
  bool missing = false;
  path_ = ResolvePath(path, missing);
  dir_ = DirName(path_);
  if (dir_.empty()) dir_ = ".";
  name_ = BaseName(path_);
  tempName_ = "." + name_ + ".tmp";
  if (name_.empty()) return false;
  // Seen missing just now in its folder: nothing to hold, and the folder is opened only when a
  // step needs it (a new file is linked by its path). A file that somebody creates meanwhile
  // makes Commit's link fail, and Commit then holds and replaces it.
  if (missing) return holding_ = true;
  if (!OpenDir()) return false;
  holding_ = true;
  int replaced = 0;  // the file was replaced while this hold waited: look again at once
  for (int attempt = 0; attempt < attempts;) {
    // Without blocking, and a regular file only, as TextFile::Open.
    int fd = Planted(FaultStep::Open)
                 ? -1
                 : ::openat(dirFd_, name_.c_str(), kReadFlags);
    struct stat held, now;
    KeepRegular(fd, kReadFlags, held);
    if (fd < 0) {
      if (errno == ENOENT) return true;  // created by Commit
      const int error = OpenError();
      Release();
      errno = error;
      return false;
    }
    if (LockFd(fd, LOCK_EX | LOCK_NB)) {
      if (::fstatat(dirFd_, name_.c_str(), &now, 0) == 0 &&
          held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
        MarkReplacing(fd);
        heldFd_ = fd;
        existingMode_ = held.st_mode & 07777;
        existingSize_ = static_cast<long long>(held.st_size);
        existingUid_ = static_cast<long>(held.st_uid);
        existingGid_ = static_cast<long>(held.st_gid);
        // Under the hold nobody else rewrites this file: a temporary of its name is left over.
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return true;
      }
      ::close(fd);
      if (++replaced < 1000) continue;
    } else {
      ::close(fd);
    }
    if (++attempt < attempts) SleepMs(pauseMs);
  }
  Release();
  return false;
}

bool FileRewrite::ReadAll(std::unique_ptr<char[]>& bytes, size_t& size) {
  size = 0;
  if (heldFd_ < 0) return false;
  struct stat st;
  if (::fstat(heldFd_, &st) != 0) return false;
  size_t capacity = static_cast<size_t>(st.st_size) + 1;
  bytes.reset(new char[capacity]);
  ::lseek(heldFd_, 0, SEEK_SET);
  // A read that fails is a failure of the whole (a signal's interruption is read again).
  for (;;) {
    if (size == capacity) {  // the file grew since fstat
      std::unique_ptr<char[]> bigger(new char[capacity * 2]);
      std::memcpy(bigger.get(), bytes.get(), size);
      bytes.swap(bigger);
      capacity *= 2;
    }
    const size_t want = capacity - size;
    const ssize_t n = ReadFd(heldFd_, bytes.get() + size, want);
    if (n < 0) {
      size = 0;
      return false;
    }
    if (n == 0) return true;
    size += static_cast<size_t>(n);
    // Less than asked, with the whole size in: the end (a regular file, which a hold is).
    if (static_cast<size_t>(n) < want && S_ISREG(st.st_mode) && size >= static_cast<size_t>(st.st_size))
      return true;
  }
}

bool FileRewrite::View(const char*& data, size_t& size) {
  data = nullptr;
  size = 0;
  if (heldFd_ < 0) return false;
  struct stat st;
  if (Planted(FaultStep::Stat) || ::fstat(heldFd_, &st) != 0) return false;
  // Read, not mapped: a disk that fails under a mapping of the file stops the process with a
  // signal, where a read answers its error. The content goes to memory whose pages are all made
  // at once (a fault per page would cost more than the read).
  const size_t want = static_cast<size_t>(st.st_size);
  void* m = want > 0 && S_ISREG(st.st_mode)
                ? ::mmap(nullptr, want + 1, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                : MAP_FAILED;
  if (m == MAP_FAILED) {
    if (!ReadAll(read_, size)) return false;
    data = read_.get();
    return true;
  }
  map_ = m;
  mapSize_ = want + 1;
  char* bytes = static_cast<char*>(m);
  size_t have = 0;
  ::lseek(heldFd_, 0, SEEK_SET);
  // The whole size and one byte more: a read of 0 after the size is the end.
  while (have <= want) {
    const ssize_t n = ReadFd(heldFd_, bytes + have, want + 1 - have);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > want) {  // grown since the look: read as it is now
    if (!ReadAll(read_, size)) return false;
    data = read_.get();
    return true;
  }
  data = bytes;
  size = have;
  return true;
}

bool FileRewrite::ReadNext(char* data, size_t size, size_t& got) {
  got = 0;
  if (heldFd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (readAt_ == 0) ::posix_fadvise(heldFd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  const ssize_t n = ReadFdAt(heldFd_, data, size, static_cast<off_t>(readAt_));
  if (n < 0) return false;
  got = static_cast<size_t>(n);
  readAt_ += n;
  return true;
}

void FileRewrite::Reserve(long long size) {
  if (size < static_cast<long long>(kOutBuffer) || !OpenTemp()) return;
  // Beyond the content's end the blocks stay the file's own until it is cut to its length.
  ::fallocate(tempFd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

bool FileRewrite::Discard() {
  if (!holding_) return false;
  out_.clear();
  failed_ = false;
  written_ = startedTo_ = 0;
  if (tempFd_ >= 0 && (::ftruncate(tempFd_, 0) != 0 || ::lseek(tempFd_, 0, SEEK_SET) != 0)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool FileRewrite::OpenDir() {
  if (dirFd_ < 0) dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dirFd_ >= 0;
}

bool FileRewrite::OpenTemp(unsigned mode) {
  if (tempFd_ >= 0) return true;
  if (!holding_ || failed_) return false;
  tempMode_ = -1;
  if (UnnamedTemporaries()) {
    // Unnamed, the file can take the mode it will have at once: nobody can open it before it
    // is linked, whole.
    tempFd_ = dirFd_ >= 0 ? ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                          : ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // The mode it came out with (the creation mask or a default ACL of the folder may have
    // taken bits away): a look costs less than a change of it.
    struct stat st;
    if (tempFd_ >= 0 && ::fstat(tempFd_, &st) == 0)
      tempMode_ = static_cast<int>(st.st_mode & 07777);
  }
  if (tempFd_ < 0 && !OpenDir()) {
    failed_ = true;
    return false;
  }
  if (tempFd_ < 0) {
    // A file system without unnamed files: a named temporary, unique to this process when
    // there is no hold (a new file), removed on every failure. Its writer keeps it locked, and
    // the next writer of the file removes what killed writers left.
    RemoveStaleTemporaries();
    if (heldFd_ < 0) tempName_ = "." + name_ + ".tmp" + std::to_string(::getpid());
    tempFd_ = ::openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (tempFd_ < 0) {
      failed_ = true;
      return false;
    }
    tempNamed_ = true;
    ::flock(tempFd_, LOCK_EX | LOCK_NB);
    ::fchmod(tempFd_, 0600);
  }
  return true;
}

void FileRewrite::RemoveStaleTemporaries() {
  // ".<name>.tmp<pid>" of a process that is gone, which nobody holds locked. A live writer's
  // temporary stays: its process is there, or it holds its lock.
  const std::string prefix = "." + name_ + ".tmp";
  int listFd = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!d) {
    if (listFd >= 0) ::close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() <= prefix.size() || n.size() > prefix.size() + 9 ||
        n.compare(0, prefix.size(), prefix) != 0)
      continue;
    long pid = 0;
    bool digits = true;
    for (size_t i = prefix.size(); i < n.size() && digits; ++i) {
      digits = n[i] >= '0' && n[i] <= '9';
      pid = pid * 10 + (n[i] - '0');
    }
    if (!digits || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(n);
  }
  ::closedir(d);
  for (const std::string& n : stale) {
    int fd = ::openat(dirFd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(dirFd_, n.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == now.st_ino &&
        held.st_dev == now.st_dev)
      ::unlinkat(dirFd_, n.c_str(), 0);
    ::close(fd);
  }
}

bool FileRewrite::FlushOut() {
  if (!out_.empty() && !WriteTemp(out_.data(), out_.size())) failed_ = true;
  out_.clear();
  return !failed_;
}

bool FileRewrite::WriteTemp(const char* data, size_t size) {
  if (!WriteAllFd(tempFd_, data, size)) return false;
  written_ += static_cast<long long>(size);
  // A large file goes to the disk while the rest of it is still being made, so the flush of
  // the commit waits only for its last part.
  constexpr long long kStartEvery = 2ll << 20;
  if (written_ - startedTo_ >= kStartEvery) {
    ::sync_file_range(tempFd_, startedTo_, written_ - startedTo_, SYNC_FILE_RANGE_WRITE);
    startedTo_ = written_;
  }
  return true;
}

bool FileRewrite::Write(const char* data, size_t size) {
  if (!holding_ || failed_) return false;
  // What the buffer holds waits for the commit, which makes the temporary file with the mode
  // it is to have; more than the buffer takes goes to a temporary made now.
  if (out_.size() + size <= kOutBuffer) {
    out_.append(data, size);
    return true;
  }
  if (!OpenTemp() || !FlushOut()) return false;
  if (size >= kOutBuffer / 2) {
    if (!WriteTemp(data, size)) failed_ = true;
    return !failed_;
  }
  out_.assign(data, size);
  return true;
}

bool FileRewrite::LinkTemp(const std::string& name) {
  if (tempNamed_) {
    if (name == tempName_) return true;
    return ::linkat(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), 0) == 0;
  }
  return LinkUnnamed(tempFd_, dirFd_, name);
}

bool FileRewrite::Commit(unsigned mode, bool sync) { return CommitRound(mode, sync, 1); }

bool FileRewrite::CommitRound(unsigned mode, bool sync, int round) {
  // Until the rename the copy is no more readable than the file it replaces.
  const unsigned interim = heldFd_ >= 0 ? (mode & existingMode_) : mode;
  if (!OpenTemp(interim) || !FlushOut()) {
    Release();
    return false;
  }
  bool ok = !sync || (!StepFails(FaultStep::Sync) && ::fdatasync(tempFd_) == 0);
  if (ok && heldFd_ >= 0) {
    // The new file belongs to whom the old one did (the web server's group of a 0640 file
    // stays), as far as this process may give it: else the group alone, else the writer's.
    const uid_t uid = static_cast<uid_t>(existingUid_);
    const gid_t gid = static_cast<gid_t>(existingGid_);
    if (::fchown(tempFd_, uid, gid) != 0 && ::fchown(tempFd_, static_cast<uid_t>(-1), gid) != 0) {
      // Neither could be given: the file stays the writer's.
    }
  }
  if (ok && tempMode_ != static_cast<int>(interim)) {
    ok = ::fchmod(tempFd_, interim) == 0;
    if (ok) tempMode_ = static_cast<int>(interim);
  }
  if (ok && heldFd_ < 0 && !tempNamed_) {
    // A new file: linked under its own name at once, nothing to rename.
    if (SeamRenameFails()) {
      ok = false;
    } else if (StepFails(FaultStep::Create)) {
      errno = EEXIST;
      ok = false;
    } else {
      ok = dirFd_ >= 0 ? LinkUnnamed(tempFd_, dirFd_, name_) : LinkUnnamed(tempFd_, AT_FDCWD, path_);
    }
    if (!ok && errno == EEXIST) {
      // Created by somebody else meanwhile: replace it under its hold as any rewrite does. A
      // name that is taken at every link and gone at every hold ends the rounds with a failure.
      if (round >= kCreateRounds) {
        Release();
        return false;
      }
      int tempFd = tempFd_;
      const int tempMode = tempMode_;
      tempFd_ = -1;
      // The link has just seen the name there: a listing kept of the folder shows it, so the
      // hold looks at it.
      NoteAdded(dir_, name_, EntryType::File);
      if (!Hold(path_)) {
        ::close(tempFd);
        return false;
      }
      tempFd_ = tempFd;
      tempMode_ = tempMode;
      return CommitRound(mode, sync, round + 1);
    }
    if (ok && sync && !(OpenDir() && SyncFd(dirFd_))) {
      PutBackOld();
      ok = false;
    }
    if (ok) NoteAdded(dir_, name_, EntryType::File);
    Release();
    return ok;
  }
  if (ok && !tempNamed_ && !LinkTemp(tempName_)) {
    // A temporary of this name that the hold could not remove (no hold on a new file).
    ::unlinkat(dirFd_, tempName_.c_str(), 0);
    ok = LinkTemp(tempName_);
  }
  if (ok) tempNamed_ = true;
  if (ok && (SeamRenameFails() || ::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0))
    ok = false;
  if (ok) {
    tempNamed_ = false;
    if (interim != mode) ::fchmod(tempFd_, mode);
    if (sync && !SyncFd(dirFd_)) {
      PutBackOld();
      ok = false;
    }
  }
  // The rename leaves the folder's names as they were, unless the file was new.
  if (ok) NoteAdded(dir_, name_, EntryType::File);
  Release();
  return ok;
}

void FileRewrite::PutBackOld() {
  struct stat placed, now;
  // Only the file this commit put in place is taken back, never one that replaced it meanwhile.
  if (tempFd_ < 0 || !OpenDir() || ::fstat(tempFd_, &placed) != 0 ||
      ::fstatat(dirFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      placed.st_ino != now.st_ino || placed.st_dev != now.st_dev)
    return;
  if (heldFd_ < 0) {
    // There was no file: there is none again.
    ::unlinkat(dirFd_, name_.c_str(), 0);
    ::fsync(dirFd_);
    return;
  }
  // The old file is still open under the hold: a copy of its bytes goes back under the name,
  // copied block by block.
  ::close(tempFd_);
  tempFd_ = -1;
  tempNamed_ = false;
  failed_ = false;
  out_.clear();
  if (!OpenTemp()) return;
  constexpr size_t kBlock = 1u << 20;
  std::unique_ptr<char[]> block(new char[kBlock]);
  for (off_t at = 0;;) {
    const ssize_t n = ReadFdAt(heldFd_, block.get(), kBlock, at);
    if (n < 0 || (n > 0 && !WriteAllFd(tempFd_, block.get(), static_cast<size_t>(n)))) return;
    if (n == 0) break;
    at += n;
  }
  if (::fdatasync(tempFd_) != 0 || ::fchmod(tempFd_, existingMode_) != 0) return;
  if (!tempNamed_ && !LinkTemp(tempName_)) {
    ::unlinkat(dirFd_, tempName_.c_str(), 0);
    if (!LinkTemp(tempName_)) return;
  }
  tempNamed_ = true;
  if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) == 0) tempNamed_ = false;
  ::fsync(dirFd_);
}

namespace {
enum class SyncWhen { Never, Always, Replacing };

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& errorText,
                    unsigned mode, SyncWhen when, ExistingMode existing,
                    std::string* resolved = nullptr) {
  FileRewrite rewrite;
  bool ok = rewrite.Hold(path);
  const std::string real = rewrite.Path().empty() ? ResolvePath(path) : rewrite.Path();
  if (resolved) *resolved = real;
  if (!ok) {
    errorText = "Cannot Write " + real;
    return false;
  }
  const unsigned perm =
      rewrite.Exists() && existing == ExistingMode::Keep ? rewrite.ExistingMode() : mode;
  const bool sync = when == SyncWhen::Always || (when == SyncWhen::Replacing && rewrite.Exists());
  if (!rewrite.Write(bytes) || !rewrite.Commit(perm, sync)) {
    errorText = "Cannot Write " + real;
    return false;
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& errorText,
                     unsigned mode, bool sync, ExistingMode existing, std::string* resolved) {
  return WriteWholeFile(path, bytes, errorText, mode, sync ? SyncWhen::Always : SyncWhen::Never,
                        existing, resolved);
}

bool ReplaceFileAtomic(const std::string& path, const std::string& bytes, std::string& errorText,
                       unsigned mode, ExistingMode existing) {
  return WriteWholeFile(path, bytes, errorText, mode, SyncWhen::Replacing, existing);
}

CopyOutcome CopyFileChecked(const std::string& from, const std::string& to, bool failIfExists,
                            int mode) {
  std::string src;
  // Not blocking: a named pipe in the source's place is no file to copy, and must not hang.
  int in = Planted(FaultStep::Open) ? -1 : OpenResolved(from, kReadFlags, src);
  // Only a source that the system says is not there is no source; any other failure to open
  // or look at it (a pipe or device in its place among them) is a source that cannot be read.
  if (in < 0) return NoSuchFile(OpenError()) ? CopyOutcome::NoSource : CopyOutcome::SourceFailed;
  struct stat st;
  if (!CheckRegular(in, kReadFlags, st)) {
    close(in);
    return CopyOutcome::SourceFailed;
  }
  // A copy over a file is a rewrite: it waits for the file's holder and never leaves half a
  // file or a lasting temporary behind.
  FileRewrite rewrite;
  if (!rewrite.Hold(to)) {
    close(in);
    return CopyOutcome::Failed;
  }
  if (failIfExists && rewrite.Exists()) {
    close(in);
    return CopyOutcome::TargetExists;
  }
  bool ok = true, readFailed = false;
  std::unique_ptr<char[]> buf(new char[65536]);
  long long copied = 0;
  while (ok) {
    const ssize_t n = ReadFd(in, buf.get(), 65536);
    if (n < 0) ok = false, readFailed = true;
    if (n <= 0) break;
    ok = rewrite.Write(buf.get(), static_cast<size_t>(n));
    copied += n;
    // Less than asked, with the whole opened size in: the end, without a read to hear so.
    if (n < 65536 && copied >= st.st_size) break;
  }
  close(in);
  // A source cut short by a failed read is no copy: nothing is put in place.
  if (readFailed) return CopyOutcome::SourceFailed;
  const unsigned perm = mode >= 0 ? static_cast<unsigned>(mode) : (st.st_mode & 0777);
  return ok && rewrite.Commit(perm, false) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists, int mode) {
  return CopyFileChecked(from, to, failIfExists, mode) == CopyOutcome::Copied;
}

}  // namespace platform
