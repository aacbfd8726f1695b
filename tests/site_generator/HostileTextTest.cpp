// Text from outside in the site generator's pages, menus, popup scripts and settings tables:
// hostile values of the site settings, the top-menu rows, the content lists and the trackbacks
// go through the real writers and commands and come out as text (escaped for where they land,
// no element, attribute or handler of their own), and an address of an unsafe scheme links
// nowhere. Ordinary text keeps its bytes (so do the goldens of the other tests).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Encoding.h"
#include "site_generator/Counter.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/OmbraneRun.h"
#include "site_generator/PopupMenu.h"
#include "site_generator/SideMenu.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/StartPage.h"
#include "site_generator/TopMenu.h"
#include "support/TestSupport.h"

using site_generator::OmbraneRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string Fields(std::vector<std::string> f, size_t count) {
  f.resize(count);
  std::string line = f[0];
  for (size_t i = 1; i < f.size(); ++i) line += "\t" + f[i];
  return line;
}

// A top-menu row from its fields 1 to 15.
std::string Row(const std::vector<std::string>& f) { return Fields(f, 15); }

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Text that would be live in a page if a hostile value stood in it as written.
const char* const kLive[] = {"<svg", "<img src=x", "<script>", "<b onmouseover", "<i onclick",
                             "<b onclick", "onclick=\"alert", "onmouseover=\"alert",
                             "onmouseover='alert", "onload=\"alert",
                             "href=\"javascript:", "href=\"jav&#x61;script:", "src=\"javascript:",
                             "');alert(", "<b>x</b>"};

// The lines of an entry definition whose value Lantrel writes into the page as markup or into
// a tag as written: labels, the title items and the table colour. (The calendar colour and the
// list count are values that Lantrel escapes or reads as a number.)
std::string ShownLines(const std::string& definition) {
  std::string shown;
  for (size_t at = 0; at < definition.size();) {
    size_t end = definition.find("\r\n", at);
    if (end == std::string::npos) end = definition.size();
    const std::string line = definition.substr(at, end - at);
    for (const char* mark : {"\tLabel\t", "\t732\t", "\t220\t", "\t391\t"})
      if (Holds(line, mark)) {
        shown += line + "\r\n";
        break;
      }
    at = end + 2;
  }
  return shown;
}

void ExpectNothingLive(const std::string& text, const std::string& what) {
  for (const char* live : kLive) EXPECT_FALSE(Holds(text, live)) << what << ": " << live << "\n" << text;
}

struct WriterCase;

class HostileText : public ::testing::Test {
 public:  // the writer cases call the helpers
  testsupport::ScratchDir dir{"hostile"};
  std::string root = dir / "root";
  OmbraneRun r;

  void SetUp() override {
    for (const char* d : {"User/dm/HTML", "User/dm/Data", "User/dm/Entry", "User/ns0003/HTML",
                          "User/ns0003/Data", "User/ns0003/Entry", "Home/vk/wcount/conf",
                          "Home/vk/wcount/Data"})
      testsupport::MakeDirs(root + "/" + d);
    WriteFile(root + "/Home/vk/wcount/conf/count.cfg", "localhost\r\n");
    Prepare(r);
  }

  // A run on the site ns0003 with the public page's level and nothing placed in its menus.
  void Prepare(OmbraneRun& run) {
    run.arPath[0] = root;
    run.arPath[3] = "P.exe";
    run.pgmExec = "/vk/P.exe";
    run.curUser = "ns0003";
    run.user_ns = "ns";
    run.host = "www.example.jp";
    run.html_start = "index.htm";
    site_generator::DeriveStartPages(run);
    run.arHTML[0] = "index0.png";
    run.ArSite[167] = "1";
    run.curLevel = 9;
    run.glTitleLength = 40;
    for (int& n : run.arListCount) n = 5;
    for (int i = 0; i <= 10; ++i) run.arUserLevel[i].name = "L" + std::to_string(i);
  }

  static std::string Top(OmbraneRun& run) {
    std::string out;
    site_generator::WriteTopMenu(run, false, "ns0003", "index1.png", out);
    return out;
  }
  static std::string Side(OmbraneRun& run) {
    std::string out;
    site_generator::WriteSideMenu(run, false, "ns0003", "index1.png", out);
    return out;
  }
  void RunCases(const std::vector<WriterCase>& cases);
  // The copy of a model entry definition (its lines) as the site's entry "e".
  std::string Copied(OmbraneRun& run, bool output, const std::vector<std::string>& model) {
    std::string text;
    for (const std::string& line : model) text += line + "\r\n";
    WriteFile(root + "/User/dm/Entry/m.ext", text);
    std::string msg;
    EXPECT_TRUE(site_generator::FukuseiEntry(run, output, "ns0003", "e", root + "/User/dm/Entry/m.ext",
                                             ".ext", "", msg))
        << msg;
    return ReadFile(root + "/User/ns0003/Entry/e.ext");
  }
  std::string Data(const char* file, const std::string& text) {
    WriteFile(root + "/User/ns0003/Data/" + file, text);
    return text;
  }
};

struct WriterCase {
  const char* what;
  std::function<std::string(HostileText&, OmbraneRun&)> write;
  std::vector<std::string> present;  // as the writer must write it
};

// Each case on a fresh run of the site, with none of the site's registers of an earlier case.
void HostileText::RunCases(const std::vector<WriterCase>& cases) {
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -f '" + root + "/User/ns0003/Data/'*").c_str());
    OmbraneRun run;
    Prepare(run);
    std::string out = c.write(*this, run);
    for (const std::string& p : c.present) EXPECT_TRUE(Holds(out, p)) << p << "\n--- written:\n" << out;
    ExpectNothingLive(out, c.what);
  }
}

