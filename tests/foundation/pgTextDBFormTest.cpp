// A register change gives the same register and message whatever form the old register had: as
// this unit writes it (CR LF ends, no blank line, in order) or read by the text-file conventions
// (blank lines, LF ends, a last line without its CR LF, 0x1A and what follows it).
#include <gtest/gtest.h>

#include <string>

#include "foundation/pgTextDB.h"
#include "support/TestSupport.h"

using namespace foundation;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

struct Case {
  const char* name;
  std::string before;  // as this unit writes it
  int mode, descending;
  std::string key, line;
  bool ok;
  std::string message;
  std::string after;  // empty: the register stays as it was
};

// The same lines as a register written by hand.
std::string Loose(const std::string& written) {
  std::string loose = "\r\n  \r\n" + written;
  size_t first = loose.find("\r\n", 6);
  if (first != std::string::npos) loose.replace(first, 2, "\n");
  if (loose.size() >= 2 && loose.compare(loose.size() - 2, 2, "\r\n") == 0)
    loose.resize(loose.size() - 2);
  return loose + "\x1A" + "0000\tafter the end\r\n";
}

class RegisterForm : public ::testing::Test {
 protected:
  // Runs the change on a register holding content; the message and the register afterwards.
  bool Run(const Case& c, const std::string& content, std::string& message, std::string& after) {
    const std::string path = dir_ / "r.dat";
    WriteFile(path, content);
    TextSlots slots;
    TextDB db(slots);
    db.SetTextDBCount(1);
    db.InitialTextDB(1, 1, 1, path, message);
    const bool ok = db.UpdateTextDB(1, c.mode, c.descending, c.key, c.line, message);
    after = ReadFile(path);
    return ok;
  }
  ScratchDir dir_;
};

const std::string kThree = "0001\ta\r\n0002\tb\r\n0003\tc\r\n";
const std::string kThreeNewestFirst = "0003\tc\r\n0002\tb\r\n0001\ta\r\n";
// A register where the key abc1 begins another record's key, abc12, and names no record.
const std::string kKeyBeginsAnother = "aa\t1\r\nabc12\ty\r\n";
const std::string kKeyBeginsAnotherAdded = "aa\t1\r\nabc1\tz\r\nabc12\ty\r\n";

