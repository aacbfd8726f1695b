// The record engine and the entry text: paging over a whole data file (with and without
// keywords, from a skip of 0), field references, record variables from a definition, the page
// size rule and the expansion records.
#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/EntryText.h"
#include "output_engine/RecCommon.h"
#include "foundation/Format.h"
#include "support/TestSupport.h"

namespace {

using namespace output_engine;

// A list of three text inputs (%code, %name, %price) in a one-row grid of three columns.
struct EngineTest : ::testing::Test {
  testsupport::FastClock clock;
  testsupport::ScratchDir dir{"engine"};
  LantrelRun run;
  std::string dataPath = dir / "list.dat";
  void SetUp() override {
    // Each definition line is tab-separated: type, option, value, length, then attribute, row and
    // column, and at the tenth field the related text that names the record variable.
    recordkit::SetItems(run, {"Text\t\t%code\t4\t\t\t1\t1\t\t%code",
                              "Text\t\t%name\t10\t\t\t1\t2\t\t%name",
                              "Text\t\t%price\t6\t\t\t1\t3\t\t%price"});
    recordkit::SetVariables(run, {"%code", "%name", "%price"});
    recordkit::OneRowGrid(run, 3);
  }
  // One page from the given first line; returns the keys written and sets next.
  std::vector<std::string> Page(int skip, int& next, const std::vector<std::string>& words = {}) {
    // Each page is a run of its own: the definitions as loaded, the page's arguments.
    const TArForm definitions = run.arForm;
    run.OutBuf.clear();
    // The key trackers are cleared so a key from the previous page cannot suppress a repeat on
    // this page.
    run.curKey.clear();
    run.prevKey.clear();
    run.recSkip = skip;
    run.PageBreak = 10;
    run.keywordCount = 0;
    // Keywords are filled from index 0, and keywordCount says how many are in force.
    for (const std::string& w : words) run.keywords[run.keywordCount++] = w;
    std::string message;
    EXPECT_TRUE(ReadDataFile(run, dataPath, message)) << message;
    // A nextPageSkip of 0 means the file has no further page.
    next = run.nextPageSkip;
    lastOut = run.OutBuf;
    lastForm = run.arForm;
    run.arForm = definitions;
    return recordkit::KeysOf(run.OutBuf, 1);
  }
  std::string lastOut;
  TArForm lastForm;
};

// The hidden key-range fields after the list table.
std::string KeyRange(const char* largest, const char* smallest) {
  return foundation::Format("<Input type=Hidden Name=\"SYSKEYMAX\" Value=\"%s\">\r"
                            "<Input type=Hidden Name=\"SYSKEYMIN\" Value=\"%s\">\r",
                            largest, smallest);
}

std::string Records(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    // Keys are four digits, every third record's name holds the keyword text ソフト, and the price is
    // ten times the record number.
    text += foundation::Format("%04d", i) + "\t" + (i % 3 == 0 ? "ソフト" : "表") + std::to_string(i) + "\t" +
            std::to_string(i * 10) + "\r\n";
  }
  return text;
}

// The walk follows nextPageSkip until it is 0, and every page before the last must hold exactly 10
// keys. Comparing the gathered keys with the wanted list proves that no record is skipped or
// repeated between pages. The 100-page limit ends a walk that never stops.
void WalkEveryPage(EngineTest& t, int start, const std::vector<std::string>& words,
                   const std::vector<std::string>& wanted) {
  std::vector<std::string> seen;
  int skip = start, pages = 0;
  for (;;) {
    int next = 0;
    std::vector<std::string> keys = t.Page(skip, next, words);
    seen.insert(seen.end(), keys.begin(), keys.end());
    // ASSERT in a void function returns only from this function, so the test itself goes on.
    ASSERT_LT(++pages, 100);
    if (next == 0) break;
    EXPECT_EQ(10u, keys.size());
    skip = next;
  }
  EXPECT_EQ(wanted, seen);
}

