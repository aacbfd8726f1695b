// TextFile: a file opened with Windows-like sharing and the suite's text-file conventions.
// Sharing: reading takes flock LOCK_SH|LOCK_NB, writing LOCK_EX|LOCK_NB; a conflict makes Open
// fail at once (the callers' retry loops wait it out). A rewrite opens without O_TRUNC, takes its
// lock and only then truncates, so a writer that cannot get the lock never empties the file.
// Every file is opened without blocking and must be a regular file: a pipe, device or socket in
// its place is refused at once. A whole-file rewrite holds the old file without changing it, so
// a reader that finds such a hold reads the old file rather than waiting or failing.
// Reading: a line ends at LF or CR LF, a CR not followed by LF is dropped, 0x1A ends the file. A
// read that fails is no end of the file: ReadFailed tells the two apart.
// Writing is buffered and goes out in as few write() calls as possible (one for a short record);
// what one Flush sends is in the file whole or not at all (a write cut short by a full disk is
// taken back), so an appended record never leaves a fragment.
#pragma once
#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Paths.h"

namespace platform {

// The errno of an open that found a pipe, device or socket where a file was asked for.
constexpr int kNotRegularFile = EINVAL;

// What a reader found: the file opened (or read whole), no such file, or a file that is there and
// could not be had. Absent is only what the system says is not there (ENOENT, ENOTDIR); a pipe,
// device, socket or folder in the file's place, a lock held past every attempt, no permission and
// a device error are Failed, which a reader answers with its error naming the file and never takes
// for a missing file or for its defaults. The readers below answer only this, so that a caller
// meets the three cases side by side (a switch over them handles each).
enum class FileAnswer { Present, Absent, Failed };

// The answer an open's errno gives: Absent for ENOENT and ENOTDIR, else Failed.
FileAnswer AnswerOfError(int errorNumber);

enum class OpenMode {
  Rewrite,  // created or emptied
  Append,   // created when missing, written at its end
  // Created or emptied, as Rewrite, for an answer that the caller reads as soon as the run ends
  // (a result file, a page fragment) and keeps no longer: see Open.
  Answer,
};

// What tells whether a file is still the one that was read: its inode, size and times. Two equal
// stamps of one path mean the same bytes, when the stamp was taken as FileStamp::Steady says.
struct FileStamp {
  unsigned long long dev = 0, ino = 0;
  long long size = -1, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtimeSec == o.mtimeSec &&
           mtimeNsec == o.mtimeNsec && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
  }
  // Whether a later change of the file must show in its stamp. A change time with a fraction of
  // a second: it lies before the coarse file-time clock read after the look at the file and
  // before its bytes were read (a later change is stamped later), or after it (the file system
  // stamps fine-grained times, and a change that follows a look at them is always stamped
  // anew). A change time in whole seconds: it lies more than two seconds before that clock.
  bool Steady() const { return steady; }
  bool steady = false;
};
// The stamp of the file that path names as resolved (links followed); false when there is none.
bool StampOf(const std::string& resolvedPath, FileStamp& stamp);

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;

  // Opens path (resolved without regard to case) for writing. False on any failure, the lock
  // conflict included; errorNumber then holds errno (EWOULDBLOCK for a conflict). A file that
  // writing creates gets createMode (less the process's umask); a file that is there keeps its
  // mode.
  bool Open(const std::string& path, OpenMode mode, int* errorNumber = nullptr, unsigned createMode = 0644);
  // Opens path (resolved as above) for reading from its start. Failed covers a lock conflict
  // (errorNumber EWOULDBLOCK) as well as every other failure but a missing file.
  [[nodiscard]] FileAnswer OpenRead(const std::string& path, int* errorNumber = nullptr);
  // Opens for a file that another process may be rewriting: while the file is held (a lock
  // conflict) the attempts and pause of a text-file slot wait it out through the platform clock;
  // any other failure (no such file, no permission) answers at once.
  bool OpenWaiting(const std::string& path, OpenMode mode, int* errorNumber = nullptr);
  [[nodiscard]] FileAnswer OpenReadWaiting(const std::string& path, int* errorNumber = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  // The open file's descriptor, for a writer that sends its own bytes with write(2) (the trace
  // log, from a signal handler too); -1 when closed.
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }
  // The stamp of a file open for reading, taken when it was opened.
  const FileStamp& Stamp() const { return stamp_; }

  // Reads the next line without its end; false at the end of the file (or at 0x1A), and when a
  // read fails (ReadFailed then tells so; the line cut off by the failure is not given).
  bool ReadLine(std::string& line);
  // Passes over up to count lines without copying them (the line ends of ReadLine); answers how
  // many there were, fewer when the file ends first.
  long long SkipLines(long long count);
  // The unread rest of the file as raw bytes (no line conventions applied); false, with no
  // bytes, when a read fails.
  bool ReadRest(std::string& bytes);
  // Whether a read of the file failed since it was opened: what looked like its end was not,
  // and the reader must answer its error. ReadError holds the read's errno.
  bool ReadFailed() const { return readFailed_; }
  int ReadError() const { return readError_; }
  // True when no further line can be read.
  bool AtEnd();

  // Buffered output; Flush or Close sends it. False when a write fails.
  bool Write(const std::string& bytes);
  // As Write; when nothing waits in the buffer, the block itself becomes the buffer (no copy).
  bool Write(std::string&& bytes);
  bool WriteLine(const std::string& line);  // line + CR LF
  bool Flush();
  bool Sync();  // fsync after Flush
  // Closes the file; false when pending output could not be written.
  bool Close();

 private:
  bool OpenFile(const std::string& path, bool reading, OpenMode mode, int* errorNumber,
                unsigned createMode);
  bool FillBuffer(bool wholeBlock = false);  // wholeBlock: lines are passed over beyond the block
  bool FlushWhenFull();  // sends the buffer once it holds 1 MB

  int fd_ = -1;
  bool writing_ = false;
  bool eof_ = false;
  bool readFailed_ = false;
  int readError_ = 0;
  std::string path_;
  // Read buffer: bytes [inPos_, inLen_) are read and not yet taken. A raw block, so that a read
  // goes straight into it without first clearing the memory.
  std::unique_ptr<char[]> in_;
  size_t inCap_ = 0, inLen_ = 0;
  size_t inPos_ = 0;
  size_t sizeHint_ = 0;  // the size of a regular file when it was opened for reading
  size_t readSoFar_ = 0;  // the bytes read from it
  FileStamp stamp_;
  std::string out_;  // write buffer
  bool failed_ = false;
  long long writtenTo_ = 0;  // where the file written ends: its length before the next Flush
};

