// Output items on a small data folder: values with their font, tags, dates and auto-links, the
// figures of a related file, the file table of a pattern, and the menu and link helpers.
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <utime.h>

#include "output_engine/FmConst.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/LinkWriter.h"
#include "output_engine/OutputItems.h"
#include "platform/FaultSeam.h"
#include "RecordKit.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;  // column -> text
constexpr auto SetTable = recordkit::SetItemColumns;

// Sets the modification time of a file to a local time.
void SetLocalMTime(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
  // The tm is value-initialised so any field not set below starts at zero. tm_isdst of -1 lets
  // mktime work out daylight saving itself, so the stamp reads back as the same wall-clock time
  // the test expects, e.g. 2024,2,10 gives tm_year 124 and tm_mon 1.
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
  tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s, tm.tm_isdst = -1;
  utimbuf times{};
  // mktime reads the broken-down time as local time, and both the access and modification times
  // get that instant.
  times.actime = times.modtime = std::mktime(&tm);
  // An ASSERT in a void helper returns only from this helper, so SetUp carries on after a failed
  // utime.
  ASSERT_EQ(0, utime(path.c_str(), &times));
}

class OutputItems : public ::testing::Test {
 protected:
  // rel.dat has three CRLF lines, which is the "3" that the line-count cases expect. The two news
  // files carry a date in their names and have differing times, so a table of them has a fixed
  // newest-first order.
  void SetUp() override {
    testsupport::MakeDirs(dir_ / "Data");
    ASSERT_TRUE(testsupport::WriteFile(dir_ / "Data/rel.dat", "1\ta\r\n2\tb\r\n3\tc\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(dir_ / "Data/news20240105.txt", "t1\tHead A\r\nt2\tHead B\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(dir_ / "Data/news20240210.txt", "x\tFirst\r\ny\tLast\r\n"));
    // These times are the "24/02/10 12:00:00" and "2024/01/05 09:00:00" texts that the
    // expectations below spell out.
    SetLocalMTime(dir_ / "Data/rel.dat", 2024, 2, 10, 12, 0, 0);
    SetLocalMTime(dir_ / "Data/news20240105.txt", 2024, 1, 5, 9, 0, 0);
    SetLocalMTime(dir_ / "Data/news20240210.txt", 2024, 2, 10, 12, 0, 0);
  }
  // Each case starts from a fresh run, so nothing written by an earlier case leaks in. The
  // returned reference is the fixture's own member and is replaced by the next call.
  LantrelRun& NewRun(const std::vector<Item>& items) {
    run_ = LantrelRun{};
    run_.ROOT = dir_.path();
    run_.dataDir = dir_ / "Data";
    run_.gwPGM = "Brevant.com";
    // pgm_entry differs from gwPGM here. The "entry program" cases make the two equal at the loop
    // below.
    run_.pgm_entry = "/cgi-bin/Lantrel";
    run_.siteUser = "abc";
    // The items become items 1, 2, and so on, in order. A ColRelated of "2" in the cases below
    // names the second item.
    SetTable(run_, items);
    return run_;
  }
  testsupport::ScratchDir dir_{"outputs"};
  LantrelRun run_;
  testsupport::FastClock clock_;  // the slot opener's waits for a missing file take no time
};

}  // namespace

TEST_F(OutputItems, WriteOutputTable) {
  testsupport::FastClock fast;
  // answer is what WriteOutput returns. The file figures and the table definitions return false,
  // and every value written from the item itself returns true.
  struct Case {
    const char* name;
    std::vector<Item> items;
    bool sameProgram;
    std::string curKey;
    std::string expected;
    bool answer;
  } cases[] = {
      {"line count of a related file", {{{ColAttr, "701"}, {ColRelated, "rel"}}}, false, "", "3",
       false},
      {"related file named by another item",
       {{{ColAttr, "701"}, {ColRelated, "2"}}, {{FM_REQ, "rel.dat"}}}, false, "", "3", false},
      {"missing related file", {{{ColAttr, "701"}, {ColRelated, "none"}}}, false, "", "--------",
       false},
      {"related file outside the folder",
       {{{ColAttr, "701"}, {ColRelated, "2"}}, {{FM_REQ, "../Data/rel.dat"}}}, false, "",
       "--------", false},
      {"modification time of a related file", {{{ColAttr, "830"}, {ColRelated, "rel"}}}, false, "",
       "24/02/10 12:00:00", false},
      {"table definitions write nothing", {{{ColAttr, "383"}, {FM_VALUE, "a;b"}}}, false, "", "",
       false},
      {"value with colour and size",
       {{{FM_VALUE, "abc"}, {FM_OPTION, "red"}, {FM_LEN, "2"}}}, false, "",
       "<font color=\"red\" size=\"2\">abc</font>", true},
      {"empty value", {{{FM_OPTION, "red"}}}, false, "", "<font color=\"red\">&nbsp;</font>", true},
      {"date with its day name", {{{ColAttr, "306"}, {FM_VALUE, "2024/03/05"}}}, false, "",
       "2024年3月5日(火)", true},
      {"date and time", {{{ColAttr, "306"}, {FM_VALUE, "2024/12/01 10:20:30"}}}, false, "",
       "2024年12月1日(日)", true},
      {"no date stays", {{{ColAttr, "306"}, {FM_VALUE, "2024/02/30"}}}, false, "", "2024/02/30",
       true},
      {"tag list", {{{FM_VALUE, "v"}, {ColSize2, "b;i;br;xx"}}}, false, "", "<b><i><br>v</i></b>",
       true},
      {"auto-link", {{{ColAttr, "205"}, {FM_VALUE, "http://a.jp"}}}, false, "",
       "<a href=\"http://a.jp\">http://a.jp</a>&nbsp;", true},
      {"line breaks", {{{FM_VALUE, "a\x0C\x0B" "b"}}}, false, "", "a<BR>b", true},
      {"hidden value", {{{FM_VALUE, "v"}, {FM_REQ, "7"}, {FM_HAICHI, "HIDDEN"}}}, false, "-0005",
       "v\r\n<Input Type=\"Hidden\" Name=\"REC:1-0005\" Value=\"7\">", true},
      {"entry program takes the current value",
       {{{ColAttr, "10"}, {FM_REQ, "req"}}}, true, "", "req", true},
      {"entry program keeps an empty date empty", {{{ColAttr, "306"}, {FM_REQ, "req"}}}, true, "",
       "&nbsp;", true},
  };
  // Each case builds its own run and writes item 1 only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun& run = NewRun(c.items);
    if (c.sameProgram) run.pgm_entry = run.gwPGM;
    run.curKey = c.curKey;
    EXPECT_EQ(c.answer, WriteOutput(run, 1));
    // The comparison is byte by byte, which matters for the multi-byte date text.
    EXPECT_BYTES_EQ(c.expected, run.glItemText);
  }
  EXPECT_EQ(0u, fast.sleeps());  // a missing file is not waited for
}