TEST_F(HostileText, MenuWritersEscapeWhatTheyWrite) {
  const std::vector<WriterCase> cases = {
      {"section caption and top-menu font colour",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[19] = "コラム<svg onload=alert(1)>";
         run.ArSite[52] = "上部";
         run.ArSite[189] = "9";
         run.ArSite[273] = "#fff\" onmouseover=\"alert(2)";
         return t.Top(run);
       },
       {"<a href=\"/vk/P.exe?Parm=ns0003!NSColumnL\"><Font color=\"#fff&quot; onmouseover=&quot;"
        "alert(2)\">コラム&lt;svg onload=alert(1)&gt;</font></a>&nbsp;|&nbsp;\r\n"}},
      {"top-menu row: a quote in its address, a blank in its target",
       [](HostileText& t, OmbraneRun& run) {
         run.topMenuList = {Row({"0", "<img src=x onerror=alert(3)>", "http://h/\"onmouseover=\"alert(4)",
                               "_x onmouseover=alert(5)", "", "", "9", "", "on", "", "通常"}),
                          Row({"0", "公園", "http://www.example.jp/park/", "_blank", "", "", "9", "",
                               "on", "", "通常"})};
         return t.Top(run);
       },
       {"<a href=\"http://h/&quot;onmouseover=&quot;alert(4)\" Target=\"_x onmouseover=alert(5)\">"
        "<Font color=\"white\">&lt;img src=x onerror=alert(3)&gt;</Font></a>&nbsp;|&nbsp;\r\n",
        // Ordinary text keeps its bytes, the unquoted target included.
        "<a href=\"http://www.example.jp/park/\" Target=_blank><Font color=\"white\">公園</Font></a>"
        "&nbsp;|&nbsp;\r\n"}},
      {"side-menu rows: font colour, link title, popup cell, entry address",
       [](HostileText& t, OmbraneRun& run) {
         run.topMenuList = {
             Row({"0", "題", "E", "", "", "", "9", "", "", "on", "通常", "", "", "",
                  "red\"><script>alert(6)</script>"}),
             Row({"0", "</H3><script>alert(7)</script>", "", "", "", "", "9", "", "", "on",
                  "リンクタイトル"}),
             Row({"0", "<b onmouseover=alert(8)>M</b>", "", "", "", "", "9", "", "", "on", "メニュー",
                  "1);alert(9);//", "x"}),
             Row({"0", "題", "E\"x", "", "", "", "9", "", "", "on", "通常"})};
         return t.Side(run);
       },
       {"<H5 class=stitle2><a href=\"/vk/P.exe?Parm=ns0003!E\"><Font color=\"red&quot;&gt;&lt;script&gt;"
        "alert(6)&lt;/script&gt;\">題</Font></a></H5>\r\n",
        "<H3 class=stitle1><Font color=\"black\">&nbsp;&lt;/H3&gt;&lt;script&gt;alert(7)&lt;/script&gt;</H3>\r\n",
        "onmouseover=\"PopMenu(this, 1, 100, 100);",
        "<b>&lt;b onmouseover=alert(8)&gt;M&lt;/b&gt;</b></font></div>",
        "<a href=\"/vk/P.exe?Parm=ns0003!E&quot;x\">"}},
      {"side-title background and board name",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[166] = "red\" onclick=\"alert(10)";
         run.ArSite[87] = "左側";
         run.ArSite[178] = "9";
         run.ArSite[43] = "<script>alert(11)</script>";
         return t.Side(run);
       },
       {"<H3 class=stitle1 style=\"BACKGROUND-COLOR: \">",
        ">&lt;script&gt;al</Font></a></H5>\r\n"}},
      {"side-title background as CSS that loads from elsewhere",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[166] = "red;background-image:url(http://elsewhere.invalid/1)";
         run.ArSite[87] = "左側";
         return t.Side(run);
       },
       {"<H3 class=stitle1 style=\"BACKGROUND-COLOR: \">"}},
      {"what's new: record key in the address, title and date",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[18] = "新着";
         run.ArSite[48] = "左側";
         t.Data("U-Whats.dat", "1\" onmouseover=\"alert(12)\t\t2024/05/01<x> 12:00\t<svg onload=alert(13)>\r\n"
                               "2\t\t2024/04/02\t春の集い\r\n");
         return t.Side(run);
       },
       {"&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!NsWhats&Init=CALL&SYSKEY=1&quot; onmouseover=&quot;"
        "alert(12)\"><Font color=\"white\">05/01&lt;x&gt; &lt;svg onload=alert(13)&gt;</font></a><br>\r\n",
        "&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!NsWhats&Init=CALL&SYSKEY=2\"><Font color=\"white\">"
        "04/02 春の集い</font></a><br>\r\n"}},
      {"column list",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[19] = "コラム";
         run.ArSite[52] = "左側";
         run.ArSite[189] = "9";
         t.Data("U-Column.dat", "7'><script>alert(14)</script>\t\t2024/05/01\t<img src=x onerror=alert(15)>\r\n");
         return t.Side(run);
       },
       {"SYSKEY=7&#39;&gt;&lt;script&gt;alert(14)&lt;/script&gt;\"><Font color=\"white\">05/01 "
        "&lt;img src=x onerror=alert(15)&gt;</font></a><br>\r\n"}},
      {"event list: key moved to the end of the list line",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[40] = "行事";
         run.ArSite[64] = "左側";
         run.ArSite[195] = "9";
         t.Data("U-Gyouji.dat", "k\"x\t2024/05/01\t2024/05/01\t10:00\t<script>alert(16)</script>\r\n");
         return t.Side(run);
       },
       {"&nbsp;<a href=\"/vk/P.exe?Parm=ns0003!NSGyoujiV&Init=CALL&SYSKEY=k&quot;x\"><Font "
        "color=\"white\">05/01 &lt;script&gt;alert(16)&lt;/script&gt;</font></a><br>\r\n"}},
      {"trackbacks: the sender's address, title, name and date",
       [](HostileText& t, OmbraneRun& run) {
         run.blRightMenu = true;
         t.Data("TBList.dat",
                "1\t\t\tjavascript:alert(17)\t<b>x</b>\t<svg onload=alert(18)>\t\t2024/05/01\"><svg/onload=alert(19)> 1:00\r\n"
                "2\t\t\thttp://blog.example.jp/a?b=1\t山田\t返信\t\t2024/05/02 1:00\r\n");
         std::string out;
         site_generator::RightSideMenu(run, "ns0003", "index1.png", out);
         return out;
       },
       {"&nbsp;<a href=\"\" target=\"INFO\"><Font color=\"white\">&lt;svg onload=alert(18)&gt;</font></a>"
        "&nbsp;<small>(2024/05/01&quot;&gt;&lt;svg/onload=alert(19)&gt;)</small><br><Font color=\"white\">発信:"
        "</font>&lt;b&gt;x&lt;/b&gt;<p>\r\n",
        "&nbsp;<a href=\"http://blog.example.jp/a?b=1\" target=\"INFO\"><Font color=\"white\">返信</font>"
        "</a>&nbsp;<small>(2024/05/02)</small><br><Font color=\"white\">発信:</font>山田<p>\r\n"}},
      {"secure member links: the host setting",
       [](HostileText& t, OmbraneRun& run) {
         run.blSSLAll = true;
         run.command = "CM_GEN";
         run.ArSite[26] = "h\"><script>alert(20)</script>";
         return t.Top(run);
       },
       {"<a href=\"https://h&quot;&gt;&lt;script&gt;alert(20)&lt;/script&gt;/vk/P.exe?Parm=ns0003!NSLogin\">"}},
      {"popup style colours",
       [](HostileText&, OmbraneRun& run) {
         site_generator::StartMenu(run);
         site_generator::JavaHeaderWrite(run, "red;}</style><script>alert(21)</script>", "#eef2ff", "navy");
         return run.glMenuText;
       },
       // A setting that is no colour is not written into the style element.
       {"\tbackground-color:;\r\n",
        "\tbackground-color:#eef2ff;\r\n", "\tcolor:navy;\r\n"}},
      {"counter of a site user with a quote",
       [](HostileText&, OmbraneRun& run) {
         std::string tag;
         site_generator::MakeCounter(run, "a\"b", tag);
         return tag;
       },
       {"<img src=\"/vk/Count.exe?df=a&quot;b.dat\">"}},
  };
  RunCases(cases);
}

// Settings and titles put into entry definitions: a Label item's value and the title items are
// markup in the page Lantrel writes, so the value stands there as text (a title's "&nbsp;"
// stays); an item that does not show its value as markup keeps the value's bytes.
TEST_F(HostileText, EntryDefinitionsShowSettingsAsText) {
  const std::string hostileTitle = "掲示板<script>alert(1)</script>&nbsp;一覧";
  const std::string shownTitle = "掲示板&lt;script&gt;alert(1)&lt;/script&gt;&nbsp;一覧";
  const std::vector<WriterCase> cases = {
      {"title in a label, the title item and the centred title",
       [&](HostileText& t, OmbraneRun& run) {
         run.curTitle = hostileTitle;
         return t.Copied(run, false, {"001\tLabel\t\t$HEADER\t20\t\t200\tTOP\t1\t",
                                    "002\tSystem\t\t\t\t\t732\t", "003\tSystem\t\t\t\t\t220\t"});
       },
       {"001\tLabel\t\t" + shownTitle + "\t20\t\t200\tTOP\t1\t\r\n",
        "002\tSystem\t\t<Center>" + shownTitle + "</Center>\t\t\t732\t",
        "003\tSystem\t\t掲示板&lt;script&gt;alert(1)&lt;/script&gt;\t\t\t220\t"}},
      {"board names, content titles and the administrator's address in labels",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[43] = "<img src=x onerror=alert(2)>";
         run.ArSite[18] = "更新\" onmouseover=\"alert(3)";
         run.ArSite[76] = "1";
         run.ArSite[13] = "<b onclick=alert(4)>m@example.jp</b>";
         return t.Copied(run, false, {"001\tLabel\t\t$BBS1 / $CONT1\t", "002\tLabel\t\t$KRMAIL\t"});
       },
       {"001\tLabel\t\t&lt;img src=x onerror=alert(2)&gt; / 更新&quot; onmouseover=&quot;alert(3)\t",
        "002\tLabel\t\t&lt;b onclick=alert(4)&gt;m@example.jp&lt;/b&gt;\t"}},
      {"the list count in the built label and in the label after it",
       [](HostileText& t, OmbraneRun& run) {
         run.curbbsno = 0;
         run.ArSite[84] = "5<svg onload=alert(5)>";
         return t.Copied(run, false, {"001\tLabel\t\t新しい順に\t", "002\tLabel\t\t最大件\t"});
       },
       {"001\tLabel\t\t新しい順に、5&lt;svg onload=alert(5)&gt; 件を表示します\t",
        "002\tLabel\t\t最大5&lt;svg onload=alert(5)&gt;\t"}},
      {"the board colour in the output entry's colour attribute",
       [](HostileText& t, OmbraneRun& run) {
         run.curbbsno = 0;
         run.ArSite[83] = "red\"><script>alert(6)</script>";
         return t.Copied(run, true, {"001\tLabel\t\t<font color=lightblue>$HEADER</font>\t"});
       },
       {"<font color=red&quot;&gt;&lt;script&gt;alert(6)&lt;/script&gt;>$HEADER</font>"}},
      {"the title in a single-quoted attribute of a label's markup",
       [](HostileText& t, OmbraneRun& run) {
         run.curTitle = "x' onmouseover='alert(9)";
         return t.Copied(run, false, {"001\tLabel\t\t<a title='$HEADER'>$HEADER</a>\t"});
       },
       {"001\tLabel\t\t<a title='x&#39; onmouseover=&#39;alert(9)'>x&#39; onmouseover=&#39;alert(9)</a>\t"}},
      {"ordinary text keeps its bytes; a System item keeps the sender's name as written",
       [](HostileText& t, OmbraneRun& run) {
         run.curTitle = "掲示板&nbsp;一覧";
         run.glFromName = "事務局 <office@example.jp>";
         return t.Copied(run, false, {"001\tLabel\t\t$HEADER\t", "002\tSystem\t\t$FromName\t\t\t0\t"});
       },
       {"001\tLabel\t\t掲示板&nbsp;一覧\t\r\n", "002\tSystem\t\t事務局 <office@example.jp>\t\t\t0\t"}},
  };
  RunCases(cases);
}

