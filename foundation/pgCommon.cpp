#include "foundation/pgCommon.h"

#include "platform/Ascii.h"

#include <cerrno>
#include <cstring>

#include "foundation/jString.h"
#include "platform/Paths.h"

namespace foundation {

platform::FileAnswer TextSlots::OpenTextFileRead(int slot, const std::string& fileName,
                                                 std::string& message) {
  if (slot < 0 || slot >= SlotCount || fileName.empty()) {
    message = std::string(kBusyMessage) + fileName;
    return fileName.empty() ? platform::FileAnswer::Absent : platform::FileAnswer::Failed;
  }
  int error = 0;
  const platform::FileAnswer answer = arFile[slot].OpenReadWaiting(fileName, &error);
  if (answer == platform::FileAnswer::Failed && error != EWOULDBLOCK)
    message = std::string(kReadFailedMessage) + fileName;
  else if (answer != platform::FileAnswer::Present)
    message = std::string(kBusyMessage) + fileName;
  return answer;
}

bool TextSlots::OpenTextFileRetry(int slot, platform::OpenMode how, const std::string& fileName,
                                  std::string& message, unsigned createMode) {
  if (slot < 0 || slot >= SlotCount) {
    message = std::string(kBusyMessage) + fileName;
    return false;
  }
  for (int attempt = 0; attempt < platform::kHoldAttempts; ++attempt) {
    int error = 0;
    if (!fileName.empty() && arFile[slot].Open(fileName, how, &error, createMode)) return true;
    // A pipe, device or socket in the file's place stays one: no attempt would open it.
    if (error == platform::kNotRegularFile) break;
    platform::SleepMs(RetryWait);
  }
  message = std::string(kBusyMessage) + fileName;
  return false;
}

namespace {

// Whether sub matches text at pos character by character, ASCII letters without regard to case.
// n is the visible size of text.
bool MatchFolded(const std::string& sub, const std::string& text, size_t pos, size_t n) {
  const size_t sn = sub.size();
  size_t s = 0, t = pos;
  while (s < sn) {
    size_t ss = CharBytes(sub, s, sn), ts = CharBytes(text, t, n);
    if (ts == 0 || ss != ts) return false;
    if (ss == 2) {
      if (sub.compare(s, 2, text, t, 2) != 0) return false;
    } else if (platform::FoldAscii(sub[s]) != platform::FoldAscii(text[t])) {
      return false;
    }
    s += ss;
    t += ts;
  }
  return true;
}
}  // namespace

void SplitAt(const std::string& delimiter, std::string& text, std::string& head) {
  head.clear();
  if (text.empty()) return;
  if (!delimiter.empty()) {
    const size_t n = VisibleSize(text);
    for (size_t pos = 0, step; (step = CharBytes(text, pos, n)) != 0; pos += step) {
      if (MatchFolded(delimiter, text, pos, n)) {
        head.assign(text, 0, pos);
        // The rest runs to the end of the text, which is its first zero byte.
        text = text.substr(pos + delimiter.size(), n - pos - delimiter.size());
        return;
      }
    }
  }
  head.swap(text);
  text.clear();
}

std::string NextField(std::string& text, const std::string& delimiter) {
  std::string head;
  SplitAt(delimiter, text, head);
  return head;
}

void ReplaceAll(const std::string& from, const std::string& to, std::string& text) {
  if (from.empty() || text.empty()) return;
  std::string out;
  size_t pos = 0, done = 0;
  bool any = false;
  // The whole text is searched, a zero byte in it too: a browser reads on past one.
  const size_t n = text.size();
  // Equal bytes from a character boundary on are a match of from, character by character; only
  // a character that starts with the first byte of from can begin one.
  while ((pos = FindCharStart(text, n, pos, from[0])) != std::string::npos) {
    if (pos + from.size() <= n && text.compare(pos, from.size(), from) == 0) {
      out.append(text, done, pos - done);
      out += to;
      pos += from.size();
      done = pos;
      any = true;
    } else {
      pos += CharBytes(text, pos, n);
    }
  }
  if (!any) return;
  out.append(text, done, std::string::npos);
  text.swap(out);
}

void StrToBuf(const std::string& text, char* field, int n) {
  if (n < 0) return;
  std::memset(field, 0, static_cast<size_t>(n) + 1);
  size_t limit = static_cast<size_t>(n) + 1, len = 0;
  while (len < text.size()) {
    size_t step = CharSize(text, len);
    if (len + step > limit) break;  // a double-byte character that does not fit stays out whole
    len += step;
  }
  std::memcpy(field, text.data(), len);
}

bool GetFileDateTime(const std::string& fileName, platform::LocalTime& stamp) {
  long long t = 0;
  if (!platform::FileExists(fileName) || !platform::FileMTime(fileName, t)) return false;
  stamp = platform::ToLocalTime(static_cast<std::time_t>(t - (t % 2)));
  return true;
}

long long GetFileSizeBytes(const std::string& fileName) {
  platform::TextFile f;
  if (f.OpenRead(fileName) != platform::FileAnswer::Present) return 0;
  long long size = platform::FileSize(fileName);
  return size < 0 ? 0 : size;
}

}  // namespace foundation