const Case kCases[] = {
    {"ChangeInPlace", kThree, kDbChange, 0, "0002", "0002\tB", true, "変更完了 : 1 件",
     "0001\ta\r\n0002\tB\r\n0003\tc\r\n"},
    {"ChangeMovesTheRecord", "01\ta\r\n1\tb\r\n2\tc\r\n", kDbChange, 0, "01", "01\tz", true,
     "変更完了 : 1 件", "1\tb\r\n01\tz\r\n2\tc\r\n"},
    {"ChangeNewestFirst", kThreeNewestFirst, kDbChange, 1, "0003", "0003\tC", true,
     "変更完了 : 1 件", "0003\tC\r\n0002\tb\r\n0001\ta\r\n"},
    {"AddFirst", kThree, kDbAdd, 0, "0000", "0000\tz", true, "登録完了 : 4 件",
     "0000\tz\r\n" + kThree},
    {"AddBetween", "0001\ta\r\n0003\tc\r\n", kDbAdd, 0, "0002", "0002\tb", true,
     "登録完了 : 3 件", kThree},
    {"AddLast", kThree, kDbAdd, 0, "B", "B\tx", true, "登録完了 : 4 件", kThree + "B\tx\r\n"},
    {"AddNewestFirst", kThreeNewestFirst, kDbAdd, 1, "0004", "0004\td", true, "登録完了 : 4 件",
     "0004\td\r\n" + kThreeNewestFirst},
    {"AddBetweenNewestFirst", "0003\tc\r\n0001\ta\r\n", kDbAdd, 1, "0002", "0002\tb", true,
     "登録完了 : 3 件", kThreeNewestFirst},
    {"AddToEmpty", "", kDbAdd, 0, "0001", "0001\ta", true, "登録完了 : 1 件", "0001\ta\r\n"},
    {"AddOrChangeAdds", kThree, kDbAddOrChange, 0, "0004", "0004\td", true, "登録完了 : 4 件",
     kThree + "0004\td\r\n"},
    {"AddOrChangeChanges", kThree, kDbAddOrChange, 0, "0001", "0001\tA", true, "変更完了 : 1 件",
     "0001\tA\r\n0002\tb\r\n0003\tc\r\n"},
    {"DeleteFirst", kThree, kDbDelete, 0, "0001", "", true, "削除完了 : 1 件",
     "0002\tb\r\n0003\tc\r\n"},
    {"DeleteLastNewestFirst", kThreeNewestFirst, kDbDelete, 1, "0001", "", true,
     "削除完了 : 1 件", "0003\tc\r\n0002\tb\r\n"},
    {"OutOfOrderIsSorted", "0002\tb\r\n0001\ta\r\n", kDbAdd, 0, "0003", "0003\tc", true,
     "登録完了 : 3 件", kThree},
    {"KeyTaken", kThree, kDbAdd, 0, "0002", "0002\tx", false, "キー登録済み : 0002", ""},
    {"ChangeFindsNothing", kThree, kDbChange, 0, "0009", "0009\tx", false,
     "変更失敗 （該当なし）: 0009", ""},
    {"DeleteFindsNothing", kThree, kDbDelete, 0, "0009", "", false,
     "削除失敗 （該当なし）: 0009", ""},
    {"KeyWithATabMatchesNothing", kThree, kDbChange, 0, "0002\tb", "0002\tb", false,
     "変更失敗 （該当なし）: 0002\tb", ""},
    {"NewLineEqualsAnOldOne", "0001\tx\r\nab\tx\r\n", kDbAdd, 0, "AB", "AB\tx", false,
     "KeyERROR(pgTextDB) AB\tx", ""},
    {"KeyTwice", "0001\ta\r\n0001\tb\r\n", kDbDelete, 0, "0001", "", true, "削除完了 : 2 件",
     ""},
    {"AddOfAKeyThatBeginsAnother", kKeyBeginsAnother, kDbAdd, 0, "abc1", "abc1\tz", true,
     "登録完了 : 3 件", kKeyBeginsAnotherAdded},
    {"ChangeOfAKeyThatBeginsAnother", kKeyBeginsAnother, kDbChange, 0, "abc1", "abc1\tz", false,
     "変更失敗 （該当なし）: abc1", ""},
    {"DeleteOfAKeyThatBeginsAnother", kKeyBeginsAnother, kDbDelete, 0, "abc1", "", false,
     "削除失敗 （該当なし）: abc1", ""},
    {"AddOrChangeOfAKeyThatBeginsAnother", kKeyBeginsAnother, kDbAddOrChange, 0, "abc1",
     "abc1\tz", true, "登録完了 : 3 件", kKeyBeginsAnotherAdded},
};

TEST_F(RegisterForm, EveryModeGivesTheSameRegisterFromEitherForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string message, after;
    EXPECT_EQ(Run(c, c.before, message, after), c.ok);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(after, c.ok ? c.after : c.before);
    const std::string loose = Loose(c.before);
    EXPECT_EQ(Run(c, loose, message, after), c.ok);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(after, c.ok ? c.after : loose);
  }
}

// A CR inside a line is dropped when the register is read, so the line comes out without it.
TEST_F(RegisterForm, ALoneCarriageReturnIsDroppedFromItsLine) {
  const Case c{"", "0001\ta\r\n0002\tb\rb\r\n", kDbChange, 0, "0001", "0001\tA", true,
               "変更完了 : 1 件", ""};
  std::string message, after;
  ASSERT_TRUE(Run(c, c.before, message, after)) << message;
  EXPECT_EQ(after, "0001\tA\r\n0002\tbb\r\n");
}

// A line longer than the blocks in which a change reads the register, and a line end cut by a
// block's end, come out whole.
TEST_F(RegisterForm, LinesLongerThanABlockComeOutWhole) {
  const std::string longLine = "b\t" + std::string(kRegisterBlock * 5 / 2, 'x') + "\r\n";
  std::string head = "a\t" + std::string(kRegisterBlock - 3, 'a');  // CR ends the first block
  head += "\r\n";
  const std::string before = head + longLine + "d\td\r\n";
  const Case change{"", before, kDbChange, 0, "d", "d\tD", true, "変更完了 : 1 件", ""};
  std::string message, after;
  ASSERT_TRUE(Run(change, change.before, message, after)) << message;
  EXPECT_EQ(message, change.message);
  EXPECT_TRUE(after == head + longLine + "d\tD\r\n");
  const Case add{"", before, kDbAdd, 0, "c", "c\tc", true, "登録完了 : 4 件", ""};
  ASSERT_TRUE(Run(add, add.before, message, after)) << message;
  EXPECT_EQ(message, add.message);
  EXPECT_TRUE(after == head + longLine + "c\tc\r\nd\td\r\n") << after.size();
}

}  // namespace