// A setting or title put into an entry definition is a value: markers and placeholders in it
// ("$MAIL", "URL", "件", "$BBS2") stay as typed (a "$" or "%" as its character reference, which
// the form engine does not search), while the model's own are replaced or removed.
TEST_F(HostileText, EntryDefinitionValuesAreNeverSearchedAgain) {
  const std::vector<WriterCase> cases = {
      {"the title in a jump button: the model's URL and $MAIL go, the title's stay",
       [](HostileText& t, OmbraneRun& run) {
         run.curTitle = "URL $MAIL HTML";
         return t.Copied(run, false, {"001\tSubmit\t\tJUMP URL $MAIL $Subject\t"});
       },
       {"001\tSubmit\t\tJUMP   URL &#36;MAIL HTML\t\r\n"}},
      {"the sender's name and the title name other placeholders",
       [](HostileText& t, OmbraneRun& run) {
         run.glFromName = "$SYSMAIL $Subject";
         run.curTitle = "$CLASS $HEADER";
         run.ArSite[16] = "5";
         return t.Copied(run, false, {"001\tLabel\t\t$FromName|$Subject|$CLASS\t"});
       },
       {"001\tLabel\t\t&#36;SYSMAIL &#36;Subject|&#36;CLASS &#36;HEADER|5\t\r\n"}},
      {"a board name that names the next board",
       [](HostileText& t, OmbraneRun& run) {
         run.ArSite[43] = "$BBS2";
         run.ArSite[45] = "二";
         return t.Copied(run, false, {"001\tLabel\t\t$BBS1 $BBS2\t"});
       },
       {"001\tLabel\t\t&#36;BBS2 二\t\r\n"}},
      {"the list count goes where the model writes 件, not into the title",
       [](HostileText& t, OmbraneRun& run) {
         run.curbbsno = 0;
         run.ArSite[84] = "5";
         run.curTitle = "全件";
         return t.Copied(run, false, {"001\tLabel\t\t新しい順に\t", "002\tLabel\t\t$HEADER 件\t"});
       },
       {"002\tLabel\t\t全件 5\t\r\n"}},
      {"a colour of the output entry that names the model's markers",
       [](HostileText& t, OmbraneRun& run) {
         run.curbbsno = 0;
         run.ArSite[83] = "%REMOTE";
         run.ArSite[86] = "1";
         return t.Copied(run, true, {"001\tLabel\t\t<font color=lightblue>%REMOTE 341</font>\t"});
       },
       {"001\tLabel\t\t<font color=&#37;REMOTE> 341</font>\t\r\n"}},
  };
  RunCases(cases);
}

// A setting that names one of the form engine's placeholders (a system variable, an item
// reference, an argument reference, a record variable) is written into every line of an entry
// definition so that the engine finds none in it: in a label's markup, in an input's, a
// button's or a list's text and in the built records each "$" and "%" (and an "&" before a
// digit) stands as its character reference; a System item, whose value the engine does not
// search, keeps its "$" and "%" and loses only an argument reference's "&".
TEST_F(HostileText, CopiedSettingsHoldNoPlaceholderForTheFormEngine) {
  const struct {
    std::string value, markup, text, kept;
  } values[] = {
      {"$SETUP", "&#36;SETUP", "&#36;SETUP", "$SETUP"},
      {"$SYSMAIL", "&#36;SYSMAIL", "&#36;SYSMAIL", "$SYSMAIL"},
      {"$1", "&#36;1", "&#36;1", "$1"},
      {"&1", "&amp;1", "&#38;1", "&#38;1"},
      {"%NAME", "&#37;NAME", "&#37;NAME", "%NAME"},
      {"a&b $TITLE%KEY&12", "a&amp;b &#36;TITLE&#37;KEY&amp;12", "a&b &#36;TITLE&#37;KEY&#38;12",
       "a&b $TITLE%KEY&#38;12"},
      {"ふつう&nbsp;の題", "ふつう&nbsp;の題", "ふつう&nbsp;の題", "ふつう&nbsp;の題"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.value);
    OmbraneRun run;
    Prepare(run);
    run.ArSite[18] = v.value;
    run.ArSite[76] = "1";
    run.ArSite[13] = v.value;
    run.curTitle = v.value;
    const std::string copy =
        Copied(run, false,
               {"001\tLabel\t\t[$CONT1]\t", "002\tLabel\t\t<a title=\"$CONT1\">$CONT1</a>\t",
                "003\tText\t\t$CONT1\t20\t", "004\tSubmit\t\t$CONT1\t", "005\tSelect\t$CONT1\t\t",
                "006\tSystem\t\t$KRMAIL\t\t\t0\t", "007\tSystem\t\t\t\t\t732\t",
                "008\tLabel\t\t$HEADER\t\t\t380\t"});
    for (const std::string& line :
         {"001\tLabel\t\t[" + v.markup + "]\t\r\n",
          "002\tLabel\t\t<a title=\"" + v.markup + "\">" + v.markup + "</a>\t\r\n",
          "003\tText\t\t" + v.text + "\t20\t\r\n", "004\tSubmit\t\t" + v.text + "\t\r\n",
          "005\tSelect\t" + v.text + "\t\t\r\n", "006\tSystem\t\t" + v.kept + "\t\t\t0\t\r\n",
          "007\tSystem\t\t<Center>" + v.markup + "</Center>\t\t\t732\t",
          "008\tLabel\t\t" + v.markup + "\t\t\t380\t\r\n"})
      EXPECT_TRUE(Holds(copy, line)) << line << "\n--- copy:\n" << copy;

    // The board's settings in the records built for it and in its output entry.
    run.curbbsno = 0;
    run.ArSite[83] = v.value;  // first colour
    run.ArSite[82] = v.value;  // second colour
    run.ArSite[84] = v.value;  // list count
    run.ArSite[80] = v.value;  // tag level
    const std::string board = Copied(run, false,
                                     {"001\tSystem\t\t\t\t\t221\t", "002\tSystem\t\t\t\t\t391\t",
                                      "003\tSystem\t\t\t\t\t820\t", "004\tSystem\t\t\t\t\t260\t",
                                      "005\tLabel\t\t新しい順に\t", "GNUM\t1\t1\t1"});
    for (const std::string& line :
         {"001\tSystem\t\t" + v.kept + "\t\t\t221\t", "003\tSystem\t\t" + v.kept + "\t\t\t820\t",
          "004\tSystem\t\t" + v.kept + "\t\t\t260\t",
          "005\tLabel\t\t新しい順に、" + v.markup + " 件を表示します\t"})
      EXPECT_TRUE(Holds(board, line)) << line << "\n--- copy:\n" << board;
    EXPECT_FALSE(Holds(ShownLines(board), "$")) << board;
    const std::string output = Copied(run, true, {"001\tLabel\t\t<font color=lightblue>x</font>\t"});
    EXPECT_FALSE(Holds(output, "$")) << output;
    EXPECT_FALSE(Holds(output, "%N")) << output;
  }
}

