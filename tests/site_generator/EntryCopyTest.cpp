// Entry definitions copied from the model site, in process: small model entries through the
// rewrite rules, one case per rule edge, and the copies of whole entries (CGIs, trackbacks).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/OmbraneRun.h"
#include "site_generator/TrackBack.h"
#include "support/TestSupport.h"

using site_generator::OmbraneRun;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Ends every line with CRLF, the last one too, so an empty list gives an empty string. Models and
// expected copies both go through it, so their line ends match byte for byte.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A line as the copy builds it: the number, then fields 1 to 18 each followed by a TAB.
std::string Built(const char* number, const std::map<int, std::string>& fields) {
  // Field 1 is joined straight to the number and an empty field still gets its TAB. For example,
  // Built("002", {{2, "System"}}) gives "002\tSystem" followed by sixteen more TABs, eighteen TABs
  // in all.
  std::string line = number;
  for (int n = 1; n <= 18; ++n) {
    auto it = fields.find(n);
    line += (it == fields.end() ? std::string() : it->second) + "\t";
  }
  return line;
}
// A System item with its value in field 4 and its code in field 7. SystemItem("003", "Start.txt",
// "811") gives "003\tSystem\t\tStart.txt\t\t\t811\t" followed by eleven more TABs.
std::string SystemItem(const char* number, const std::string& value, const char* code) {
  return Built(number, {{2, "System"}, {4, value}, {7, code}});
}

// root is built from dir, so dir must stay declared before it. Members are initialised in
// declaration order, and a swap would read an unmade dir.
class EntryCopy : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"entrycopy"};
  std::string root = dir / "root";
  OmbraneRun r;

  void SetUp() override {
    // Makes the model site's entry folder and the site's Entry and Data folders under a fresh
    // scratch root for each test.
    for (const char* d : {"User/dm/Entry", "User/ns0003/Entry", "User/ns0003/Data"})
      testsupport::MakeDirs(root + "/" + d);
    Prepare(r);
  }
  void Prepare(OmbraneRun& run) const {
    // Gives a run its base state: the root in path slot 0, the site ns0003, kind -1 and two error
    // pages. With this state the first case expects a 334 item that holds "<b>err1</b>", the entry
    // at index 1. Cases that want no error item clear the list.
    run.arPath[0] = root;
    run.curUser = "ns0003";
    run.curbbsno = -1;
    run.arErrorHTML = {"<b>err0</b>", "<b>err1</b>"};
    run.sErrorHTML = 1;
  }

  // The copy of one model file as site entry "e".
  std::string Copied(OmbraneRun& run, const std::vector<std::string>& model, bool output = false,
                     const std::string& key = "") {
    // Every call writes the same model file and reads the same copy, so each call replaces the
    // last one's files. The check is EXPECT, not ASSERT, so when the copy fails the bytes of
    // whatever e.ext holds are still returned and compared.
    WriteFile(root + "/User/dm/Entry/m.ext", Crlf(model));
    std::string msg;
    EXPECT_TRUE(site_generator::FukuseiEntry(run, output, "ns0003", "e", root + "/User/dm/Entry/m.ext",
                                             ".ext", key, msg))
        << msg;
    return ReadFile(root + "/User/ns0003/Entry/e.ext");
  }
};

