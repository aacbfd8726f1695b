// Label items: every attribute's form of the shown value, the font wrapper, links, menus, entry
// and call-up links, the free radio, the labels that are not written, and quoting.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/FmConst.h"
#include "output_engine/LabelItems.h"
#include "output_engine/LantrelRun.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;

// One label case. items holds each item's columns in order, and colour is passed to WriteLabel as
// the caller's colour. written is the value WriteLabel must return, and expected is glItemText
// afterwards, which is empty whenever the label is not written.
struct LabelCase {
  const char* name;
  std::vector<Item> items;  // item 1 is the label written
  std::string colour;
  std::string expected;
  bool written = true;
  // Runs after Prepare and after the item columns are set, so it can override their defaults, as
  // the 381 case does with pgm_entry.
  std::function<void(LantrelRun&)> prepare = nullptr;
};

// These defaults are shared by every case. pgm_entry heads each entry, call-up and menu link
// ("/vk/Ulvard.exe?Parm=..."). siteUser "abc" follows Parm= and is what "$USER" gives, and
// entryName "Order" is the entry a call-up link names.
void Prepare(LantrelRun& run) {
  run.pgm_entry = "/vk/Ulvard.exe";
  run.gwPGM = "Brevant.com";
  run.siteUser = "abc";
  run.entryName = "Order";
}