// Sub-menu titles land in the popup's innerHTML, addresses in a single-quoted script string of
// an onclick attribute: each is escaped for every place it passes through, and an address of an
// unsafe scheme is empty.
TEST_F(HostileText, PopupItemsAreEscapedForTheScriptAndTheHtmlItBuilds) {
  r.topMenuList = {
      Row({"0", "メニュー", "", "", "", "", "", "", "on", "on", "メニュー"}),
      Row({"0", "<img src=x onerror=alert(1)>", "", "Kaisoku');alert(2);('", "", "", "", "", "on",
           "on", "サブメニュー"}),
      Row({"0", "a", "", "x' onmouseover='alert(3)", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "b", "", "javascript:alert(4)", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "c", "", "jav&#x61;script:alert(5)", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "d", "NSLink');alert(6);('", "", "", "", "", "", "on", "on", "サブメニュー"}),
      Row({"0", "</script><script>alert(7)</script>", "", "/x\\y\"z", "", "", "", "", "on", "on",
           "サブメニュー"}),
      Row({"0", "年間の予定", "", "http://www.example.jp/sakura/nenkan.htm", "", "", "", "", "on",
           "on", "サブメニュー"}),
  };
  r.glScriptText.clear();
  site_generator::JavaCaseWrite(r, true, 1, 1, r.topMenuList, "");
  EXPECT_BYTES_EQ(
      "case 1:\r\n"
      "\tPopMenuItem.push(\"\\x26lt;img src=x onerror=alert(1)\\x26gt;\", "
      "\"Kaisoku\\\\x27);alert(2);(\\\\x27\");\r\n"
      "\tPopMenuItem.push(\"a\", \"x\\\\x27 onmouseover=\\\\x27alert(3)\");\r\n"
      "\tPopMenuItem.push(\"b\", \"\");\r\n"
      "\tPopMenuItem.push(\"c\", \"\");\r\n"
      "\tPopMenuItem.push(\"d\", \"/vk/P.exe?Parm=ns0003!NSLink\\\\x27);alert(6);(\\\\x27\");\r\n"
      "\tPopMenuItem.push(\"\\x26lt;/script\\x26gt;\\x26lt;script\\x26gt;alert(7)\\x26lt;/script\\x26gt;\", "
      "\"/x\\\\\\\\y\\\\x22z\");\r\n"
      // Ordinary text keeps its bytes.
      "\tPopMenuItem.push(\"年間の予定\", \"http://www.example.jp/sakura/nenkan.htm\");\r\n"
      "break;\r\n",
      r.glScriptText);
  // The layer puts the address into a quoted onclick.
  site_generator::JavaMenuWrite(r);
  EXPECT_TRUE(Holds(r.glScriptText,
                    "\tlayer += \"\t  onclick=\\\"UrlJump('\" + PopMenuItem[url] + \"')\\\"\";\r\n"))
      << r.glScriptText;
}

// The value of the JavaScript string literal whose quote is at text[at], read as a script reads
// it; at moves past its closing quote. False when the literal does not end, holds a line end, or
// an escape other than \\, \", \', \xHH and \uHHHH.
bool ReadJsString(const std::u32string& text, size_t& at, std::u32string& value) {
  const char32_t quote = text[at++];
  value.clear();
  auto hex = [&](size_t digits, char32_t& c) {
    c = 0;
    for (size_t k = 0; k < digits; ++k, ++at) {
      if (at >= text.size() || !std::isxdigit(static_cast<int>(text[at]))) return false;
      c = c * 16 + static_cast<char32_t>(std::stoi(std::string(1, static_cast<char>(text[at])), nullptr, 16));
    }
    return true;
  };
  while (at < text.size()) {
    char32_t c = text[at++];
    if (c == quote) return true;
    if (c == '\r' || c == '\n') return false;
    if (c == '\\') {
      if (at >= text.size()) return false;
      const char32_t e = text[at++];
      if (e == 'x' || e == 'u') {
        if (!hex(e == 'x' ? 2 : 4, c)) return false;
      } else if (e == '\\' || e == '"' || e == '\'') {
        c = e;
      } else {
        return false;
      }
    }
    value += c;
  }
  return false;
}

std::u32string Ascii(const std::string& text) { return std::u32string(text.begin(), text.end()); }

// A script line as the page reads its Shift-JIS bytes: ASCII as itself, a lead byte before a
// byte that cannot follow it as the replacement character (that byte read anew), a pair through
// the system's CP932 table (a pair that names no character: the replacement character, and an
// ASCII second byte read anew).
std::u32string PageReads(const std::string& bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = foundation::CharSize(bytes, i);
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    std::string utf32;
    size_t lost = 0;
    if (n == 2 && platform::ConvertEncoding(bytes.substr(i, 2), "CP932", "UTF-32LE", utf32, &lost) &&
        lost == 0 && utf32.size() == 4) {
      out += static_cast<char32_t>(static_cast<unsigned char>(utf32[0]) |
                                   static_cast<unsigned char>(utf32[1]) << 8 |
                                   static_cast<unsigned char>(utf32[2]) << 16);
      i += 2;
      continue;
    }
    if (b < 0x80) out += b;
    else if (foundation::IsLeadByte(b)) out += U'\uFFFD';
    else out += U'?';  // not met here: the cases hold no other byte
    // A lead byte that names no character with its second byte leaves an ASCII second byte to be
    // read anew; a second byte of 0x80 or above goes with it.
    i += n == 2 && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 ? 2 : 1;
  }
  return out;
}

// The five entities the writers use, and the characters they stand for.
constexpr std::pair<const char*, char32_t> kEntities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&#xFFFD;", 0xFFFD}, {"&amp;", '&'}};

// HTML text with those entities read back.
std::u32string Unentity(std::u32string text) {
  for (const auto& [name, c] : kEntities)
    for (size_t at; (at = text.find(Ascii(name))) != std::u32string::npos;)
      text.replace(at, std::strlen(name), 1, c);
  return text;
}

bool StartsEntity(const std::u32string& text, size_t at) {
  for (const auto& entity : kEntities)
    if (text.compare(at, std::strlen(entity.first), Ascii(entity.first)) == 0) return true;
  return false;
}

