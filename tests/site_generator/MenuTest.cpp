// The menus of the start pages, in process: the menu buffers and item links, placement of the
// top-menu rows and sections by level and layout, the popup scripts, and the access counter.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "site_generator/Counter.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/OmbraneRun.h"
#include "site_generator/PopupMenu.h"
#include "site_generator/SideMenu.h"
#include "site_generator/TopMenu.h"
#include "support/TestSupport.h"

using foundation::FilledText;
using site_generator::OmbraneRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A top-menu row from its fields 1 to 15.
std::string Row(std::vector<std::string> f) {
  f.resize(15);
  std::string line = f[0];
  for (size_t i = 1; i < f.size(); ++i) line += "\t" + f[i];
  return line;
}

class Menus : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"menus"};
  std::string root = dir / "root";
  OmbraneRun r;

  void SetUp() override {
    for (const char* d : {"User/ns0003/Data", "Home/vk/wcount/conf", "Home/vk/wcount/Data"})
      testsupport::MakeDirs(root + "/" + d);
    r.arPath[0] = root;
    r.arPath[3] = "P.exe";
    r.pgmExec = "/vk/P.exe";
    r.curUser = "ns0003";
    r.host = "www.example.jp";
    r.arHTML[0] = "index0.png";
    r.html_start = "index.htm";
    r.ArSite[167] = "1";
    for (int i = 0; i <= 10; ++i) r.arUserLevel[i].name = "L" + std::to_string(i);
  }

  std::string Top(bool scriptPass = false) {
    std::string out;
    site_generator::WriteTopMenu(r, scriptPass, "ns0003", "index.htm", out);
    return out;
  }
  std::string Side(bool scriptPass = false, const std::string& page = "index1.png") {
    std::string out;
    site_generator::WriteSideMenu(r, scriptPass, "ns0003", page, out);
    return out;
  }
  std::string CountCfg() { return ReadFile(root + "/Home/vk/wcount/conf/count.cfg"); }
};

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(Menus, ListReadsOutInKeyOrder) {
  site_generator::StartMenu(r);
  r.glMenuKind = 2;
  r.arMenuKey[0] = "9999";
  r.glMenuSection = 0;
  site_generator::AddMenuLine(r, "last");
  r.glMenuSection = 3;  // an empty key: ordered by sequence number alone
  site_generator::AddMenuLine(r, "a\tb");
  site_generator::AddMenuLine(r, "second");
  EXPECT_EQ("last\r\na\tb\r\nsecond\r\n", r.glMenuText);
  EXPECT_EQ("a\tb\r\nsecond\r\nlast\r\n", site_generator::Fragment(r, MenuText(r)));
  EXPECT_EQ("001\t02\ta\tb", *r.mnlist.begin());

  // Sequence number 1000 sorts between 100 and 101.
  site_generator::StartMenu(r);
  for (int i = 0; i <= 1000; ++i) site_generator::AddMenuLine(r, std::to_string(i));
  std::string out = site_generator::Fragment(r, MenuText(r));
  EXPECT_TRUE(Holds(out, "\r\n100\r\n1000\r\n101\r\n")) << out.substr(0, 60);

  // The one front-end program that takes its parameter without the site prefix.
  r.arPath[3] = "Zarn.exe";
  site_generator::StartMenu(r);
  site_generator::AddMenuLine(r, "<a href=\"/vk/Zarn.exe?Parm=ns!X\">");
  EXPECT_EQ("<a href=\"/vk/Zarn.exe?X\">\r\n", site_generator::Fragment(r, MenuText(r)));

  // Titles and cells.
  site_generator::StartMenu(r);
  site_generator::AddMenuTitle(r, FilledText(" style=\"s\""), FilledText("<F>"), "t");
  r.ArSite[274] = "1";
  site_generator::AddMenuCell(r, "c");
  r.blMobile = true;
  site_generator::AddMenuTitle(r, FilledText(" style=\"s\""), FilledText("<F>"), "t");
  EXPECT_EQ("<H3 class=stitle1 style=\"s\"><F>t</Font></H3>\r\n<td align=center>c</td>\r\nt<br>\r\n",
            site_generator::Fragment(r, MenuText(r)));
}

