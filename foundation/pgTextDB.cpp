#include "foundation/pgTextDB.h"

#include "foundation/PasswordFiles.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/Format.h"
#include "foundation/jString.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace foundation {
namespace {

constexpr int kLockAttempts = 40;
constexpr unsigned kLockPause = 500;

bool IsBlankLine(std::string_view line) {
  for (unsigned char c : line)
    if (c > 32) return false;
  return true;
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
    // Digits of one length, mostly a few: compared here rather than through a call.
    for (size_t i = 0; i < da.size(); ++i)
      if (da[i] != db[i]) return da[i] < db[i] ? -1 : 1;
    return CompareFolded(a.substr(ka), b.substr(kb));
  }
  return ka != 0 ? CompareWidened(a, ka, b) : -CompareWidened(b, kb, a);
}

size_t DigitKeyLength(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return (i > 0 && (i == s.size() || s[i] == '\t')) ? i : 0;
}

// A register line with what its comparison needs, worked out once.
struct RegisterLine {
  const char* data;
  std::uint32_t size;
  std::uint32_t keyLen;  // length of an all-digit key, else 0
  std::size_t index;     // position in the order of reading
  std::string_view text() const { return {data, size}; }
};

RegisterLine MakeRegisterLine(std::string_view text, size_t index) {
  return {text.data(), static_cast<std::uint32_t>(text.size()),
          static_cast<std::uint32_t>(DigitKeyLength(text)), index};
}

int CompareRegisterLines(const RegisterLine& x, const RegisterLine& y) {
  return CompareLineViews(x.text(), x.keyLen, y.text(), y.keyLen);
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

// The register's lines with the change merged in: the old lines kept (blank ones dropped), in
// the order of reading; the changed or added line stands apart, with its place in that order.
struct Merge {
  std::vector<RegisterLine> kept;
  size_t newIndex = std::string::npos;  // where the changed or added record stands
  int found = 0;                        // records whose key matched
  bool keyTaken = false;                // an add met its key: reading stopped there
  std::deque<std::string> spare;        // lines that held a CR, which reading drops
};

// Walks the lines of bytes by the text-file conventions (a line ends at LF or CR LF, a lone
// CR is dropped, 0x1A ends the file) and merges the change of mode into them.
void MergeChange(std::string_view bytes, int mode, const std::string& key, const std::string& line,
                 Merge& m) {
  size_t end = bytes.find('\x1A');
  if (end == std::string_view::npos) end = bytes.size();
  m.kept.reserve(static_cast<size_t>(std::count(bytes.data(), bytes.data() + end, '\n')) + 2);
  size_t next = 0;  // reading position of the next line kept
  for (size_t pos = 0; pos < end;) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string_view::npos || nl > end) nl = end;
    std::string_view current = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
    if (current.find('\r') != std::string_view::npos) {
      std::string copy;
      for (char c : current)
        if (c != '\r') copy += c;
      m.spare.push_back(std::move(copy));
      current = m.spare.back();
    }
    if (FirstFieldView(current) != key) {
      if (!IsBlankLine(current)) m.kept.push_back(MakeRegisterLine(current, next++));
      continue;
    }
    if (mode == kDbAdd) {
      m.keyTaken = true;
      break;
    }
    ++m.found;
    if (mode == kDbDelete) continue;
    // A second record of the key: the line given before stays among the old lines.
    if (m.newIndex != std::string::npos) m.kept.push_back(MakeRegisterLine(line, m.newIndex));
    m.newIndex = next++;
  }
  if (!m.keyTaken && (mode == kDbAdd || (mode == kDbAddOrChange && m.found == 0)))
    m.newIndex = next;
}

// The lines in the order of the new register (ascending): the old lines sorted, the new line
// put at its place among them.
struct Order {
  std::vector<RegisterLine>& lines;
  RegisterLine added;
  size_t place;  // std::string::npos without a new line
  bool oldDuplicates;
  size_t size() const { return lines.size() + (place != std::string::npos ? 1 : 0); }
  const RegisterLine& operator[](size_t i) const {
    if (place == std::string::npos || i < place) return lines[i];
    return i == place ? added : lines[i - 1];
  }
};

Order PutInOrder(Merge& m, const std::string& line, bool descending) {
  Order o{m.kept, MakeRegisterLine(line, m.newIndex), std::string::npos, false};
  o.oldDuplicates = SortRegister(m.kept, descending);
  if (m.newIndex != std::string::npos) {
    // The register is kept sorted, so the new line only needs its place.
    auto at = std::lower_bound(m.kept.begin(), m.kept.end(), o.added, LessRegisterLine);
    o.place = static_cast<size_t>(at - m.kept.begin());
  }
  return o;
}