TEST_F(EntryCopy, RewriteRules) {
  struct Case {
    const char* what;
    std::function<void(OmbraneRun&)> state;
    std::vector<std::string> model;
    std::vector<std::string> expected;
    bool output;
    std::string key;
  };
  // Number 001, kind Label and two empty fields. The first case appends field 4 and its TAB to it.
  const std::string label = "001\tLabel\t\t";
  const Case cases[] = {
      {"program name, markers and label markers", nullptr,
       {label + "Orvo?a=$TBTITLE$TBNAME$TBHEADER$TBFILEラベル#03ラベル#10x\t", "GNUM\t0\t0\t0"},
       {label + "Sennet?a=x\t", SystemItem("002", "<b>err1</b>", "334"),
        SystemItem("003", "Start.txt", "811"), SystemItem("004", "NsLogin/2/9=OK", "812"),
        "GNUM\t0\t0\t0"}, false, ""},
      {"group item before GNUM rewritten in place, keeping its number",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); },
       {"007\tSystem\tGROUP\tNinshou\t\t\t810\t\t\t\tIDNAME\t", "GNUM\t0\t0\t0"},
       {Built("007", {{2, "System"}, {3, "NsData"}, {4, "Ninshou"}, {7, "810"}, {11, "K1"}}),
        SystemItem("008", "Start.txt", "811"), SystemItem("009", "NsLogin/2/9=OK", "812"),
        "GNUM\t0\t0\t0"}, false, "K1"},
      {"group item inserted after the last item; kind 4 authenticates with NinshouM",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); run.curbbsno = 4; },
       {"012\tText\t\t\t", "GNUM\t0\t0\t0"},
       {"012\tText\t\t\t",
        Built("013", {{2, "System"}, {3, "NsData"}, {4, "NinshouM"}, {7, "810"}, {11, "K1"}}),
        SystemItem("014", "Start.txt", "811"), SystemItem("015", "NsLogin/2/9=OK", "812"),
        "GNUM\t0\t0\t0"}, false, "K1"},
      {"group item without key names no group",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); },
       {"003\tSystem\tGROUP\tNinshou\t\t\t810\t\t\t\tIDNAME\t", "GNUM\t0\t0\t0"},
       {"003\tSystem\t\t\t\t\t810\t\t\t\t\t", SystemItem("004", "Start.txt", "811"),
        SystemItem("005", "NsLogin/2/9=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"two GNUM lines insert the pending items twice",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); },
       {"001\tText\t\t\t", "GNUM\t0\t0\t0", "GNUM\t0\t0\t0"},
       {"001\tText\t\t\t", SystemItem("002", "Start.txt", "811"),
        SystemItem("003", "NsLogin/2/9=OK", "812"), "GNUM\t0\t0\t0",
        SystemItem("002", "Start.txt", "811"), SystemItem("003", "NsLogin/2/9=OK", "812"),
        "GNUM\t0\t0\t0"}, false, ""},
      {"user check in place names both levels; error page, embedded HTML in place",
       [](OmbraneRun& run) { run.curLevel = 3; run.curExec = 5; },
       {"001\tSystem\t\tx\t\t\t812\t", "002\tSystem\t\t/Usr/x\t\t\t334\t",
        "003\tSystem\t\tOld.txt\t\t\t811\t", "GNUM\t0\t0\t0"},
       {SystemItem("001", "NsLogin/2/3=VIEW;5=EXEC", "812"), SystemItem("002", "<b>err1</b>", "334"),
        SystemItem("003", "Start.txt", "811"), "GNUM\t0\t0\t0"}, false, ""},
      {"embedded HTML list with Doc loses Start.txt and is not inserted",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); },
       {"001\tSystem\t\tStart.txt;Doc/a.txt\t\t\t811\t", "GNUM\t0\t0\t0"},
       {"001\tSystem\t\tDoc/a.txt\t\t\t811\t", SystemItem("002", "NsLogin/2/9=OK", "812"),
        "GNUM\t0\t0\t0"}, false, ""},
      {"tag level of the kind, colours, list count and the newest-first label",
       [](OmbraneRun& run) {
         // Each setting shows up in one place in the expected copy. ArSite 80 replaces the 260
         // value 4 with 3, and 83 fills the 221 colour while 82 fills the 391 colour. ArSite 84
         // replaces the 820 count and appears in the newest-first label as 15.
         run.arErrorHTML.clear();
         run.curbbsno = 0;
         run.ArSite[80] = "3";
         run.ArSite[82] = "#222";
         run.ArSite[83] = "#111";
         run.ArSite[84] = "15";
       },
       {"001\tSystem\t\t4\t\t\t260\t", "002\tSystem\t\tx\t\t\t221\t", "003\tSystem\t\tx\t\t\t391\t",
        "004\tSystem\t\t10\t\t\t820\t", "005\tLabel\t\t新しい順に\t", "006\tLabel\t\t10件\t",
        "007\tLabel\t\t820px\t\t\t200\t", "GNUM\t0\t0\t0"},
       {SystemItem("001", "3", "260"), SystemItem("002", "#111", "221"), SystemItem("003", "#222", "391"),
        SystemItem("004", "15", "820"), Built("005", {{2, "Label"}, {4, "新しい順に、15 件を表示します"}}),
        "006\tLabel\t\t1015\t", "007\tLabel\t\t820px\t\t\t200\t", SystemItem("008", "Start.txt", "811"),
        SystemItem("009", "NsLogin/2/9=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"second colour 0 keeps the line; no kind gives no colour and no count",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); run.curbbsno = 0; run.ArSite[82] = "0"; },
       {"001\tSystem\t\tx\t\t\t391\t", "GNUM\t0\t0\t0"},
       {"001\tSystem\t\tx\t\t\t391\t", SystemItem("002", "Start.txt", "811"),
        SystemItem("003", "NsLogin/2/9=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"titles, editor, sender, levels and site texts",
       [](OmbraneRun& run) {
         // In the expected copy, $FromName and $SYSMAIL both become the sender name, and $Subject
         // and $HEADER become the title. The title is also centred in the 732 item. The editor
         // caption テーブル gives TABLE, and levels 2 and 4 give 2/4 and NsLogin/2/4=OK.
         run.arErrorHTML.clear();
         run.curbbsno = 1;
         run.curTitle = "掲示板&nbsp;一覧";
         run.curLevel = 2;
         run.curExec = 4;
         run.ArSite[221] = "テーブル";
         run.glFromName = "事務局";
         run.glToMail = "to@x.jp";
         run.glBlacklist = "Blacklist";
         run.ArSite[16] = "1";
         run.ArSite[13] = "adm@x.jp";
         run.ArSite[76] = "1";
         run.ArSite[43] = "B1";
         run.ArSite[19] = "C2";
       },
       {"001\tMemo\t$AREA\t$FromName $SYSMAIL $Subject $HEADER\t", "002\tSystem\t\tx\t\t\t732\t",
        "003\tSystem\t\tx\t\t\t220\t", "004\tSubmit\tJUMP\tHTMLURLgo\t",
        "005\tSubmit\tPellorn\t$R-LEVEL/$W-LEVEL\t", "006\tLabel\t\t$MSGCLASS|$KRMAIL|$MAIL|$CLASS\t",
        "007\tLabel\t\t$BBS1 $CONT2 $TOMAIL $BLACKLIST ACOK<SPAN>\t", "GNUM\t0\t0\t0"},
       {"001\tMemo\tTABLE\t事務局 事務局 掲示板&nbsp;一覧 掲示板&nbsp;一覧\t",
        SystemItem("002", "<Center>掲示板&nbsp;一覧</Center>", "732"), SystemItem("003", "掲示板", "220"),
        "004\tSubmit\tJUMP\tgo\t", "005\tSubmit\tPellorn\t2/4\t",
        "006\tLabel\t\t新規メンバー登録完了...（ログイン）からお入りください|adm@x.jp||1\t",
        "007\tLabel\t\tB1 C2 to@x.jp Blacklist \t", SystemItem("008", "Start.txt", "811"),
        SystemItem("009", "NsLogin/2/4=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"the login entry runs at level 9; no editor kind gives NONE",
       [](OmbraneRun& run) { run.arErrorHTML.clear(); run.curLevel = 2; run.curExec = 3; },
       {"001\tSubmit\tPellorn\t$R-LEVEL/$W-LEVEL $AREA\t", "GNUM\t0\t0\t0"},
       {"001\tSubmit\tPellorn\t2/3 NONE\t", SystemItem("002", "Start.txt", "811"),
        SystemItem("003", "NsLogin/2/3=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"multi-thread board: thread number, votes and the key of the thread list",
       [](OmbraneRun& run) {
         // ArSite 219 replaces the third blank-separated word of the Drevlin% line. 259 set to 1
         // puts "on" in field 13 of the vote line, and 257 replaces both halves of the
         // NSN0001/NS0001 key.
         run.arErrorHTML.clear();
         run.curbbsno = 5;
         run.ArSite[219] = "T9";
         run.ArSite[259] = "1";
         run.ArSite[257] = "NS0042";
       },
       {"001\tLabel\t\tDrevlin% a b c d\t", "002\tCheck\t\t賛否投票\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
        "003\tLabel\t\tNSN0001/NS0001\t", "GNUM\t0\t0\t0"},
       {"001\tLabel\t\tDrevlin% a T9 c d\t",
        Built("002", {{2, "Check"}, {4, "賛否投票"}, {13, "on"}}).substr(3).insert(0, "002"),
        "003\tLabel\t\tNS0042/NS0042\t", SystemItem("004", "Start.txt", "811"),
        SystemItem("005", "NsLogin/2/9=OK", "812"), "GNUM\t0\t0\t0"}, false, ""},
      {"output: the address stays with IP display 2; lightblue takes the first colour",
       [](OmbraneRun& run) { run.curbbsno = 0; run.ArSite[86] = "2"; run.ArSite[83] = "#abc"; },
       {"001\tOutput\t\t%NAME %REMOTE\t\t\t341\t", "002\tLabel\t\tlightblue\t", "GNUM\t0\t0\t0"},
       {"001\tOutput\t\t%NAME %REMOTE\t\t\t341\t", "002\tLabel\t\t#abc\t", "GNUM\t0\t0\t0"}, true, ""},
      {"output: IP display 1 removes the address, 3 the code",
       [](OmbraneRun& run) { run.curbbsno = 1; run.ArSite[226] = "1"; },
       {"001\tOutput\t\t%NAME %REMOTE\t\t\t341\t"}, {"001\tOutput\t\t%NAME \t\t\t341\t"}, true, ""},
      {"output: IP display 3",
       [](OmbraneRun& run) { run.curbbsno = 1; run.ArSite[226] = "3"; },
       {"001\tOutput\t\t%NAME %REMOTE\t\t\t341\t"}, {"001\tOutput\t\t%NAME %REMOTE\t\t\t\t"}, true, ""},
      {"output of the multi-thread board: votes and the tree",
       [](OmbraneRun& run) { run.curbbsno = 5; run.ArSite[259] = "1"; },
       {"001\tOutput\t\t賛意投票\t", "002\tLabel\t\t<TREE>\t"},
       {Built("001", {{2, "Output"}, {4, "賛意投票"}, {13, "on"}}), ""}, true, ""},
  };
  // Each case gets a fresh run, so one case's state lambda cannot carry into the next. A null
  // state keeps the base state that Prepare sets.
  for (const Case& c : cases) {
    OmbraneRun run;
    Prepare(run);
    if (c.state) c.state(run);
    EXPECT_BYTES_EQ(Crlf(c.expected), Copied(run, c.model, c.output, c.key)) << c.what;
  }
}

TEST_F(EntryCopy, LoginEntryRunsAtLevelNine) {
  // The same levels 2 and 3 give 2/3 when copied as entry "e". Through CGIGen under the name
  // NSLogin, the expected copy has 9/9 while the inserted user check says NsLogin/2/9. The model
  // ends with a bare GNUM, and the inserted items still go before it.
  r.arErrorHTML.clear();
  r.curLevel = 2;
  r.curExec = 3;
  WriteFile(root + "/User/dm/Entry/NSLogin.ext", "001\tSubmit\tPellorn\t$R-LEVEL/$W-LEVEL\t\r\nGNUM\r\n");
  std::string msg;
  ASSERT_TRUE(site_generator::CGIGen(r, "ns0003", "NSLogin", "", "", "", "", msg)) << msg;
  EXPECT_BYTES_EQ(Crlf({"001\tSubmit\tPellorn\t9/9\t", SystemItem("002", "Start.txt", "811"),
                        SystemItem("003", "NsLogin/2/9=OK", "812"), "GNUM"}),
                  ReadFile(root + "/User/ns0003/Entry/NSLogin.ext"));
}

TEST_F(EntryCopy, WholeEntries) {
  // The message starts out non-empty, so the later empty-message checks show that a call wrote an
  // empty string into it.
  std::string msg = "x";
  // A page or an address is not an entry: nothing to copy, and success.
  EXPECT_TRUE(site_generator::CGIGen(r, "ns0003", "top.htm", "", "", "", "", msg));
  // A missing model definition fails with an empty message.
  EXPECT_FALSE(site_generator::CGIGen(r, "ns0003", "Gone", "", "", "", "", msg));
  EXPECT_EQ("", msg);
  // The entry and its output entry; missing .ent and .ess files are passed over.
  WriteFile(root + "/User/dm/Entry/A.ext", "001\tText\t\t\t\r\nGNUM\r\n");
  // There is no A.ent model, so the copy has to pass over the missing file and still succeed.
  WriteFile(root + "/User/dm/Entry/A.ess", "ess\r\n");
  // The fixture's kind is -1 and the copy is an output, so "lightblue" comes out as an empty
  // field.
  WriteFile(root + "/User/dm/Entry/AO.ext", "001\tLabel\t\tlightblue\t\r\n");
  ASSERT_TRUE(site_generator::CGIGen(r, "ns0003", "A", "AO", "", "", "", msg)) << msg;
  EXPECT_TRUE(Exists(root + "/User/ns0003/Entry/A.ext"));
  EXPECT_TRUE(Exists(root + "/User/ns0003/Entry/A.ess"));
  EXPECT_FALSE(Exists(root + "/User/ns0003/Entry/A.ent"));
  EXPECT_BYTES_EQ("001\tLabel\t\t\t\r\n", ReadFile(root + "/User/ns0003/Entry/AO.ext"));
  // A model output entry of another name.
  WriteFile(root + "/User/dm/Entry/BO.ext", "001\tLabel\t\tB\t\r\n");
  // The last two arguments name model A and model output BO. The site's AO.ext is then replaced by
  // BO's bytes unchanged.
  ASSERT_TRUE(site_generator::CGIGen(r, "ns0003", "A", "AO", "", "A", "BO", msg)) << msg;
  EXPECT_BYTES_EQ("001\tLabel\t\tB\t\r\n", ReadFile(root + "/User/ns0003/Entry/AO.ext"));
  // A missing output model fails the entry, without a message.
  EXPECT_FALSE(site_generator::CGIGen(r, "ns0003", "A", "ZO", "", "", "", msg));
  EXPECT_EQ("", msg);
  // An entry name that would leave the folder is refused.
  EXPECT_FALSE(site_generator::FukuseiEntry(r, false, "ns0003", "../x",
                                            root + "/User/dm/Entry/A.ext", ".ext", "", msg));
  // The check is one folder up, where "../x" would land, so no file may have been written outside
  // Entry.
  EXPECT_FALSE(Exists(root + "/User/ns0003/x.ext"));
}

TEST_F(EntryCopy, FailedWriteKeepsTheOldDefinition) {
  WriteFile(root + "/User/dm/Entry/A.ext", "001\tText\t\t\t\r\nGNUM\r\n");
  WriteFile(root + "/User/ns0003/Entry/A.ext", "old\r\n");
  std::string msg;
  // Makes the first write fail. The seam is reset right after the one call, so no later write in
  // the test is hit, and the site's old definition must stay as it was.
  platform::FailNth(platform::FaultStep::Write, 1);
  EXPECT_FALSE(site_generator::FukuseiEntry(r, false, "ns0003", "A", root + "/User/dm/Entry/A.ext",
                                            ".ext", "", msg));
  platform::FailNth(platform::FaultStep::Write, 0);
  EXPECT_EQ("Cannot Write :" + root + "/User/ns0003/Entry/A.ext", msg);
  EXPECT_BYTES_EQ("old\r\n", ReadFile(root + "/User/ns0003/Entry/A.ext"));
}

TEST_F(EntryCopy, CgiListAndPhotoEntries) {
  WriteFile(root + "/User/dm/Entry/W.ext", "001\tText\t\t\t\r\n");
  WriteFile(root + "/User/dm/Entry/WO.ext", "001\tOutput\t\t\t\r\n");
  // Rows have five fields and name an entry and its output in the third and fourth. The row with
  // an empty entry name is not a failure. The row that names Gone is the one that fails, and
  // WO.ext shows that the first row was still copied.
  r.arCGI = {{"W", "news", "W", "WO", ""}, {"none", "no entry", "", "", ""},
             {"G", "gone", "Gone", "", ""}, {"After", "after", "W", "", ""}};
  std::string msg;
  EXPECT_FALSE(site_generator::MakeCGI(r, "ns0003", msg));  // stops at Gone
  EXPECT_TRUE(Exists(root + "/User/ns0003/Entry/WO.ext"));
  // Photo entries are copied when missing, never over the site's own.
  WriteFile(root + "/User/dm/Entry/Photo.ext", "model\r\n");
  WriteFile(root + "/User/dm/Entry/Shashin.ext", "model\r\n");
  WriteFile(root + "/User/ns0003/Entry/Shashin.ext", "own\r\n");
  // Photo.ext is missing in the site and is copied from the model. Shashin.ext already exists and
  // keeps the site's own bytes.
  EXPECT_TRUE(site_generator::CopyShashinEntry(r, msg));
  EXPECT_BYTES_EQ("model\r\n", ReadFile(root + "/User/ns0003/Entry/Photo.ext"));
  EXPECT_BYTES_EQ("own\r\n", ReadFile(root + "/User/ns0003/Entry/Shashin.ext"));
}

TEST_F(EntryCopy, TrackbackEntries) {
  const char* names[] = {"Comment", "CommentW", "CommentU", "CommentWU",
                         "WhatsTB", "ColumnTB", "WhatsTBSend", "ColumnTBSEND"};
  for (const char* n : names) WriteFile(root + "/User/dm/Entry/" + n + ".ext", "001\tText\t\t\t\r\n");
  testsupport::MakeDirs(root + "/User/dm/Data");
  WriteFile(root + "/User/dm/Data/Error.dat", "0001\t<b>e</b>\r\n");
  std::string msg;
  // Only the .ext files: all eight copied, and the answer is false.
  EXPECT_FALSE(site_generator::MakeTrackBackEntry(r, msg));
  for (const char* n : names) EXPECT_TRUE(Exists(root + "/User/ns0003/Entry/" + n + ".ext")) << n;
  for (const char* n : names)
    for (const char* ext : {".ent", ".ess"}) WriteFile(root + "/User/dm/Entry/" + n + ext, "x\r\n");
  EXPECT_TRUE(site_generator::MakeTrackBackEntry(r, msg));
  EXPECT_EQ("トラックバックエントリ作成完了", msg);
}

TEST(EntryCopyText, ThreadNumberAndVotes) {
  struct Case {
    const char* thread;
    const char* line;
    const char* expected;
  } cases[] = {
      {"", "a% b c d e", "a% b c d e"},
      // Words are cut at each blank: the blank after "%" leaves an empty first word.
      {"7", "a% b c d e f", "a% b 7 d e f"},
      {"7", "a%SYS 0001 x rest of it", "a% 0001 7 rest of it"},
      {"7", "no percent", "no percent"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    site_generator::ExchangeThreadNum(c.thread, line);
    EXPECT_EQ(c.expected, line) << c.line;
  }
  std::string line = "001\tCheck\t\t賛否投票\t";
  // Vote setting "0" leaves the vote line as it was, with no "on" field added.
  site_generator::ExchangeSanpi("0", line);
  EXPECT_EQ("001\tCheck\t\t賛否投票\t", line);
  // code is reused across the captions, so each call has to overwrite it. The empty caption and
  // the unknown one must give NONE, not the value the previous caption left.
  std::string code;
  for (auto [caption, expected] : std::vector<std::pair<const char*, const char*>>{
           {"文字飾り", "EDITOR"}, {"画像のみ", "IMAGE"}, {"標準＆ソース", "SOURCE"}, {"テーブル", "TABLE"},
           {"フルスペック", "FULL"}, {"標準形式", "STANDARD"}, {"", "NONE"}, {"他", "NONE"}}) {
    site_generator::GetHTMLArea(caption, code);
    EXPECT_EQ(expected, code) << caption;
  }
}

}  // namespace