const std::vector<LabelCase>& LabelCases() {
  // Built once on first use. Some worked values: 307 cuts "2005/03/04" to "03/04" but leaves "3/4"
  // alone. 350 groups "1234567" as "1,234,567" and keeps "1,500". 341 masks the second octet, and
  // the third as well when FM_HAICHI is "2". Blanks in the shown value become &nbsp;, and a
  // caller's colour replaces FM_OPTION's.
  static const std::vector<LabelCase> cases = {
      {"caption with blanks", {{{FM_VALUE, "a b"}}}, "", "a&nbsp;b"},
      {"empty value in its colour", {{{FM_OPTION, "red"}}}, "", "<font color=\"red\">&nbsp;</font>"},
      {"caller's colour wins, with the size",
       {{{FM_VALUE, "x"}, {FM_OPTION, "red"}, {FM_LEN, "3"}}}, "blue",
       "<font color=\"blue\" size=\"3\">x</font>"},
      {"year and month in kanji", {{{FM_VALUE, "2005年03月04日"}, {ColAttr, "307"}}}, "", "03月04日"},
      {"year with slashes", {{{FM_VALUE, "2005/03/04"}, {ColAttr, "307"}}}, "", "03/04"},
      {"month and day stay", {{{FM_VALUE, "3/4"}, {ColAttr, "307"}}}, "", "3/4"},
      {"time", {{{FM_VALUE, "2005/03/04-12:30"}, {ColAttr, "304"}}}, "", "03/04&nbsp;12:30"},
      {"time that does not read", {{{FM_VALUE, "soon"}, {ColAttr, "304"}}}, "", "soon"},
      {"IP mask 2",
       {{{FM_REQ, "10.1.2.3"}, {FM_VALUE, "10.1.2.3"}, {FM_HAICHI, "2"}, {ColAttr, "341"}}}, "",
       "10.XXX.XXX.3"},
      {"IP mask", {{{FM_VALUE, "192.168.10.5"}, {ColAttr, "341"}}}, "", "192.XXX.10.5"},
      {"amount", {{{FM_VALUE, "1234567"}, {ColAttr, "350"}}}, "", "1,234,567"},
      {"amount already grouped", {{{FM_VALUE, "1,500"}, {ColAttr, "350"}}}, "", "1,500"},
      {"calculation kept", {{{FM_VALUE, "12"}, {ColAttr, "300"}}}, "", "12"},
      {"901 without value, colour or size",
       {{{FM_VALUE, "x"}, {FM_OPTION, "red"}, {FM_LEN, "3"}, {ColAttr, "901"}}}, "", "&nbsp;"},
      {"system variables", {{{FM_VALUE, "$USER"}}}, "", "abc"},
      {"item reference", {{{FM_VALUE, "Total $2"}}, {{FM_REQ, "150"}}}, "", "Total&nbsp;150"},
      {"tag list", {{{FM_VALUE, "x"}, {ColSize2, "b;br"}}}, "", "<b><br>x</b>"},
      {"auto link", {{{FM_VALUE, "see http://ex.jp/"}, {ColAttr, "205"}}}, "",
       "see&nbsp;<a href=\"http://ex.jp/\">http://ex.jp/</a>&nbsp;"},
      {"link to the top", {{{FM_VALUE, "top"}, {FM_LINK, "#TOP"}, {ColAttr, "202"}}}, "red",
       "<a href=\"#TOP\">top</a>"},
      {"link in its colour",
       {{{FM_REQ, "Shop"}, {FM_VALUE, "Shop"}, {FM_LINK, "http://ex.jp/"}, {ColAttr, "202"}}},
       "red",
       "<font color=\"red\"><a href=\"http://ex.jp/\" ><Font  color=\"red\">Shop</Font></a></font>"},
      {"required link missing: dropped", {{{FM_VALUE, "x"}, {FM_HAICHI, "on"}, {ColAttr, "202"}}},
       "", ""},
      {"partner without value: no anchor",
       {{{FM_VALUE, "x"}, {FM_LINK, "http://ex.jp/"}, {FM_HAICHI, "$2"}, {ColAttr, "202"}}, {}},
       "", "x"},
      {"entry link", {{{FM_VALUE, "Title"}, {ColRelated, "2"}, {ColAttr, "903"}}, {{FM_REQ, "0005"}}},
       "", "<A HREF=\"/vk/Ulvard.exe?Parm=abc!0005\">Title</A>"},
      {"entry link with the caller's key",
       {{{FM_VALUE, "Title"}, {ColRelated, "2"}, {ColAttr, "903"}}, {{FM_REQ, "0005"}}}, "",
       "<A HREF=\"/vk/Ulvard.exe?Parm=abc!0005&SP=K9\">Title</A>", true,
       [](LantrelRun& run) { run.uxKey = "K9"; }},
      {"entry link without key", {{{FM_VALUE, ""}, {ColAttr, "903"}}}, "", "　"},
      {"call-up link",
       {{{FM_VALUE, "v 1"}, {ColRelated, "%CALL"}}}, "",
       "<a href=\"/vk/Ulvard.exe?Parm=abc!Order&Init=CALL&Item=3&Value=v%201\">v&nbsp;1</a>", true,
       [](LantrelRun& run) { run.etKeyNumber = 3; }},
      {"call-up link of the article entry", {{{FM_VALUE, "v"}, {ColRelated, "%CALL"}}}, "",
       "<a href=\"/vk/Ulvard.exe?Parm=abc!nskiji&Init=CALL&Val=DATA!Kiji&SYSKEY=v\">v</a>", true,
       [](LantrelRun& run) {
         // With entryName "nskiji" the call-up link takes another form,
         // Val=DATA!<dtname>&SYSKEY=<value>, instead of Item=<etKeyNumber>&Value=<value>.
         run.etKeyNumber = 3;
         run.entryName = "nskiji";
         run.dtname = "Kiji";
       }},
      {"call-up value with a quote and an ampersand", {{{FM_VALUE, "a\"&b"}, {ColRelated, "%CALL"}}},
       "", "<a href=\"/vk/Ulvard.exe?Parm=abc!Order&Init=CALL&Item=1&Value=a%22%26b\">a\"&b</a>",
       true, [](LantrelRun& run) { run.etKeyNumber = 1; }},
      // The label's HTML may carry the value's quotes as references: the query carries the
      // quotes themselves, as the page shows them.
      {"call-up value with quotes as references",
       {{{FM_VALUE, "a&#39;b&quot;c"}, {ColRelated, "%CALL"}}}, "",
       "<a href=\"/vk/Ulvard.exe?Parm=abc!Order&Init=CALL&Item=1&Value=a%27b%22c\">a&#39;b&quot;c</a>",
       true, [](LantrelRun& run) { run.etKeyNumber = 1; }},
      {"menu with its number",
       {{{FM_VALUE, "Top"}, {FM_LINK, "menu 3 x"}, {ColRelated, "2"}, {ColAttr, "201"}}}, "",
       "2 <A HREF=\"/vk/Ulvard.exe?Parm=abc!menu&Val=3;x;\">Top</a>"},
      {"menu of another site by access number",
       {{{FM_VALUE, "Top"}, {FM_LINK, "other;page"}, {FM_CONT, "$IM=4"}, {ColAttr, "210"}}}, "",
       "4 <A HREF=\"/vk/Ulvard.exe?Parm=other!page\">Top</a>"},
      {"menu of a site user", {{{FM_VALUE, "Top"}, {FM_LINK, "page"}, {FM_CONT, "xyz"}, {ColAttr, "201"}}},
       "", "<A HREF=\"/vk/Ulvard.exe?Parm=xyz!page\">Top</a>"},
      {"menu to a path in a frame",
       {{{FM_VALUE, "Top"}, {FM_LINK, "/Usr/abc/a.htm"}, {ColRelated, "main"}, {ColAttr, "201"}}}, "",
       "<A HREF=\"/Usr/abc/a.htmmain\" target=\"main\">Top</a>"},
      {"menu without a link", {{{FM_VALUE, "Top"}, {ColAttr, "201"}}}, "", "Top"},
      {"free radio checked",
       {{{FM_VALUE, "Bee"}, {FM_HAICHI, "B"}, {ColRelated, "2"}, {ColAttr, "259"}}, {{FM_REQ, "B"}}},
       "", "<Input type=Radio Name=\"Radio:2\" Value=\"B\" Checked>Bee"},
      {"free radio", {{{FM_VALUE, "Aye"}, {FM_HAICHI, "A"}, {ColRelated, "2"}, {ColAttr, "259"}}, {{FM_REQ, "B"}}},
       "", "<Input type=Radio Name=\"Radio:2\" Value=\"A\" >Aye"},
      {"free radio value with both quotes",
       {{{FM_VALUE, "q"}, {FM_HAICHI, "a\"b'c"}, {ColRelated, "2"}, {ColAttr, "259"}}, {}}, "",
       "<Input type=Radio Name=\"Radio:2\" Value=\"a&quot;b&#39;c\" >q"},
      {"target only in the menu link",
       {{{FM_VALUE, "Top"}, {FM_LINK, " main"}, {ColRelated, "&k=1"}, {ColAttr, "201"}}}, "",
       "<A HREF=\"/vk/Ulvard.exe?Parm=abc!&k=1\" Target=\"main\">Top</a>"},
      {"record header not written", {{{FM_VALUE, "x"}, {ColAttr, "203"}}}, "", "", false},
      {"page header not written", {{{FM_VALUE, "x"}, {ColAttr, "370"}}}, "", "", false},
      {"title not written", {{{FM_VALUE, "x"}, {ColAttr, "220"}}}, "", "", false},
      {"record footer not written here", {{{FM_VALUE, "x"}, {ColAttr, "204"}}}, "", "", false},
      {"record footer asked for", {{{FM_VALUE, "x"}, {ColAttr, "204"}, {FM_HIDE, "on"}}}, "", "x"},
      {"381 left out for the entry program", {{{FM_VALUE, "x"}, {ColAttr, "381"}}}, "", "", false,
       [](LantrelRun& run) { run.pgm_entry = "Brevant.com"; }},
      {"381 written otherwise", {{{FM_VALUE, "x"}, {ColAttr, "381"}}}, "", "x"},
  };
  return cases;
}