// Reads a whole file as bytes under a shared lock, waiting while a writer holds it (as
// TextFile::OpenReadWaiting). Failed when it is there and cannot be opened or read to its end;
// errorNumber then holds errno (a failed read's errno for a file that could not be read). No
// bytes unless Present.
[[nodiscard]] FileAnswer ReadWholeFile(const std::string& path, std::string& bytes,
                                       int* errorNumber = nullptr);

// Whether the regular file that resolvedPath names (as ResolvePath spells it) holds exactly bytes:
// a look that costs an open and one read, for a writer that would otherwise replace a file by a
// copy of itself. False when there is no such file or it cannot be read.
bool FileHolds(const std::string& resolvedPath, const std::string& bytes);

// Whether the errno of a failed open for reading means that there is no file (ENOENT, ENOTDIR),
// as against a file that is there and could not be had: held by a writer, no permission, a
// device error, a folder or pipe in its place. Only the first may be taken for an absent file; a
// reader that treats the second as absence would build its output from nothing.
bool NoSuchFile(int errorNumber);

// Waiting for a file that another process holds: the one wait of the suite's text-file slots,
// whole-file rewrites and settings reads, 30 attempts 500 ms apart.
constexpr int kHoldAttempts = 30;
constexpr unsigned kHoldPauseMs = 500;
// The rounds of a rewrite that puts a new file in place while others make and remove files of
// its name: each round that finds the name taken holds the file that took it and replaces it.
constexpr int kCreateRounds = 30;

// A whole-file rewrite. Hold takes the exclusive lock on the file the path names (a file held by
// another process cannot be replaced: the attempts wait it out), so nobody appends to the old
// file meanwhile. The new content goes to an unnamed temporary file in the same folder (nothing
// of it lasts after a crash), which Commit links beside the file and renames over it, or links
// under the file's own name when there was none, then syncs the folder. The temporary file is
// never more readable than the file it replaces; a temporary left by a crash between link and
// rename is removed by the next hold of the same file. In a folder without unnamed files the
// temporary is named from the start; the next writer of the file removes one whose writer died.
class FileRewrite {
 public:
  FileRewrite() = default;
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  // False when the file stays held by another process through every attempt, or its folder
  // cannot be opened. A missing file is no failure: Exists() is then false.
  bool Hold(const std::string& path, int attempts = kHoldAttempts,
            unsigned pauseMs = kHoldPauseMs);
  bool Exists() const { return heldFd_ >= 0; }
  unsigned ExistingMode() const { return existingMode_; }
  const std::string& Path() const { return path_; }

