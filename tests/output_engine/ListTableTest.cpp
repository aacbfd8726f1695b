// The record-list table: colours, the header row with and without sort links, the footer and
// sum set-up, the table format, the next-page control, tag lists and the data-file listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "RecordKit.h"
#include "output_engine/ListTable.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using namespace output_engine;

// Each 382 item holds "n=colour" pairs separated by ';' for rows 0 to 2, and its option column
// gives the table background. With only 0 and 1 named, row 2 takes row 1's colour. A list starting
// with "1=" keeps only the 0 entry.
TEST(ListTable, ColoursOfTheColourItem) {
  struct Case {
    std::vector<std::string> values;  // FM_VALUE of each 382 item, in order
    const char* option;               // FM_OPTION of the last one
    const char* c0;
    const char* c1;
    const char* c2;
    const char* background;
  } cases[] = {
      {{"0=#cccccc;1=#ffffff;2=#eeeeee"}, "", " bgcolor=#cccccc", " bgcolor=#ffffff",
       " bgcolor=#eeeeee", ""},
      {{"0=#cccccc;1=#ffffff"}, "navy", " bgcolor=#cccccc", " bgcolor=#ffffff",
       " bgcolor=#ffffff", " bgcolor=navy"},
      {{"1=#ffffff;0=#cccccc"}, "", " bgcolor=#cccccc", "", "", ""},
      {{"2=red"}, "", "", "", " bgcolor=red", ""},
      {{""}, "", "", "", "", ""},
      // The last item decides what it names; what it does not name stays from the one before.
      {{"0=a;1=b;2=c", "1=x"}, "", " bgcolor=a", " bgcolor=x", " bgcolor=c", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.back());
    LantrelRun run;
    // A plain label comes first, then one 382 item per value, so after the call item should sit
    // one past the last colour item: with two values it ends at 3.
    std::vector<std::string> lines = {"Label\t\tx"};
    for (size_t k = 0; k < c.values.size(); ++k)
      lines.push_back(std::string("System\t") + (k + 1 == c.values.size() ? c.option : "") +
                      "\t" + c.values[k] + "\t\t\t382");
    recordkit::SetItems(run, lines);
    int item = 0;
    std::string background, c0, c1, c2;
    SetTableColor(run, run.arForm, run.glCount, 0, item, background, c0, c1, c2);
    EXPECT_EQ(static_cast<int>(c.values.size()) + 1, item);
    EXPECT_EQ(c.c0, c0);
    EXPECT_EQ(c.c1, c1);
    EXPECT_EQ(c.c2, c2);
    EXPECT_EQ(c.background, background);
  }
}

// The fixture keeps ShowTableHeader's out-parameters. footerFlag starts true and cells starts at
// -1, so each test can see that the call wrote them.
struct HeaderTest : ::testing::Test {
  LantrelRun run;
  std::string option, rowTag;
  bool footerFlag = true;
  short cells = -1;
  void Show(const std::vector<std::string>& lines, const char* program = "/cgi/front",
            const char* siteUser = "dm", const char* entry = "Uriage") {
    recordkit::SetItems(run, lines);
    run.pgm_entry = program;
    run.siteUser = siteUser;
    run.entryName = entry;
    ShowTableHeader(run, run.arForm, run.glCount, option, footerFlag, cells, rowTag);
  }
};

// "Name;;Date" yields two cells because the empty piece is skipped. The empty colour column still
// gives "bgcolor=" with nothing after it. The 383 item's last column comes back in option, and
// footerFlag turns false with no @SUM/@AVE mark.
TEST_F(HeaderTest, HeaderCellsSkipEmptyPiecesAndKeepAnEmptyColour) {
  Show({"Label\t\tName;;Date\t\t\t383\t\t\t\topt"});
  EXPECT_EQ("<TABLE style=\"FONT-SIZE:100%\"><TBODY ALIGN=LEFT>\r<tr bgcolor=>\r"
            "<td>Name</td>\r<td>Date</td>\r</tr>\r",
            run.OutBuf);
  EXPECT_EQ(2, cells);
  EXPECT_EQ("<tr bgcolor=>", rowTag);
  EXPECT_EQ("opt", option);
  EXPECT_FALSE(footerFlag);
}