// A lead byte before a quote, a bracket, an ampersand, a backslash or at the end of a sub-menu
// title or address: read as the page reads the popup's script line, its strings end where the
// line ends them, and (the title as the layer's HTML, the address in the onclick's quotes and
// its own script string) they give the text as a browser reads it.
TEST_F(HostileText, PopupItemsWithALoneLeadByteReadBackAsTyped) {
  struct Case {
    std::string typed;
    std::u32string read;
  };
  std::vector<Case> cases;
  for (const std::string lead : {"\x81", "\x9F", "\xE0", "\xFC"})
    for (const std::string after : {"'", "\"", "<", ">", "&", ");alert(1);//", ""})
      cases.push_back({"x" + lead + after, U"x\uFFFD" + Ascii(after)});
  // Lead bytes whose pair with a backslash names no character: the backslash is read as itself.
  cases.push_back({"x\xFC\\');alert(1);//", U"x\uFFFD\\');alert(1);//"});
  cases.push_back({"x\x82\\", U"x\uFFFD\\"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    r.topMenuList = {Row({"0", "M", "", "", "", "", "", "", "on", "on", "メニュー"}),
                     Row({"0", c.typed, "", c.typed, "", "", "", "", "on", "on", "サブメニュー"})};
    r.glScriptText.clear();
    site_generator::JavaCaseWrite(r, true, 1, 1, r.topMenuList, "");
    const std::string line = r.glScriptText.substr(r.glScriptText.find("\tPopMenuItem.push("));
    const std::string head = "\tPopMenuItem.push(";
    const std::u32string script = PageReads(line.substr(0, line.find("\r\n")));
    size_t at = head.size();
    std::u32string title, address, jump;
    ASSERT_TRUE(ReadJsString(script, at, title)) << line;
    ASSERT_EQ(U", ", script.substr(at, 2)) << line;
    at += 2;
    ASSERT_TRUE(ReadJsString(script, at, address)) << line;
    ASSERT_EQ(U");", script.substr(at)) << line;
    EXPECT_EQ(c.read, Unentity(title));
    // onclick="UrlJump('<address>')": nothing in the address ends the attribute or decodes to a
    // quote there, and its own script string ends where the layer ends it.
    for (char32_t live : {U'"', U'&', U'<', U'>', U'\''}) EXPECT_EQ(address.find(live), std::u32string::npos);
    const std::u32string call = U"'" + address + U"')";
    at = 0;
    ASSERT_TRUE(ReadJsString(call, at, jump)) << line;
    EXPECT_EQ(U")", call.substr(at));
    EXPECT_EQ(c.read, jump);
  }
}

// Settings and the title with a lead byte before a quote, a bracket, an ampersand or at the end,
// in the start page's attributes (double and single quoted) and text: read as a browser reads
// the page, each line is the template's with the text as a browser reads what was typed, and
// the text brings no quote, bracket or ampersand of its own.
TEST_F(HostileText, StartPageValuesWithALoneLeadByteReadBackAsTyped) {
  const std::vector<std::string> tmpl = {"<p title=\"$TITLE\">$USER|$FONT-HONBUN</p>",
                                         "<Font color=\"$FONT-TITLE\"><i class='$FONT-MENU'>"};
  WriteFile(root + "/User/dm/HTML/StartO.htm", tmpl[0] + "\r\n" + tmpl[1] + "\r\n");
  for (const std::string lead : {"\x81", "\x9F", "\xE0", "\xFC"})
    for (const std::string after : {"'", "\"", "<", ">", "&", ""}) {
      const std::string typed = "x" + lead + after;
      const std::u32string read = U"x\uFFFD" + Ascii(after);
      SCOPED_TRACE(testing::PrintToString(typed));
      OmbraneRun run;
      Prepare(run);
      for (int field : {32, 35, 36}) run.ArSite[field] = typed;
      std::string msg;
      ASSERT_TRUE(site_generator::FukuseiSozai(run, 9, "dm", "ns0003", typed, "HTML", "index.htm", msg)) << msg;
      const std::string page = ReadFile(root + "/User/ns0003/index.htm");
      std::vector<std::u32string> lines;
      for (size_t at = 0, end; (end = page.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(PageReads(page.substr(at, end - at)));
      ASSERT_EQ(2u, lines.size()) << page;
      const std::u32string want[2] = {U"<p title=\"" + read + U"\">ns0003|" + read + U"</p>",
                                      U"<Font color=\"" + read + U"\"><i class='" + read + U"'>"};
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(want[i], Unentity(lines[i])) << page;
        // The quotes and brackets the browser meets are the template's own, and every ampersand
        // begins an entity.
        const std::u32string own = Ascii(tmpl[i]);
        for (char32_t live : {U'"', U'\'', U'<', U'>'})
          EXPECT_EQ(std::count(own.begin(), own.end(), live), std::count(lines[i].begin(), lines[i].end(), live))
              << page;
        for (size_t at = lines[i].find(U'&'); at != std::u32string::npos; at = lines[i].find(U'&', at + 1))
          EXPECT_TRUE(StartsEntity(lines[i], at)) << page;
      }
    }
}

// Placeholders of the page template and the heading built from the settings.
TEST_F(HostileText, StartPageSettingsAreEscaped) {
  auto& A = r.ArSite;
  A[8] = "<svg onload=alert(1)>";
  A[169] = "<img src=x onerror=alert(2)>";
  A[14] = "javascript:alert(3)";
  A[32] = "#fff\"><script>alert(4)</script>";
  A[31] = "jav&#x61;script:alert(5)";
  A[276] = "1\" onload=\"alert(6)";
  A[277] = "2";
  A[271] = "1";
  A[278] = "x\" onload=\"alert(7)";
  A[33] = "red\"><script>alert(8)</script>";
  A[272] = "red;\"><script>alert(9)</script>";
  A[77] = "90%\"><script>alert(10)</script>";
  A[10] = "<p>本文</p><script>alert(11)</script>";
  const std::vector<std::string> tmpl = {
      "<TITLE>$TITLE</TITLE>",
      "<BODY$BACKGROUND>",
      "<p>$MIDASHI</p>",
      "<H1><Font color=\"$FONT-TITLE\">T</Font></H1>",
      "<div style=\"color:$BGCOLOR-MENU; $HAIKEI-TITLE; font-size:$FTSIZE\">",
      "<DIV class=com>",
      "$HONBUN",
      "<p>$USER</p>",
  };
  std::string text;
  for (const auto& l : tmpl) text += l + "\r\n";
  WriteFile(root + "/User/dm/HTML/StartO.htm", text);
  std::string msg;
  ASSERT_TRUE(site_generator::FukuseiSozai(r, 9, "dm", "ns0003", "<script>alert(12)</script>'x",
                                           "HTML", "index.htm", msg))
      << msg;
  const std::string page = ReadFile(root + "/User/ns0003/index.htm");
  for (const char* p : {
           "<TITLE>&lt;script&gt;alert(12)&lt;/script&gt;&#39;x</TITLE>\r\n",
           "<BODY BackGround=\"/Usr/ns0003/Images/x%22%20onload=%22alert%287%29\">\r\n",
           "<p><a href=\"\" target=_top><Font color=\"#fff&quot;&gt;&lt;script&gt;alert(4)&lt;/script&gt;\">"
           "&lt;svg onload=alert(1)&gt;</font></a>　<small>&lt;img src=x onerror=alert(2)&gt;</small></p>\r\n",
           "<a href=\"\" target=_top><img src=\"\" border=0 width=\"1&quot; onload=&quot;alert(6)\" "
           "height=\"2\"></a><H1><Font color=\"#fff&quot;&gt;&lt;script&gt;alert(4)&lt;/script&gt;\">T</Font></H1>\r\n",
           // A colour or size setting in a style passes only as a value of its grammar.
           "<div style=\"color:; BACKGROUND-IMAGE:url(); font-size:\">\r\n",
           "<DIV class=com style=\" BACKGROUND-COLOR:;\">\r\n",
           "<p>本文</p>",
           "<p>ns0003</p>\r\n"})
    EXPECT_TRUE(Holds(page, p)) << p << "\n--- page:\n" << page;
  ExpectNothingLive(page, "page");
  EXPECT_FALSE(Holds(page, " onload=\"")) << page;
}

// The start page's body holds a member's HTML at level 3: the tag filter judges it on the
// parser's tree. No style loads anything (no function but the colour ones), XHTML breaks are
// breaks, a typed "&LT;" stays a typed character and the member's references stay as written.
TEST_F(HostileText, StartPageBodyIsJudgedOnTheParsersTree) {
  struct Case {
    const char* body;
    const char* shown;  // what the page holds
  } cases[] = {
      {"<div style=\"background-image:image-set('//h.example/x.png' 1x)\">s</div>",
       "&LT;div style=\"background-image:image-set('//h.example/x.png' 1x)\"&GT;s&LT;/div&GT;"},
      {"<p style=\"background:-webkit-image-set(url(//h.example/x.png) 1x)\">s</p>",
       "&LT;p style=\"background:-webkit-image-set(url(//h.example/x.png) 1x)\"&GT;s&LT;/p&GT;"},
      {"<span style=\"color:rgba(0,0,0,.5);position:fixed\">c</span>", "<span style=\"color:rgba(0,0,0,.5)\">c</span>"},
      {"a<br/>b<HR/>c", "a<br>b<HR>c"},
      {"x &LT;b&GT; y", "x &lt;b&gt; y"},
      {"<a href=\"http://example.jp/?a=1&amp;b=2\" title=\"&copy;\">&nbsp;l</a>",
       "<a href=\"http://example.jp/?a=1&amp;b=2\" title=\"&copy;\">&nbsp;l</a>"},
      {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
       "&LT;noscript&GT;&LT;p title=\"&LT;/noscript&GT;&LT;img src=x onerror=alert(1)&GT;\"&GT;&LT;/noscript&GT;"},
  };
  WriteFile(root + "/User/dm/HTML/StartO.htm", "<BODY>\r\n$HONBUN\r\n</BODY>\r\n");
  for (const Case& c : cases) {
    r.ArSite[10] = c.body;
    std::string msg;
    ASSERT_TRUE(site_generator::FukuseiSozai(r, 9, "dm", "ns0003", "t", "HTML", "index.htm", msg)) << msg;
    const std::string page = ReadFile(root + "/User/ns0003/index.htm");
    EXPECT_TRUE(Holds(page, c.shown)) << c.shown << "\n--- page:\n" << page;
    ExpectNothingLive(page, "page");
    for (const char* loads : {"image-set(", "url("})
      EXPECT_FALSE(Holds(page, std::string("style=\"") + loads)) << page;
  }
}

// The whole road through the real program: a site whose settings, top-menu rows and content
// lists hold hostile text is generated (CM_GEN), its lists are written again (Whats), its
// template is rewritten (UpSite52), and its record is shown in the LIST and CM_END tables.
class HostileSite : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"hostilesite"};
  std::string root = testsupport::MakeInstallation(dir);

  std::string Result() const { return ReadFile(root + "/tmp/Dummy.sys"); }
  std::string Site(const std::string& rel) const { return ReadFile(root + "/User/ns0012/" + rel); }
  void Run(const std::string& command, const std::string& site = "ns0012",
           const std::string& sixth = "127.0.0.1") {
    ASSERT_EQ(0, testsupport::RunProgram(testsupport::ProgramPath("Ombrane"),
                                         {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm",
                                          command, site, sixth})
                     .exitCode);
  }
  // Sets fields (numbered from 1) of the record with the key in a register of site records.
  void Patch(const std::string& path, const std::string& key, const std::map<int, std::string>& set) {
    const std::string text = "\n" + ReadFile(path);
    size_t at = text.find("\n" + key + "\t");
    ASSERT_NE(std::string::npos, at) << key;
    ++at;
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    std::vector<std::string> f;
    for (size_t p = 0;;) {
      size_t tab = line.find('\t', p);
      f.push_back(line.substr(p, tab == std::string::npos ? tab : tab - p));
      if (tab == std::string::npos) break;
      p = tab + 1;
    }
    for (const auto& [n, value] : set) {
      if (f.size() < static_cast<size_t>(n)) f.resize(static_cast<size_t>(n));
      f[static_cast<size_t>(n) - 1] = value;
    }
    ASSERT_TRUE(WriteFile(path, text.substr(1, at - 1) + Fields(f, f.size()) + text.substr(end)));
  }
};