// Item 2 gives the row colours: entry 0 (#ccc) colours the header row, and the two data rows get
// #eee then #fff. Its option #999 becomes the table's bgcolor. FM_LEN 2 picks field 2 of each
// file's first line, so "x\tFirst" shows First.
TEST_F(OutputItems, FileTableNewestFirstWithColours) {
  LantrelRun& run = NewRun({{{ColAttr, "831"}, {FM_VALUE, "news"}, {FM_LEN, "2"}},
                            {{ColAttr, "382"}, {FM_VALUE, "0=#ccc;1=#fff;2=#eee"}, {FM_OPTION, "#999"}}});
  // A file table makes WriteOutput return false, like the other file figures.
  EXPECT_FALSE(WriteOutput(run, 1));
  EXPECT_BYTES_EQ(
      "<Table border=1 bgcolor=\"#999\"><TBODY ALIGN=LEFT>"
      "<tr  bgcolor=#ccc><th>データ</th><th>更新時刻</th><th>見出し</th></tr>"
      "<tr  bgcolor=#eee><td>2024/02/10</TD><td>2024/02/10 12:00:00</tD><td>First</tD></tr>"
      "<tr  bgcolor=#fff><td>2024/01/05</TD><td>2024/01/05 09:00:00</tD><td>Head A</tD></tr>"
      "</TBODY></table>",
      run.glItemText);
}