// The refusal of a change, empty when it may be written. The first duplicate in the order of
// reading decides the message, as it would stop the reading of a sorted list that refuses
// duplicates; a duplicate among the lines read before an add's key stopped the reading first.
// A register line as a message may show it: with its password fields masked when the register
// holds passwords (the message reaches traces and answers).
std::string Shown(PasswordFile kind, std::string_view line) {
  return kind == PasswordFile::None ? std::string(line) : MaskPasswordFields(kind, std::string(line));
}

std::string CheckChange(const Order& o, const Merge& m, int mode, const std::string& key,
                        const std::string& line, PasswordFile kind) {
  // Pairs to compare: all of them, or, when the old lines are all distinct, the new line's two
  // neighbours (equal lines stand side by side once sorted).
  size_t from = 1, to = o.size();
  if (!o.oldDuplicates) {
    from = o.place == std::string::npos ? 1 : std::max<size_t>(o.place, 1);
    to = o.place == std::string::npos ? 0 : std::min(o.place + 2, o.size());
  }
  size_t firstDuplicate = std::string::npos;
  std::string_view duplicateText;
  for (size_t i = from; i < to; ++i) {
    const RegisterLine &x = o[i - 1], &y = o[i];
    if (CompareRegisterLines(x, y) != 0) continue;
    const RegisterLine& later = x.index > y.index ? x : y;
    if (later.index < firstDuplicate) {
      firstDuplicate = later.index;
      duplicateText = later.text();
    }
  }
  if (firstDuplicate != std::string::npos) {
    if (firstDuplicate != m.newIndex)
      return "重複データ  key(" + key + ") [" + Shown(kind, duplicateText) + "]";
    if (m.found > 0) return "重複データ(a)" + key;
    return "KeyERROR(pgTextDB) " + Shown(kind, line);
  }
  if (m.keyTaken) return "キー登録済み : " + key;
  if (mode == kDbChange && m.found == 0) return "変更失敗 （該当なし）: " + key;
  if (mode == kDbDelete && m.found == 0) return "削除失敗 （該当なし）: " + key;
  return std::string();
}

// Whether the first field of line (up to its first TAB) is key.
bool FirstFieldIs(std::string_view line, std::string_view key) {
  if (line.size() < key.size() || (line.size() > key.size() && line[key.size()] != '\t'))
    return false;
  for (size_t i = 0; i < key.size(); ++i)  // a key is short: no call for it
    if (line[i] != key[i]) return false;
  return key.find('\t') == std::string_view::npos;
}

// A change to a register in the form this unit writes it: every line ends in CR LF, none is
// blank or holds another CR or 0x1A, and the lines stand strictly in order (ascending, or
// descending for a register kept newest first). The new register is then the old bytes with one
// record taken out and the new line put in, so no list of lines is needed: the held register is
// read in blocks of one size (the same memory for each), and each block is checked, searched
// and written out to the rewrite before the next is read. Memory stays that of a block (of the
// longest line, where one is longer) whatever the register's size.
enum class Streamed {
  Written,     // the new register is written out, not yet committed
  Refused,     // the change cannot be made: the refusal says why
  NotInForm,   // another form, or a change that the whole register decides: see UpdateTextDB
  ReadFailed,
  WriteFailed,
};

struct StreamResult {
  std::string refusal;
  size_t records = 0;  // lines of the new register
  int found = 0;       // records whose key matched
};

