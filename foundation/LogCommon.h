// LogCommon: the trace log of Lantrel, Ombrane, Tressik and Quenlo, <root>/Log/<program>.log.
// It exists only while the operator keeps a marker file Log.Out in the log folder; without it
// no log file is created, emptied or opened. Lines are "mm/dd hh:nn:ss " + text; the last line
// of a run is "ログ終了". Tracing never stops a program: write failures are swallowed.
// Lines wait in a block of memory and go to the file when the block is full, at a Flush, at the
// close and when the program exits; a program ended by a signal (a fault, an abort, a kill other
// than SIGKILL) writes what waits before it ends. A run that waits long on something (a mail
// server) flushes before it waits.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/HeldOutput.h"
#include "platform/TextFile.h"

namespace foundation {

class TraceLog {
 public:
  // Mode 1 or 3 empties the log, any other mode appends. 10 attempts 100 ms apart.
  bool LogOpen(int mode, const std::string& path);
  void LogOut(const std::string& text);   // when logging is enabled
  void LogLine(const std::string& text);  // whenever the file is open
  void LogClose();
  // Gathering is how every line is written now; Gather(false) writes what waits, as Flush does.
  void Gather(bool on);
  // Writes the lines that wait: before a step that may wait long, so a run that hangs there
  // leaves its trace up to it.
  void Flush();

  // The secrets of what the program handles now (a record's passwords): until the next call,
  // every line shows "***" wherever one of them stands in it, whatever routine wrote the line.
  void ConcealForNow(std::vector<std::string> secrets);

  bool LogEnabled() const { return enabled_; }

 private:
  void Close();

  platform::TextFile file_;
  // Declared after the file: it goes first, writing what waits while the file is open.
  std::unique_ptr<platform::HeldOutput> held_;
  bool enabled_ = false;
  std::vector<std::string> concealed_;
};

}  // namespace foundation
