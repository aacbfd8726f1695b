// Page generation from templates, in process: small templates through the line rules, one case
// per rule edge, the page set of a site, and pages made again in a run.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/FaultSeam.h"
#include "platform/TextFile.h"
#include "site_generator/OmbraneRun.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/StartPage.h"
#include "support/TestSupport.h"

using site_generator::OmbraneRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Ends every line, the last one included, with CR LF, so {"a","b"} gives "a\r\nb\r\n" and an empty
// list gives an empty string; templates and expected pages are both built this way so byte
// comparisons line up.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// One line-rule case: a template, a change to the fixture's settings, the page name that also
// picks the level, the expected page lines, and the title handed to the generation.
struct RuleCase {
  const char* what;
  std::vector<std::string> tmpl;
  std::function<void(OmbraneRun&)> setup;
  std::string page;
  std::vector<std::string> expected;
  // Cases that leave the title out use this one, which is also the title the fixture's Page uses
  // by default.
  std::string title = "題名";
};

// Today as "$DATE" writes it.
std::string Today() {
  const platform::LocalTime now = platform::Now();
  char today[16];
  // Gives a four-digit year and two-digit month and day with slashes, ten characters, so the
  // 16-byte buffer holds it with its terminating NUL.
  std::snprintf(today, sizeof today, "%04d/%02d/%02d", now.year, now.month, now.day);
  return today;
}

// The fixture builds a scratch tree in which "dm" holds the templates, data and documents and
// "ns0003" is the site whose pages are written; the run r carries every setting the generation
// reads.
class StartPage : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"startpage"};
  std::string root = dir / "root";
  // Shared by every call in a test, so settings a case changes must be put back before the next
  // case runs.
  OmbraneRun r;

  void SetUp() override {
    for (const char* d : {"User/dm/HTML", "User/dm/Data", "User/dm/Doc", "User/ns0003/HTML",
                          "User/ns0003/Data"})
      testsupport::MakeDirs(root + "/" + d);
    // The run's root, current site, site prefix and start page name are set before
    // DeriveStartPages is called on the run.
    r.arPath[0] = root;
    r.curUser = "ns0003";
    r.user_ns = "ns";
    r.html_start = "index.htm";
    site_generator::DeriveStartPages(r);
    // The cases read 14 as the heading's link, 32 as the title colour that "$FONT-TITLE" writes,
    // and 8 as the heading text.
    r.ArSite[14] = "http://h/Usr/ns0003/";
    r.ArSite[32] = "#fff";
    r.ArSite[8] = "見出し";
  }

  // The page that a one-template generation writes.
  std::string Page(const std::vector<std::string>& tmpl, const std::string& page = "index.htm",
                   int level = 9, const std::string& title = "題名") {
    // Each call replaces the template owner's StartO.htm, so the last template written is the one
    // read.
    WriteFile(root + "/User/dm/HTML/StartO.htm", Crlf(tmpl));
    std::string msg;
    // Arguments in order: level, template owner, site, title, template folder, page name, and the
    // message that carries the failure text shown when it fails.
    EXPECT_TRUE(site_generator::FukuseiSozai(r, level, "dm", "ns0003", title, "HTML", page, msg))
        << msg;
    // Level 9 pages land in the site folder itself and other levels in its HTML folder: index1.png
    // at level 1 is read from root/User/ns0003/HTML/index1.png.
    std::string path = root + "/User/ns0003/" + (level == 9 ? "" : "HTML/") + page;
    return ReadFile(path);
  }

  // Each case's page on the settings of the fixture changed by the case.
  void RunCases(const std::vector<RuleCase>& cases) {
    // Each setup may change ArSite, html_start or mbSitePos, so all three are saved first and
    // restored after the page is checked, keeping every case on the fixture's settings.
    for (const RuleCase& c : cases) {
      OmbraneRun::SiteRecord saved = r.ArSite;
      std::string html = r.html_start, pos = r.mbSitePos;
      c.setup(r);
      // The two public page names are generated at level 9 and every other name at level 1, which
      // is what separates the public-page and level-page cases.
      bool publicPage = c.page == "index.htm" || c.page == "indexi.htm";
      std::string page = Page(c.tmpl, c.page, publicPage ? 9 : 1, c.title);
      // The case's description is printed with a mismatch, so a failure names its rule.
      EXPECT_BYTES_EQ(Crlf(c.expected), page) << c.what;
      r.ArSite = saved;
      r.html_start = html;
      r.mbSitePos = pos;
    }
  }
};