Streamed StreamChange(platform::FileRewrite& out, int mode, const std::string& key,
                      const std::string& line, bool descending, StreamResult& result) {
  const bool adds = mode != kDbDelete;
  const int sign = descending ? -1 : 1;
  const size_t lineKey = DigitKeyLength(line);
  size_t capacity = kRegisterBlock;
  std::unique_ptr<char[]> block(new char[capacity]);
  std::string prevStore;  // the last line kept, once its block is read over
  std::string_view prev;
  size_t prevKey = 0, kept = 0, have = 0;  // have: the start of a line carried to the next block
  bool placed = false;
  for (;;) {
    if (have == capacity) {  // a line longer than the block: the block grows for it
      std::unique_ptr<char[]> larger(new char[capacity * 2]);
      std::memcpy(larger.get(), block.get(), have);
      block.swap(larger);
      capacity *= 2;
    }
    char* const data = block.get();
    size_t got = 0;
    if (!out.ReadNext(data + have, capacity - have, got)) return Streamed::ReadFailed;
    if (got == 0) {
      if (have > 0) return Streamed::NotInForm;  // a last line without its CR LF
      break;
    }
    if (std::memchr(data + have, '\x1A', got)) return Streamed::NotInForm;
    const size_t end = have + got;
    size_t pos = 0, pending = 0;  // [pending, pos): read and not yet written out
    auto piece = [&](size_t from, size_t to) {
      return from >= to || out.Write(data + from, to - from);
    };
    while (pos < end) {
      const void* nl = std::memchr(data + pos, '\n', end - pos);
      if (!nl) break;
      const size_t lf = static_cast<size_t>(static_cast<const char*>(nl) - data);
      if (lf == pos || data[lf - 1] != '\r') return Streamed::NotInForm;
      const std::string_view current(data + pos, lf - 1 - pos);
      if (std::memchr(current.data(), '\r', current.size()) || IsBlankLine(current))
        return Streamed::NotInForm;
      const size_t start = pos;
      pos = lf + 1;
      if (FirstFieldIs(current, key)) {
        // In a register in order nothing before the key stops an add: the key is taken.
        if (mode == kDbAdd) {
          result.refusal = "キー登録済み : " + key;
          return Streamed::Refused;
        }
        if (result.found > 0) return Streamed::NotInForm;  // a key met twice
        result.found = 1;
        if (!piece(pending, start)) return Streamed::WriteFailed;
        pending = pos;
        continue;
      }
      const size_t keyLen = DigitKeyLength(current);
      if (kept > 0 && sign * CompareLineViews(prev, prevKey, current, keyLen) >= 0)
        return Streamed::NotInForm;
      if (adds && !placed) {
        const int r = sign * CompareLineViews(current, keyLen, line, lineKey);
        if (r == 0) return Streamed::NotInForm;  // the new line equals an old one
        if (r > 0) {
          if (!piece(pending, start) || !out.Write(line) || !out.Write(platform::kCrLf, 2))
            return Streamed::WriteFailed;
          pending = start;
          placed = true;
        }
      }
      prev = current;
      prevKey = keyLen;
      ++kept;
    }
    if (!piece(pending, pos)) return Streamed::WriteFailed;
    // The block is read anew from here: the last line kept and an unfinished line stay.
    if (kept > 0 && prev.data() != prevStore.data()) {
      prevStore.assign(prev);
      prev = prevStore;
    }
    std::memmove(data, data + pos, end - pos);
    have = end - pos;
  }
  if (mode == kDbChange && result.found == 0) {
    result.refusal = "変更失敗 （該当なし）: " + key;
    return Streamed::Refused;
  }
  if (mode == kDbDelete && result.found == 0) {
    result.refusal = "削除失敗 （該当なし）: " + key;
    return Streamed::Refused;
  }
  if (adds && !placed && (!out.Write(line) || !out.Write(platform::kCrLf, 2)))
    return Streamed::WriteFailed;
  result.records = kept + (adds ? 1 : 0);
  return Streamed::Written;
}

// Writes the lines, each with CR LF. Lines that stand one after the other in the bytes read
// (each already followed by its CR LF there) go out as one piece, so a change to a register in
// order costs a few large writes straight from what was read.
bool WriteInOrder(platform::FileRewrite& out, const Order& o, bool descending,
                  std::string_view bytes) {
  const char* const base = bytes.data();
  const char* const limit = base + bytes.size();
  const std::less<const char*> before;
  const char* spanStart = nullptr;
  const char* spanEnd = nullptr;
  bool ok = true;
  auto flush = [&] {
    if (spanStart) ok = ok && out.Write(spanStart, static_cast<size_t>(spanEnd - spanStart));
    spanStart = nullptr;
  };
  auto emit = [&](const RegisterLine& e) {
    const char* p = e.data;
    const bool inBytes = !before(p, base) && !before(limit, p) &&
                         static_cast<size_t>(limit - p) >= e.size + 2u && p[e.size] == '\r' &&
                         p[e.size + 1] == '\n';
    if (inBytes) {
      if (spanStart && p == spanEnd) {
        spanEnd = p + e.size + 2;
        return;
      }
      flush();
      spanStart = p;
      spanEnd = p + e.size + 2;
      return;
    }
    flush();
    ok = ok && out.Write(p, e.size) && out.Write(platform::kCrLf, 2);
  };
  const size_t n = o.size();
  for (size_t i = 0; i < n; ++i) emit(o[descending ? n - 1 - i : i]);
  flush();
  return ok;
}
}  // namespace

