// pgCommon: the twelve numbered text-file slots every program shares, the slot opener that
// waits out another process's use of a file, and the small text and file routines of the suite.
// Slots in use: 0 keyed registers and record counting, 1 Lantrel's output file, 2 data files and
// Tressik's mail lists, 3 entry definitions, 4 expansion data; 5 to 11 are free.
// The slots belong to the program's run object (TextSlots), never to a process-wide global.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/NumText.h"
#include "platform/Clock.h"
#include "platform/TextFile.h"

namespace foundation {

// The pause between two attempts to open a slot file: the platform's one wait for a held file.
constexpr std::uint16_t RetryWait = platform::kHoldPauseMs;
constexpr int SlotCount = 12;
// The slots by what the programs keep in them (one open file each at a time).
enum TextSlot : int {
  kRegisterSlot = 0,  // registers, and the small files read whole
  kOutputSlot = 1,    // a program's own output file
  kDataSlot = 2,      // a data file, a mail list
  kFormSlot = 3,      // a form or entry definition
  kSubDataSlot = 4,   // an entry's sub data file
};

// Busy message of a slot that could not be opened in its 30 attempts.
constexpr const char* kBusyMessage = "ファイル Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ! : ";
// Message of a file that is there and could not be read (followed by its name).
constexpr const char* kReadFailedMessage = "Cannot Read : ";

struct TextSlots {
  platform::TextFile arFile[SlotCount];

  // Opens a slot for writing: Rewrite creates or empties the file, Append writes at its end
  // (creating a missing file, which unlike a rewrite cannot empty a file that another process
  // creates and writes while this one waits), Answer is Rewrite for a program's answer file. Up
  // to 30 attempts (platform::kHoldAttempts) RetryWait apart; after the last, message := busy
  // message + file name. A pipe, device or socket in the file's place ends the attempts at once
  // with the same message. On success the message is not touched. A file that the open creates
  // gets createMode. Reading goes through OpenTextFileRead.
  bool OpenTextFileRetry(int slot, platform::OpenMode how, const std::string& fileName,
                         std::string& message, unsigned createMode = 0644);
  // Opens a slot for reading from the start. Present: the slot is open and the message is not
  // touched. Absent: there is no such file (answered at once; message := busy message + file
  // name). Failed: the file is there and could not be had: one that a writer holds past the 30
  // attempts gives the busy message, any other failure (no permission, a device error, a pipe,
  // device, socket or folder in its place) answers at once with kReadFailedMessage + file name.
  [[nodiscard]] platform::FileAnswer OpenTextFileRead(int slot, const std::string& fileName,
                                                      std::string& message);
  platform::TextFile& operator[](int slot) { return arFile[slot]; }
};

// Cuts text at the first occurrence of delimiter (at a character boundary; ASCII letters match
// without regard to case): head gets what stands before it, text keeps what follows it.
void SplitAt(const std::string& delimiter, std::string& text, std::string& head);
// Convenience: the next field of a TAB-separated record.
std::string NextField(std::string& text, const std::string& delimiter = "\t");

// Replaces every occurrence of from by to, case-sensitively, in one pass from the left.
void ReplaceAll(const std::string& from, const std::string& to, std::string& text);

// Fills a character field of n + 1 bytes: zeros, then at most n + 1 bytes of the text, never
// cutting a double-byte character in two.
void StrToBuf(const std::string& text, char* field, int n);

// Last-modification time in local time, to the even second; false when the file is missing.
bool GetFileDateTime(const std::string& fileName, platform::LocalTime& stamp);
// Size in bytes; 0 when the file is missing or cannot be opened for reading.
long long GetFileSizeBytes(const std::string& fileName);

}  // namespace foundation