  // The held file's whole content (no line conventions applied), read without first clearing
  // the memory it goes to.
  bool ReadAll(std::unique_ptr<char[]>& bytes, size_t& size);
  // The held file's whole content, read once and kept for as long as the hold lasts (nobody
  // changes a held file).
  bool View(const char*& data, size_t& size);
  // The held file read piece by piece from its start: up to size bytes of what follows the
  // last piece go to data; got 0 is the end. False when the read fails (errno kept): a failure
  // is never an end. View and these pieces do not disturb each other.
  bool ReadNext(char* data, size_t size, size_t& got);
  // Drops what was written so far and keeps the hold, so the content can be written again
  // from its start.
  bool Discard();
  // The size of the held file when the hold was taken.
  long long ExistingSize() const { return existingSize_; }
  // Takes the blocks of a large content of about size bytes at once, in one piece where the
  // file system can, so its write-out (started as it is written) does not scatter it.
  void Reserve(long long size);

  // Buffered output to the temporary file; large pieces go out as they are. False once a write
  // has failed.
  bool Write(const char* data, size_t size);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
  // Puts the written content in place with permission mode (a file that was there keeps its
  // owner and group where the process may give them); sync false skips the flushes to
  // disk (output generated again anyway). False when any step failed: the old file stays (a
  // folder that cannot be synced once the new file is in place gets the old content back, or
  // loses the new file when there was none).
  bool Commit(unsigned mode, bool sync = true);
  // Drops the hold and any unfinished output.
  void Release();

 private:
  // One round of Commit: a new file whose name somebody else took meanwhile is held and
  // replaced in the next round, up to kCreateRounds.
  bool CommitRound(unsigned mode, bool sync, int round);
  bool OpenDir();  // the folder, opened when first needed
  bool OpenTemp(unsigned mode = 0600);
  void RemoveStaleTemporaries();
  bool FlushOut();
  bool WriteTemp(const char* data, size_t size);  // to the temporary, its write-out started
  bool LinkTemp(const std::string& name);
  void PutBackOld();

  int dirFd_ = -1, heldFd_ = -1, tempFd_ = -1;
  int tempMode_ = -1;       // the mode the temporary is known to have (-1: not known)
  bool tempNamed_ = false;  // a folder without unnamed files: the temporary has a name at once
  bool holding_ = false;    // Hold succeeded and nothing has ended it
  bool failed_ = false;
  unsigned existingMode_ = 0;
  long long existingSize_ = 0;
  long existingUid_ = -1, existingGid_ = -1;
  std::string path_, dir_, name_, tempName_;
  std::string out_;  // grows with what is written, up to kOutBuffer, then goes to the file
  long long readAt_ = 0;  // where ReadNext goes on
  long long written_ = 0, startedTo_ = 0;  // bytes in the temporary; those sent to the disk
  void* map_ = nullptr;  // memory of View's content
  size_t mapSize_ = 0;
  std::unique_ptr<char[]> read_;  // View's content where that memory could not be had
};

// What a whole-file rewrite does with the permission of a file that is there: keep it, or
// replace it by the mode given (files that must never stay more open than that).
enum class ExistingMode { Keep, Replace };

// Replaces a file as a whole through a FileRewrite. mode is the new file's permission (an
// existing file keeps its own unless existing is Replace). False with errorText on failure.
// sync false skips the flush to disk for output that is generated again anyway (pages): the
// rename still makes readers see the old or the new file whole.
// resolved, when given, takes the path written as ResolvePath spells it.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& errorText,
                     unsigned mode = 0644, bool sync = true,
                     ExistingMode existing = ExistingMode::Keep, std::string* resolved = nullptr);
// The same, flushed to disk only when it replaces a file that was there (a new file of output
// that is made again anyway needs no flush).
bool ReplaceFileAtomic(const std::string& path, const std::string& bytes, std::string& errorText,
                       unsigned mode = 0644, ExistingMode existing = ExistingMode::Keep);

// Copies a regular file as a whole-file rewrite of to (paths resolved as ResolvePath does). The
// copy takes mode when it is 0 or more, else the source's mode.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists, int mode = -1);
// The same, telling why nothing was copied: no file at from (ENOENT, ENOTDIR), a source that is
// there and could not be read whole (no regular file, no permission, a failed read), a file
// already at to (with failIfExists), or a failure to write the copy.
enum class CopyOutcome { Copied, NoSource, SourceFailed, TargetExists, Failed };
CopyOutcome CopyFileChecked(const std::string& from, const std::string& to, bool failIfExists,
                            int mode = -1);

// Used by the file layer itself.
bool SeamWriteFails();
bool SeamRenameFails();

}  // namespace platform