TEST_F(StartPage, LineRules) {
  // For cases that run on the fixture's settings unchanged.
  auto none = [](OmbraneRun&) {};
  const std::string today = Today();
  std::vector<RuleCase> cases = {
      {"title pieces: three, then the last again",
       {"$TITLE", "[$TITLE]", "$TITLE", "$TITLE"},
       none,
       "index.htm",
       {"a", "[b]", "c", "c"},
       "a&nbsp;b&nbsp;c"},
      {"whole title", {"$TITLE", "$TITLE"}, none, "index.htm", {"題名", "題名"}},
      {"user", {"/Usr/$USER/x $USER"}, none, "index.htm", {"/Usr/ns0003/x ns0003"}},
      {"heading",
       {"<p>$MIDASHI</p>"},
       [](OmbraneRun& s) { s.ArSite[169] = "副"; },
       "index.htm",
       {"<p><a href=\"http://h/Usr/ns0003/\" target=_top><Font color=\"#fff\">見出し</font></a>　"
        "<small>副</small></p>"}},
      {"no heading with title display 0",
       {"<p>$MIDASHI</p>", "<H1>$FONT-TITLE</H1>"},
       [](OmbraneRun& s) {
         // Setting 271 to "0" empties "$MIDASHI", and "$FONT-TITLE" still gives the colour alone
         // although a title image is set in 31.
         s.ArSite[271] = "0";
         s.ArSite[31] = "t.gif";
       },
       "index.htm",
       {"<p></p>", "<H1>#fff</H1>"}},
      {"title image, table form with <br>",
       {"<H1>$FONT-TITLE<br>x</H1>after"},
       [](OmbraneRun& s) {
         // With an image in 31 and a width and height in 276 and 277, the heading line is wrapped
         // in a table holding the linked image, closed just before the template's </H1>; the text
         // after it is dropped.
         s.ArSite[31] = "t.gif";
         s.ArSite[276] = "10";
         s.ArSite[277] = "20";
       },
       "index.htm",
       {"<TABLE><TR><TD><a href=\"http://h/Usr/ns0003/\" target=_top><img src=\"t.gif\" border=0 "
        "width=\"10\" height=\"20\"></a><H1>#fff<br>x</TD></TABLE></H1>"}},
      {"login lines",
       {"a$LOGIN", "b"},
       [](OmbraneRun& s) { s.ArSite[167] = "0"; },
       "index.htm",
       {"b"}},
      {"login marker stays", {"a$LOGIN"}, none, "index.htm", {"a$LOGIN"}},
      {"login dropped by table top menu",
       {"a$LOGIN", "b"},
       [](OmbraneRun& s) { s.ArSite[274] = "1"; },
       "index.htm",
       {"b"}},
      {"right menu off",
       {"x <!-- _RMENU y", "<DIV class=frame>", "<DIV class=mainall>"},
       none,
       "index.htm",
       {"<!-- _RMENU_NG -->", "<DIV class=frameall>", "<DIV class=mainall>"}},
      {"right menu on",
       {"x <!-- _RMENU y", "<DIV class=frameall>", "<DIV class=mainall>"},
       [](OmbraneRun& s) { s.mbSitePos = "右側メニュー"; },
       "index.htm",
       {"<!-- _RMENU_OK -->", "<DIV class=frame>", "<DIV class=main>"}},
      {"left menu 0 drops main and content",
       {"<DIV class=main>", "<DIV class=content>", "k"},
       [](OmbraneRun& s) { s.ArSite[168] = "0"; },
       "index1.png",
       {"k"}},
      {"left menu 2 drops them from the public page",
       {"<DIV class=main>", "<DIV class=content>", "k"},
       [](OmbraneRun& s) { s.ArSite[168] = "2"; },
       "index.htm",
       {"k"}},
      {"left menu 2 keeps them on a level page",
       {"<DIV class=main>", "<DIV class=content>", "k"},
       [](OmbraneRun& s) { s.ArSite[168] = "2"; },
       "index1.png",
       {"<DIV class=main>", "<DIV class=content>", "k"}},
      {"column side becomes bottom",
       {"<DIV class=column id=side title=inside>"},
       none,
       "index.htm",
       {"<DIV class=column id=bottom title=inbottom>"}},
      {"backgrounds",
       {"<BODY$BACKGROUND>", "$HAIKEI-TITLE|$HAIKEI-SIDE|$HAIKEI-HONTAI",
        "$BGCOLOR-TITLE $BGCOLOR-MENU $BGCOLOR-HONBUN"},
       [](OmbraneRun& s) {
         // 278 is the body background image under the site's Images path; with it set,
         // "$BGCOLOR-TITLE" comes out empty in the expected line while 33 and 34 pass as they
         // stand.
         s.ArSite[278] = "t.jpg";
         s.ArSite[30] = "c30";
         s.ArSite[33] = "c33";
         s.ArSite[34] = "c34";
       },
       "index.htm",
       {"<BODY BackGround=\"/Usr/ns0003/Images/t.jpg\">",
        "BACKGROUND-IMAGE:url(/Usr/ns0003/Images/t.jpg)||", " c33 c34"}},
      {"top menu tag design",
       {"<DIV class=com>text after"},
       [](OmbraneRun& s) {
         // 272 and 279 become the colour and image in the style of the com DIV, and the rest of
         // that line after the tag is dropped.
         s.ArSite[272] = "#f00";
         s.ArSite[279] = "m.gif";
       },
       "index.htm",
       {"<DIV class=com style=\" BACKGROUND-COLOR:#f00; "
        "BACKGROUND-IMAGE:url(/Usr/ns0003/Images/m.gif)\">"}},
      {"top menu tag design in rgba()",
       {"<DIV class=com>text after"},
       [](OmbraneRun& s) { s.ArSite[272] = "rgba(10, 20, 30, 0.5)"; },
       "index.htm",
       {"<DIV class=com style=\" BACKGROUND-COLOR:rgba(10, 20, 30, 0.5);\">"}},
      {"top menu tag design in hsl() and #rrggbbaa",
       {"<DIV class=com>a", "$BGCOLOR-TITLE"},
       [](OmbraneRun& s) {
         // Colour values with spaces, a slash and percent signs pass whole, as does an eight-digit
         // hex value.
         s.ArSite[272] = "hsl(120 50% 40% / 80%)";
         s.ArSite[30] = "#11223344";
       },
       "index.htm",
       {"<DIV class=com style=\" BACKGROUND-COLOR:hsl(120 50% 40% / 80%);\">", "#11223344"}},
      {"top menu tag without design", {"<DIV class=com>t"}, none, "index.htm", {"<DIV class=com>t"}},
      {"a placeholder that a setting brings into a line is not replaced further on",
       {"<DIV class=com>t"},
       [](OmbraneRun& s) {
         // 272 names a placeholder whose setting is filled, yet the colour comes out empty rather
         // than "m".
         s.ArSite[272] = "$FONT-MENU";
         s.ArSite[35] = "m";
       },
       "index.htm",
       {"<DIV class=com style=\" BACKGROUND-COLOR:;\">"}},
      {"font size", {"$FTSIZE"}, [](OmbraneRun& s) { s.ArSite[77] = "abc"; }, "index.htm", {"90%"}},
      {"fonts",
       {"$FONT-MENU $FONT-HONBUN"},
       [](OmbraneRun& s) {
         // 35 and 36 are what "$FONT-MENU" and "$FONT-HONBUN" write.
         s.ArSite[35] = "m";
         s.ArSite[36] = "h";
       },
       "index.htm",
       {"m h"}},
      {"skipped blocks",
       {"a", "$HEADER_BEGIN", "top", "$HEADER_END", "b", "<!-- DATE_BEGIN -->", "d",
        "<!-- DATE_END -->", "c"},
       none,
       "index.htm",
       {"a", "b", "c"}},
      {"menus of the markers are empty until built",
       {"a", "$KANRI_END", "$RMENU", "b"},
       none,
       "index.htm",
       {"a", "b"}},
      {"body on the public page",
       {"<p>$HONBUN</p>"},
       [](OmbraneRun& s) { s.ArSite[10] = "本文"; },
       "index.htm",
       {"<p>本文</p>"}},
      {"the date after the body; a placeholder in the body text stays as written",
       {"<p>$HONBUN|$DATE</p>"},
       [](OmbraneRun& s) { s.ArSite[10] = "本文 $DATE"; },
       "index.htm",
       {std::string("<p>本文 $DATE|") + today + "</p>"}},
      {"no body on a level page",
       {"<p>$HONBUN</p>", "z"},
       [](OmbraneRun& s) { s.ArSite[10] = "本文"; },
       "index1.png",
       {"z"}},
      {"no body on the mobile public page",
       {"<p>$HONBUN</p>", "z"},
       [](OmbraneRun& s) { s.ArSite[10] = "本文"; },
       "indexi.htm",
       {"z"}},
      {"no body when the start page is not name.htm",
       {"<p>$HONBUN</p>", "z"},
       [](OmbraneRun& s) { s.html_start = "index.html"; },
       "index.htm",
       {"z"}},
  };
  // Each case runs on its own page, generated afresh from its template.
  RunCases(cases);
}