// Settings that read as placeholders, through the real program: the pages and the settings
// table show them as typed, and only the template's own placeholders are replaced.
TEST_F(HostileSite, PlaceholderNamesInSettingsStayAsTyped) {
  Patch(root + "/User/dm/Data/MkSite.dat", "ns0012",
        {{9, "$PGMENTRY $USER"}, {10, "$TITLE \" onmouseover=\"alert(1)"}, {11, "$PGMENTRY"},
         {13, "$PGMENTRY@example.jp"}, {32, "$HONBUN"}, {38, "$MIDASHI"}, {169, "$HONBUN"}});
  Run("CM_GEN");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  const std::string page = Site("index.htm");
  // The heading is the site name (generation gives it the name), the page title stays.
  for (const char* p : {"<TITLE>$MIDASHI</TITLE>", "<Font color=\"$HONBUN\">$PGMENTRY $USER</font></a>　"
                        "<small>$HONBUN</small>", "<Font color=\"$HONBUN\">$MIDASHI</Font></H1>"})
    EXPECT_TRUE(Holds(page, p)) << p << "\n--- page:\n" << page;
  EXPECT_FALSE(Holds(page, "onmouseover=\"alert(1)\"")) << page;
  Run("CM_END");
  const std::string table = Result();
  for (const char* p : {"<td bgcolor=\"white\" colspan=2>$PGMENTRY $USER</td></tr>",
                        "<td bgcolor=\"white\" colspan=2>$PGMENTRY</td></tr>",
                        "<td bgcolor=\"white\"  colspan=2>$PGMENTRY@example.jp</td></tr>"})
    EXPECT_TRUE(Holds(table, p)) << p << "\n--- table:\n" << table;

  // The META lines that the site's own template takes from its record are template text for
  // every page made later: nothing in them reads as a placeholder or a marker there.
  Patch(root + "/User/ns0012/Data/MkSite.dat", "0001",
        {{286, "$HONBUN DATE_BEGIN a=b_c"}, {287, "class=main $RMENU <!-- _RMENU"}, {168, "0"},
         {288, "base target=_top class=main"}});
  Run("UpSite52");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  const std::string keywords = "<META content=\"&#36;HONBUN DATE&#95;BEGIN a=b_c\" name=keywords>\r\n";
  const std::string description =
      "<META content=\"class&#61;main &#36;RMENU &lt;!-- _RMENU\" name=description>\r\n";
  for (const char* file : {"HTML/StartO.htm", "index.htm"}) {
    const std::string text = Site(file);
    EXPECT_TRUE(Holds(text, keywords + description)) << file << "\n" << text;
    // A base tag with any attribute besides href and target is not written.
    EXPECT_FALSE(Holds(text, "<base target=_top")) << file << "\n" << text;
    EXPECT_TRUE(Holds(text, "</HTML>")) << file << "\n" << text;
  }
}

