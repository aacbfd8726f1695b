#include "foundation/LogCommon.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

namespace foundation {

bool TraceLog::LogOpen(int mode, const std::string& path) {
  enabled_ = false;
  fileName_ = path;
  file_.Close();
  std::string marker = platform::JoinPath(platform::DirName(path), "Log.Out");
  if (!platform::FileExists(marker)) return false;
  platform::OpenMode how =
      (mode == 1 || mode == 3) ? platform::OpenMode::Rewrite : platform::OpenMode::Append;
  // Logs hold member data: a new one is for its owner and group only.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int error = 0;
    if (file_.Open(path, how, &error, 0640)) {
      enabled_ = true;
      return true;
    }
    // A pipe, device or socket in the log's place: no trace, at once.
    if (error == platform::kNotRegularFile) break;
    platform::SleepMs(100);
  }
  return false;
}

void TraceLog::LogLine(const std::string& text) {
  if (!file_.IsOpen()) return;
  platform::LocalTime t = platform::Now();
  std::string line;
  line.reserve(15 + text.size());
  const int fields[5] = {t.month, t.day, t.hour, t.minute, t.second};
  const char after[5] = {'/', ' ', ':', ':', ' '};
  for (int i = 0; i < 5; ++i) {
    line += platform::TwoDigits(fields[i]);
    line += after[i];
  }
  const size_t start = line.size();
  line += text;
  for (const std::string& secret : concealed_)
    for (size_t at = line.find(secret, start); at != std::string::npos; at = line.find(secret, at + 3))
      line.replace(at, secret.size(), "***");
  // Each line goes out at once, so a run that dies leaves its trace up to that point; while
  // gathering, at the next flush.
  file_.WriteLine(line);
  if (!gathering_) file_.Flush();
}

void TraceLog::ConcealForNow(std::vector<std::string> secrets) {
  concealed_.clear();
  for (std::string& secret : secrets)
    if (!secret.empty()) concealed_.push_back(std::move(secret));
}

void TraceLog::Gather(bool on) {
  gathering_ = on;
  if (!on) Flush();
}

void TraceLog::Flush() {
  if (file_.IsOpen()) file_.Flush();
}

void TraceLog::LogOut(const std::string& text) {
  if (enabled_) LogLine(text);
}

void TraceLog::LogClose() {
  LogOut("ログ終了");
  file_.Close();
  enabled_ = false;
  gathering_ = false;
}

}  // namespace foundation
