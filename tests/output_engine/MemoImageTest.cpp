// Memo and image items: rows, columns and wrap of a text area, stored line breaks, the tag
// filter at the entry's level; pictures of the site, sound links, picture links, variable
// extensions, alias lists and enlargements, and the names and quotes that values may carry.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/FmConst.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/MemoImage.h"
#include "platform/FaultSeam.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;

// written is the expected return of WriteImage; WriteMemo is expected to return true every time.
// prepare, when set, runs after the items are loaded and before the write, so it can change the
// run or inject a fault.
struct ItemCase {
  const char* name;
  std::vector<Item> items;  // item 1 is the one written
  std::string expected;
  bool written = true;
  std::function<void(LantrelRun&)> prepare = nullptr;
};

// Widths become columns at two thirds, rounded down: 30 gives cols 20 and 40 gives 26. A width
// that is not a number gives no cols. ColAttr 0, 1 and 2 pick Wrap off, soft and hard, and without
// it there is no Wrap.
TEST(MemoItems, TextAreas) {
  const ItemCase cases[] = {
      {"rows, soft wrap, width 30 and a stored break",
       {{{FM_VALUE, "a\x0C\x0B" "b"}, {FM_LEN, "3"}, {ColSize2, "30"}, {ColAttr, "1"}}},
       "\r\n<PRE><TextArea name=\"Memo:1\" rows=\"3\" cols=\"20\" Wrap=\"soft\">a\rb</TextArea></PRE>"},
      {"width 40, hard wrap", {{{FM_VALUE, "x"}, {ColSize2, "40"}, {ColAttr, "2"}}},
       "\r\n<PRE><TextArea name=\"Memo:1\"  cols=\"26\" Wrap=\"hard\">x</TextArea></PRE>"},
      {"wrap off, width not a number", {{{FM_VALUE, "x"}, {ColSize2, "w"}, {ColAttr, "0"}}},
       "\r\n<PRE><TextArea name=\"Memo:1\"   Wrap=\"off\">x</TextArea></PRE>"},
      {"break tags of every case become line ends",
       {{{FM_VALUE, "a<br>b<Br>c<bR>d<BR>e"}}},
       "\r\n<PRE><TextArea name=\"Memo:1\"   >a\rb\rc\rd\re</TextArea></PRE>"},
      {"no wrapper keeps the breaks", {{{FM_VALUE, "a\x0C\x0B" "b"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >a&lt;BR&gt;b</TextArea>"},
      {"tags removed", {{{FM_VALUE, "<b>x</b> y"}, {FM_HAICHI, "NOTAG"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >x y</TextArea>"},
      {"tags removed from a memo of two lines keep its line break",
       {{{FM_VALUE, "<b>l1</b>\x0C\x0B" "l2"}, {FM_HAICHI, "NOTAG"}}},
       "\r\n<PRE><TextArea name=\"Memo:1\"   >l1\r\nl2</TextArea></PRE>"},
      {"the same without the wrapper",
       {{{FM_VALUE, "l1\x0C\x0B" "l2"}, {FM_HAICHI, "NOTAG"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >l1\r\nl2</TextArea>"},
      {"tags removed: an end tag spelled with entities stays text",
       {{{FM_VALUE, "a&lt;/TextArea&gt;&lt;script&gt;b"}, {FM_HAICHI, "NOTAG"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >a&lt;/TextArea&gt;&lt;script&gt;b</TextArea>"},
      {"record name and reference number", {{{FM_VALUE, "x"}, {FM_NUMBER, "7"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"REC:7-0005\"   >x</TextArea>", true,
       [](LantrelRun& run) { run.curKey = "-0005"; }},
      {"the text area shows the HTML as text; at the default level 3 script is filtered",
       {{{FM_VALUE, "<b>x</b><script>y</script>"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >&lt;b&gt;x&lt;/b&gt;&lt;script&gt;y&lt;/script&gt;</TextArea>"},
      {"the same where the site chose level 4",
       {{{FM_VALUE, "<b>x</b><script>y</script>"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >&lt;b&gt;x&lt;/b&gt;&lt;script&gt;y&lt;/script&gt;</TextArea>", true,
       [](LantrelRun& run) { run.KinshiTagLevel = 4; }},
      {"level 3 escapes script, form and text-area tags",
       {{{FM_VALUE, "<b>x</b><script>y</script></TextArea>"}, {FM_OPTION, "#NOPRE"}}},
       "\r\n<TextArea name=\"Memo:1\"   >&lt;b&gt;x&lt;/b&gt;&lt;script&gt;y&lt;/script&gt;&lt;/TextArea&gt;"
       "</TextArea>",
       true, [](LantrelRun& run) { run.KinshiTagLevel = 3; }},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    recordkit::SetItemColumns(run, c.items);
    if (c.prepare) c.prepare(run);
    // The memo's markup is collected in glItemText rather than returned.
    EXPECT_TRUE(WriteMemo(run, 1));
    EXPECT_EQ(c.expected, run.glItemText);
  }
}

// photo.jpg has a photo_.jpg beside it, which becomes its enlargement link. alias.dat maps keys to
// file names, one tab-separated pair per line. secret.dat lies outside Data, so reaching it
// through "../../secret" must fail.
TEST(ImageItems, PicturesLinksAndAliases) {
  testsupport::ScratchDir dir("images");
  const std::string site = dir / "User/abc";
  testsupport::MakeDirs(site + "/Images");
  testsupport::MakeDirs(site + "/Data");
  testsupport::WriteFile(site + "/Images/photo.jpg", "p");
  testsupport::WriteFile(site + "/Images/photo_.jpg", "P");
  testsupport::WriteFile(site + "/Data/alias.dat", "k1\tphoto.jpg\r\nk2\tPIC.gif\r\n");
  testsupport::WriteFile(dir / "User/secret.dat", "k2\tleak.gif\r\n");

  const ItemCase cases[] = {
      {"picture with its enlargement", {{{FM_VALUE, "photo.jpg"}}},
       "<a href=\"/Usr/abc/Images/photo_.jpg\" target=\"IMAGE\"><Img src=\"/Usr/abc/Images/"
       "photo.jpg\"  Border=0></a>"},
      {"size and alternative text",
       {{{FM_VALUE, "pic.gif"}, {FM_LEN, "120"}, {ColSize2, "80"}, {FM_OPTION, "a\"b'c"}}},
       "<Img src=\"/Usr/abc/Images/pic.gif\"  width=\"120\" height=\"80\" alt=\"a&quot;b&#39;c\" "
       "Border=0>"},
      {"full address unchanged", {{{FM_VALUE, "http://ex.jp/a.png"}}},
       "<Img src=\"http://ex.jp/a.png\"  Border=0>"},
      {"sound file", {{{FM_VALUE, "tune.MP3"}}},
       "<a href=\"/Usr/abc/Images/tune.MP3\">（ＭＰＥＧファイル）</a>"},
      {"name without a full stop", {{{FM_VALUE, "photo"}}}, "&nbsp;", false},
      {"hidden", {{{FM_VALUE, "photo.jpg"}, {FM_HIDE, "on"}}}, "", false},
      {"related item's value", {{{ColRelated, "2"}}, {{FM_REQ, "/x/y.png"}}},
       "<Img src=\"/x/y.png\"  Border=0>"},
      {"related value with a quote", {{{ColRelated, "2"}}, {{FM_REQ, "/x/a\"><b>.png"}}},
       "<Img src=\"/x/a%22%3e%3cb%3e.png\"  Border=0>"},
      {"mail link", {{{FM_VALUE, "pic.gif"}, {FM_REQ, "pic.gif"}, {FM_LINK, "info@ex.jp"}, {ColAttr, "202"}}},
       "<a href=\"mailto:info@ex.jp\"><Img src=\"/Usr/abc/Images/pic.gif\"  Border=0></a>"},
      {"link with a target",
       {{{FM_VALUE, "pic.gif"}, {FM_REQ, "pic.gif"}, {FM_LINK, "http://ex.jp/"}, {ColRelated, "_blank"},
         {ColAttr, "202"}}},
       "<a href=\"http://ex.jp/\" Target=\"_blank\"><Img src=\"/Usr/abc/Images/pic.gif\"  "
       "Border=0></a>"},
      {"image link to an entry", {{{FM_VALUE, "pic.gif"}, {FM_LINK, "Order"}, {ColAttr, "250"}}},
       "<a href=\"?Parm=abc!Order\"><Img src=\"/Usr/abc/Images/pic.gif\"  Border=0></a>"},
      {"address left empty", {{{FM_VALUE, "pic.gif"}, {FM_REQ, "pic.gif"}, {FM_LINK, "http://"}, {ColAttr, "202"}}},
       "&nbsp;", false},
      {"variable extension", {{{FM_VALUE, "http://ex.jp/p"}, {ColRelated, "gif"}, {ColAttr, "252"}}},
       "<Img src=\"http://ex.jp/p.gif\"  Border=0>"},
      {"variable extension of the value",
       {{{FM_VALUE, "/i/p.PNG"}, {FM_OPTION, "/x"}, {ColAttr, "252"}}},
       "<Img src=\"/x/i/p.PNG.png\"  alt=\"/x\" Border=0>"},
      {"alias list", {{{FM_VALUE, "k2"}, {ColRelated, "alias"}, {ColAttr, "256"}}},
       "<Img src=\"/Usr/abc/Images/PIC.gif\"  Border=0>"},
      {"alias found by its file name", {{{FM_VALUE, "pic.GIF"}, {ColRelated, "alias"}, {ColAttr, "256"}}},
       "<Img src=\"/Usr/abc/Images/PIC.gif\"  Border=0>"},
      {"alias without a line", {{{FM_VALUE, "k9"}, {ColRelated, "alias"}, {ColAttr, "256"}}},
       "&nbsp;", false},
      {"alias list missing", {{{FM_VALUE, "k2"}, {ColRelated, "nolist"}, {ColAttr, "256"}}},
       "&nbsp;", false},
      {"alias list outside the data folder",
       {{{FM_VALUE, "k2"}, {ColRelated, "../../secret"}, {ColAttr, "256"}}}, "&nbsp;", false},
      // A list that is there and cannot be read: its error in the picture's place, nothing else.
      {"alias list that cannot be read", {{{FM_VALUE, "k2"}, {ColRelated, "alias"}, {ColAttr, "256"}}},
       "<font color=red><b>Cannot Read : " + site + "/Data/alias.dat</b></font>", false,
       [](LantrelRun&) { platform::FailNth(platform::FaultStep::Read, 1); }},
      {"alias list that is a pipe", {{{FM_VALUE, "k2"}, {ColRelated, "pipe"}, {ColAttr, "256"}}},
       "<font color=red><b>Cannot Read : " + site + "/Data/pipe.dat</b></font>", false},
  };
  // The pipe is created before the loop, and reading it is expected to give the same error text as
  // an unreadable list.
  ASSERT_EQ(0, mkfifo((site + "/Data/pipe.dat").c_str(), 0600));
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    // ROOT, the site user and the data folder set where alias lists are looked up; site pictures
    // come out under /Usr/abc/Images/.
    run.ROOT = dir.path();
    run.siteUser = "abc";
    run.dataDir = site + "/Data";
    recordkit::SetItemColumns(run, c.items);
    if (c.prepare) c.prepare(run);
    EXPECT_EQ(c.written, WriteImage(run, 1));
    // The read fault is reset after every case, so a fault set by one case's prepare cannot reach
    // the next.
    platform::FailNth(platform::FaultStep::Read, 0);
    EXPECT_EQ(c.expected, run.glItemText);
  }
}

}  // namespace