TEST_F(EngineTest, EveryPageOfTheFileOnceWithoutAndWithKeywords) {
  testsupport::WriteFile(dataPath, Records(95));
  std::vector<std::string> all, soft;
  for (int i = 1; i <= 95; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%04d", i);
    all.push_back(key);
    if (i % 3 == 0) soft.push_back(key);
  }
  WalkEveryPage(*this, 0, {}, all);
  // A skip of 1 also starts at the first record, so it shows the same 95 keys as a skip of 0.
  WalkEveryPage(*this, 1, {}, all);
  // With the keyword only records 3, 6, up to 93 match: 31 keys, in pages of 10, 10, 10 and 1.
  WalkEveryPage(*this, 0, {"ソフト"}, soft);
}

TEST_F(EngineTest, PageBoundaries) {
  testsupport::WriteFile(dataPath, Records(40));
  int next = 0;
  run.PageBreak = 10;
  // Records 31 to 40 fill this page exactly, yet next is still 41. The page from 41 then finds
  // nothing and ends with a next of 0.
  std::vector<std::string> keys = Page(31, next);
  EXPECT_EQ((std::vector<std::string>{"0031", "0032", "0033", "0034", "0035", "0036", "0037",
                                      "0038", "0039", "0040"}),
            keys);
  EXPECT_EQ(41, next);  // exactly a full page left: the next-page control is still given
  keys = Page(41, next);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(0, next);
  // header, closing tags, key range of an empty page, footer
  EXPECT_EQ("\r</TBODY></TABLE>\r" + KeyRange("999999", "0000") + "\r", lastOut);
}

TEST_F(EngineTest, EmptyFileAndMissingFile) {
  testsupport::WriteFile(dataPath, "");
  int next = 0;
  // The page header and footer are written even when the file has no record.
  run.pageHeader = foundation::FilledText("<h3>H</h3>");
  run.pageFooter = foundation::FilledText("<p>F</p>");
  EXPECT_TRUE(Page(0, next).empty());
  EXPECT_EQ("<h3>H</h3>\r</TBODY></TABLE>\r" + KeyRange("999999", "0000") + "<p>F</p>\r",
            lastOut);
  std::string message;
  // A missing file returns false, and the message names the path after " No Data ".
  EXPECT_FALSE(ReadDataFile(run, dir / "none.dat", message));
  EXPECT_EQ(" No Data " + dir / "none.dat", message);
}

TEST_F(EngineTest, RecordsWithFewerOrMoreFieldsAndTheirRows) {
  // The first record has two fields, so item 3's input is given an empty value. The second
  // record's fourth field is never shown. Without TBL_ALL_VALID each record opens and closes a
  // table of its own.
  testsupport::WriteFile(dataPath, "0001\t\x83\x5c\x95\x5c\r\n0002\tb\t3\textra\r\n");
  int next = 0;
  Page(0, next);
  EXPECT_EQ(
      "\r\r<TABLE  style='FONT-SIZE:100%' ><TBODY ALIGN=LEFT>\r<TR><td>\r\n<Input   "
      "Name=\"REC:1-0001\" Value=\"0001\"  size=\"4\"  >\r\n</td><td>\r\n<Input   "
      "Name=\"REC:2-0001\" Value=\"\x83\x5c\x95\x5c\"  size=\"10\"  >\r\n</td><td>\r\n<Input   "
      "Name=\"REC:3-0001\" Value=\"\"  size=\"6\"  >\r\n</td></TR>\r"
      "</TBODY></table>\r\r<TABLE  style='FONT-SIZE:100%' ><TBODY ALIGN=LEFT>\r<TR><td>\r\n"
      "<Input   Name=\"REC:1-0002\" Value=\"0002\"  size=\"4\"  >\r\n</td><td>\r\n<Input   "
      "Name=\"REC:2-0002\" Value=\"b\"  size=\"10\"  >\r\n</td><td>\r\n<Input   "
      "Name=\"REC:3-0002\" Value=\"3\"  size=\"6\"  >\r\n</td></TR>\r</TBODY></table>\r"
      "</TBODY></TABLE>\r" +
          KeyRange("0002", "0001") + "\r",
      lastOut);
  // The template is back after the record.
  EXPECT_EQ("%price", lastForm[3][FM_VALUE]);
  // The record's value does not stay in the definition either.
  EXPECT_EQ("", lastForm[3][FM_REQ]);
}