// A 388 item naming SORTNUM turns every header cell into a link back to
// program?Parm=site!entry&Val=DATA!&SORTNUM=0. The header colour is also stored in tblColor[0].
TEST_F(HeaderTest, SortLinksAndHeaderColour) {
  Show({"System\tSORTNUM\t\t\t\t388", "Label\t#ddddff\tコード;金額\t\t\t383"});
  EXPECT_EQ("<TABLE style=\"FONT-SIZE:100%\"><TBODY ALIGN=LEFT>\r<tr bgcolor=#ddddff>\r"
            "<td><a href=\"/cgi/front?Parm=dm!Uriage&Val=DATA!&SORTNUM=0\">コード</a></td>\r"
            "<td><a href=\"/cgi/front?Parm=dm!Uriage&Val=DATA!&SORTNUM=0\">金額</a></td>\r"
            "</tr>\r",
            run.OutBuf);
  EXPECT_EQ(" bgcolor=#ddddff", run.tblColor[0]);
}

// The program, the site user and the entry are the caller's arguments: in the sort link they are
// values of the href, never markup, and a script address is not written as the link.
TEST_F(HeaderTest, SortLinkArgumentsStayInsideTheirAttribute) {
  struct Case {
    const char* program;
    const char* siteUser;
    const char* entry;
    const char* link;
  } cases[] = {
      {"/cgi/f\"><img src=x onerror=alert(1)>", "d'm", "U<r",
       "<td><a href=\"/cgi/f&quot;&gt;&lt;img src=x onerror=alert(1)&gt;?Parm=d&#39;m!U&lt;r"
       "&Val=DATA!&SORTNUM=0\">A</a></td>\r"},
      {"javascript:alert(1)", "dm", "Uriage",
       "<td><a href=\"?Parm=dm!Uriage&Val=DATA!&SORTNUM=0\">A</a></td>\r"},
  };
  for (const Case& c : cases) {
    // The fixture's run is shared by both cases, so the output buffer is cleared before each one.
    run.OutBuf.clear();
    Show({"System\tSORTNUM\t\t\t\t388", "Label\t\tA\t\t\t383"}, c.program, c.siteUser, c.entry);
    EXPECT_NE(std::string::npos, run.OutBuf.find(c.link)) << run.OutBuf;
  }
}

// With no 383 item nothing is written and cells becomes 0, but the 384 footer item's colour is
// still kept, in tblColor[3].
TEST_F(HeaderTest, NoHeaderItemWritesNothing) {
  Show({"System\t\t0=#cccccc\t\t\t382", "Label\tpink\tTotal;@1\t\t\t384"});
  EXPECT_EQ("", run.OutBuf);
  EXPECT_EQ(0, cells);
  EXPECT_EQ(" bgcolor=pink", run.tblColor[3]);
}

// Nineteen labels come before the footer item, so "@20" points at the footer item itself. "@900"
// is out of range and gives no sum. "@SUM" and "@AVE" only set the flag. A label alone ("Total")
// enables nothing.
TEST_F(HeaderTest, FooterDefinitionsAndTheItemsTheySum) {
  struct Case {
    const char* footer;
    bool enabled;
    bool flag;               // the @SUM/@AVE marks
    std::vector<int> summed; // items 1..20 that are summed
  } cases[] = {
      {"Total;@3;@5", true, false, {3, 5}},
      {";@900", false, false, {}},
      {"@SUM;@AVE", false, true, {}},
      {"@SUM;@3", false, true, {}},
      {"合計@20", true, false, {20}},
      {"Total", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.footer);
    run = LantrelRun();
    std::vector<std::string> lines(19, "Label\t\tx");
    lines.push_back(std::string("Label\t\t") + c.footer + "\t\t\t384");
    Show(lines);
    EXPECT_EQ(c.enabled, run.SumEnabled);
    EXPECT_EQ(c.flag, footerFlag);
    for (int i = 1; i <= 20; ++i) {
      bool wanted = std::find(c.summed.begin(), c.summed.end(), i) != c.summed.end();
      // tblSumOn may be shorter than 21 entries; an index past its end counts as not summed.
      bool on = i < static_cast<int>(run.tblSumOn.size()) && run.tblSumOn[i];
      EXPECT_EQ(wanted, on) << i;
      if (wanted) {
        EXPECT_EQ(0, run.tblSum[i]);
      }
    }
  }
}