TEST_F(HostileSite, PagesAndTablesShowTheTextAsText) {
  Patch(root + "/User/dm/Data/MkSite.dat", "ns0012",
        {{9, "さくら<script>alert(1)</script>会"},
         {14, "javascript:alert(2)"},
         {169, "<img src=x onerror=alert(3)>"},
         {18, "更新<svg onload=alert(4)>"},
         {38, "<script>alert(5)</script>"},
         {11, "<i onclick=alert(6)>"},
         {13, "<b onclick=alert(7)>m@example.jp</b>"},
         {15, "<svg onload=alert(21)>説明"}});
  const std::string data = root + "/User/ns0012/Data/";
  testsupport::MakeDirs(data);
  const std::string sample = ReadFile(root + "/User/dm/Data/TopMenu.dat");
  WriteFile(data + "TopMenu.dat",
            sample + Row({"1", "<svg onload=alert(8)>", "http://h/\"onmouseover=\"alert(9)", "", "",
                          "", "9", "9", "on", "on", "通常"}) +
                "\r\n" +
                Row({"2", "<b onmouseover=alert(10)>M</b>", "", "", "", "", "9", "9", "on", "on",
                     "メニュー"}) +
                "\r\n" +
                Row({"2", "<img src=x onerror=alert(11)>", "", "Kaisoku');alert(12);('", "", "",
                     "9", "9", "on", "on", "サブメニュー"}) +
                "\r\n" +
                Row({"2", "x", "", "javascript:alert(13)", "", "", "9", "9", "on", "on",
                     "サブメニュー"}) +
                "\r\n");
  WriteFile(data + "U-Whats.dat", "0009\" onmouseover=\"alert(14)\t\t2026/12/11\t<svg onload=x(15)>\r\n" +
                                      ReadFile(root + "/User/dm/Data/U-Whats.dat"));
  WriteFile(data + "U-Column.dat", "0009\t\t2026/12/11\t<img src=x onerror=>\r\n" +
                                       ReadFile(root + "/User/dm/Data/U-Column.dat"));
  WriteFile(data + "U-Gyouji.dat", "0009\t2027/01/01\t2027/01/01\t10:00\t<script>x(17)</script>\r\n" +
                                       ReadFile(root + "/User/dm/Data/U-Gyouji.dat"));

  Run("CM_GEN");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  for (const char* page : {"index.htm", "HTML/index1.png"}) {
    SCOPED_TRACE(page);
    const std::string text = Site(page);
    ExpectNothingLive(text, page);
    for (const char* p :
         {"<TITLE>&lt;script&gt;alert(5)&lt;/script&gt;</TITLE>",
          "<a href=\"\" target=_top><Font color=\"#ffffff\">さくら&lt;script&gt;alert(1)&lt;/script&gt;会"
          "</font></a>　<small>&lt;img src=x onerror=alert(3)&gt;</small>",
          "<a href=\"http://h/&quot;onmouseover=&quot;alert(9)\"><Font color=\"#ffffff\">&lt;svg onload=alert(8)&gt;",
          "<b>&lt;b onmouseover=alert(10)&gt;M&lt;/b&gt;</b>",
          "\tPopMenuItem.push(\"\\x26lt;img src=x onerror=alert(11)\\x26gt;\", "
          "\"Kaisoku\\\\x27);alert(12);(\\\\x27\");\r\n\tPopMenuItem.push(\"x\", \"\");\r\n",
          "onclick=\\\"UrlJump('\" + PopMenuItem[url] + \"')\\\"\";"})
      EXPECT_TRUE(Holds(text, p)) << p << "\n--- page:\n" << text;
  }
  // The about texts: the description is text in them, the texts around it stay markup.
  const std::string about = Site("Data/U-About.dat");
  EXPECT_TRUE(Holds(about, "0001\t&lt;svg onload=alert(21)&gt;説明\r\n0002\tメンバー用のパスワードは  <br><br><b>"))
      << about;
  ExpectNothingLive(about, "U-About.dat");
  const std::string level1 = Site("HTML/index1.png");
  for (const char* p :
       {"SYSKEY=0009&quot; onmouseover=&quot;alert(14)\"><Font color=\"#003366\">12/11 &lt;svg onload=x(15)&gt;",
        "SYSKEY=0009\"><Font color=\"#003366\">12/11 &lt;img src=x onerror=&gt;",
        "SYSKEY=0009\"><Font color=\"#003366\">01/01 &lt;script&gt;x(17)&lt;/scrip",
        ">更新&lt;svg onload=alert(4)&gt;</font></a>"})
    EXPECT_TRUE(Holds(level1, p)) << p << "\n--- page:\n" << level1;

  // A new what's-new line, written again by the command of the list.
  WriteFile(data + "U-Whats.dat", "0010\t\t2026/12/12\t<svg onload=x(18)>\r\n");
  Run("Whats");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  EXPECT_TRUE(Holds(Site("HTML/index1.png"), "12/12 &lt;svg onload=x(18)&gt;</font>"));
  ExpectNothingLive(Site("HTML/index1.png"), "after Whats");

  // The META lines and the base tag of the site's template, from the site's own record.
  Patch(data + "MkSite.dat", "0001",
        {{286, "k\"><script>alert(19)</script>"}, {287, "d' onx='y"}, {288, "<script>alert(20)</script>"}});
  Run("UpSite52");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  std::string tmpl = Site("HTML/StartO.htm");
  EXPECT_TRUE(Holds(tmpl, "<META content=\"k&quot;&gt;&lt;script&gt;alert(19)&lt;/script&gt;\" name=keywords>\r\n"))
      << tmpl;
  EXPECT_TRUE(Holds(tmpl, "<META content=\"d&#39; onx=&#39;y\" name=description>\r\n")) << tmpl;
  ExpectNothingLive(tmpl, "template");
  Patch(data + "MkSite.dat", "0001", {{286, ""}, {287, ""}, {288, "base target=_top"}});
  Run("UpSite52");
  EXPECT_TRUE(Holds(Site("HTML/StartO.htm"), "<BODY$BACKGROUND>\r\n<base target=_top>\r\n")) << Site("HTML/StartO.htm");
  // Only one base tag of an http, https or relative href (and a target): anything else is not
  // written, and the earlier base line stays.
  for (const char* tag : {"<base href=\"..\" style=\"position:fixed\" onmouseover=\"alert(5950)\">",
                          "<base href='..' onclick='alert(5960)' onmouseover=alert(5960) x>",
                          "<base href=\"javascript:alert(1)//\">", "<base href=\"data:text/html,x\">",
                          "<base href=\"/\"><script>alert(1)</script>", "<BASE HREF=\"ftp://h/\">"}) {
    Patch(data + "MkSite.dat", "0001", {{288, tag}});
    Run("UpSite52");
    for (const char* file : {"HTML/StartO.htm", "index.htm"}) {
      const std::string text = Site(file);
      EXPECT_EQ(0, foundation::PosNoCase("<base href", text)) << tag << " " << file;
      EXPECT_FALSE(Holds(text, "alert(59")) << tag << " " << file;
      EXPECT_TRUE(Holds(text, "<base target=_top>\r\n")) << tag << " " << file;
    }
    for (const char* part : {"alert(1)", "javascript", "data:", "ftp:"})
      EXPECT_FALSE(Holds(Site("HTML/StartO.htm"), part)) << tag;
  }
  Patch(data + "MkSite.dat", "0001", {{288, "<BASE HREF=\"https://h/a/\" target=main>"}});
  Run("UpSite52");
  EXPECT_TRUE(Holds(Site("index.htm"), "<BASE HREF=\"https://h/a/\" target=main>\r\n")) << Site("index.htm");
  // A base line that an earlier setting left in the template, and that would be refused now,
  // goes at the next update, whether the setting is empty now or names a base of its own.
  for (const char* now : {"", "base target=_top"}) {
    for (const char* left : {"<base href=\"javascript:alert(5970)//\">", "<BASE HREF=\"//evil.example/\" onclick=alert(5970)>",
                             "  <base href=\"data:text/html,x\" target=_top>  "}) {
      std::string earlier = Site("HTML/StartO.htm");
      const size_t body = earlier.find("<BODY$BACKGROUND>\r\n");
      ASSERT_NE(std::string::npos, body) << earlier;
      earlier.insert(body + 19, std::string(left) + "\r\n");
      testsupport::WriteFile(root + "/User/ns0012/HTML/StartO.htm", earlier);
      Patch(data + "MkSite.dat", "0001", {{288, now}});
      Run("UpSite52");
      for (const char* file : {"HTML/StartO.htm", "index.htm"}) {
        const std::string text = Site(file);
        EXPECT_FALSE(Holds(text, "5970")) << now << " " << left << " " << file << "\n" << text;
        EXPECT_FALSE(Holds(text, "data:text")) << now << " " << left << " " << file << "\n" << text;
      }
    }
  }

  // The settings tables that the applicant and the operator read.
  Run("LIST");
  std::string list = Result();
  EXPECT_TRUE(Holds(list, "<tr><td>09</td><td>さくら&lt;script&gt;alert(1)&lt;/script&gt;会</td></tr>\r\n"))
      << list;
  EXPECT_TRUE(Holds(list, "<tr><td>13</td><td>&lt;b onclick=alert(7)&gt;m@example.jp&lt;/b&gt;</td></tr>\r\n"));
  ExpectNothingLive(list, "LIST");
  Run("CM_END");
  std::string table = Result();
  for (const char* p : {"<td bgcolor=\"white\" colspan=2>さくら&lt;script&gt;alert(1)&lt;/script&gt;会</td></tr>",
                        "<td bgcolor=\"white\" colspan=2>&lt;i onclick=alert(6)&gt;</td></tr>",
                        "<td bgcolor=\"white\"  colspan=2>&lt;b onclick=alert(7)&gt;m@example.jp&lt;/b&gt;</td></tr>"})
    EXPECT_TRUE(Holds(table, p)) << p << "\n--- table:\n" << table;
  ExpectNothingLive(table, "CM_END");

  // The board and the site-information entries set up again from hostile titles, colour and
  // list count: their labels and title items show them as text.
  Patch(data + "MkSite.dat", "0001",
        {{7, "情報<img src=x onerror=alert(22)>"}, {44, "左側"}, {81, "掲示板<script>alert(23)</script>"},
         {82, "#eee\" onclick=\"alert(26)"}, {83, "red\"><svg onload=alert(24)>"},
         {84, "7<b onclick=alert(25)>"}});
  Run("UpBBSSimple");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  Run("UpCGI");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  const std::map<std::string, std::vector<std::string>> entries = {
      {"NSBBS-ST.ext",
       {"\tLabel\t\t新しい順に、7&lt;b onclick=alert(25)&gt; 件を表示します\t",
        "006\tSystem\t\t#eee&quot; onclick=&quot;alert(26)\t\t\t391\t"}},
      {"NSBBS-SU.ext", {"001\tLabel\t\t掲示板&lt;script&gt;alert(23)&lt;/script&gt;\t20\t"}},
      {"BBS-SO.ext", {"<font color=red&quot;&gt;&lt;svg&#32;onload&#61;alert(24)&gt;>$HEADER</font>"}},
      {"MbAbout.ext",
       {"001\tLabel\t\t情報&lt;img src=x onerror=alert(22)&gt;\t20\t",
        "003\tSystem\t\t<Center>情報&lt;img src=x onerror=alert(22)&gt;</Center>\t\t\t732\t"}}};
  for (const auto& [file, present] : entries) {
    const std::string text = Site("Entry/" + file);
    for (const std::string& p : present) EXPECT_TRUE(Holds(text, p)) << file << ": " << p << "\n" << text;
    ExpectNothingLive(ShownLines(text), file);
  }
}

