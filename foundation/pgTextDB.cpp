#include "foundation/pgTextDB.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <cstdio>
#include <numeric>

#include "foundation/Format.h"
#include "foundation/jString.h"
#include "platform/Paths.h"

namespace foundation {
namespace {

constexpr int kLockAttempts = 40;
constexpr unsigned kLockPause = 500;

bool IsBlankLine(std::string_view line) {
  for (unsigned char c : line)
    if (c > 32) return false;
  return true;
}

// Letters A-Z fold to a-z only where they are characters: the second byte of a double-byte
// character (0x41-0x5A among them) compares as it is. Up to the first difference both texts
// have the same characters, so a's lead bytes tell where the second bytes stand in both.
int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  bool second = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (second) {
      second = false;
    } else if (IsLeadByte(x)) {
      second = true;
    } else {
      x = static_cast<unsigned char>(platform::FoldAscii(static_cast<char>(x)));
      y = static_cast<unsigned char>(platform::FoldAscii(static_cast<char>(y)));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The digits of a numeric key without its leading zeros ("0" stays "0").
std::string_view Significant(std::string_view line, size_t keyLen) {
  size_t start = 0;
  while (start + 1 < keyLen && line[start] == '0') ++start;
  return line.substr(start, keyLen - start);
}

// Compares a line with a numeric key, its key widened to 20 digits, with a line without one:
// the byte order of the widened text agrees with the order of the numbers.
int CompareWidened(std::string_view numeric, size_t keyLen, std::string_view other) {
  std::string_view digits = Significant(numeric, keyLen);
  char widened[32];
  size_t pad = digits.size() < 20 ? 20 - digits.size() : 0;
  std::fill(widened, widened + pad, '0');
  size_t take = std::min(digits.size(), sizeof widened - pad);
  std::copy(digits.begin(), digits.begin() + take, widened + pad);
  std::string_view head(widened, pad + take);
  int r = CompareFolded(head, other.substr(0, std::min(head.size(), other.size())));
  if (r != 0) return r;
  if (other.size() < head.size()) return 1;
  return CompareFolded(numeric.substr(keyLen), other.substr(head.size()));
}

int CompareLineViews(std::string_view a, size_t ka, std::string_view b, size_t kb) {
  if (ka == 0 && kb == 0) return CompareFolded(a, b);
  if (ka != 0 && kb != 0) {
    std::string_view da = Significant(a, ka), db = Significant(b, kb);
    if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
    int r = da.compare(db);
    if (r != 0) return r < 0 ? -1 : 1;
    return CompareFolded(a.substr(ka), b.substr(kb));
  }
  return ka != 0 ? CompareWidened(a, ka, b) : -CompareWidened(b, kb, a);
}

size_t DigitKeyLength(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return (i > 0 && (i == s.size() || s[i] == '\t')) ? i : 0;
}

// Splits register bytes into lines by the text-file conventions. Lines point into bytes; a line
// that holds a CR (dropped when read) is copied into spare.
std::vector<std::string_view> SplitLines(const std::string& bytes, std::deque<std::string>& spare) {
  std::vector<std::string_view> lines;
  size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  size_t pos = 0;
  while (pos < end) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos || nl > end) nl = end;
    std::string_view line(bytes.data() + pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) {
      std::string copy;
      for (char c : line)
        if (c != '\r') copy += c;
      spare.push_back(std::move(copy));
      line = spare.back();
    }
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

// A register line with what its comparison needs, worked out once.
struct RegisterLine {
  std::string_view text;
  size_t keyLen;  // length of an all-digit key, else 0
  size_t index;   // position in the order of reading
};

RegisterLine MakeRegisterLine(std::string_view text, size_t index) {
  return {text, DigitKeyLength(text), index};
}

int CompareRegisterLines(const RegisterLine& x, const RegisterLine& y) {
  return CompareLineViews(x.text, x.keyLen, y.text, y.keyLen);
}

bool LessRegisterLine(const RegisterLine& x, const RegisterLine& y) {
  int r = CompareRegisterLines(x, y);
  return r != 0 ? r < 0 : x.index < y.index;
}

// Sorts ascending and answers whether two lines compare equal. A register that was written by
// this unit is already in order (ascending, or descending for one kept newest first), which
// costs one pass to see.
bool SortRegister(std::vector<RegisterLine>& lines, bool descending) {
  if (descending) std::reverse(lines.begin(), lines.end());
  bool sorted = true, equal = false;
  for (size_t i = 1; i < lines.size() && sorted; ++i) {
    int r = CompareRegisterLines(lines[i - 1], lines[i]);
    // Equal lines must stand in the order of reading, as the full sort below puts them.
    sorted = r < 0 || (r == 0 && lines[i - 1].index < lines[i].index);
    equal = equal || r == 0;
  }
  if (sorted) return equal;
  std::sort(lines.begin(), lines.end(), LessRegisterLine);
  for (size_t i = 1; i < lines.size(); ++i)
    if (CompareRegisterLines(lines[i - 1], lines[i]) == 0) return true;
  return false;
}

std::string_view FirstFieldView(std::string_view line) {
  size_t tab = line.find('\t');
  return tab == std::string_view::npos ? line : line.substr(0, tab);
}

std::string FirstField(const std::string& line) {
  size_t tab = line.find('\t');
  return tab == std::string::npos ? line : line.substr(0, tab);
}

std::string CountMessage(const char* what, int count) { return Format("%s : %d 件", what, count); }

}  // namespace

int TextDB::CompareLines(const std::string& a, const std::string& b) {
  return CompareLineViews(a, DigitKeyLength(a), b, DigitKeyLength(b));
}

std::string TextDB::LockPathFor(const std::string& fileName) {
  // A 0x5C that is the second byte of a double-byte character is no separator.
  size_t slash = platform::ToSlashes(fileName).find_last_of('/');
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

bool TextDB::AddNumberedTextDB(int db, int descending, const std::function<std::string(int)>& makeLine,
                               int& number, std::string& message) {
  message.clear();
  if (!Bound(db)) {
    message = "ファイル指定無し";
    return false;
  }
  if (!LockTextDB(db, message)) return false;
  std::string last;
  bool ok = GetNextTextDB(db, 0, std::string(), number, last);
  if (!ok) {
    message = "Cannot Read : " + arTextFile[db];
  } else {
    lockHeld_ = true;
    std::string line = makeLine(number);
    std::string key = line.substr(0, line.find('\t'));
    ok = UpdateTextDB(db, kDbAdd, descending, key, line, message);
    lockHeld_ = false;
  }
  UnlockTextDB(db);
  return ok;
}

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
  // A caller that holds the lock already (AddNumberedTextDB) keeps it.
  const bool ownLock = !lockHeld_;
  if (ownLock && !LockTextDB(db, message)) return false;
  struct Unlock {
    TextDB* self;
    int db;
    bool own;
    ~Unlock() {
      if (own) self->UnlockTextDB(db);
    }
  } unlock{this, db, ownLock};

  if (!platform::FileExists(path)) {
    // Add, change and add-or-change create the register holding the line; a delete has
    // nothing to remove.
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
  std::deque<std::string> spare;
  std::vector<std::string_view> lines;
  int found = 0;
  bool keyTaken = false;  // an add met its key: reading stopped there
  size_t newLineIndex = std::string::npos;  // where the changed or added record stands
  for (std::string_view current : SplitLines(bytes, spare)) {
    if (FirstFieldView(current) != key) {
      if (IsBlankLine(current)) continue;
      lines.push_back(current);
      continue;
    }
    if (mode == kDbAdd) {
      keyTaken = true;
      break;
    }
    ++found;
    if (mode == kDbDelete) continue;
    newLineIndex = lines.size();
    lines.push_back(line);
  }
  if (!keyTaken && (mode == kDbAdd || (mode == kDbAddOrChange && found == 0))) {
    newLineIndex = lines.size();
    lines.push_back(line);
  }

  // Sort, and find duplicate lines. The first duplicate in the order of reading decides the
  // message, as it would stop the reading of a sorted list that refuses duplicates.
  std::vector<RegisterLine> order;
  order.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    if (i != newLineIndex) order.push_back(MakeRegisterLine(lines[i], i));
  const bool oldDuplicates = SortRegister(order, descending != 0);
  size_t place = std::string::npos;
  if (newLineIndex != std::string::npos) {
    // The register is kept sorted, so the new line only needs its place.
    RegisterLine added = MakeRegisterLine(lines[newLineIndex], newLineIndex);
    auto at = std::lower_bound(order.begin(), order.end(), added, LessRegisterLine);
    place = static_cast<size_t>(at - order.begin());
    order.insert(at, added);
  }
  // Pairs to compare: all of them, or, when the old lines are all distinct, the new line's
  // two neighbours (equal lines stand side by side once sorted).
  size_t from = 1, to = order.size();
  if (!oldDuplicates) {
    from = place == std::string::npos ? 1 : std::max<size_t>(place, 1);
    to = place == std::string::npos ? 0 : std::min(place + 2, order.size());
  }
  size_t firstDuplicate = std::string::npos;
  for (size_t i = from; i < to; ++i) {
    if (CompareRegisterLines(order[i - 1], order[i]) == 0)
      firstDuplicate = std::min(firstDuplicate, std::max(order[i - 1].index, order[i].index));
  }
  // A duplicate among the lines read before the add's key stopped the reading first.
  if (firstDuplicate != std::string::npos) {
    if (firstDuplicate != newLineIndex)
      message = "重複データ  key(" + key + ") [" + std::string(lines[firstDuplicate]) + "]";
    else if (found > 0)
      message = "重複データ(a)" + key;
    else
      message = "KeyERROR(pgTextDB) " + line;
  } else if (keyTaken) {
    message = "キー登録済み : " + key;
  }
  if (message.empty() && mode == kDbChange && found == 0)
    message = "変更失敗 （該当なし）: " + key;
  if (message.empty() && mode == kDbDelete && found == 0)
    message = "削除失敗 （該当なし）: " + key;
  if (!message.empty()) return false;

  std::string out;
  out.reserve(bytes.size() + line.size() + 2);
  auto emit = [&](const RegisterLine& e) {
    out.append(e.text.data(), e.text.size());
    out += "\r\n";
  };
  if (descending)
    for (auto it = order.rbegin(); it != order.rend(); ++it) emit(*it);
  else
    for (const RegisterLine& e : order) emit(e);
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
