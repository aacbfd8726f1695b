// The link writer: every kind of anchor with its blanks as pages carry them, the target given on
// its own, the caller's key, and the auto-linking of bare addresses.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output_engine/FmConst.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/LinkWriter.h"
#include "RecordKit.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;  // column -> text
// Loads the given column maps into the run's item table. The tests then read run.arForm[1] and
// point ColRelated at "2", so the first map is item 1 and the next is item 2.
constexpr auto SetTable = recordkit::SetItemColumns;

// One row of the link table: the items loaded before the call, the text, colour and size passed
// in, the run's page-wide target option and caller key, and the four results expected back.
struct LinkCase {
  const char* name;
  std::vector<Item> items;  // item 1 is the one written
  std::string text, color, size;
  std::string tgOption, uxKey;
  // An empty anchorText means the out-parameter must come back equal to the input text (see the
  // check below); an empty link or target means the call must clear the "old" value it was given.
  // For example, "number makes an in-page anchor" expects anchorText to stay "12" while link and
  // target become "".
  std::string result, anchorText, link, target;
};

// Built once as a function-local static, so the whole table is constructed on first use and shared
// by every later call.
const std::vector<LinkCase>& LinkCases() {
  static const std::vector<LinkCase> cases = {
      {"number makes an in-page anchor", {{}}, "12", "", "", "", "",
       "<a href=\"#12\">12</a>", "", "", ""},
      {"zero makes none", {{}}, "0", "", "", "", "", "0", "0", "", ""},
      {"hash text is an in-page address", {{}}, "#top", "", "", "", "",
       "<a href=\"#top\">#top</a>", "", "", ""},
      {"related item holds the address",
       {{{ColValueTpl, "%URL"}, {ColRelated, "2"}, {FM_REQ, "Site"}}, {{FM_REQ, "http://x.jp/"}}},
       "Site", "", "", "", "",
       "<a href=\"http://x.jp/\">Site</a>", "<a href=\"http://x.jp/\">Site</a>", "", ""},
      {"absolute address with a target",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "http://ex.jp/ _blank"}}}, "Shop", "", "",
       "", "", "<a href=\"http://ex.jp/\"  Target=\"_blank\">Shop</a>", "Shop", "http://ex.jp/",
       " Target=\"_blank\""},
      {"page-wide target keeps the blank in the address",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "http://ex.jp/ _blank"}}}, "Shop", "", "",
       "_top", "", "<a href=\"http://ex.jp/ _blank\" >Shop</a>", "Shop", "http://ex.jp/ _blank",
       ""},
      {"absolute address without a target",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "/Usr/abc/a.htm"}}}, "Shop", "", "", "",
       "", "<a href=\"/Usr/abc/a.htm\" >Shop</a>", "Shop", "/Usr/abc/a.htm", ""},
      {"double slash becomes http",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "//ex.jp/"}}}, "Shop", "", "", "", "",
       "<a href=\"http://ex.jp/\" >Shop</a>", "Shop", "http://ex.jp/", ""},
      {"high bytes are percent-encoded",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "http://ex.jp/?q=あ"}}}, "Shop", "", "", "",
       "", "<a href=\"http://ex.jp/?q=%82%a0\" >Shop</a>", "Shop", "http://ex.jp/?q=%82%a0", ""},
      {"both bytes of a character are encoded, 0x80 too",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "http://ex.jp/?q=ム"}}}, "Shop", "", "", "",
       "", "<a href=\"http://ex.jp/?q=%83%80\" >Shop</a>", "Shop", "http://ex.jp/?q=%83%80", ""},
      {"bare scheme makes no anchor",
       {{{ColAttr, "202"}, {FM_REQ, "Shop"}, {FM_LINK, "HTTP://"}}}, "Shop", "", "", "", "", "Shop",
       "Shop", "", ""},
      {"mail address",
       {{{ColAttr, "202"}, {FM_REQ, "Mail"}, {FM_LINK, "info@ex.jp"}}}, "Mail", "", "", "", "",
       "<a href=\"mailto:info@ex.jp\">Mail</a>", "Mail", "mailto:info@ex.jp", ""},
      {"mailto is kept once",
       {{{ColAttr, "202"}, {FM_REQ, "Mail"}, {FM_LINK, "mailto:info@ex.jp"}}}, "Mail", "", "", "",
       "", "<a href=\"mailto:info@ex.jp\">Mail</a>", "Mail", "mailto:info@ex.jp", ""},
      {"web address with an at sign stays a web link",
       {{{ColAttr, "202"}, {FM_REQ, "Me"}, {FM_LINK, "https://host/@user"}}}, "Me", "", "", "", "",
       "<a href=\"https://host/@user\" >Me</a>", "Me", "https://host/@user", ""},
      {"entry link with its parameters",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "Order&Key=3"}}}, "Go", "", "", "", "",
       "<a href=\"?Parm=abc!Order&Key=3\" >Go</a>", "Go", "?Parm=abc!Order&Key=3", ""},
      {"entry link to the model site",
       {{{ColRelated, "2"}, {FM_HAICHI, "#DNUSER"}}, {{ColAttr, "903"}, {FM_LINK, "Order&Key=3"}}},
       "Go", "", "", "", "", "<a href=\"?Parm=dm!Order&Key=3&dd=abc\" >Go</a>", "Go",
       "?Parm=dm!Order&Key=3&dd=abc", ""},
      {"entry link of another site user",
       {{{ColRelated, "2"}}, {{ColAttr, "250"}, {FM_LINK, "Order"}, {FM_CONT, "xyz"}}}, "Go", "",
       "", "", "", "<a href=\"?Parm=xyz!Order\" >Go</a>", "Go", "?Parm=xyz!Order", ""},
      {"entry link with the item's own parameters",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "Order"}, {ColRelated, "&Mode=2"}}}, "Go", "",
       "", "", "", "<a href=\"?Parm=abc!Order&Mode=2\" >Go</a>", "Go", "?Parm=abc!Order&Mode=2",
       ""},
      {"entry link with a target",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "Order _blank"}}}, "Go", "", "", "", "",
       "<a href=\"?Parm=abc!Order\"  Target=\"_blank\">Go</a>", "Go", "?Parm=abc!Order",
       " Target=\"_blank\""},
      {"target given on its own goes into its attribute",
       {{{FM_LINK, " _top"}, {ColRelated, "2"}}, {{ColAttr, "903"}, {FM_LINK, "Order"}}}, "Go", "",
       "", "", "", "<a href=\"?Parm=abc!Order\"  Target=\"_top\">Go</a>", "Go", "?Parm=abc!Order",
       " Target=\"_top\""},
      {"link value switched on makes no anchor",
       {{{ColAttr, "202"}, {FM_REQ, "on"}, {FM_LINK, "Order"}}}, "Go", "", "", "", "", "Go", "Go",
       "", ""},
      {"link value empty makes no anchor",
       {{{ColAttr, "202"}, {FM_LINK, "Order"}}}, "Go", "", "", "", "", "Go", "Go", "", ""},
      {"colour and size wrap the text",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "/a.htm"}}}, "Go", " color=\"red\"",
       " size=\"3\"", "", "",
       "<a href=\"/a.htm\" ><Font  color=\"red\" size=\"3\">Go</Font></a>",
       "<Font  color=\"red\" size=\"3\">Go</Font>", "/a.htm", ""},
      {"link colour of the item replaces the colour",
       {{{ColAttr, "202"}, {ColRelated, "2"}, {FM_LINK, "/a.htm"}, {FM_HAICHI, "blue"}},
        {{FM_REQ, "x"}}},
       "Go",
       " color=\"red\"", "", "", "",
       "<a href=\"/a.htm\" ><Font  color=\"blue\">Go</Font></a>", "<Font  color=\"blue\">Go</Font>",
       "/a.htm", ""},
      {"variable without a value makes no anchor",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "/a.htm?x=%code"}}}, "Go", "", "", "", "",
       "Go", "Go", "", ""},
      {"address from a value falls back to column 6",
       {{{ColSize2, "/b.htm"}}}, "Go", "", "", "", "", "<a href=\"/b.htm\" >Go</a>", "Go", "/b.htm",
       ""},
      {"quotes of a visitor's address are encoded",
       {{{FM_REQ, "http://x.jp/\"onclick=<b>"}}}, "Go", "", "", "", "",
       "<a href=\"http://x.jp/%22onclick=%3cb%3e\" >Go</a>", "Go",
       "http://x.jp/%22onclick=%3cb%3e", ""},
      {"caller's key is added to the address",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "Order"}}}, "Go", "", "", "", "K9",
       "<a href=\"?Parm=abc!Order\" >Go</a>", "Go", "?Parm=abc!Order&SP=K9", ""},
      {"no key on a login link",
       {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, "NsLogin"}}}, "Go", "", "", "", "K9",
       "<a href=\"?Parm=abc!NsLogin\" >Go</a>", "Go", "?Parm=abc!NsLogin", ""},
  };
  return cases;
}

}  // namespace