TEST_F(EngineTest, FieldNumberReferences) {
  // arData is filled by field number, leaving fields such as 9 and 99 empty.
  run.arData[1] = "K";
  run.arData[2] = "two";
  run.arData[12] = "twelve";
  const std::pair<const char*, const char*> hits[] = {
      {"%2abc", "twoabc"}, {"x%12y", "xtwelvey"}, {"%1", "K"}, {"%99", ""}, {"%9z", "z"}};
  for (const auto& h : hits) {
    std::string out;
    EXPECT_TRUE(GetNarabijun(run, h.first, out)) << h.first;
    EXPECT_EQ(h.second, out) << h.first;
  }
  // A name, a zero or negative number, no "%", or a lone "%" returns false and leaves the output
  // text untouched.
  for (const char* miss : {"%name", "%0", "%-1", "no percent", "%"}) {
    std::string out = "kept";
    EXPECT_FALSE(GetNarabijun(run, miss, out)) << miss;
    EXPECT_EQ("kept", out);
  }
}

TEST_F(EngineTest, TemplatesAndClearedValues) {
  recordkit::SetItems(run, {"Text\t\t%2abc", "Text\t\t%nosuch", "Text\t\t%code\t\t\t\t\t\t\t4",
                            "Check\t\t\t\t\t886"});
  recordkit::SetVariables(run, {"%code"});
  run.ValCnt = 2;
  run.arValue[2] = "%b";
  // MoveDataToOutput works from the template column, so the templates are copied from the values
  // first.
  for (int i = 1; i <= 4; ++i) run.arForm[i][ColValueTpl] = run.arForm[i][FM_VALUE];
  // Record "0005\tB": "%2abc" becomes field 2 plus "abc", giving "Babc". "%nosuch" names nothing
  // and clears both the value and the current value. "%code" is variable 1, so it takes field 1,
  // "0005".
  MoveDataToOutput(run, "0005\tB");
  EXPECT_EQ("Babc", run.arForm[1][FM_REQ]);
  EXPECT_EQ("", run.arForm[2][FM_REQ]);
  EXPECT_EQ("", run.arForm[2][FM_VALUE]);
  EXPECT_EQ("0005", run.arForm[3][FM_REQ]);
  run.arForm[4][FM_REQ] = "on";  // item 3 is cleared while its related item 4 says "on"
  EXPECT_TRUE(CheckZokuseiValueClear(run, 3));
  EXPECT_EQ("", run.arForm[3][FM_REQ]);
  // Item 3's related column now names an item that does not exist, and nothing is cleared.
  run.arForm[3][ColRelated] = "77";
  EXPECT_FALSE(CheckZokuseiValueClear(run, 3));
  // A sub-master list takes an item's value from its related text, an option's from its value.
  recordkit::SetItems(run, {"Text\t\tdefined\t\t\t\t\t\t\t%code",
                            "Option\t\t%code\t\t\t\t\t\t\tx%b"});
  for (int i = 1; i <= 2; ++i) run.arForm[i][ColValueTpl] = run.arForm[i][FM_VALUE];
  // This record name makes the list a sub-master list. The Text item then takes its value from its
  // related text, and the Option item from its own value: both become 0007 from "%code".
  run.glRecord = "SYSSUB";
  MoveDataToOutput(run, "0007\tB");
  EXPECT_EQ("0007", run.arForm[1][FM_REQ]);
  EXPECT_EQ("0007", run.arForm[2][FM_REQ]);
}

TEST_F(EngineTest, Keywords) {
  // With no keywords, every text matches.
  EXPECT_TRUE(ExistKeyword(run, "anything"));
  run.keywords[0] = "ソ";
  run.keywords[1] = "b";
  run.keywordCount = 2;
  EXPECT_TRUE(ExistKeyword(run, "aソ"));
  // Any one of the keywords is enough: "abc" matches only through "b".
  EXPECT_TRUE(ExistKeyword(run, "abc"));
  EXPECT_TRUE(ExistKeyword(run, "\x83\x5cx"));
  run.keywords[0] = "\x5c";
  EXPECT_FALSE(ExistKeyword(run, "\x83\x5cx"));  // a trail byte is no character of its own
}