// A setting, a title or a body text that reads as a placeholder or a marker is a value: it
// stands in the page as written (escaped where it lands) and no later rule expands it again or
// acts on it, while the template's own placeholders are all replaced.
TEST_F(StartPage, ValuesAreNeverSearchedAgain) {
  const std::vector<RuleCase> cases = {
      {"a title colour that names the body, whose text would end the attribute",
       {"<Font color=\"$FONT-TITLE\">$HONBUN</Font>"},
       [](OmbraneRun& s) {
         // The title colour holds the body's placeholder name, and the body text holds quotes; the
         // colour is written as it stands and the body text lands in the page unchanged.
         s.ArSite[32] = "$HONBUN";
         s.ArSite[10] = "x\" onmouseover=\"alert(1)\" y=\"";
       },
       "index.htm",
       {"<Font color=\"$HONBUN\">x\" onmouseover=\"alert(1)\" y=\"</Font>"}},
      {"every placeholder of one line holds another's name",
       {"$USER|$TITLE|$MIDASHI|$BGCOLOR-TITLE|$BGCOLOR-MENU|$BGCOLOR-HONBUN|$FONT-MENU|$FONT-HONBUN|"
        "$FTSIZE|$HONBUN|$DATE"},
       [](OmbraneRun& s) {
         // Each setting names another line placeholder; the expected line shows every one written
         // once as literal text, while "$USER" and the template's own "$DATE" are still replaced.
         s.ArSite[8] = "$USER";
         s.ArSite[169] = "$TITLE";
         s.ArSite[32] = "$DATE";
         s.ArSite[14] = "$FTSIZE";
         s.ArSite[30] = "$MIDASHI";
         s.ArSite[33] = "$FONT-HONBUN";
         s.ArSite[34] = "$HONBUN";
         s.ArSite[35] = "$BGCOLOR-HONBUN";
         s.ArSite[36] = "$DATE";
         s.ArSite[77] = "$DATE%";
         s.ArSite[10] = "$USER$DATE";
       },
       "index.htm",
       {std::string("ns0003|$FONT-MENU|<a href=\"$FTSIZE\" target=_top><Font color=\"$DATE\">$USER"
                    "</font></a>　<small>$TITLE</small>|$MIDASHI|$FONT-HONBUN|$HONBUN|$BGCOLOR-HONBUN|"
                    "$DATE|$DATE%|$USER$DATE|") + Today()},
       "$FONT-MENU"},
      {"background images that name placeholders",
       {"<BODY$BACKGROUND>", "<p style=\"$HAIKEI-TITLE;$HAIKEI-SIDE;$HAIKEI-HONTAI\">"},
       [](OmbraneRun& s) {
         // The BODY attribute takes 278 as written, while 280 and 281, like 278, give an empty
         // url() in a style.
         s.ArSite[278] = "$HAIKEI-SIDE";
         s.ArSite[280] = "$HAIKEI-HONTAI";
         s.ArSite[281] = "$BACKGROUND";
       },
       "index.htm",
       {"<BODY BackGround=\"/Usr/ns0003/Images/$HAIKEI-SIDE\">",
        // In a style only an image file name passes: a "$" is none of its characters.
        "<p style=\"BACKGROUND-IMAGE:url();BACKGROUND-IMAGE:url();BACKGROUND-IMAGE:url()\">"}},
      {"markers in values neither drop the line nor end it",
       {"<p>$HONBUN</p>", "<H1 class=x>$TITLE</H1>", "<p>$USER</p>"},
       [](OmbraneRun& s) {
         // With 168 and 167 at "0", the lines of the case title holding "class=main" or "$LOGIN"
         // would be dropped, yet the title is escaped and its line stays.
         s.ArSite[168] = "0";
         s.ArSite[167] = "0";
         s.ArSite[10] = "$HEADER_BEGIN DATE_BEGIN $KANRI_END $RMENU";
       },
       "index.htm",
       {"<p>$HEADER_BEGIN DATE_BEGIN $KANRI_END $RMENU</p>",
        "<H1 class=x>class=main class=content $LOGIN &lt;!-- _RMENU</H1>", "<p>ns0003</p>"},
       "class=main class=content $LOGIN <!-- _RMENU"},
      {"the title image before a line whose title breaks: the table ends at the template's heading",
       {"<H1>$FONT-TITLE<br>$TITLE</H1>after"},
       [](OmbraneRun& s) {
         // The title colour "</H1>" must not end the image table early: the table still closes at
         // the template's own </H1>, and the title "<br>" is escaped.
         s.ArSite[31] = "t.gif";
         s.ArSite[32] = "</H1>";
       },
       "index.htm",
       {"<TABLE><TR><TD><a href=\"http://h/Usr/ns0003/\" target=_top><img src=\"t.gif\" border=0 >"
        "</a><H1>&lt;/H1&gt;<br>&lt;br&gt;</TD></TABLE></H1>"},
       "<br>"},
      {"a top-menu colour that names a marker",
       {"<DIV class=com>t", "<p>$FONT-MENU</p>"},
       [](OmbraneRun& s) {
         // A top-menu colour that holds marker text gives an empty colour, and neither 168 nor 274
         // drops the line for it.
         s.ArSite[272] = "$LOGIN class=main";
         s.ArSite[168] = "0";
         s.ArSite[274] = "1";
         s.ArSite[35] = "m";
       },
       "index.htm",
       {"<DIV class=com style=\" BACKGROUND-COLOR:;\">", "<p>m</p>"}},
  };
  RunCases(cases);
}