TEST_F(OutputItems, FileTableVariants) {
  struct Case {
    const char* name;
    Item item;
    bool noTable;
    std::string expected;
  } cases[] = {
      {"pattern kept in the name, last line's field",
       {{FM_VALUE, "news*"}, {FM_LEN, "2"}, {FM_LINK, "on"}}, false,
       "<Table border=1 bgcolor=\"\"><TBODY ALIGN=LEFT><tr ><th>データ</th><th>更新時刻</th>"
       "<th>見出し</th></tr><tr ><td>news20240210</TD><td>2024/02/10 12:00:00</tD><td>Last</tD>"
       "</tr><tr ><td>news20240105</TD><td>2024/01/05 09:00:00</tD><td>Head B</tD></tr>"
       "</TBODY></table>"},
      {"limit of one row", {{FM_VALUE, "news"}, {ColSize2, "1"}}, false,
       "<Table border=1 bgcolor=\"\"><TBODY ALIGN=LEFT><tr ><th>データ</th><th>更新時刻</th>"
       "<th>見出し</th></tr><tr ><td>2024/02/10</TD><td>2024/02/10 12:00:00</tD><td>x</tD></tr>"
       "</TBODY></table>"},
      {"no table", {{FM_VALUE, "news"}}, true, "<br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = c.item;
    // Every case is a file-table item, so the case lists only its other columns.
    item[ColAttr] = "831";
    LantrelRun& run = NewRun({item});
    // With glNoTable set, the item writes just "<br>" and no table at all.
    run.glNoTable = c.noTable;
    ShowMatchingFile(run, 1);
    EXPECT_BYTES_EQ(c.expected, run.glItemText);
  }
  // A pattern that matches nothing, or one that climbs out of the folder with "../", gets the same
  // "Not Found" text. This holds even though "../Data" leads back to the same folder.
  for (const char* pattern : {"none", "../Data/news*"}) {
    SCOPED_TRACE(pattern);
    LantrelRun& run = NewRun({{{ColAttr, "831"}, {FM_VALUE, pattern}}});
    ShowMatchingFile(run, 1);
    std::string shown = pattern;
    // A "*" is added to the shown pattern when it has none, so "none" is reported as "none*".
    if (shown.find('*') == std::string::npos) shown += "*";
    EXPECT_BYTES_EQ("Not Found " + (dir_ / "Data") + "/" + shown, run.glItemText);
  }
}

TEST_F(OutputItems, FileHelpers) {
  LantrelRun& run = NewRun({{}});
  // Three lines give 3, and a file that does not exist gives 0.
  EXPECT_EQ(3, GetFileRecordCount(run, dir_ / "Data/rel.dat"));
  EXPECT_EQ(0, GetFileRecordCount(run, dir_ / "Data/none.dat"));
  // There and unreadable, or a pipe: no count, where a count of 0 would say the file is empty.
  platform::FailNth(platform::FaultStep::Read, 1);
  EXPECT_EQ(-1, GetFileRecordCount(run, dir_ / "Data/rel.dat"));
  platform::FailNth(platform::FaultStep::Read, 0);
  {
    testsupport::NonRegularAt pipe(dir_ / "Data/rel.dat", "fifo");
    EXPECT_EQ(-1, GetFileRecordCount(run, dir_ / "Data/rel.dat"));
  }
  std::string value = "old";
  EXPECT_EQ(platform::FileAnswer::Present, GetFileField(dir_ / "Data/rel.dat", 2, false, value));
  EXPECT_EQ("c", value);
  EXPECT_EQ(platform::FileAnswer::Present, GetFileField(dir_ / "Data/rel.dat", 0, true, value));
  EXPECT_EQ("1", value);
  // A missing file answers Absent and also clears the value, which held "1" before this call.
  EXPECT_EQ(platform::FileAnswer::Absent, GetFileField(dir_ / "Data/none.dat", 1, true, value));
  EXPECT_EQ("", value);
  // Only eight leading digits that form a real date become yyyy/mm/dd, and the rest of the text is
  // dropped. 20240230 is no date, and "news2024" and "2024010" do not start with eight digits, so
  // these three stay as they are.
  for (auto [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"20240105news", "2024/01/05"}, {"20240230", "20240230"}, {"news2024", "news2024"},
           {"2024010", "2024010"}}) {
    FormatFileDate(text);
    EXPECT_EQ(expected, text);
  }
}

TEST(MenuAndLinkHelpers, AddValParmMenuDisplaySetLinkParm) {
  // The first word is kept, and each word after it goes after "&Val=" followed by ";". With two
  // blanks the second word is empty and the text stops at "&Val=".
  for (auto [list, expected] : std::vector<std::pair<std::string, std::string>>{
           {"menu 3 x", "menu&Val=3;x;"}, {"a b c", "a&Val=b;c;"}, {"a", "a"}, {"a  b", "a&Val="}}) {
    std::string parameter;
    AddValParm(list, parameter);
    EXPECT_EQ(expected, parameter) << list;
  }
  LantrelRun run;
  std::string result;
  // A number of 2 is written before the link as "2 ", and the extra attribute text goes inside the
  // tag. A number of -1 writes no number, and each call replaces the result rather than adding to
  // it.
  MenuDisplay(run, 2, "?Parm=abc!Menu", "Menu", result, " Target=\"main\"");
  EXPECT_EQ("2 <A HREF=\"?Parm=abc!Menu\" Target=\"main\">Menu</a>", result);
  MenuDisplay(run, -1, "?Parm=abc!Menu", "Menu", result, "");
  EXPECT_EQ("<A HREF=\"?Parm=abc!Menu\">Menu</a>", result);

  // "&SP=" and the key are added to every "?Parm=" link, inside an href or bare. A link that
  // already carries &SP, a link to nsLogin, a plain page path, and any text when the key is empty
  // are all left as they are.
  struct Case {
    std::string key, text, expected;
  } cases[] = {
      {"K9", "<a href=\"?Parm=abc!A\">a</a> <a href=\"?Parm=abc!B\">b</a>",
       "<a href=\"?Parm=abc!A&SP=K9\">a</a> <a href=\"?Parm=abc!B&SP=K9\">b</a>"},
      {"K9", "?Parm=abc!A", "?Parm=abc!A&SP=K9"},
      {"K9", "<a href=\"?Parm=abc!A&SP=K9\">a</a>", "<a href=\"?Parm=abc!A&SP=K9\">a</a>"},
      {"K9", "<a href=\"?Parm=abc!nsLogin\">a</a>", "<a href=\"?Parm=abc!nsLogin\">a</a>"},
      {"K9", "<a href=\"/a.htm\">a</a>", "<a href=\"/a.htm\">a</a>"},
      {"", "?Parm=abc!A", "?Parm=abc!A"},
  };
  for (const Case& c : cases) {
    // One run serves every case, and only its key changes.
    run.uxKey = c.key;
    std::string text = c.text;
    SetLinkParm(run, true, text);
    EXPECT_BYTES_EQ(c.expected, text);
  }
}