TEST_F(EngineTest, SameKeyRepeatsAreSuppressed) {
  // Item 2 carries "-1", and two records share key 0001. Item 2 is written only once for that key,
  // while item 1 still gets an input for each of the three records.
  run.arForm[2][FM_CONT] = "-1";
  testsupport::WriteFile(dataPath, "0001\ta\t1\r\n0001\tb\t2\r\n0002\tc\t3\r\n");
  int next = 0;
  Page(0, next);
  EXPECT_EQ((std::vector<std::string>{"0001", "0002"}), recordkit::KeysOf(lastOut, 2));
  EXPECT_EQ(3u, recordkit::KeysOf(lastOut, 1).size());
}

TEST_F(EngineTest, OneTableForAllRecords) {
  // With this set, the engine opens a single table before the first record and never closes a
  // table after each record.
  run.TBL_ALL_VALID = true;
  testsupport::WriteFile(dataPath, "0001\ta\t1\r\n0002\tb\t2\r\n");
  int next = 0;
  Page(0, next);
  const std::string& out = lastOut;
  size_t first = out.find("<TABLE  style");
  ASSERT_NE(std::string::npos, first);
  EXPECT_EQ(std::string::npos, out.find("<TABLE  style", first + 1));
  EXPECT_EQ(std::string::npos, out.find("</TBODY></table>"));
}

TEST_F(EngineTest, ItemsAboveAndBelowTheGridAndTheRecordFooter) {
  // The first item sits on the TOP row, above the grid. The Submit item has row 0, and the labels
  // take attributes 203 and 204.
  recordkit::SetItems(run, {"Text\t\t%code\t4\t\t\tTOP\t\t\t%code",
                            "Submit\t\tgo\t\t\t7\t0", "Label\t\t<hr>\t\t\t203",
                            "Label\t\t</hr>\t\t\t204", "Label\t\tnot shown\t\t\t204\t\t\t\t\t\ton",
                            "Text\t\tx\t\t\t\t1\t1", "System\t\tz"});
  recordkit::SetVariables(run, {"%code"});
  run.TableLayoutValid = false;
  run.curTDNumber[1] = 0;  // a grid without cells adds only its row end
  run.recHeader = foundation::FilledText("<!-- record -->");
  run.recFooter = foundation::FilledText("<p>more</p>");
  testsupport::WriteFile(dataPath, "0001\r\n0002\r\n");
  int next = 0;
  // Two records with a page size of 2 make a full page. The page therefore ends with the next-page
  // control, and nextPageSkip becomes 3.
  run.PageBreak = 2;
  std::string message;
  run.recSkip = 0;
  ASSERT_TRUE(ReadDataFile(run, dataPath, message));
  // The record text is filled in with the same key at all three "%s" marks.
  const std::string record = "<hr>\r<!-- record -->\r\r\n<Input   Name=\"REC:1-%s\" Value=\"%s\"  "
                             "size=\"4\"  >\r</TR>\r</TBODY></table>\r<Input type=submit "
                             "name=\"Submit:2-%s\" value=\"go\">\r</hr>\r";
  auto rec = [&](const char* key) {
    return foundation::Format(record.c_str(), key, key, key);
  };
  // A full page: the next-page control, then the page footer completed by the first shown
  // record-footer item.
  const std::string nextPage =
      "<Input type=submit value=\"次のページ\" Name=\"NextPage\">\r"
      "<Input type=Hidden value=\"0\" Name=\"ExecButton\">\r"
      "<Input type=Hidden value=\"3\" Name=\"DoneCount\">\r"
      "<Input type=Hidden value=\"0002\" Name=\"DoneKey\">\r";
  EXPECT_EQ("\r" + rec("0001") + rec("0002") + nextPage + "<p>more</p></hr>\r</TBODY></TABLE>\r" +
                KeyRange("0002", "0000") + "\r",
            run.OutBuf);
  EXPECT_EQ(3, run.nextPageSkip);
  // A page that ends with the file writes no record footer.
  run.OutBuf.clear();
  run.PageBreak = 3;
  // ReadDataFile was called directly here rather than through Page, so the definitions still hold
  // the last record's values. They are reset from the templates before the second read.
  for (int i = 1; i <= run.glCount; ++i) run.arForm[i][FM_VALUE] = run.arForm[i][ColValueTpl];
  // A page size of 3 is larger than the two records, so the file ends on this page and
  // nextPageSkip is 0.
  ASSERT_TRUE(ReadDataFile(run, dataPath, message));
  EXPECT_EQ(std::string::npos, run.OutBuf.find("<p>more</p>"));
  EXPECT_EQ(0, run.nextPageSkip);
  (void)next;
}

