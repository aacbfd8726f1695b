#include "foundation/pgTextDB.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "foundation/jString.h"
#include "platform/Paths.h"

namespace foundation {
namespace {

constexpr int kLockAttempts = 40;
constexpr unsigned kLockPause = 500;

bool IsBlankLine(const std::string& line) {
  for (unsigned char c : line)
    if (c > 32) return false;
  return true;
}

// Length of the first field when it is made of digits only, else 0.
size_t DigitKeyLength(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return (i > 0 && (i == s.size() || s[i] == '\t')) ? i : 0;
}

// A line whose key is all digits, with the key widened to 20 digits: this makes the byte order of
// the text agree with the order of the numbers.
std::string Widened(const std::string& s, size_t keyLen) {
  size_t start = 0;
  while (start + 1 < keyLen && s[start] == '0') ++start;
  size_t digits = keyLen - start;
  std::string out(digits < 20 ? 20 - digits : 0, '0');
  out.append(s, start, std::string::npos);
  return out;
}

int CompareFolded(const char* a, size_t an, const char* b, size_t bn) {
  size_t n = std::min(an, bn);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

// Splits register bytes into lines by the text-file conventions.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  size_t pos = 0;
  while (pos < end) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos || nl > end) nl = end;
    std::string line;
    line.reserve(nl - pos);
    for (size_t i = pos; i < nl; ++i)
      if (bytes[i] != '\r') line += bytes[i];
    lines.push_back(std::move(line));
    pos = nl + 1;
  }
  return lines;
}

std::string FirstField(const std::string& line) {
  size_t tab = line.find('\t');
  return tab == std::string::npos ? line : line.substr(0, tab);
}

std::string CountMessage(const char* what, int count) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " : %d 件", count);
  return std::string(what) + buf;
}

}  // namespace

int TextDB::CompareLines(const std::string& a, const std::string& b) {
  size_t ka = DigitKeyLength(a), kb = DigitKeyLength(b);
  if (ka == 0 && kb == 0) return CompareFolded(a.data(), a.size(), b.data(), b.size());
  std::string wa = ka ? Widened(a, ka) : a, wb = kb ? Widened(b, kb) : b;
  return CompareFolded(wa.data(), wa.size(), wb.data(), wb.size());
}

std::string TextDB::LockPathFor(const std::string& fileName) {
  size_t slash = fileName.find_last_of("/\\");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find('.', nameStart);
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".lck";
}

void TextDB::SetTextDBCount(int n) {
  size_t size = n < 0 ? 0 : static_cast<size_t>(n) + 1;
  arKeyIndex.resize(size, 0);
  arKeySpan.resize(size, 0);
  arTextFile.resize(size);
  arLockFile.resize(size);
}

bool TextDB::Bound(int db) const {
  return db >= 0 && static_cast<size_t>(db) < arTextFile.size() && !arTextFile[db].empty();
}

bool TextDB::InitialTextDB(int db, int keyIndex, int keySpan, const std::string& fileName,
                           std::string& message) {
  std::string lockPath = LockPathFor(fileName);
  // Only a lock left behind by a dead process goes; a live one stays.
  platform::RemoveStaleLock(lockPath);
  if (db < 0 || static_cast<size_t>(db) >= arTextFile.size() || fileName.empty()) {
    message = "Cannot InitialTextDB " + fileName;
    return false;
  }
  arKeyIndex[db] = keyIndex;
  arKeySpan[db] = keySpan;
  arTextFile[db] = fileName;
  arLockFile[db] = lockPath;
  return true;
}

bool TextDB::CreateTextDB(const std::string& fileName, const std::string& line,
                          std::string& message) {
  if (!slots_.OpenTextFileRetry(0, 2, fileName, message)) return false;
  slots_[0].WriteLine(line);
  bool ok = slots_[0].Sync();
  slots_[0].Close();
  if (!ok) {
    platform::RemoveFile(fileName);
    message = "Cannot Write " + fileName;
    return false;
  }
  message = "新規作成 " + fileName;
  return true;
}

bool TextDB::LockTextDB(int db, std::string& message) {
  message.clear();
  if (!Bound(db)) return false;
  const std::string& lockPath = arLockFile[db];
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (platform::LockPathExists(lockPath)) {
      platform::SleepMs(kLockPause);
      continue;
    }
    if (lock_.TryAcquire(lockPath)) {
      message.clear();
      return true;
    }
    message = "Cannot Open LockFile : " + lockPath;
  }
  if (message.empty()) message = "サーバー Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ ";
  return false;
}

void TextDB::UnlockTextDB(int) { lock_.Release(); }