TEST_F(StartPage, MobileMarkupIsReduced) {
  // With blMobile set, the expected page shows the title colour in 30 moved into the BODY tag, the
  // DIV and span lines dropped, and a line holding "</DIV>|" turned into two <br> tags.
  r.blMobile = true;
  r.ArSite[30] = "#123";
  std::string page = Page({"<BODY$BACKGROUND>", "<DIV class=x>drop</DIV>", "a</DIV>|b",
                           "<span>x</span>", "keep"},
                          "indexi.htm");
  EXPECT_BYTES_EQ(Crlf({"<BODY bgcolor=\"#123\">", "a<br><br>b", "keep"}), page);
}

TEST_F(StartPage, MessageLineTakesTheFirstCoveringEntry) {
  // Each MsgLine.dat line is a document name, a tab and a range or a comma list; span (1-5) and
  // three (3) both cover ns0003, and span's text is expected because its line comes first.
  WriteFile(root + "/User/dm/Data/MsgLine.dat", "span\t1-5\r\nthree\t3\r\nlist\t2,4\r\n");
  WriteFile(root + "/User/dm/Doc/span.txt", "S1\r\nS2\r\n");
  WriteFile(root + "/User/dm/Doc/three.txt", "T\r\n");
  WriteFile(root + "/User/dm/Doc/list.txt", "L\r\n");
  // The marker line is replaced by the document's text and keeps a line end of its own, hence the
  // empty line before "b".
  EXPECT_BYTES_EQ("S1\r\nS2\r\n\r\nb\r\n", Page({"x $MSGLINE", "b"}));
  // A second site whose number is covered only by the list entry 2,4.
  r.curUser = "ns0004";
  testsupport::MakeDirs(root + "/User/ns0004");
  std::string msg;
  WriteFile(root + "/User/dm/Data/MsgLine.dat", "list\t2,4\r\n");
  ASSERT_TRUE(site_generator::FukuseiSozai(r, 9, "dm", "ns0004", "", "HTML", "index.htm", msg));
  EXPECT_BYTES_EQ("L\r\n\r\nb\r\n", ReadFile(root + "/User/ns0004/index.htm"));
  // No covering entry: the marker line stays.
  WriteFile(root + "/User/dm/Data/MsgLine.dat", "span\t10-20\r\n");
  EXPECT_BYTES_EQ("x $MSGLINE\r\nb\r\n", Page({"x $MSGLINE", "b"}));
}