TEST_F(Menus, ContentListSortedByItsSecondField) {
  WriteFile(root + "/User/ns0003/Data/U-Gyouji.dat",
            "1\t2024/05/01\ta\r\n2\t2024/04/01\tb\r\n");
  site_generator::SortedList list;
  std::string msg;
  ASSERT_TRUE(site_generator::GyoujiYoteiKakunin(r, "ns0003", "U-Gyouji.dat", list, msg));
  EXPECT_EQ((std::vector<std::string>{"2024/04/01\tb\t2", "2024/05/01\ta\t1"}),
            std::vector<std::string>(list.begin(), list.end()));
  EXPECT_FALSE(site_generator::GyoujiYoteiKakunin(r, "ns0003", "none.dat", list, msg));
  EXPECT_EQ("Not Found " + root + "/User/ns0003/Data/none.dat", msg);
}

TEST_F(Menus, ItemLinksByAddress) {
  struct Case {
    const char* address;
    const char* target;
    const char* html;
    const char* link;
  };
  const Case cases[] = {
      {"page.html", "", "<p><a href=\"/vk/P.exe?Parm=ns0003!kumi&KM=page.html\"><F>T</Font></a>&nbsp;<s>",
       "/vk/P.exe?Parm=ns0003!kumi&KM=page.html"},
      {"PAGE.HTM", "", "<p><a href=\"/vk/P.exe?Parm=ns0003!kumi&KM=PAGE.HTM\"><F>T</Font></a>&nbsp;<s>",
       "/vk/P.exe?Parm=ns0003!kumi&KM=PAGE.HTM"},
      {"a.gif", "_blank",
       "<p><a href=\"/Usr/ns0003/Images/a.gif\" target=\"IMAGE\"><F>T</Font></a>&nbsp;<s>",
       "/Usr/ns0003/Images/a.gif"},
      {"//h/x", "", "<p><a href=\"http://h/x\"><F>T</Font></a>&nbsp;<s>", "http://h/x"},
      {"http://h/a.htm", "_top", "<p><a href=\"http://h/a.htm\" Target=_top><F>T</Font></a>&nbsp;<s>",
       "http://h/a.htm"},
      {"/x/a.htm", "", "<p><a href=\"/x/a.htm\"><F>T</Font></a>&nbsp;<s>", "/x/a.htm"},
      {"me@host", "", "<p><a href=\"mailto:me@host\"><F>T</Font></a>&nbsp;<s>", "mailto:me@host"},
      // An address with "@" and a full stop goes by its extension.
      {"me@host.jp", "", "<p><a href=\"/Usr/ns0003/Images/me@host.jp\" target=\"IMAGE\"><F>T</Font></a>&nbsp;<s>",
       "/Usr/ns0003/Images/me@host.jp"},
      {"NSLink", "w", "<p><a href=\"/vk/P.exe?Parm=ns0003!NSLink&ly=2\" Target=w><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!NSLink&ly=2"},
      {"", "", "<p><a href=\"/vk/P.exe?Parm=ns0003!&ly=2\"><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!&ly=2"},
      // The second byte of the full-width space is the byte of "@": the name holds no "@".
      {"E　x", "", "<p><a href=\"/vk/P.exe?Parm=ns0003!E　x&ly=2\"><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!E　x&ly=2"},
      // The target is written without quotes while nothing in it can end it, the characters
      // taken as a browser reads them: a lead byte before a blank or a quote stands alone.
      {"E", "x\x81 onmouseover=alert(1)",
       "<p><a href=\"/vk/P.exe?Parm=ns0003!E&ly=2\" Target=\"x\x81 onmouseover=alert(1)\"><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!E&ly=2"},
      {"E", "x\xFC\"y\x9F'z\xE0>",
       "<p><a href=\"/vk/P.exe?Parm=ns0003!E&ly=2\" Target=\"x\xFC&quot;y\x9F&#39;z\xE0&gt;\"><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!E&ly=2"},
      {"E", "\x81\x40x\x81",
       "<p><a href=\"/vk/P.exe?Parm=ns0003!E&ly=2\" Target=\x81\x40x\x81><F>T</Font></a><s>",
       "/vk/P.exe?Parm=ns0003!E&ly=2"},
  };
  for (const Case& c : cases) {
    foundation::FilledText html;
    std::string link;
    site_generator::ConvKobetsuURL(r, c.address, "T", "<p>", html, link, "&ly=2", FilledText("<F>"), c.target,
                                   "<s>");
    EXPECT_EQ(c.html, site_generator::Fragment(r, html)) << c.address;
    EXPECT_EQ(c.link, link) << c.address;
  }
}