std::string TextDB::LockPathFor(const std::string& fileName) {
  // A 0x5C that is the second byte of a double-byte character is no separator.
  size_t slash = platform::ToSlashes(fileName).find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find('.', nameStart);
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".lck";
}

void TextDB::SetTextDBCount(int n) {
  size_t size = n < 0 ? 0 : static_cast<size_t>(n) + 1;
  arTextFile.resize(size);
  arLockFile.resize(size);
}

bool TextDB::Bound(int db) const {
  return db >= 0 && static_cast<size_t>(db) < arTextFile.size() && !arTextFile[db].empty();
}

bool TextDB::InitialTextDB(int db, int, int, const std::string& fileName,
                           std::string& message) {
  std::string lockPath = LockPathFor(fileName);
  // Only a lock left behind by a dead process goes; a live one stays.
  platform::RemoveStaleLock(lockPath);
  if (db < 0 || static_cast<size_t>(db) >= arTextFile.size() || fileName.empty()) {
    message = "Cannot InitialTextDB " + fileName;
    return false;
  }
  arTextFile[db] = fileName;
  arLockFile[db] = lockPath;
  return true;
}

bool TextDB::CreateTextDB(const std::string& fileName, const std::string& line,
                          std::string& message) {
  // Written whole under its own name or not at all: a register is never seen half made.
  platform::FileRewrite out;
  if (!out.Hold(fileName)) {
    message = std::string(kBusyMessage) + fileName;
    return false;
  }
  const unsigned mode = HoldsPasswords(fileName) ? kPasswordFileMode
                        : out.Exists()             ? out.ExistingMode()
                                                   : 0644;
  if (!out.Write(line) || !out.Write(platform::kCrLf, 2) || !out.Commit(mode)) {
    message = "Cannot Write " + fileName;
    return false;
  }
  message = "新規作成 " + fileName;
  return true;
}

namespace {

bool TakeLock(platform::LockFile& lock, const std::string& lockPath, std::string& message) {
  message.clear();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    bool held = false;  // the lock exists: somebody else holds it
    if (lock.TryAcquire(lockPath, &held)) {
      message.clear();
      return true;
    }
    if (held) {
      // The pause between two attempts ends as soon as the lock is released and taken.
      if (lock.AcquireOnRelease(lockPath, kLockPause)) {
        message.clear();
        return true;
      }
      continue;
    }
    message = "Cannot Open LockFile : " + lockPath;
  }
  if (message.empty()) message = "サーバー Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ ";
  return false;
}

}  // namespace

bool TextDB::LockTextDB(int db, std::string& message) {
  message.clear();
  if (!Bound(db)) return false;
  return TakeLock(lock_, arLockFile[db], message);
}

RegisterHold::RegisterHold(const std::string& fileName)
    : lockPath_(TextDB::LockPathFor(fileName)) {
  // Only a lock left behind by a dead process goes; a live one stays.
  platform::RemoveStaleLock(lockPath_);
}

