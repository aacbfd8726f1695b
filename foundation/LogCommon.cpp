#include "foundation/LogCommon.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <string_view>

namespace foundation {

bool TraceLog::LogOpen(int mode, const std::string& path) {
  Close();
  enabled_ = false;
  std::string marker = platform::JoinPath(platform::DirName(path), "Log.Out");
  if (!platform::FileExists(marker)) return false;
  // Emptied as an answer file is: the trace is best-effort, and a run need not wait for the
  // disk to take a log that the next run empties again.
  platform::OpenMode how =
      (mode == 1 || mode == 3) ? platform::OpenMode::Answer : platform::OpenMode::Append;
  // Logs hold member data: a new one is for its owner and group only.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int error = 0;
    if (file_.Open(path, how, &error, 0640)) {
      if (!held_) held_.reset(new platform::HeldOutput);
      held_->Attach(file_.Descriptor());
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
  if (!file_.IsOpen() || !held_) return;
  const platform::LocalTime t = platform::Now();
  // "mm/dd hh:nn:ss ", made in place: a trace writes hundreds of lines a run.
  char head[15];
  const int fields[5] = {t.month, t.day, t.hour, t.minute, t.second};
  const char after[5] = {'/', ' ', ':', ':', ' '};
  for (int i = 0; i < 5; ++i) {
    const int v = fields[i] < 0 ? 0 : fields[i] % 100;
    head[i * 3] = static_cast<char>('0' + v / 10);
    head[i * 3 + 1] = static_cast<char>('0' + v % 10);
    head[i * 3 + 2] = after[i];
  }
  const std::string_view crlf("\r\n", 2);
  bool holdsSecret = false;
  for (const std::string& secret : concealed_)
    holdsSecret = holdsSecret || text.find(secret) != std::string::npos;
  if (!holdsSecret) {
    held_->Append({std::string_view(head, sizeof head), text, crlf});
    return;
  }
  std::string masked = text;
  for (const std::string& secret : concealed_)
    for (size_t at = masked.find(secret); at != std::string::npos; at = masked.find(secret, at + 3))
      masked.replace(at, secret.size(), "***");
  held_->Append({std::string_view(head, sizeof head), masked, crlf});
}

void TraceLog::ConcealForNow(std::vector<std::string> secrets) {
  concealed_.clear();
  for (std::string& secret : secrets)
    if (!secret.empty()) concealed_.push_back(std::move(secret));
}

void TraceLog::Gather(bool on) {
  if (!on) Flush();
}

void TraceLog::Flush() {
  if (held_) held_->Flush();
}

void TraceLog::LogOut(const std::string& text) {
  if (enabled_) LogLine(text);
}

void TraceLog::Close() {
  if (held_) held_->Detach();
  file_.Close();
}

void TraceLog::LogClose() {
  LogOut("ログ終了");
  Close();
  enabled_ = false;
}

}  // namespace foundation