// Each case gets a fresh LantrelRun, because a call can change the run's items (the target-only
// link is emptied, see the next test), and that must not reach the next case.
TEST(LinkWriter, GetLinkLineTable) {
  for (const LinkCase& c : LinkCases()) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    // The site user is what entry links carry after Parm=, e.g. "Order" becomes "?Parm=abc!Order".
    run.siteUser = "abc";
    run.glTgOption = c.tgOption;
    // The caller's key shows up only in the link out-parameter, as "&SP=K9", never in the returned
    // anchor, and is left off a link to NsLogin.
    run.uxKey = c.uxKey;
    SetTable(run, c.items);
    // link and target start as "old" so that every case proves the call overwrites or clears them;
    // anchorText starts as the input text.
    std::string anchorText = c.text, link = "old", target = "old";
    std::string result = GetLinkLine(run, 1, c.text, c.color, c.size, anchorText, link, target);
    EXPECT_BYTES_EQ(c.result, result);
    EXPECT_BYTES_EQ(c.anchorText.empty() ? c.text : c.anchorText, anchorText);
    EXPECT_BYTES_EQ(c.link, link);
    EXPECT_BYTES_EQ(c.target, target);
  }
}

// A link holding only a target (" _top") is used up by the first call: item 1's FM_LINK is
// emptied, so a second call builds the anchor from item 2 with no Target attribute.
TEST(LinkWriter, TargetOnlyLinkIsEmptiedForTheNextCall) {
  LantrelRun run;
  run.siteUser = "abc";
  SetTable(run, {{{FM_LINK, " _top"}, {ColRelated, "2"}}, {{ColAttr, "903"}, {FM_LINK, "Order"}}});
  std::string anchorText, link;
  // The target out-parameter is left out here, so GetLinkLine must supply a default for it.
  GetLinkLine(run, 1, "Go", "", "", anchorText, link);
  EXPECT_EQ("", run.arForm[1][FM_LINK]);
  EXPECT_EQ("<a href=\"?Parm=abc!Order\" >Go</a>", GetLinkLine(run, 1, "Go", "", "", anchorText, link));
}

