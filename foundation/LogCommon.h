// LogCommon: the trace log of Lantrel, Ombrane, Tressik and Quenlo, <root>/Log/<program>.log.
// It exists only while the operator keeps a marker file Log.Out in the log folder; without it
// no log file is created, emptied or opened. Lines are "mm/dd hh:nn:ss " + text; the last line
// of a run is "ログ終了". Tracing never stops a program: write failures are swallowed.
#pragma once
#include <string>
#include <vector>

#include "platform/TextFile.h"

namespace foundation {

class TraceLog {
 public:
  // Mode 1 or 3 empties the log, any other mode appends. 10 attempts 100 ms apart.
  bool LogOpen(int mode, const std::string& path);
  void LogOut(const std::string& text);   // when logging is enabled
  void LogLine(const std::string& text);  // whenever the file is open
  void LogClose();
  // While gathering, lines wait in memory until Flush (or the end of gathering, or the close):
  // a run that sends many messages writes a message's lines at once, flushed before each step
  // that can wait on the network, so a run that hangs still leaves its trace up to that step.
  void Gather(bool on);
  void Flush();

  // The secrets of what the program handles now (a record's passwords): until the next call,
  // every line shows "***" wherever one of them stands in it, whatever routine wrote the line.
  void ConcealForNow(std::vector<std::string> secrets);

  bool LogEnabled() const { return enabled_; }
  const std::string& LogFileName() const { return fileName_; }

 private:
  platform::TextFile file_;
  std::string fileName_;
  bool enabled_ = false;
  bool gathering_ = false;
  std::vector<std::string> concealed_;
};

}  // namespace foundation