// The entry text of a definition file.
struct EntryTest : ::testing::Test {
  testsupport::FastClock clock;
  testsupport::ScratchDir dir{"entrytext"};
  LantrelRun run;
  // Read writes the whole text as the file and also loads each line as an item definition,
  // dropping everything up to the first tab.
  bool Read(const std::string& text) {
    testsupport::WriteFile(dir / "e.ext", text);
    std::vector<std::string> lines;
    std::string rest = text;
    // Only lines ending in "\r\n" are taken. Each pass cuts the consumed line off the front of
    // rest.
    for (size_t nl; (nl = rest.find("\r\n")) != std::string::npos; rest.erase(0, nl + 2))
      lines.push_back(rest.substr(rest.find('\t') + 1, nl - rest.find('\t') - 1));
    recordkit::SetItems(run, lines);
    std::string message;
    return ReadEntryText(run, dir / "e.ext", message);
  }
};

TEST_F(EntryTest, InputLinesDefineTheVariables) {
  ASSERT_TRUE(Read("001\tText\t\t\t\t\t\t\t\t\t%name\r\n"
                   "002\tRadio\t\t\t\t\t\t\t\t\t%r\r\n"
                   "003\tLabel\t\t\t\t\t\t\t\t\t%l\r\n"
                   "004\tText\r\n"
                   "005\tSubmit\t#KEY\t\t\t\t\t\t\t\t%s\r\n"
                   "006\tSystem\t\tShohin\t\t\t800\r\n"
                   "007\tSystem\t\tSub$USER\t\t\t800\r\n"
                   "008\tSystem\t\t2\t\t\t260\r\n"));
  // Only the two Text lines count as variables. The Text line with no related text is named after
  // its line number, "%004", and arIndex holds the item number of each variable.
  ASSERT_EQ(2, run.ValCnt);
  EXPECT_EQ("%name", run.arValue[1]);
  EXPECT_EQ(1, run.arIndex[1]);
  EXPECT_EQ("%004", run.arValue[2]);
  EXPECT_EQ(4, run.arIndex[2]);
  EXPECT_EQ("1", run.arForm[1][FM_NUMBER]);
  EXPECT_EQ("Shohin", run.masterfile);
  // Sub$USER gives the entry file "Sub".
  EXPECT_EQ("Sub", run.entryfile);
  EXPECT_EQ(2, run.KinshiTagLevel);
  EXPECT_EQ(0, run.etKeyNumber);  // no "%CALL" line
  ASSERT_TRUE(Read("001\tText\t\t\t\t\t\t\t\t\t%CALL\r\n002\tText\t#AUTO\r\n"));
  EXPECT_EQ(2, run.etKeyNumber);
}

TEST_F(EntryTest, FileNumberFilter) {
  // With filter "1", the lines marked 2 and 3 are dropped, and the line marked 1 and the unmarked
  // line are kept, in file order.
  run.fileNoFilter = "1";
  ASSERT_TRUE(Read("001\tText\t\t\t\t\t\t\t\t\t%a\t\t\t2\r\n"
                   "002\tText\t\t\t\t\t\t\t\t\t%b\t\t\t1\r\n"
                   "003\tText\t\t\t\t\t\t\t\t\t%c\r\n"
                   "004\tText\t\t\t\t\t\t\t\t\t%d\t\t\t3\r\n"));
  ASSERT_EQ(2, run.ValCnt);
  EXPECT_EQ("%b", run.arValue[1]);
  EXPECT_EQ("%c", run.arValue[2]);
  std::string message;
  EXPECT_FALSE(ReadEntryText(run, dir / "none.ext", message));
  // The message starts with the function's name.
  EXPECT_EQ(0u, message.find("ReadEntryText:"));
}