TEST_F(Menus, LayoutTargets) {
  for (const char* shown : {"", "*", "0", "0,3", "3,0", "x", "2,y"})
    EXPECT_TRUE(site_generator::IsLayoutTarget(r, shown)) << shown;
  for (const char* hidden : {"2,5", "1", "3"})
    EXPECT_FALSE(site_generator::IsLayoutTarget(r, hidden)) << hidden;
}

// A row of the top-menu list in the top menu and in the side menu, by its level, layouts and
// switches, on pages of several levels.
TEST_F(Menus, RowPlacementByLevelAndLayout) {
  struct Case {
    const char* what;
    const char* level;
    const char* layouts;
    const char* top;
    const char* side;
    int pageLevel;
    bool inTop, inSide;
  };
  const Case cases[] = {
      {"level 3 on a level-3 page", "3", "", "on", "on", 3, true, true},
      {"level 3 on a level-1 page", "3", "", "on", "on", 1, true, true},
      {"level 3 on a level-4 page", "3", "", "on", "on", 4, false, false},
      {"level 3 on the public page", "3", "", "on", "on", 9, false, false},
      {"level 0 on the public page", "0", "*", "on", "on", 9, true, true},
      {"level by name", "L5", "", "on", "on", 5, true, true},
      {"unknown level name counts as 9", "?", "", "on", "on", 9, true, true},
      {"other layouts", "9", "2,5", "on", "on", 9, false, false},
      {"layout list holding 0", "9", "0,3", "on", "on", 9, true, true},
      {"top only", "9", "", "on", "", 9, true, false},
      {"side only", "9", "", "", "on", 9, false, true},
  };
  for (const Case& c : cases) {
    r.topMenuList = {Row({"0", "項目", "Entry1", "", "", "", c.level, "", c.top, c.side, "通常",
                          "", "", c.layouts})};
    r.curLevel = static_cast<std::int16_t>(c.pageLevel);
    const std::string link = "<a href=\"/vk/P.exe?Parm=ns0003!Entry1\">";
    EXPECT_EQ(c.inTop, Holds(Top(), link)) << c.what;
    EXPECT_EQ(c.inSide, Holds(Side(), link)) << c.what;
  }
  // No top menu unless it is switched on; no side menu on the level-0 pages.
  r.curLevel = 9;
  r.ArSite[167] = "0";
  EXPECT_EQ("", Top());
  r.glNoMenuPage = r.arHTML[0];
  EXPECT_EQ("", Side());
  r.glNoMenuPage.clear();
  r.ArSite[168] = "2";
  EXPECT_EQ("", Side(false, "index.htm"));
  EXPECT_NE("", Side(false, "index1.png"));
  r.ArSite[168] = "0";
  EXPECT_EQ("", Side(false, "index1.png"));
}