// The lines of a file's bytes, without their CR LF.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The page text as a browser reads the references that the writers use.
std::string Decoded(std::string text) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&#36;", "$"}, {"&#37;", "%"}, {"&#38;", "&"}, {"&quot;", "\""}, {"&#39;", "'"},
           {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}, {"&amp;", "&"}})
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

// Settings copied into a generated site's form, rendered by the form engine: generation copies a
// model form whose labels, input, button and System item take settings that name the engine's
// placeholders, and Lantrel renders the copy over a record. Nothing in them is replaced (no
// installation path, no sender address, no item's value, no argument, no record's field); the
// labels show each as typed, also through an item reference to the System item.
TEST_F(HostileSite, CopiedSettingsAreNotExpandedByTheFormEngine) {
  const std::map<int, std::string> settings = {
      {18, "$SETUP"}, {19, "$SYSMAIL"}, {20, "$1"}, {21, "&1"}, {40, "%TITLE"},
      {41, "$SETUP&1%TITLE$1"}, {13, "$SYSMAIL@x"}, {76, "1"}};
  Patch(root + "/User/dm/Data/MkSite.dat", "ns0012", settings);
  // The model's notices form (its record variables %KEY, %DATE and %TITLE) with the settings'
  // lines before its cell block.
  std::vector<std::string> model = Lines(ReadFile(root + "/User/dm/Entry/Whats.ext"));
  const size_t gnum = 8;
  ASSERT_EQ(0u, model.at(gnum).rfind("GNUM", 0));
  model.insert(model.begin() + gnum,
               {"009\tLabel\t\t[$CONT1]\t20\t\t200\tTOP\t1\t",
                "010\tLabel\t\t[$CONT2]\t20\t\t200\tTOP\t1\t",
                "011\tLabel\t\t[$CONT3]\t20\t\t200\tTOP\t1\t",
                "012\tLabel\t\t$CONT4\t20\t\t200\tTOP\t1\t",
                "013\tLabel\t\t[$CONT5]\t20\t\t200\tTOP\t1\t",
                "014\tLabel\t\t<b title=\"$CONT6\">[$CONT6]</b>\t20\t\t200\tTOP\t1\t",
                "015\tText\t\t$CONT1\t20\t\t0\tTOP\t1\t", "016\tSubmit\t\t$CONT4\t\t\t0\tTOP\t1\t",
                "017\tSystem\t\t$KRMAIL\t\t\t0\t", "018\tLabel\t\t[$17]\t20\t\t200\tTOP\t1\t"});
  std::string text;
  for (const std::string& line : model) text += line + "\r\n";
  ASSERT_TRUE(WriteFile(root + "/User/dm/Entry/Whats.ext", text));
  Run("CM_GEN");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  ASSERT_TRUE(WriteFile(root + "/User/ns0012/Data/Whats.dat", ReadFile(root + "/User/dm/Data/Kokuchi.dat")));
  testsupport::InstallPrograms(root);
  const auto result = testsupport::RunProgram(
      testsupport::ProgramPath("Lantrel"),
      {"/vk/Ulvard.exe", "ns0012", "Data", "Whats", "tmp/Copied.htm", "Whats.dat", "Whats", "", "",
       "-1", "", "0", "880", "-0", "-0", "KEY=", "", ""},
      root + "/Home/vk");
  ASSERT_EQ(0, result.exitCode);
  const std::string page = ReadFile(root + "/tmp/Copied.htm");
  const std::string firstTitle = Lines(ReadFile(root + "/User/dm/Data/Kokuchi.dat")).at(0).substr(16);
  ASSERT_TRUE(Holds(page, "REC:15-0001")) << page;  // the records were written
  // What each placeholder would have become.
  for (const std::string& expanded : {std::string("Setup.dat"), std::string("/Home/vk"),
                                      std::string("admin@localhost"), std::string("Ulvard"),
                                      std::string("[10]"), "[" + firstTitle.substr(0, 6)})
    EXPECT_FALSE(Holds(page, expanded)) << expanded << "\n--- page:\n" << page;
  const std::string shown = Decoded(page);
  for (const char* typed : {"[$SETUP]", "[$SYSMAIL]", "[$1]", ">&1<", "[%TITLE]", "[$SETUP&1%TITLE$1]",
                            "title=\"$SETUP&1%TITLE$1\"", "[$SYSMAIL@x]"})
    EXPECT_TRUE(Holds(shown, typed)) << typed << "\n--- page:\n" << page;
}

// The model site's own board forms, set up again from a board title, list count, colour and tag
// level that name the form engine's placeholders, and rendered by Lantrel over a posted article:
// the reply form's heading shows the title as typed, the list form's note holds the count as
// typed and the list is written with its own page size and tag level; no installation path and
// no argument stands in their place.
TEST_F(HostileSite, BoardSettingsInTheModelFormsAreNotExpanded) {
  Run("CM_GEN");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  const std::string data = root + "/User/ns0012/Data/";
  Patch(data + "MkSite.dat", "0001", {{81, "$SETUP&1%BODY$1"}, {84, "$1"}, {83, "%BODY"}, {80, "&1"}});
  Run("UpBBSSimple");
  ASSERT_EQ(0u, Result().rfind("OK(PGM)", 0)) << Result();
  const std::string list = Site("Entry/NSBBS-ST.ext");
  for (const char* line : {"\tLabel\t\t新しい順に、&#36;1 件を表示します\t", "\t$1\t\t\t820\t", "\t&#38;1\t\t\t260\t"})
    EXPECT_TRUE(Holds(list, line)) << line << "\n" << list;
  EXPECT_TRUE(Holds(Site("Entry/BBS-SO.ext"), "<font color=&#37;BODY>")) << Site("Entry/BBS-SO.ext");
  ASSERT_TRUE(WriteFile(data + "Board.dat", "0001\tREC-BODY\r\n"));
  testsupport::InstallPrograms(root);
  const struct {
    const char* entry;
    const char* typed;
  } forms[] = {{"NSBBS-SU", "$SETUP&1%BODY$1"}, {"NSBBS-ST", "Name=\"SYSKEYMAX\" Value=\"0001\""}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.entry);
    const auto result = testsupport::RunProgram(
        testsupport::ProgramPath("Lantrel"),
        {"/vk/Ulvard.exe", "ns0012", "Data", form.entry, "tmp/Board.htm", "Board.dat", form.entry, "",
         "", "-1", "", "0", "880", "-0", "-0", "KEY=", "", ""},
        root + "/Home/vk");
    ASSERT_EQ(0, result.exitCode);
    const std::string page = ReadFile(root + "/tmp/Board.htm");
    EXPECT_TRUE(Holds(Decoded(page), form.typed)) << form.typed << "\n--- page:\n" << page;
    for (const char* expanded : {"Setup.dat", "Ulvard"})
      EXPECT_FALSE(Holds(page, expanded)) << expanded << "\n--- page:\n" << page;
  }
}

// The answer's message line, which the front end shows in a page: an argument in it is text;
// the fixed texts and the OK and NG lines keep their bytes.
TEST_F(HostileSite, AnswersShowArgumentsAsText) {
  const struct {
    const char* command;
    std::string site, sixth, answer;
  } cases[] = {
      {"CM_12", "ns0012", "<svg onload=alert(1)>",
       "<!----- NG(PGM) ----->\r\nモデルサイト　該当なし: &lt;svg onload=alert(1)&gt;\r\n"},
      {"CM_12", "ns0012", "nosuch", "<!----- NG(PGM) ----->\r\nモデルサイト　該当なし: nosuch\r\n"},
      {"CM_GEN", "<b>x</b>/y", "127.0.0.1",
       "<!----- NG(PGM) ----->\r\nサイトユーザー名が不正です : &lt;b&gt;x&lt;/b&gt;/y\r\n"},
      {"CM_GEN", "ns9\"x", "127.0.0.1",
       "<!----- NG(PGM) ----->\r\nサイト生成不可 （該当なし）: ns9&quot;x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site + " " + c.sixth);
    Run(c.command, c.site, c.sixth);
    const std::string answer = Result();
    ASSERT_GE(answer.size(), c.answer.size()) << answer;
    EXPECT_EQ(c.answer, answer.substr(answer.size() - c.answer.size())) << answer;
  }
}

}  // namespace