TEST_F(StartPage, SitesOwnTemplateWins) {
  // A StartO.htm in the site's own HTML folder is used instead of the template owner's, for the
  // public page and a level page alike.
  WriteFile(root + "/User/ns0003/HTML/StartO.htm", "own\r\n");
  EXPECT_BYTES_EQ("own\r\n", Page({"model"}));
  EXPECT_BYTES_EQ("own\r\n", Page({"model"}, "index1.png", 1));
}

TEST_F(StartPage, FailedPageKeepsTheOldOne) {
  WriteFile(root + "/User/ns0003/index.htm", "old\r\n");
  WriteFile(root + "/User/dm/HTML/StartO.htm", "new\r\n");
  // The first rename fails; the old bytes expected afterwards show the page is replaced only
  // through that rename.
  platform::FailNth(platform::FaultStep::Rename, 1);
  std::string msg;
  EXPECT_FALSE(site_generator::FukuseiSozai(r, 9, "dm", "ns0003", "", "HTML", "index.htm", msg));
  // Resets the fault so later file steps in this process run normally.
  platform::FailNth(platform::FaultStep::Rename, 0);
  EXPECT_EQ("Cannot Write: " + root + "/User/ns0003/index.htm", msg);
  EXPECT_EQ("old\r\n", ReadFile(root + "/User/ns0003/index.htm"));
  // A missing template: nothing is written.
  std::system(("rm -f '" + root + "/User/dm/HTML/StartO.htm'").c_str());
  EXPECT_FALSE(site_generator::FukuseiSozai(r, 9, "dm", "ns0003", "", "HTML", "index.htm", msg));
  // The read message has a space before its colon, unlike the write message.
  EXPECT_EQ("Cannot Read : " + root + "/User/dm/HTML/StartO.htm", msg);
}