// Content sections by their position and level fields, in both menus.
TEST_F(Menus, SectionLinks) {
  auto& A = r.ArSite;
  A[19] = "コラム";
  A[52] = "上部";
  A[189] = "L1";  // first link hidden on a level-3 page
  A[54] = "上部";
  A[213] = "3";
  r.curLevel = 3;
  std::string top = Top();
  EXPECT_TRUE(Holds(top, "<a href=\"/vk/P.exe?Parm=ns0003!Column\"><Font color=\"white\">コラム(書込)"
                         "</font></a>&nbsp;|&nbsp;\r\n"))
      << top;
  EXPECT_FALSE(Holds(top, "NSColumnL"));
  A[189] = "3";
  top = Top();
  EXPECT_TRUE(Holds(top, "<a href=\"/vk/P.exe?Parm=ns0003!NSColumnL\"><Font color=\"white\">コラム</font>"
                         "</a>&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!Column\"><Font color=\"white\">"
                         "(書込)</font></a>&nbsp;|&nbsp;\r\n"))
      << top;

  // The schedule on the left: one second link is labelled with the bare title.
  A[21] = "日程";
  A[62] = "左側";
  A[215] = "3";
  std::string side = Side();
  EXPECT_TRUE(Holds(side, "<H3 class=stitle1><Font color=\"black\"><a href=\"/vk/P.exe?Parm=ns0003!"
                          "NitteiX\"><Font color=\"black\">日程</font></a></Font></H3>\r\n"))
      << side;

  // Boards: kind 2 at level 0 is not shown on a level-3 page, kind 4 is.
  A[89] = A[91] = "上部";
  A[180] = A[182] = "0";
  A[47] = "画像";
  A[51] = "ツリー掲示板";
  top = Top();
  EXPECT_FALSE(Holds(top, "NSBBS-I"));
  EXPECT_TRUE(Holds(top, "<a href=\"/vk/P.exe?Parm=ns0003!TrSYSZ\"><Font color=\"white\">ツリー掲示板"
                         "</Font></a>&nbsp;|&nbsp;\r\n"));

  // The BBS heading on the left comes once, before the first board that passes.
  A[87] = A[88] = A[92] = "左側";
  A[178] = "L1";
  A[179] = A[183] = "L9";
  A[45] = "返信掲示板は長い名前です";
  A[53] = "多";
  side = Side();
  size_t heading = side.find(">掲示板</Font></H3>");
  ASSERT_NE(std::string::npos, heading);
  EXPECT_EQ(std::string::npos, side.find(">掲示板</Font></H3>", heading + 1));
  EXPECT_LT(heading, side.find("NSBBS-JS"));
  EXPECT_FALSE(Holds(side, "NSBBS-ST"));
  EXPECT_TRUE(Holds(side, ">返信掲示板は長い名前</Font>"));  // ten characters
  A[179] = A[183] = "L1";
  EXPECT_FALSE(Holds(Side(), "掲示板</Font></H3>"));
}

TEST_F(Menus, MemberBlockAndAdministrationMenu) {
  auto& A = r.ArSite;
  r.curLevel = 1;
  A[72] = "上部";
  A[199] = "3";
  A[136] = "";  // login not flagged
  A[137] = A[143] = "1";
  A[157] = A[163] = "9";
  std::string top = Top();
  EXPECT_FALSE(Holds(top, "NSLogin"));
  EXPECT_TRUE(Holds(top, "|&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!TrMail\"><Font color=\"white\">"
                         "取次メール</font></a>|&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!MemUPDX\">"
                         "<Font color=\"cyan\">情報更新(管理用)</font></a>\r\n"))
      << top;
  EXPECT_TRUE(Holds(top, "|&nbsp;<a href=\"/vk/P.exe?Parm=dm!MenuX&dd=ns0003\"><Font color=\"Cyan\">"
                         "管理メニュー</Font></a>&nbsp;|\r\n"));
  // At site generation the login link is shown whatever its flag.
  r.command = "CM_GEN";
  top = Top();
  EXPECT_TRUE(Holds(top, "<a href=\"/vk/P.exe?Parm=ns0003!NSLogin\"><Font color=\"yellow\">（ログイン）"
                         "</font></a>\r\n"));
  // Secure links with SSL for every member link.
  r.blSSLAll = true;
  A[26] = "secure.example.jp";
  EXPECT_TRUE(Holds(Top(), "<a href=\"https://secure.example.jp/vk/P.exe?Parm=ns0003!NSLogin\">"));
  // No administration menu on level-0 pages.
  r.curLevel = 0;
  EXPECT_FALSE(Holds(Top(), "管理メニュー"));
}