TEST_F(EntryTest, PageSizeAndTexts) {
  struct Case {
    const char* size820;
    const char* ks;
    int wanted;
  };
  // With no 820 line, or an unreadable 820 value, the page size is 30. glPageKensuu overrides the
  // 820 value when it reads as a number, and otherwise 12 stands.
  const Case cases[] = {{"", "", 30}, {"12", "", 12}, {"x", "", 30}, {"12", "5", 5}, {"12", "y", 12}};
  for (const Case& c : cases) {
    // Each case uses a fresh run so no page size carries over.
    LantrelRun r;
    std::vector<std::string> lines = {"Label\t\t<h3>head</h3>\t\t\t370", "Label\t\tfoot\t\t\t373",
                                      "Label\t\trec\t\t\t380"};
    if (*c.size820) lines.push_back(std::string("System\t\t") + c.size820 + "\t\t\t820");
    recordkit::SetItems(r, lines);
    r.glPageKensuu = c.ks;
    KaisekiEntryData(r);
    EXPECT_EQ(c.wanted, r.PageBreak) << c.size820 << "/" << c.ks;
    EXPECT_EQ("<h3>head</h3>", r.pageHeader.Join());
    EXPECT_EQ("foot", r.pageFooter.Join());
    EXPECT_EQ("rec", r.recHeader.Join());
  }
}

TEST_F(EntryTest, ExpansionRecords) {
  run.ROOT = dir.path();
  testsupport::MakeDirs(dir / "Data");
  testsupport::WriteFile(dir / "Data/Sub.dat",
                         "0005\tx@#1|2`c\ta|2`<b>c\r\n0006\ty\r\n");
  run.entryfile = "Sub";
  std::string name, message;
  run.glRecord = "0005";
  // Record 0005 is found in Data/Sub.dat. The error text in its cells is written escaped, so "<b>"
  // is shown as text and not as a tag.
  EXPECT_TRUE(YobidashiDataFile(run, "Data", name, message));
  EXPECT_EQ("Sub", name);
  EXPECT_EQ("  ★ERROR &lt;b&gt;c<br>\r</TBODY></TABLE>\r", run.OutBuf);  // shown as text
  run.OutBuf.clear();
  run.glRecord = "0009";
  // An unknown key returns false and writes the not-found message with the key.
  EXPECT_FALSE(YobidashiDataFile(run, "Data", name, message));
  EXPECT_EQ("</TBODY></TABLE>\r <p><font color=Red><b>データが見つかりません : </b></font> 0009<br>\r",
            run.OutBuf);
  run.OutBuf.clear();
  run.glRecord = "<script>alert(\"&\")</script>";  // the key comes from the command line
  // Every markup character of the key is escaped in the message, quotes and the ampersand too.
  EXPECT_FALSE(YobidashiDataFile(run, "Data", name, message));
  EXPECT_EQ("</TBODY></TABLE>\r <p><font color=Red><b>データが見つかりません : </b></font> "
            "&lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt;<br>\r",
            run.OutBuf);
  run.OutBuf.clear();
  run.glRecord = "ALL";
  EXPECT_TRUE(YobidashiDataFile(run, "Data", name, message));
  run.OutBuf.clear();
  // A folder outside the data folder reports "Not Exists Sub". An entry file name with "../" fails
  // and writes nothing to the page.
  EXPECT_FALSE(YobidashiDataFile(run, "../elsewhere", name, message));
  EXPECT_EQ("Not Exists Sub", message);
  run.entryfile = "../Data/Sub";
  EXPECT_FALSE(YobidashiDataFile(run, "Data", name, message));
  EXPECT_EQ("", run.OutBuf);
}

}  // namespace

TEST_F(EngineTest, ExpansionRecordOfVeryManyCells) {
  // The cells are taken in one walk (cutting the record cell by cell took minutes).
  run.OutBuf.clear();
  // Only the one non-empty cell after the 300000 empty ones writes a "★ERROR" line. The check that
  // follows finds no second one.
  TenkaiRecord(run, "k@#" + std::string(300000, '\t') + "a|b`c\t1|2`3");
  size_t at = run.OutBuf.find("★ERROR c");
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(std::string::npos, run.OutBuf.find("★ERROR", at + 1));
}