bool TextDB::UpdateTextDB(int db, int mode, int descending, const std::string& key,
                          const std::string& line, std::string& message) {
  message.clear();
  if (!Bound(db)) {
    message = "ファイル指定無し";
    return false;
  }
  const std::string& path = arTextFile[db];
  // The lock comes first, also for a register that does not exist yet, so that two first
  // writers cannot lose a record.
  if (!LockTextDB(db, message)) return false;
  struct Unlock {
    TextDB* self;
    int db;
    ~Unlock() { self->UnlockTextDB(db); }
  } unlock{this, db};

  if (!platform::FileExists(path)) {
    if (mode == kDbChange) {
      message = "変更失敗 （該当なし）: " + key;
      return false;
    }
    if (mode == kDbDelete) {
      message = "削除失敗 （該当なし）: " + key;
      return false;
    }
    return CreateTextDB(path, line, message);
  }

  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) {
    message = "(UpdateTextDB) Cannot Read : " + path;
    return false;
  }
  std::vector<std::string> lines;
  int found = 0;
  size_t newLineIndex = std::string::npos;  // where the changed record stands in `lines`
  for (std::string& current : SplitLines(bytes)) {
    if (FirstField(current) != key) {
      if (IsBlankLine(current)) continue;
      lines.push_back(std::move(current));
      continue;
    }
    if (mode == kDbAdd) {
      message = "キー登録済み : " + key;
      break;
    }
    ++found;
    if (mode == kDbDelete) continue;
    newLineIndex = lines.size();
    lines.push_back(line);
  }
  if (message.empty() && (mode == kDbAdd || (mode == kDbAddOrChange && found == 0))) {
    newLineIndex = lines.size();
    lines.push_back(line);
  }

  // Sort and find duplicate lines. The first duplicate in the order of reading decides the
  // message, as it would stop the reading of a sorted list that refuses duplicates.
  std::vector<size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return CompareLines(lines[x], lines[y]) < 0;
  });
  size_t firstDuplicate = std::string::npos;
  for (size_t i = 1; i < order.size(); ++i) {
    if (CompareLines(lines[order[i - 1]], lines[order[i]]) == 0)
      firstDuplicate = std::min(firstDuplicate, std::max(order[i - 1], order[i]));
  }
  if (message.empty() && firstDuplicate != std::string::npos) {
    if (firstDuplicate != newLineIndex)
      message = "重複データ  key(" + key + ") [" + lines[firstDuplicate] + "]";
    else if (found > 0)
      message = "重複データ(a)" + key;
    else
      message = "KeyERROR(pgTextDB) " + line;
  }
  if (message.empty() && mode == kDbChange && found == 0)
    message = "変更失敗 （該当なし）: " + key;
  if (message.empty() && mode == kDbDelete && found == 0)
    message = "削除失敗 （該当なし）: " + key;
  if (!message.empty()) return false;

  std::string out;
  out.reserve(bytes.size() + line.size() + 2);
  auto emit = [&](size_t i) {
    out += lines[i];
    out += "\r\n";
  };
  if (descending)
    for (auto it = order.rbegin(); it != order.rend(); ++it) emit(*it);
  else
    for (size_t i : order) emit(i);
  std::string error;
  if (!platform::WriteFileAtomic(path, out, error)) {
    message = "Cannot Write " + path;
    return false;
  }
  switch (mode) {
    case kDbAdd:
      message = CountMessage("登録完了", static_cast<int>(lines.size()));
      break;
    case kDbChange:
      message = CountMessage("変更完了", 1);
      break;
    case kDbDelete:
      message = CountMessage("削除完了", found);
      break;
    default:
      message = found ? CountMessage("変更完了", 1)
                      : CountMessage("登録完了", static_cast<int>(lines.size()));
  }
  return true;
}

bool TextDB::FindTextDB(int db, const std::string& key, const std::string&, std::string& line) {
  line.clear();
  if (!Bound(db)) return false;
  const std::string& path = arTextFile[db];
  std::string message;
  if (!platform::FileExists(path) || !slots_.OpenTextFileRetry(0, 1, path, message)) return false;
  bool foundLine = false;
  std::string current;
  while (slots_[0].ReadLine(current)) {
    line = current;
    if (key == "#FIRST") {
      foundLine = true;
      break;
    }
    if (key == "#LAST") {
      foundLine = true;
      continue;
    }
    if (FirstField(current) == key) {
      foundLine = true;
      break;
    }
  }
  slots_[0].Close();
  return foundLine;
}

bool TextDB::GetNextTextDB(int db, int, const std::string&, int& number, std::string& line) {
  if (!Bound(db)) return false;
  const std::string& path = arTextFile[db];
  if (!platform::FileExists(path)) {
    number = 1;
    return true;
  }
  std::string message;
  if (!slots_.OpenTextFileRetry(0, 1, path, message)) return false;
  std::string current, firstText, lastText;
  long long highest = 0;
  int first = -1, second = -1;
  size_t index = 0;
  while (slots_[0].ReadLine(current)) {
    std::string rest = current;
    int n = StrToIntDef(NextField(rest), -1);
    if (index == 0) {
      first = n;
      firstText = rest;
    } else if (index == 1) {
      second = n;
    }
    lastText = rest;
    ++index;
    if (n >= 0) highest = std::max<long long>(highest, n);
  }
  bool any = index > 0;
  slots_[0].Close();
  // Newest first when the first two lines both carry numbers and the first is the greater.
  bool newestFirst = first >= 0 && second >= 0 && first > second;
  // The highest number plus 1 in both orders: with numbers sorted by value, this is the first
  // line's number plus 1 in a register kept newest first.
  int next = static_cast<int>(highest) + 1;
  number = std::max(number, next);
  if (any) line = newestFirst ? firstText : lastText;
  return true;
}

}  // namespace foundation