// Codes 389 to 396 each fill one FmTBL slot, not in order: 391 goes to slot 13 and 392 to slot 8.
// The code must match whole, so "3890" is refused like 388. Only a 389 value of "-1" switches
// tables off through glNoTable.
TEST(ListTable, TableFormatCodes) {
  struct Case {
    const char* code;
    int field;  // -1: not a table-format code
  } cases[] = {{"389", 0}, {"390", 1},  {"391", 13}, {"392", 8}, {"393", 9},
               {"394", 6}, {"395", 7},  {"396", 10}, {"388", -1}, {"3890", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LantrelRun run;
    EXPECT_EQ(c.field >= 0, SetTableFormat(run, 1, c.code, "v"));
    for (int f = 0; f < 16; ++f) EXPECT_EQ(f == c.field ? "v" : "", run.FmTBL[1][f]);
    EXPECT_FALSE(run.glNoTable);
  }
  LantrelRun run;
  EXPECT_TRUE(SetTableFormat(run, 1, "389", "-1"));
  EXPECT_TRUE(run.glNoTable);
  EXPECT_EQ("-1", run.FmTBL[1][0]);
}

// The next-page control is a submit button plus hidden fields: ExecButton 0, the done count, and
// the done key exactly as passed.
TEST(ListTable, NextPageControl) {
  LantrelRun run;
  TsuginoPageOut(run, 60, "-0060");
  EXPECT_EQ("<Input type=submit value=\"次のページ\" Name=\"NextPage\">\r"
            "<Input type=Hidden value=\"0\" Name=\"ExecButton\">\r"
            "<Input type=Hidden value=\"60\" Name=\"DoneCount\">\r"
            "<Input type=Hidden value=\"-0060\" Name=\"DoneKey\">\r",
            run.OutBuf);
}

// Tags are opened in list order and closed in reverse. br and p get no closing tag. An unknown
// name or an empty piece fails the whole list and empties both outputs, as does an empty list.
TEST(ListTable, TagListsNestTheirClosingTags) {
  struct Case {
    const char* list;
    bool found;
    const char* open;
    const char* close;
  } cases[] = {
      {"b;i;br", true, "<b><i><br>", "</i></b>"},
      {"SUP;u;p", true, "<SUP><u><p>", "</u></SUP>"},
      {"blink;tt;s;sub", true, "<blink><tt><s><sub>", "</sub></s></tt></blink>"},
      {"font;;div", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::string open = "old", close = "old";
    EXPECT_EQ(c.found, ApplyTagList(c.list, open, close));
    EXPECT_EQ(c.open, open);
    EXPECT_EQ(c.close, close);
  }
  std::string open, close;
  // WrapTag refuses "br", while OpenTag takes only tags without a closing tag and keeps the
  // spelling it was given, so "Br" gives "<Br>".
  EXPECT_FALSE(WrapTag("br", open, close));
  EXPECT_TRUE(OpenTag("Br", open));
  EXPECT_EQ("<Br>", open);
  EXPECT_FALSE(OpenTag("b", open));
}

TEST(ListTable, OneAttribute) {
  std::string piece = "old";
  // FormatAttr replaces the piece rather than appending to it, and an empty value leaves the piece
  // empty instead of writing WIDTH="".
  FormatAttr("WIDTH", "100%", piece);
  EXPECT_EQ(" WIDTH=\"100%\"", piece);
  FormatAttr("WIDTH", "", piece);
  EXPECT_EQ("", piece);
}

TEST(ListTable, DataFilesOfAFolderAndItsFirstSubfolders) {
  testsupport::ScratchDir dir("datalist");
  // Only .dat names match, in any case. Files in Asub and Asub/deep are listed, those in bsub,
  // asub2, .h and Asub/other are not, and c.txt is skipped.
  for (const char* name : {"a.dat", "B.DAT", "c.txt", "Asub/x.dat", "Asub/deep/w.dat",
                           "Asub/other/v.dat", "bsub/y.dat", ".h/z.dat", "asub2/a.dat"}) {
    testsupport::MakeDirs(platform::DirName(dir / name));
    testsupport::WriteFile(dir / name, "");
  }
  LantrelRun run;
  std::vector<std::string> list;
  std::string message;
  ASSERT_TRUE(DisplayEntryList(run, false, dir.path(), list, message));
  // The list holds bare file names, without their folders.
  EXPECT_EQ((std::vector<std::string>{"a.dat", "B.DAT", "w.dat", "x.dat"}), list);
  EXPECT_FALSE(DisplayEntryList(run, false, dir / "none", list, message));
  // A missing folder makes the call return false, with the folder path appended to the fixed
  // message.
  EXPECT_EQ("ディレクトリが見つかりません" + dir / "none", message);
}

TEST(ListTable, DataFileListingEndsOnAFolderLinkLoop) {
  testsupport::ScratchDir dir("datalist");
  testsupport::MakeDirs(dir / "a");
  testsupport::WriteFile(dir / "a/one.dat", "");
  // a/loop links back to the scratch folder. The listing must still end, and it reports one.dat
  // just once.
  ASSERT_EQ(0, symlink(dir.path().c_str(), (dir / "a/loop").c_str()));
  LantrelRun run;
  std::vector<std::string> list;
  std::string message;
  ASSERT_TRUE(DisplayEntryList(run, false, dir.path(), list, message));
  EXPECT_EQ(std::vector<std::string>{"one.dat"}, list);
}

}  // namespace