TEST_F(Menus, SideMenuListsAndCounter) {
  auto& A = r.ArSite;
  r.curLevel = 9;
  A[18] = "新着";
  A[48] = "左側";
  r.arListCount[3] = 2;
  r.glTitleLength = 4;
  WriteFile(root + "/User/ns0003/Data/U-Whats.dat",
            "3\t\t2024/05/01 12:00\t五月の知らせです\r\n2\t\t2024/04/02-8:00\tb\r\n1\t\t2024/01/01\tc\r\n");
  A[171] = "1";
  r.topMenuList = {Row({"0", "x", "E", "", "", "", "", "", "", "on", "通常"})};
  std::string side = Side();
  EXPECT_TRUE(Holds(side, "&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!NsWhats&Init=CALL&SYSKEY=3\">"
                          "<Font color=\"white\">05/01 五月の知</font></a><br>\r\n"
                          "&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!NsWhats&Init=CALL&SYSKEY=2\">"
                          "<Font color=\"white\">04/02 b</font></a><br>\r\n"))
      << side;
  EXPECT_FALSE(Holds(side, "SYSKEY=1"));
  // The counter is the last line when the rows' keys sort below "9999".
  const std::string counter = "<center><img src=\"/vk/Count.exe?df=ns0003.dat\"></center>\r\n";
  ASSERT_GE(side.size(), counter.size());
  EXPECT_EQ(counter, side.substr(side.size() - counter.size()));
}

TEST_F(Menus, PopupCases) {
  // Rows after a menu row: two side sub-items, one not for the side, then a plain row.
  r.topMenuList = {
      Row({"0", "メニュー", "", "", "", "", "", "", "on", "on", "メニュー", "", "x"}),
      Row({"0", "項\"目", "NSLink", "", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "外", "", "http://h/a", "", "", "", "", "", "", "サブメニュー"}),
      Row({"0", "ソ\\", "", "/x", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "隠", "E", "", "", "", "", "", "on", "on", "非表示"}),
      Row({"0", "次", "E", "", "", "", "", "", "on", "on", "メニュー"}),
      Row({"0", "後", "F", "u9", "", "", "", "", "on", "on", "サブメニュー"}),
  };
  r.glScriptText.clear();
  site_generator::JavaCaseWrite(r, true, 1, 1, r.topMenuList, "");
  EXPECT_EQ("case 1:\r\n"
            "\tPopMenuItem.push(\"項\\x26quot;目\", \"/vk/P.exe?Parm=ns0003!NSLink\");\r\n"
            "\tPopMenuItem.push(\"ソ\\\\\", \"/x\");\r\n"
            "break;\r\n",
            r.glScriptText);
  // In the top menu a following menu row is passed over and its sub-items join the case. A title
  // is HTML-escaped for the popup's innerHTML; an "&" of an address is escaped for the script
  // string of the onclick and again for the string that carries it.
  r.glScriptText.clear();
  site_generator::JavaCaseWrite(r, false, 2, 1, r.topMenuList, "&ly=1");
  EXPECT_EQ("case 2:\r\n"
            "\tPopMenuItem.push(\"項\\x26quot;目\", \"/vk/P.exe?Parm=ns0003!NSLink\\\\x26ly=1\");\r\n"
            "\tPopMenuItem.push(\"ソ\\\\\", \"/x\");\r\n"
            "\tPopMenuItem.push(\"後\", \"/vk/P.exe?Parm=u9!F\\\\x26ly=1\");\r\n"
            "break;\r\n",
            r.glScriptText);

  std::string html;
  site_generator::JavaHontai(r, true, 3, "題", html, "", "x", FilledText("<F>"));
  EXPECT_EQ("<div class=\"LinkMenu01\" onmouseover=\"PopMenu(this, 3, 100, 100);rollOver(this,"
            "'LinkMenu02');\" onmouseout=\"displayMode('none');rollOver(this,'LinkMenu01');\">"
            "<F><b>題</b></font></div>",
            html);
  site_generator::JavaHontai(r, false, 2, "題", html, "20", "30", FilledText("<F>"));
  EXPECT_EQ("<span class=\"LinkTop01\" onmouseover=\"PopMenu(this, 2, 20, 30);rollOver(this,"
            "'LinkMenu02');\" onmouseout=\"displayMode('none');rollOver(this,'LinkTop01');\">"
            "<F><b>題</b></font></span>",
            html);
}

