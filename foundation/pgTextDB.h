// pgTextDB: the keyed registers: TAB-separated records, one a line, keyed by the first field.
// Changes (add, change, delete, add-or-change) run under the register's lock file and rewrite the
// whole register, sorted, through a temporary file and a rename, so a failed update leaves the
// old register byte for byte; a missing register is created under the lock too. Lines compare
// with ASCII letters folded (never the second byte of a double-byte character); a first field of
// digits only compares by its number, so numbered registers keep their order past 9999.
// Readers (find, next number) take no lock. The lock path is the register path cut at the first
// full stop of its last component, plus ".lck" (a full stop in a folder name changes nothing).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/pgCommon.h"
#include "platform/LockFile.h"

namespace foundation {

// Update modes.
constexpr int kDbAdd = 0, kDbChange = 1, kDbDelete = 2, kDbAddOrChange = 3;

// A change reads the register it holds in blocks of this size, each written out to the new
// register before the next is read, so its memory does not grow with the register (a register
// out of order is the exception: its lines are sorted, all of them in memory at once).
constexpr size_t kRegisterBlock = size_t{1} << 20;

class TextDB {
 public:
  explicit TextDB(TextSlots& slots) : slots_(slots) {}

  void SetTextDBCount(int n);
  // Binds register db to a file. The key's field and span are the callers' word for it; every
  // register is keyed by its first field, so they change nothing.
  bool InitialTextDB(int db, int keyIndex, int keySpan, const std::string& fileName,
                     std::string& message);
  bool CreateTextDB(const std::string& fileName, const std::string& line, std::string& message);
  bool UpdateTextDB(int db, int mode, int descending, const std::string& key,
                    const std::string& line, std::string& message);
  bool FindTextDB(int db, const std::string& key, const std::string& secondKey, std::string& line);
  bool GetNextTextDB(int db, int group, const std::string& reverse, int& number,
                     std::string& line);
  // True when the last FindTextDB or GetNextTextDB found the register there but could not read
  // it to its end (held by a writer all along, refused, or a read failed): its False then
  // means "unknown", not "no such record", and the caller must not go on as if the record were
  // missing.
  bool ReadFailed() const { return readFailed_; }
  // Adds the line that makeLine builds from the register's next free number (1 for a missing
  // register), drawn under the same lock as the add, so two writers never draw one number.
  bool AddNumberedTextDB(int db, int descending, const std::function<std::string(int)>& makeLine,
                         int& number, std::string& message);
  bool LockTextDB(int db, std::string& message);
  void UnlockTextDB(int db);

  // The lock path of a register path.
  static std::string LockPathFor(const std::string& fileName);

  const std::string& TextFile(int db) const { return arTextFile[db]; }

 private:
  bool Bound(int db) const;

  TextSlots& slots_;
  std::vector<std::string> arTextFile, arLockFile;
  platform::LockFile lock_;  // a program holds at most one lock at a time
  bool lockHeld_ = false;    // an update runs inside AddNumberedTextDB's lock
  bool readFailed_ = false;
};

// What one walk of a numbered register (a number as first field) tells: the number after the
// largest (1 for a register without numbers; never past the largest int, where a register that
// holds it draws that number again and its add fails as a duplicate rather than wrapping round),
// whether the number asked for is there, and the first and last lines without their numbers.
struct RegisterNumbers {
  int next = 1;
  bool found = false;
  bool any = false;          // the register has a line
  bool newestFirst = false;  // its first two lines carry numbers, the first the greater
  std::string firstText, lastText;
};
// Walks the register at path through slot 0. A missing register has no numbers. False when the
// register is there and cannot be read to its end (held through the slot's attempts, refused,
// or a read failed): then nothing is known of its numbers.
bool ReadRegisterNumbers(TextSlots& slots, const std::string& path, int wanted,
                         RegisterNumbers& numbers);

// Holds the lock file of a file that several programs read, change and write back as a whole
// (the counter's host list), or of a change that spans several registers (the two send logs of
// a mail run, under SendLog.lck): the same lock file, attempts and pause as a register's change,
// woken when the holder lets go, so a change made under the hold cannot lose another's.
class RegisterHold {
 public:
  explicit RegisterHold(const std::string& fileName);
  ~RegisterHold() { lock_.Release(); }
  RegisterHold(const RegisterHold&) = delete;
  RegisterHold& operator=(const RegisterHold&) = delete;
  // Waits for the lock; false with the message of a register's change when it stays taken.
  bool Take(std::string& message);

 private:
  std::string lockPath_;
  platform::LockFile lock_;
};

}  // namespace foundation