TEST_F(StartPage, OnePagePerEnabledLevel) {
  WriteFile(root + "/User/dm/HTML/StartO.htm", "p\r\n");
  // Level 1 on and level 3 off; the expected files include level 0 as well, each with a mobile "i"
  // twin since blMobilePages is on.
  r.arUserLevel[1].enabled = true;
  r.arUserLevel[3].enabled = false;
  r.blMobilePages = true;
  std::string msg;
  ASSERT_TRUE(site_generator::MakeStartPage(r, "ns0003", msg)) << msg;
  for (const char* f : {"index.htm", "indexi.htm", "HTML/index0.png", "HTML/indexi0.png",
                        "HTML/index1.png", "HTML/indexi1.png"})
    EXPECT_TRUE(testsupport::Exists(root + "/User/ns0003/" + f)) << f;
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0003/HTML/index3.png"));
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0003/HTML/index9.png"));
  // MakeStartPage is expected to leave blMobile off after making the mobile pages.
  EXPECT_FALSE(r.blMobile);
}

unsigned long long InodeOf(const std::string& path) {
  struct stat st {};
  // Zero stands for a path that cannot be stat'ed, which is why the test asserts a nonzero inode
  // first.
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A generated file that the run makes again with the bytes it already wrote stays the file it
// is (a site generation makes its pages twice); other bytes, a file changed by someone else
// meanwhile, or a file of an earlier run are written anew.
TEST_F(StartPage, GeneratedFileWrittenAgainWithTheSameBytesStays) {
  const std::string page = root + "/User/ns0003/HTML/index1.png";
  // A file that stays keeps its inode, so comparing inodes tells whether a write made a new file.
  ASSERT_TRUE(site_generator::WriteGenerated(r, page, "one\r\n"));
  const unsigned long long first = InodeOf(page);
  ASSERT_NE(0u, first);
  ASSERT_TRUE(site_generator::WriteGenerated(r, page, "one\r\n"));
  EXPECT_EQ(first, InodeOf(page));
  // Spelt otherwise, the path names the same file.
  ASSERT_TRUE(site_generator::WriteGenerated(r, root + "/user/NS0003/html/INDEX1.PNG", "one\r\n"));
  EXPECT_EQ(first, InodeOf(page));
  EXPECT_BYTES_EQ("one\r\n", ReadFile(page));
  ASSERT_TRUE(site_generator::WriteGenerated(r, page, "two\r\n"));
  EXPECT_BYTES_EQ("two\r\n", ReadFile(page));
  // Another writer's bytes in between make the same bytes as before be written again.
  WriteFile(page, "theirs\r\n");
  ASSERT_TRUE(site_generator::WriteGenerated(r, page, "two\r\n"));
  EXPECT_BYTES_EQ("two\r\n", ReadFile(page));
  // A file of an earlier run is written anew, whatever it holds.
  const std::string older = root + "/User/ns0003/index.htm";
  WriteFile(older, "same\r\n");
  const unsigned long long before = InodeOf(older);
  // This file was not written through WriteGenerated in the run, so it is replaced although its
  // bytes match.
  ASSERT_TRUE(site_generator::WriteGenerated(r, older, "same\r\n"));
  EXPECT_NE(before, InodeOf(older));
  EXPECT_BYTES_EQ("same\r\n", ReadFile(older));
}

TEST_F(StartPage, PagesMadeTwiceInARunAreWrittenOnce) {
  WriteFile(root + "/User/dm/HTML/StartO.htm", "<p>$USER</p>\r\n");
  r.arUserLevel[1].enabled = true;
  std::string msg;
  // The first run writes the public page and the level 0 and level 1 pages.
  ASSERT_TRUE(site_generator::MakeStartPage(r, "ns0003", msg)) << msg;
  const char* pages[] = {"index.htm", "HTML/index0.png", "HTML/index1.png"};
  unsigned long long inodes[3];
  for (int i = 0; i < 3; ++i) inodes[i] = InodeOf(root + "/User/ns0003/" + pages[i]);
  // A second generation with the same template and settings leaves every page's inode unchanged.
  ASSERT_TRUE(site_generator::MakeStartPage(r, "ns0003", msg)) << msg;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(inodes[i], InodeOf(root + "/User/ns0003/" + pages[i])) << pages[i];
  // A template changed in between makes the pages anew.
  WriteFile(root + "/User/dm/HTML/StartO.htm", "<p>$USER!</p>\r\n");
  ASSERT_TRUE(site_generator::MakeStartPage(r, "ns0003", msg)) << msg;
  EXPECT_BYTES_EQ("<p>ns0003!</p>\r\n", ReadFile(root + "/User/ns0003/index.htm"));
}

TEST_F(StartPage, ColourPatterns) {
  // Each line holds a pattern number, a name and eight colours, tab-separated.
  WriteFile(root + "/User/dm/Data/Haishoku.dat",
            "1\t青\ta\tb\tc\td\te\tf\tg\th\r\n2\t赤\tA\tB\tC\tD\tE\tF\tG\tH\r\n");
  r.ArSite[9] = "名前";
  std::string msg;
  // Pattern 2's colours go in column order to settings 30, 32, 166, 74, 33, 35, 34 and 36, and
  // setting 9 is copied into 38.
  ASSERT_TRUE(site_generator::SetStartDesign(r, "2", msg));
  EXPECT_EQ("A", r.ArSite[30]);
  EXPECT_EQ("B", r.ArSite[32]);
  EXPECT_EQ("C", r.ArSite[166]);
  EXPECT_EQ("D", r.ArSite[74]);
  EXPECT_EQ("E", r.ArSite[33]);
  EXPECT_EQ("F", r.ArSite[35]);
  EXPECT_EQ("G", r.ArSite[34]);
  EXPECT_EQ("H", r.ArSite[36]);
  EXPECT_EQ("名前", r.ArSite[38]);
  ASSERT_TRUE(site_generator::SetStartDesign(r, "x", msg));  // not a number: pattern 1
  EXPECT_EQ("a", r.ArSite[30]);
  // A pattern number with no line fails and leaves the colours as they were.
  EXPECT_FALSE(site_generator::SetStartDesign(r, "10", msg));
  EXPECT_EQ("a", r.ArSite[30]);
  ASSERT_TRUE(site_generator::SetStartDesign(r, "0", msg));  // pattern 0 empties the colours
  EXPECT_EQ("", r.ArSite[30]);
  EXPECT_EQ("", r.ArSite[36]);
  // With 57 holding another site's name, the call fails and the emptied colours stay.
  r.ArSite[57] = "ns0005";
  EXPECT_FALSE(site_generator::SetStartDesign(r, "2", msg));
  EXPECT_EQ("", r.ArSite[30]);
}

}  // namespace