// The page's script: popup numbers in both menus, each piece once per page, the mouse-position
// script on level-1 pages only.
TEST_F(Menus, PopupScriptsOfAPage) {
  r.topMenuList = {
      Row({"0", "一", "", "", "", "", "", "", "on", "on", "メニュー"}),
      Row({"0", "a", "A", "", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "二", "", "", "", "", "", "", "on", "on", "メニュー"}),
      Row({"0", "b", "B", "", "", "", "", "", "on", "on", "サブメニュー"}),
  };
  for (int level : {1, 3}) {
    r.curLevel = static_cast<std::int16_t>(level);
    r.blJavaHeader = r.blJavaMouse = r.blJavaFirst = r.blJavaMenu = false;
    r.glScriptText.clear();
    std::string head = Side(true);
    std::string script = r.glScriptText;
    EXPECT_EQ(1u, head.find(".LinkTop01") == std::string::npos ? 0u : 1u);
    EXPECT_EQ(level == 1, Holds(head, "function mousecursor(evt){"));
    EXPECT_TRUE(Holds(script, "\tswitch (item) {\r\ncase 1:\r\n\tPopMenuItem.push(\"a\", "
                              "\"/vk/P.exe?Parm=ns0003!A\");\r\nbreak;\r\ncase 2:\r\n"
                              "\tPopMenuItem.push(\"b\", \"/vk/P.exe?Parm=ns0003!B\");\r\n"
                              "break;\r\n}\r\n// メニュー作成\r\n"))
        << script;
    EXPECT_TRUE(Holds(script, "submenu.innerHTML = layer;\r\n\r\n}\r\n//-->\r\n</script>\r\n"));
    // The top menu's script pass on the same page adds no second copy.
    std::string topHead = Top(true);
    EXPECT_EQ("", topHead);
    EXPECT_EQ(script.find("function PopMenu"), script.rfind("function PopMenu"));
  }
  // Body cells: side menu popups 1 and 2, top menu popups 2 and 3.
  std::string side = Side(), top = Top();
  EXPECT_TRUE(Holds(side, "PopMenu(this, 1, 100, 100)") && Holds(side, "PopMenu(this, 2, 100, 100)"));
  EXPECT_TRUE(Holds(top, "PopMenu(this, 2, 100, 100)") && Holds(top, "PopMenu(this, 3, 100, 100)"));
  // The top menu alone: cases 2 and 3 closed by one brace.
  r.blJavaHeader = r.blJavaMouse = r.blJavaFirst = r.blJavaMenu = false;
  r.glScriptText.clear();
  EXPECT_TRUE(Holds(Top(true), "<style type=\"text/css\">"));
  EXPECT_TRUE(Holds(r.glScriptText, "break;\r\ncase 3:\r\n\tPopMenuItem.push(\"b\", "
                                    "\"/vk/P.exe?Parm=ns0003!B\");\r\nbreak;\r\n}\r\n"));
  EXPECT_TRUE(Holds(r.glScriptText, "switch (item) {\r\ncase 2:\r\n"));
}

TEST_F(Menus, CounterLinks) {
  struct Case {
    const char* user;
    bool mobile;
    const char* tag;
  };
  const Case cases[] = {
      {"ns0003", false, "<img src=\"/vk/Count.exe?df=ns0003.dat\">"},
      {"ns0040", false, "<img src=\"/vk/Count.exe?df=ns0040.dat&md=7\">"},
      {"ns0005", true, "previous"},
  };
  WriteFile(root + "/Home/vk/wcount/conf/count.cfg", "www.example.jp\r\nlocalhost\r\n");
  for (const Case& c : cases) {
    r.curUser = c.user;
    r.blMobile = c.mobile;
    std::string tag = "previous";
    site_generator::MakeCounter(r, c.user, tag);
    EXPECT_EQ(c.tag, tag) << c.user;
    EXPECT_EQ(!c.mobile, testsupport::Exists(root + "/Home/vk/wcount/Data/" + c.user + ".dat"))
        << c.user;
  }
  EXPECT_EQ("0001\r\n", ReadFile(root + "/Home/vk/wcount/Data/ns0040.dat"));
}