// Bare addresses in text become anchors. An address ends at the nearer of "&nbsp;" and a line
// break, and "<br />" is rewritten as "<BR>". An address that runs to the end gets "&nbsp;" after
// its anchor. Once one scheme has been linked, a later scheme in the same text is left alone. Text
// already inside an anchor is not linked again.
TEST(LinkWriter, AutoLinkTable) {
  const std::string long100 = "ex.jp/" + std::string(94, 'a');  // 100 bytes after the scheme
  // The 69 single bytes are followed by a two-byte character that would be split at byte 70, so
  // the expected display breaks after byte 69 and moves the whole character to the second line.
  const std::string kanji = std::string(69, 'b') + "あい";    // a character across byte 70
  struct Case {
    const char* name;
    std::string target, text, expected;
  } cases[] = {
      {"address up to a blank", "", "see http://a.jp/x&nbsp;now",
       "see <a href=\"http://a.jp/x\">http://a.jp/x</a>&nbsp;now"},
      {"address to the end gets the blank behind", "", "http://a.jp",
       "<a href=\"http://a.jp\">http://a.jp</a>&nbsp;"},
      {"line break ends an address", "", "a ftp://f.jp/p<br />b",
       "a <a href=\"ftp://f.jp/p\">ftp://f.jp/p</a><BR>b"},
      {"the nearer of the two ends", "", "http://a.jp<BR>x&nbsp;y",
       "<a href=\"http://a.jp\">http://a.jp</a><BR>x&nbsp;y"},
      {"two addresses of one scheme", "", "http://a.jp&nbsp;http://b.jp<BR>",
       "<a href=\"http://a.jp\">http://a.jp</a>&nbsp;<a href=\"http://b.jp\">http://b.jp</a><BR>"},
      {"after one pass the later schemes stay", "", "http://a.jp<BR>https://b.jp",
       "<a href=\"http://a.jp\">http://a.jp</a><BR>https://b.jp"},
      {"secure address", "", "https://b.jp", "<a href=\"https://b.jp\">https://b.jp</a>&nbsp;"},
      {"target without quotes", " target=_new", "http://a.jp",
       "<a href=\"http://a.jp\" target=_new>http://a.jp</a>&nbsp;"},
      {"linked text is left alone", "", "<a href=\"http://a.jp\">x</a><br />",
       "<a href=\"http://a.jp\">x</a><BR>"},
      {"long address is shown in two lines", "", "http://" + long100,
       "<a href=\"http://" + long100 + "\">http://" + long100.substr(0, 70) + "<BR>" +
           long100.substr(70) + "</a>&nbsp;"},
      {"the cut keeps a double-byte character whole", "", "http://" + kanji,
       "<a href=\"http://" + kanji + "\">http://" + std::string(69, 'b') + "<BR>あい</a>&nbsp;"},
      {"quotes cannot leave the address", "", "http://a.jp/\"><i>&nbsp;",
       "<a href=\"http://a.jp/%22%3e%3ci%3e\">http://a.jp/\"><i></a>&nbsp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    // Item 1's FM_HAICHI gets the target without its first 8 characters: " target=_new".substr(8)
    // is "_new", and the expected anchor shows it written back as " target=_new". An empty target
    // leaves the column empty, and no attribute is added.
    SetTable(run, {{{FM_HAICHI, c.target.empty() ? "" : c.target.substr(8)}}});
    std::string text = c.text;
    // ReplaceAutoLink rewrites the string in place; only the modified text is compared.
    ReplaceAutoLink(run, 1, text);
    EXPECT_BYTES_EQ(c.expected, text);
  }
}

// "$PGMENTRY" in a written link, with or without a path in front, is replaced by the run's
// pgm_entry. The "/vk/" prefix disappears, and the key is again added only to the link
// out-parameter.
TEST(LinkWriter, CallingProgramLinksAreAbsolute) {
  for (const char* written : {"$PGMENTRY?Parm=abc!Menu", "/vk/$PGMENTRY?Parm=abc!Menu"}) {
    SCOPED_TRACE(written);
    LantrelRun run;
    run.siteUser = "abc";
    run.pgm_entry = "/cgi-bin/Lantrel";
    run.uxKey = "K9";
    SetTable(run, {{{ColAttr, "202"}, {FM_REQ, "Go"}, {FM_LINK, written}}});
    std::string anchorText, link;
    std::string result = GetLinkLine(run, 1, "Go", "", "", anchorText, link);
    EXPECT_BYTES_EQ("<a href=\"/cgi-bin/Lantrel?Parm=abc!Menu\" >Go</a>", result);
    EXPECT_BYTES_EQ("/cgi-bin/Lantrel?Parm=abc!Menu&SP=K9", link);
  }
}