bool RegisterHold::Take(std::string& message) { return TakeLock(lock_, lockPath_, message); }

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

  // The register itself is held from the read to the rename: nobody writes to it meanwhile.
  platform::FileRewrite out;
  if (!out.Hold(path)) {
    message = "Cannot Write " + path;
    return false;
  }
  if (!out.Exists()) {
    out.Release();
    // Add, change and add-or-change create the register holding the line; a delete has
    // nothing to remove.
    if (mode == kDbDelete) {
      message = "削除失敗 （該当なし）: " + key;
      return false;
    }
    return CreateTextDB(path, line, message);
  }
  // A register that holds passwords comes out 0640 whatever mode it had.
  const unsigned fileMode = HoldsPasswords(path) ? kPasswordFileMode : out.ExistingMode();
  const std::string cannotRead = "(UpdateTextDB) Cannot Read : " + path;
  bool written = true;
  int records = 0, found = 0;
  StreamResult streamed;
  out.Reserve(out.ExistingSize() + static_cast<long long>(line.size()) + 2);
  switch (StreamChange(out, mode, key, line, descending != 0, streamed)) {
    case Streamed::Written:
      records = static_cast<int>(streamed.records);
      found = streamed.found;
      break;
    case Streamed::Refused:
      message = streamed.refusal;
      return false;
    case Streamed::ReadFailed:
      message = cannotRead;
      return false;
    case Streamed::WriteFailed:
      written = false;
      break;
    case Streamed::NotInForm: {
      // A register in another form (out of order, blank lines, LF ends, 0x1A), or a change that
      // only all its lines decide (a key met twice, a new line equal to an old one): it is read
      // whole and its lines sorted, which costs memory of the register's size and more.
      const char* data = nullptr;
      size_t size = 0;
      if (!out.Discard()) {
        written = false;
        break;
      }
      if (!out.View(data, size)) {
        message = cannotRead;
        return false;
      }
      const std::string_view bytes(data, size);
      Merge merge;
      MergeChange(bytes, mode, key, line, merge);
      const Order order = PutInOrder(merge, line, descending != 0);
      message = CheckChange(order, merge, mode, key, line, PasswordFileOf(path));
      if (!message.empty()) return false;
      written = WriteInOrder(out, order, descending != 0, bytes);
      records = static_cast<int>(order.size());
      found = merge.found;
      break;
    }
  }
  if (!written || !out.Commit(fileMode)) {
    message = "Cannot Write " + path;
    return false;
  }
  switch (mode) {
    case kDbAdd:
      message = CountMessage("登録完了", records);
      break;
    case kDbChange:
      message = CountMessage("変更完了", 1);
      break;
    case kDbDelete:
      message = CountMessage("削除完了", found);
      break;
    default:
      message = found ? CountMessage("変更完了", 1) : CountMessage("登録完了", records);
  }
  return true;
}

bool TextDB::FindTextDB(int db, const std::string& key, const std::string&, std::string& line) {
  line.clear();
  readFailed_ = false;
  if (!Bound(db)) return false;
  const std::string& path = arTextFile[db];
  std::string message;
  switch (slots_.OpenTextFileRead(kRegisterSlot, path, message)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      return false;
    case platform::FileAnswer::Failed:
      readFailed_ = true;
      return false;
  }
  bool foundLine = false;
  std::string current;
  while (slots_[kRegisterSlot].ReadLine(current)) {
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
  // A read that failed before the record was found leaves it unknown, not missing.
  if (slots_[kRegisterSlot].ReadFailed()) {
    readFailed_ = true;
    foundLine = false;
    line.clear();
  }
  slots_[kRegisterSlot].Close();
  return foundLine;
}

bool ReadRegisterNumbers(TextSlots& slots, const std::string& path, int wanted,
                         RegisterNumbers& numbers) {
  numbers = RegisterNumbers();
  std::string message;
  switch (slots.OpenTextFileRead(kRegisterSlot, path, message)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      return true;
    case platform::FileAnswer::Failed:
      return false;
  }
  std::string current;
  long long highest = 0;
  int first = -1, second = -1;
  size_t index = 0;
  while (slots[kRegisterSlot].ReadLine(current)) {
    std::string rest = current;
    int n = StrToIntDef(NextField(rest), -1);
    if (index == 0) {
      first = n;
      numbers.firstText = rest;
    } else if (index == 1) {
      second = n;
    }
    numbers.lastText = std::move(rest);
    ++index;
    if (n < 0) continue;
    highest = std::max<long long>(highest, n);
    if (wanted > 0 && n == wanted) numbers.found = true;
  }
  const bool failed = slots[kRegisterSlot].ReadFailed();
  slots[kRegisterSlot].Close();
  if (failed) {
    numbers = RegisterNumbers();
    return false;
  }
  numbers.any = index > 0;
  numbers.newestFirst = first >= 0 && second >= 0 && first > second;
  // The highest number plus 1 in both orders: with numbers sorted by value, this is the first
  // line's number plus 1 in a register kept newest first.
  numbers.next = static_cast<int>(std::min<long long>(highest + 1, 0x7FFFFFFF));
  return true;
}

bool TextDB::GetNextTextDB(int db, int, const std::string&, int& number, std::string& line) {
  readFailed_ = false;
  if (!Bound(db)) return false;
  RegisterNumbers numbers;
  if (!ReadRegisterNumbers(slots_, arTextFile[db], 0, numbers)) {
    readFailed_ = true;
    return false;
  }
  number = std::max(number, numbers.next);
  if (numbers.any) line = numbers.newestFirst ? numbers.firstText : numbers.lastText;
  return true;
}

}  // namespace foundation