TEST_F(Menus, CounterHostList) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;  // empty: unchanged
  };
  const Case cases[] = {
      {"listed", "{\r\nwww.example.jp\r\nlocalhost\r\n}\r\n", ""},
      {"listed after localhost, other case, blanks", "{\r\nlocalhost\r\n WWW.Example.JP \r\n}\r\n", ""},
      {"absent", "# hosts\r\n{\r\nlocalhost\r\n}\r\n",
       "# hosts\r\n{\r\nwww.example.jp\r\nlocalhost\r\n}\r\n\r\n"},
      {"part of a longer name is not listed", "{\r\nwww.example.jp.other\r\nlocalhost\r\n}\r\n",
       "{\r\nwww.example.jp.other\r\nwww.example.jp\r\nlocalhost\r\n}\r\n\r\n"},
      {"inserted once with two localhost lines", "{\r\nlocalhost\r\nlocalhost.localdomain\r\n}\r\n",
       "{\r\nwww.example.jp\r\nlocalhost\r\nlocalhost.localdomain\r\n}\r\n\r\n"},
      {"no localhost line", "{\r\nother.jp\r\n}\r\n", ""},
  };
  const std::string cfg = root + "/Home/vk/wcount/conf/count.cfg";
  const std::string backup = root + "/Home/vk/wcount/conf/configbk.conf";
  for (const Case& c : cases) {
    std::system(("rm -f '" + backup + "'").c_str());
    WriteFile(cfg, c.before);
    std::string msg;
    EXPECT_TRUE(site_generator::SetConfigServer(r, msg)) << c.what;
    std::string after = *c.after ? c.after : c.before;
    EXPECT_BYTES_EQ(after, CountCfg()) << c.what;
    EXPECT_EQ(*c.after != 0, testsupport::Exists(backup)) << c.what;
    if (*c.after) {
      EXPECT_EQ(c.before, ReadFile(backup)) << c.what;
    }
  }
  // Without a localhost line the count file is still made, and a second page finds it.
  std::string tag;
  site_generator::MakeCounter(r, "ns0003", tag);
  EXPECT_TRUE(testsupport::Exists(root + "/Home/vk/wcount/Data/ns0003.dat"));
  WriteFile(cfg, "{\r\nlocalhost\r\n}\r\n");
  site_generator::MakeCounter(r, "ns0003", tag);
  EXPECT_EQ("{\r\nlocalhost\r\n}\r\n", CountCfg());  // already counted: the list is not touched
  // A host list that cannot be read.
  std::system(("rm -f '" + cfg + "'").c_str());
  std::string msg;
  EXPECT_FALSE(site_generator::SetConfigServer(r, msg));
  EXPECT_EQ("Cannot Read: " + cfg, msg);
  // A failed rewrite leaves the old list whole (the first rename puts the backup in place).
  WriteFile(cfg, "{\r\nlocalhost\r\n}\r\n");
  std::system(("rm -f '" + root + "/Home/vk/wcount/conf/configbk.conf'").c_str());
  platform::FailNth(platform::FaultStep::Rename, 2);
  EXPECT_FALSE(site_generator::SetConfigServer(r, msg));
  platform::FailNth(platform::FaultStep::Rename, 0);
  EXPECT_EQ("Cannot Write: " + cfg, msg);
  EXPECT_EQ("{\r\nlocalhost\r\n}\r\n", CountCfg());
  EXPECT_EQ("{\r\nlocalhost\r\n}\r\n", ReadFile(root + "/Home/vk/wcount/conf/configbk.conf"));
}

TEST_F(Menus, TopMenuListsLoad) {
  std::string msg;
  EXPECT_FALSE(site_generator::TopMenuTsuika(r, "ns0003", msg));
  EXPECT_TRUE(r.topMenuList.empty());
  WriteFile(root + "/User/ns0003/Data/TopMenu.dat", "b\tB\r\n\r\na\tA\r\n");
  WriteFile(root + "/User/ns0003/Data/U-PhMenu.dat", "p\r\n");
  EXPECT_TRUE(site_generator::TopMenuTsuika(r, "ns0003", msg));
  EXPECT_EQ((std::vector<std::string>{"b\tB", "", "a\tA"}), r.topMenuList);  // file order
  EXPECT_EQ(3, r.ctTopList);
  EXPECT_EQ(1, r.ctPhotoList);
  // The empty row is never shown.
  r.curLevel = 9;
  EXPECT_EQ(std::string::npos, Side().find("<a"));
}

}  // namespace