// Each case gets a fresh run, and SCOPED_TRACE names any case that fails. Both the return value
// and the written text are checked, so a label that is dropped must also leave glItemText empty.
TEST(LabelItems, EveryAttribute) {
  for (const LabelCase& c : LabelCases()) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, c.items);
    if (c.prepare) c.prepare(run);
    EXPECT_EQ(c.written, WriteLabel(run, 1, c.colour));
    EXPECT_EQ(c.expected, run.glItemText);
  }
}

// LabelItemLine also rewrites the item's own columns. The "/vk/" before "$PGMENTRY" is gone from
// FM_LINK, and item 2's value is stored already cut to "03/04". The line it builds is not checked.
TEST(LabelItems, LineChangesTheItem) {
  LantrelRun run;
  Prepare(run);
  recordkit::SetItemColumns(run, {{{FM_VALUE, "x"}, {FM_LINK, "/vk/$PGMENTRY"}},
                                  {{FM_VALUE, "2005/03/04"}, {ColAttr, "307"}}});
  std::string line;
  LabelItemLine(run, 1, "", line);
  EXPECT_EQ("$PGMENTRY", run.arForm[1][FM_LINK]);
  LabelItemLine(run, 2, "", line);
  EXPECT_EQ("03/04", run.arForm[2][FM_VALUE]);
}

// ChangeIPMask rewrites the address in place. Mode "2" masks the second and third octets, while
// mode "" or "1" masks only the second. A name without dots stays as it is, and "10.1" becomes
// "10.XXX." with a trailing dot.
TEST(LabelItems, IPMask) {
  struct Case {
    const char* mode;
    const char* address;
    const char* masked;
  };
  const Case cases[] = {{"2", "192.168.10.5", "192.XXX.XXX.5"},
                        {"", "192.168.10.5", "192.XXX.10.5"},
                        {"2", "localhost", "localhost"},
                        {"1", "10.1", "10.XXX."}};
  for (const Case& c : cases) {
    std::string address = c.address;
    ChangeIPMask(c.mode, address);
    EXPECT_EQ(c.masked, address) << c.mode << " " << c.address;
  }
}

}  // namespace
