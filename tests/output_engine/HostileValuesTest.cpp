// Values and record keys written by visitors, in every writer that puts them into an attribute:
// a key or value that holds quotes cannot end its attribute and add handlers to the control,
// and an address from a value must be http, https, mailto, ftp or relative.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/CalendarItems.h"
#include "output_engine/FmConst.h"
#include "output_engine/LabelItems.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/ListTable.h"
#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/pgCommon.h"
#include "output_engine/RecCommon.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "output_engine/WbPreview.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;

const std::string kKey = "1\" autofocus onfocus=\"alert(1)";
const std::string kKeyInAttribute = "1&quot; autofocus onfocus=&quot;alert(1)";

void Prepare(LantrelRun& run) {
  run.pgm_entry = "/vk/Ulvard.exe";
  run.gwPGM = "Brevant.com";
  run.siteUser = "abc";
  run.entryName = "Order";
  run.recfile = "-0";
}

std::string Written(const std::vector<Item>& items, const std::string& key = "",
                    std::function<void(LantrelRun&)> prepare = nullptr) {
  LantrelRun run;
  Prepare(run);
  recordkit::SetItemColumns(run, items);
  run.curKey = key.empty() ? "" : "-" + key;
  if (prepare) prepare(run);
  WriteItemData(run, 1, "");
  return run.glItemText;
}

// Every writer that names a control after the record: the key stays inside the name.
TEST(HostileValues, RecordKeyStaysInsideEveryName) {
  const std::vector<std::vector<Item>> writers = {
      {{{FM_TYPE, "Text"}, {FM_VALUE, "x"}}},
      {{{FM_TYPE, "Text"}, {FM_VALUE, "x"}, {ColAttr, "51"}}},
      {{{FM_TYPE, "Text"}, {FM_VALUE, "x"}, {ColAttr, "901"}}},
      {{{FM_TYPE, "Submit"}, {FM_VALUE, "Send"}}},
      {{{FM_TYPE, "Memo"}, {FM_VALUE, "x"}}},
      {{{FM_TYPE, "Select"}}, {{FM_TYPE, "Option"}, {FM_VALUE, "a"}}},
      {{{FM_TYPE, "RdGrp"}}, {{FM_TYPE, "Radio"}, {FM_VALUE, "a"}, {ColValueTpl, "A"}}},
      {{{FM_TYPE, "Check"}, {FM_REQ, "on"}}},
      {{{FM_TYPE, "Output"}, {FM_VALUE, "x"}, {FM_HAICHI, "HIDDEN"}}},
      {{{FM_TYPE, "Label"}, {FM_VALUE, "x"}, {FM_HAICHI, "a"}, {ColRelated, "1"}, {ColAttr, "259"}}},
  };
  for (const auto& items : writers) {
    const std::string html = Written(items, kKey);
    SCOPED_TRACE(items[0].at(FM_TYPE) + ": " + html);
    EXPECT_NE(std::string::npos, html.find(kKeyInAttribute));
    EXPECT_EQ(std::string::npos, html.find("\" autofocus"));
  }
}

struct ValueCase {
  const char* name;
  std::vector<Item> items;  // item 1 is written
  std::string expected;
  std::function<void(LantrelRun&)> prepare = nullptr;
};

TEST(HostileValues, ValuesStayInsideTheirAttributes) {
  const std::string hostile = "\" onmouseover=\"alert(1)";
  const std::string escaped = "&quot; onmouseover=&quot;alert(1)";
  const ValueCase cases[] = {
      {"text input", {{{FM_TYPE, "Text"}, {FM_REQ, hostile}}},
       "\r\n<Input   Name=\"Text:1\" Value='" + escaped + "'  >"},
      {"text input in single quotes", {{{FM_TYPE, "Text"}, {FM_REQ, "' onmouseover='alert(1)"}}},
       "\r\n<Input   Name=\"Text:1\" Value=\"&#39; onmouseover=&#39;alert(1)\"  >"},
      {"hidden copy of an output item",
       {{{FM_TYPE, "Output"}, {FM_VALUE, "x"}, {FM_REQ, hostile}, {FM_HAICHI, "HIDDEN"}}},
       hostile + "\r\n<Input Type=\"Hidden\" Name=\"Output:1\" Value=\"" + escaped + "\">"},
      {"submit caption", {{{FM_TYPE, "Submit"}, {FM_REQ, hostile}}},
       "<Input type=submit name=\"Submit:1\" value=\"" + escaped + "\">"},
      {"radio value from a label", 
       {{{FM_TYPE, "Label"}, {FM_VALUE, "x"}, {FM_HAICHI, hostile}, {ColAttr, "259"}}},
       "<Input type=Radio Name=\"Radio:0\" Value=\"" + escaped + "\" >x"},
      {"option of a selection",
       {{{FM_TYPE, "Select"}}, {{FM_TYPE, "Option"}, {FM_VALUE, hostile}}},
       "\r\n<Select Name=\"Select:1\">\r\n<OPTION value=\"" + escaped + "\" >" + hostile +
           "</Select>"},
      // A "$n" in a label's value brings item n's value into the HTML the label built: inside
      // its link it cannot end the address.
      {"item reference inside an entry link",
       {{{FM_TYPE, "Label"}, {FM_REQ, "go"}, {ColAttr, "202"}, {FM_LINK, "Order&Key=$2"}},
        {{FM_TYPE, "Text"}, {FM_REQ, hostile}}},
       "<a href=\"?Parm=abc!Order&Key=" + escaped + "\" >go</a>"},
      {"item reference inside an address",
       {{{FM_TYPE, "Label"}, {FM_VALUE, "go"}, {ColAttr, "202"}, {FM_LINK, "/x.htm?a=$2"}},
        {{FM_TYPE, "Text"}, {FM_REQ, hostile}}},
       "<a href=\"/x.htm?a=%22 onmouseover=%22alert(1)\" >go</a>"},
      // Further in the address a value's colon names no scheme.
      {"item reference with a colon inside an address",
       {{{FM_TYPE, "Label"}, {FM_VALUE, "go"}, {ColAttr, "202"}, {FM_LINK, "/x.htm?a=$2"}},
        {{FM_TYPE, "Text"}, {FM_REQ, "javascript:10:30"}}},
       "<a href=\"/x.htm?a=javascript:10:30\" >go</a>"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Written(c.items, "", c.prepare));
  }
}

// Item 1 of kind (a label showing its related item's address, or a picture whose source is
// the related value) and item 2, a text item holding the address.
std::vector<Item> WithRelatedAddress(const char* kind, const std::string& address) {
  Item shown = std::string(kind) == "Image"
                   ? Item{{FM_TYPE, "Image"}, {ColRelated, "2"}}
                   : Item{{FM_TYPE, "Label"}, {FM_REQ, "click"}, {ColAttr, "202"},
                          {ColRelated, "2"}, {ColValueTpl, "%URL"}};
  return {shown, {{FM_TYPE, "Text"}, {FM_REQ, address}}};
}

TEST(HostileValues, AddressesOfOtherSchemesAreDropped) {
  const ValueCase cases[] = {
      {"address item with a script address", WithRelatedAddress("Label", "jav&#x61;script:alert(1)"),
       "click"},
      {"address item with a web address", WithRelatedAddress("Label", "http://a.example/x.htm"),
       "<a href=\"http://a.example/x.htm\">click</a>"},
      {"picture from a script address", WithRelatedAddress("Image", "javascript:alert(1).gif"),
       "&nbsp;"},
      {"picture from a data address",
       WithRelatedAddress("Image", "data:image/svg+xml,<svg onload=alert(1)>.gif"), "&nbsp;"},
      {"picture from a web address", WithRelatedAddress("Image", "http://a.example/p.gif"),
       "<Img src=\"http://a.example/p.gif\"  Border=0>"},
      // A link into another entry built from a value stays a relative address.
      {"entry link from a script value",
       {{{FM_TYPE, "Label"}, {FM_VALUE, "go"}, {ColAttr, "202"}, {ColRelated, "2"}},
        {{FM_TYPE, "Text"}, {FM_REQ, "javascript:alert(1)\""}}},
       "<a href=\"?Parm=abc!javascript:alert(1)%22\" >go</a>"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Written(c.items, "", c.prepare));
  }
}

TEST(HostileValues, CalendarAndPageControls) {
  LantrelRun run;
  Prepare(run);
  // The calendar's day links put the target field's name, with the record key, into a script
  // string of their onClick attribute.
  recordkit::SetItemColumns(run, {{{FM_TYPE, "Label"}, {ColAttr, "340"}, {FM_VALUE, "day"}},
                                  {{FM_TYPE, "Text"}, {ColAttr, "311"}, {ColRelated, "%day"}}});
  run.curKey = "-" + kKey;
  run.calHeaderColor = "red onmouseover=alert(1)";
  std::string html;
  ASSERT_TRUE(recordkit::WriteCalendar(run, 1, "day", html));
  EXPECT_NE(std::string::npos, html.find("elements['REC:2-1\\x22 autofocus onfocus=\\x22alert(1)']"));
  EXPECT_EQ(std::string::npos, html.find("\" autofocus"));
  // A colour from a record in an unquoted attribute: nothing in it can end the value.
  EXPECT_NE(std::string::npos, html.find("<tr bgcolor=red&#32;onmouseover&#61;alert(1)>"));
  // The next page control carries the last record key.
  run.OutBuf.clear();
  TsuginoPageOut(run, 21, kKey);
  EXPECT_NE(std::string::npos, run.OutBuf.find("value=\"" + kKeyInAttribute + "\" Name=\"DoneKey\""));
}

// Lantrel as a process on a data file of hostile records, at the default level and at the level
// a site chooses for script: the tag filter decides what markup the shown values keep, and in
// no case does a key or value add attributes to the controls.
TEST(HostileValues, RecordListRunAtLevelsThreeAndFour) {
  testsupport::ScratchDir dir("hostile");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string form = root + "/User/dm/Entry/Shohin.ext";
  const std::string definition = testsupport::ReadFile(form);
  testsupport::WriteFile(root + "/User/dm/Data/Evil.dat",
                         kKey + "\t\" onmouseover=\"alert(2)\t<img src=x onerror=alert(3)>\t"
                                "</TextArea><a title=\">\" onclick=alert(4)>x</a>\r\n");
  std::vector<std::string> args = {"/cgi/front", "dm", "", "Shohin", "tmp/Evil.htm", "Evil.dat",
                                   "Shohin", "", "", "", "", "0", "", "-0", "-0", "", "", ""};
  for (int level : {3, 4}) {
    SCOPED_TRACE(level);
    testsupport::WriteFile(form, level == 3 ? definition
                                            : "000\tSystem\t\t4\t\t\t260\r\n" + definition);
    auto result = testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
    ASSERT_EQ(0, result.exitCode);
    const std::string page = testsupport::ReadFile(root + "/tmp/Evil.htm");
    EXPECT_NE(std::string::npos, page.find("-" + kKeyInAttribute + "\" Value='&quot; onmouseover"));
    // The value the filter escaped shows in its control as it was written.
    EXPECT_NE(std::string::npos, page.find("Value=\"&lt;img src=x onerror=alert(3)&gt;\""));
    EXPECT_NE(std::string::npos, page.find("Value='&quot; onmouseover=&quot;alert(2)'"));
    EXPECT_EQ(std::string::npos, page.find("\" autofocus"));
    EXPECT_EQ(std::string::npos, page.find("\" onmouseover"));
    // The text area shows the record's HTML as text at every level: nothing of it is markup.
    EXPECT_NE(std::string::npos,
              page.find(">&lt;/TextArea&gt;&lt;a title=&quot;&gt;&quot; onclick=alert(4)&gt;x&lt;/a&gt;</TextArea>"))
        << page;
    EXPECT_EQ(std::string::npos, page.find("<a title"));
  }
}

// ---- values as the browser reads the item text --------------------------------------------

// What the browser makes of an item text: the names of its elements and attributes, and the
// values of its attributes, by name.
struct Parsed {
  std::vector<std::string> elements;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the element content, decoded
  bool HasHandler() const {
    for (const auto& [name, value] : attributes)
      if (name.size() > 2 && name.compare(0, 2, "on") == 0) return true;
    return false;
  }
  bool HasElement(const std::string& name) const {
    for (const std::string& e : elements)
      if (e == name) return true;
    return false;
  }
};

Parsed Parse(const std::string& cp932) {
  Parsed parsed;
  const std::string utf8 = platform::ShiftJisToUtf8(cp932);
  for (const platform::HtmlPiece& piece : platform::ParseHtml(utf8, "body")) {
    if (piece.kind == platform::HtmlPiece::kTagName) parsed.elements.push_back(piece.element);
    if (piece.kind == platform::HtmlPiece::kAttrName)
      parsed.attributes.push_back({piece.attribute, ""});
    if (piece.kind == platform::HtmlPiece::kAttrValue && !parsed.attributes.empty())
      parsed.attributes.back().second = piece.value;
    if (piece.kind == platform::HtmlPiece::kText) parsed.text += utf8.substr(piece.begin, piece.end - piece.begin);
  }
  return parsed;
}

// Text as it reads: its references decoded, a no-break blank read as a blank.
std::string Read(std::string text) {
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"&nbsp;", " "}, {"\xC2\xA0", " "},
                                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
                                 {"&amp;", "&"}})
    foundation::ReplaceAll(from, to, text);
  return text;
}

// A record whose field 2 is the value, through the record engine, its checks and the writer of
// item 1, at the tag level given; the item text as written.
std::string RecordWritten(const std::vector<Item>& items, const std::string& value, int level,
                          std::function<void(LantrelRun&)> prepare = nullptr) {
  LantrelRun run;
  Prepare(run);
  run.ROOT = "/inst";
  run.KinshiTagLevel = level;
  recordkit::SetItemColumns(run, items);
  recordkit::SetVariables(run, {"%KEY", "%BODY"});
  if (prepare) prepare(run);
  MoveDataToOutput(run, foundation::FilterFieldsByLevel(level, "0001\t" + value));
  run.titleText = foundation::FilterTagsByLevel(level, value);
  EnzanShori(run);
  std::string message;
  CheckRecordValid(run, message);
  WriteItemData(run, 1, "");
  return run.glItemText;
}

Item Shown(const char* type, const char* attr, const char* tpl) {
  return {{FM_TYPE, type}, {ColAttr, attr}, {FM_VALUE, tpl}, {ColValueTpl, tpl}};
}

// The carriers of a record value: labels, output items and the title, with the value in element
// content or in the text of a link.
std::vector<std::pair<const char*, std::vector<Item>>> Carriers() {
  Item hidden = Shown("Output", "", "%BODY");
  hidden[FM_HAICHI] = "HIDDEN";
  return {
      {"label", {Shown("Label", "", "%BODY")}},
      {"label in bold", {Shown("Label", "", "<b>$2</b>"), Shown("Text", "", "%BODY")}},
      {"label in brackets", {Shown("Label", "", "[%BODY]様")}},
      {"label of title", {Shown("Label", "", "<b>$TITLE</b>")}},
      {"label auto-linked", {Shown("Label", "205", "%BODY")}},
      {"label with a link", {Shown("Label", "202", "%BODY")}},
      {"label radio", {Shown("Label", "259", "%BODY")}},
      {"label entry link", {Shown("Label", "903", "%BODY")}},
      {"output", {Shown("Output", "", "%BODY")}},
      {"output 200", {Shown("Output", "200", "%BODY")}},
      {"output auto-linked", {Shown("Output", "205", "%BODY")}},
      {"output and its hidden copy", {hidden}},
  };
}

// Allowed markup keeps its quotes: a handler inside a quoted value stays inside it, at every
// level, with either quote and with a form feed in the quotes.
TEST(HostileValues, MarkupOfARecordKeepsItsQuotes) {
  const std::string values[] = {
      "<font title=\"x onmouseover=alert(1)//\">t</font>",
      "<font title='x onmouseover=alert(1)//'>t</font>",
      "<font title=\"x\x0conmouseover=alert(1)//\">t</font>",
      "<p title='x onmouseover=alert(1)//'>t</p>",
      "<span title='x\x0c onmouseover=alert(1)//'>t</span>",
      "<font title=\"http://h/ onmouseover=alert(1)//\">t</font>",
  };
  for (const auto& [name, items] : Carriers())
    for (const std::string& value : values)
      for (int level : {1, 2, 3}) {
        const std::string html = RecordWritten(items, value, level);
        SCOPED_TRACE(std::string(name) + " level " + std::to_string(level) + ": " + html);
        const Parsed parsed = Parse(html);
        EXPECT_FALSE(parsed.HasHandler());
        for (const auto& [attribute, text] : parsed.attributes)
          if (attribute == "title") {
            EXPECT_NE(std::string::npos, text.find("onmouseover=alert(1)//")) << text;
          }
      }
}

// A record's HTML as the tag filter judges it on the parser's tree, in every carrier and at
// levels 1 to 3: no style that loads, XHTML breaks are breaks, a typed "&LT;" never comes back
// as a bracket, and the member's references read once where an address takes them.
TEST(HostileValues, MembersHtmlIsJudgedOnTheTree) {
  const std::string loading[] = {
      "<div style=\"background-image:image-set('//h.example/x.png' 1x)\">s</div>",
      "<span style=\"background:-webkit-image-set(url(//h.example/x.png) 1x)\">s</span>",
      "<b style=\"color:red;background:cross-fade(url(//h.example/x.png), red)\">s</b>",
      "<p style=\"background:image('//h.example/x.png')\">s</p>",
  };
  for (const auto& [name, items] : Carriers())
    for (int level : {1, 2, 3}) {
      SCOPED_TRACE(std::string(name) + " level " + std::to_string(level));
      for (const std::string& value : loading) {
        const Parsed parsed = Parse(RecordWritten(items, value, level));
        for (const auto& [attribute, text] : parsed.attributes)
          EXPECT_FALSE(attribute == "style" && text.find('(') != std::string::npos) << text;
      }
      const Parsed br = Parse(RecordWritten(items, "a<br/>b", level));
      EXPECT_EQ(std::string::npos, Read(br.text).find("<br/>")) << br.text;
      // (A tag of every level: a typed "&LT;script&GT;" is what the filter writes for a script.)
      const Parsed typed = Parse(RecordWritten(items, "x &LT;p&GT; y", level));
      EXPECT_NE(std::string::npos, Read(typed.text + " " + [&] {
                  std::string all;
                  for (const auto& attribute : typed.attributes) all += attribute.second + " ";
                  return all;
                }()).find("x <p> y")) << typed.text;
      for (const auto& [attribute, text] : typed.attributes)
        EXPECT_EQ(std::string::npos, text.find("x <p> y")) << attribute << "=" << text;
      for (const char* address : {"<a href=\"http://example.jp/?a=1&amp;b=2\">l</a>"}) {
        const Parsed link = Parse(RecordWritten(items, address, level));
        for (const auto& [attribute, text] : link.attributes)
          if (attribute == "href" && text.rfind("http://example.jp", 0) == 0) {
            EXPECT_EQ("http://example.jp/?a=1&b=2", text) << address;
          }
      }
    }
}

// A member's references are decoded once where the browser shows or follows an attribute: the
// bare address that a label or output item of the auto-link turns into a link goes where the
// text shows it, and a title made of the record reads as the record does. A control's value
// keeps the stored bytes, so that what the browser sends back is what was stored.
TEST(HostileValues, MembersReferencesReadOnceInAnAttribute) {
  const std::string address = "see http://example.jp/?a=1&amp;b=2&amp;c=&#51;&nbsp;x";
  for (const char* type : {"Label", "Output"})
    for (int level : {1, 2, 3}) {
      SCOPED_TRACE(std::string(type) + " level " + std::to_string(level));
      const Parsed linked = Parse(RecordWritten({Shown(type, "205", "%BODY")}, address, level));
      std::vector<std::string> hrefs;
      for (const auto& [attribute, text] : linked.attributes)
        if (attribute == "href") hrefs.push_back(text);
      EXPECT_EQ(std::vector<std::string>{"http://example.jp/?a=1&b=2&c=3"}, hrefs) << linked.text;
    }
  std::map<std::string, std::string> read;
  const Parsed titled = Parse(RecordWritten({Shown("Label", "", "<a title=\"%BODY\">t</a>")},
                                            "R&amp;D &copy; &#51;", 3));
  for (const auto& [attribute, text] : titled.attributes) read[attribute] = text;
  Item hidden = Shown("Output", "", "%BODY");
  hidden[FM_HAICHI] = "HIDDEN";
  const Parsed sent = Parse(RecordWritten({hidden}, "R&amp;D", 3));
  for (const auto& [attribute, text] : sent.attributes) read[attribute] = text;
  EXPECT_EQ("R&D \xC2\xA9 3", read["title"]) << titled.text;
  EXPECT_EQ("R&amp;D", read["value"]) << sent.text;
}

// An argument is text wherever it lands: an item whose value is "&n" shows it as typed.
TEST(HostileValues, ArgumentsAreText) {
  const std::string argument = "<img src=x onerror=alert(1)>\"'&";
  const std::vector<std::pair<const char*, std::vector<Item>>> carriers = {
      {"label", {{{FM_TYPE, "Label"}, {FM_VALUE, "&14"}}}},
      {"label in a title", {{{FM_TYPE, "Label"}, {FM_VALUE, "<a title=\"$2\">x</a>"}},
                            {{FM_TYPE, "Text"}, {FM_VALUE, "&14"}}}},
      {"label in bold", {{{FM_TYPE, "Label"}, {FM_VALUE, "<b>$2</b>"}},
                         {{FM_TYPE, "Text"}, {FM_VALUE, "&14"}}}},
      {"label linked to the top", {{{FM_TYPE, "Label"}, {FM_VALUE, "&14"}, {ColAttr, "202"},
                                    {FM_LINK, "#TOP"}}}},
      {"output", {{{FM_TYPE, "Output"}, {FM_VALUE, "&14"}}}},
      {"output and its hidden copy", {{{FM_TYPE, "Output"}, {FM_VALUE, "&14"}, {FM_HAICHI, "HIDDEN"}}}},
      {"title", {{{FM_TYPE, "Label"}, {FM_VALUE, "<b>$TITLE</b>"}},
                 {{FM_TYPE, "Label"}, {ColAttr, "220"}, {FM_VALUE, "&14"}}}},
  };
  for (const auto& [name, items] : carriers) {
    LantrelRun run;
    Prepare(run);
    run.args.assign(19, "");
    run.args[14] = argument;
    recordkit::SetItemColumns(run, items);
    for (int i = 1; i <= run.glCount; ++i) SetParmVariable(run, i);
    std::string message;
    CheckRecordValid(run, message);
    WriteItemData(run, 1, "");
    SCOPED_TRACE(std::string(name) + ": " + run.glItemText);
    const Parsed parsed = Parse(run.glItemText);
    EXPECT_FALSE(parsed.HasElement("img"));
    EXPECT_FALSE(parsed.HasHandler());
    bool shown = Read(parsed.text).find(argument) != std::string::npos;
    for (const auto& [attribute, text] : parsed.attributes) shown = shown || Read(text) == argument;
    EXPECT_TRUE(shown);
  }
}

// An argument holding placeholder names shows them as typed, whatever else it holds.
TEST(HostileValues, PlaceholdersOfAnArgumentStayAsTyped) {
  setenv("HTTP_REFERER", "http://h/zzz/c.htm", 1);
  for (const char* argument : {"KEY=Q{\\($DIR{\xFC:\x9F/(\x7F", "$DIR \x81", "a$DIR\x01"})
    for (const char* type : {"Label", "Output"}) {
      LantrelRun run;
      Prepare(run);
      run.args.assign(19, "");
      run.args[16] = argument;
      recordkit::SetItemColumns(run, {{{FM_TYPE, type}, {FM_VALUE, "&16"}, {ColValueTpl, "&16"}}});
      SetParmVariable(run, 1);
      MoveDataToOutput(run, "0001\tx");
      std::string message;
      CheckRecordValid(run, message);
      WriteItemData(run, 1, "");
      EXPECT_EQ(std::string::npos, run.glItemText.find("zzz")) << type << ": " << run.glItemText;
    }
  unsetenv("HTTP_REFERER");
}

// A record holding placeholder names shows them as typed wherever a label's text or link is
// built again: no installation path, no password.
TEST(HostileValues, PlaceholdersOfARecordStayAsTyped) {
  auto password = [](LantrelRun& run) {
    run.arForm.resize(12);
    run.glCount = 11;
    run.arForm[11][FM_TYPE] = "Password";
    run.arForm[11][FM_VALUE] = run.arForm[11][FM_REQ] = "pwSecret77";
  };
  std::vector<std::pair<const char*, std::vector<Item>>> carriers = Carriers();
  carriers.push_back({"output with the value in a title", {Shown("Output", "", "<a title=\"%BODY\">e</a>")}});
  carriers.back().second[0][FM_HAICHI] = "HIDDEN";
  carriers.push_back({"key as a link address", {Shown("Label", "202", "go"), Shown("Text", "", "%BODY")}});
  carriers.back().second[0][ColRelated] = "2";
  carriers.back().second[1][ColAttr] = "202";
  carriers.back().second[1][FM_LINK] = "%BODY";
  carriers.push_back({"text input", {Shown("Text", "", "%BODY")}});
  carriers.push_back({"text input of the title", {Shown("Text", "", "$TITLE")}});
  carriers.push_back({"menu link", {Shown("Label", "201", "%BODY")}});
  carriers.back().second[0][ColItemNo] = "menu";
  carriers.push_back({"menu link with parameters", {Shown("Label", "201", "%BODY")}});
  carriers.back().second[0][ColItemNo] = "menu";
  carriers.back().second[0][ColRelated] = "&p=%BODY";
  carriers.push_back({"address label", {Shown("Label", "202", "%URL"), Shown("Text", "", "%BODY")}});
  carriers.back().second[0][ColRelated] = "2";
  carriers.back().second[0][FM_REQ] = "click";
  carriers.push_back({"link to a related item", {Shown("Label", "202", "[%BODY]"), Shown("Text", "", "%BODY")}});
  carriers.back().second[0][ColRelated] = "2";
  const std::string values[] = {"$SETUP $11 http://h/$SETUP$11/y", "q\x0b$SETUP\x9f\"",
                                "x onmouseover=alert(1) $11", "$USER%KEY$PGMENTRY/$SETUP"};
  for (const auto& [name, items] : carriers)
    for (const std::string& value : values)
      for (int level : {1, 2, 3}) {
    const std::string html = RecordWritten(items, value, level, [&](LantrelRun& run) {
      password(run);
      run.uxKey = "K\" $SETUP";
    });
    SCOPED_TRACE(std::string(name) + " level " + std::to_string(level) + ": " + html);
    EXPECT_FALSE(Parse(html).HasHandler());
    EXPECT_EQ(std::string::npos, html.find("/inst")) << "installation path";
    EXPECT_EQ(std::string::npos, html.find("pwSecret77")) << "password";
    if (value[0] == '$') {
      EXPECT_EQ(std::string::npos, html.find("/vk/Ulvard.exe/")) << "program";
      EXPECT_EQ(std::string::npos, html.find("0001$PGMENTRY")) << "record key";
    }
      }
}

// A value that ends in a lone lead byte keeps the template's next byte: the lead byte is written
// as the replacement character.
TEST(HostileValues, LoneLeadByteAtAValuesEnd) {
  for (const char* lead : {"\x81", "\x9F", "\xE0", "\xFC"}) {
    const std::string value = std::string("x") + lead;
    for (const auto& [tpl, expected] : {std::pair<const char*, std::string>{"[%BODY]", "[x&#xFFFD;]"},
                                        {"%BODY様です", "x&#xFFFD;様です"}}) {
      const std::string html = RecordWritten({Shown("Label", "", tpl)}, value, 3);
      EXPECT_EQ(expected, html) << tpl;
    }
  }
}

// A value from the referring page in a label's attribute stays inside it.
TEST(HostileValues, ReferringPageInALabelsAttribute) {
  setenv("HTTP_REFERER", "http://h/\" onmouseover=\"alert(1)/c.htm", 1);
  const std::string html = Written({{{FM_TYPE, "Label"}, {FM_VALUE, "<a title=\"$DIR\">x</a>"}}});
  unsetenv("HTTP_REFERER");
  const Parsed parsed = Parse(html);
  ASSERT_EQ(1u, parsed.attributes.size()) << html;
  EXPECT_EQ("title", parsed.attributes[0].first);
  EXPECT_EQ("http://h/\" onmouseover=\"alert(1)", parsed.attributes[0].second);
}

// The last look: a value whose bytes would make an element or a handler is written as text.
TEST(HostileValues, LastLookWritesOffendingValuesAsText) {
  struct Case {
    std::string value;
    bool markup;
    std::string written;
  };
  const Case cases[] = {
      {"<img src=x onerror=alert(1)>", false, "&lt;img src=x onerror=alert(1)&gt;"},
      {"<b>fine</b>", true, "<b>fine</b>"},
      // A "</" before no letter opens a comment that would swallow the template after it.
      {"a</\x81&", true, "a&lt;/\x81&amp;"},
      // At the value's end, the comment takes the template's line end and tags.
      {"a'</", true, "a&#39;&lt;/"},
      // The references a value holds already read as they did.
      {"x&nbsp;<b>&amp;</b>&#xFFFD;&x", false, "x&nbsp;&lt;b&gt;&amp;&lt;/b&gt;&#xFFFD;&amp;x"},
  };
  for (const Case& c : cases) {
    LantrelRun run;
    Prepare(run);
    run.OutBuf = "<td>";
    run.pageSpans.push_back(
        foundation::ValueSpan{run.OutBuf.size(), run.OutBuf.size() + c.value.size(), c.markup, 3});
    run.OutBuf += c.value + "</td><td><b>ok</b></td>";
    LastLook(run);
    EXPECT_EQ("<td>" + c.written + "</td><td><b>ok</b></td>", run.OutBuf) << c.value;
  }
  // A level-4 record's markup that opens raw text and leaves it open would take the rest of the
  // page as its text: written as text, also where the value ends right at the tag.
  for (const std::string value : {"<textarea>x", "<textarea>", "<TextArea name=a>", "<title>", "<style>"}) {
    LantrelRun run;
    Prepare(run);
    run.OutBuf = "<td>";
    run.pageSpans.push_back(foundation::ValueSpan{4, 4 + value.size(), true, 4});
    run.OutBuf += value + "</td><td><b>ok</b></td>";
    LastLook(run);
    EXPECT_EQ("<td>" + foundation::EscapeAttr(value) + "</td><td><b>ok</b></td>", run.OutBuf) << value;
  }
}

}  // namespace

// Every control puts its outside values into the item text as values of their own, each escaped
// once for the place it lands in, with a span there for the last look; the control keeps its
// own attributes and the value reads back as typed.
TEST(HostileValues, ControlValuesLandWithTheirSpans) {
  const std::string value = "a\"'<b>&x";
  const std::string inAttribute = "a&quot;&#39;&lt;b&gt;&amp;x";
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::string landed;     // the bytes of the value's span
    const char* attribute;  // where it reads back; nullptr: as the text of the control
    std::string key = "";
    std::string typed = "";  // as it reads back, when it is not the value
  };
  const Case cases[] = {
      {"text input, single quotes", {{{FM_TYPE, "Text"}, {FM_REQ, value}}}, inAttribute, "value"},
      {"text input, double quotes", {{{FM_TYPE, "Text"}, {FM_REQ, "a'<b>&x"}}}, "a&#39;&lt;b&gt;&amp;x",
       "value", "", "a'<b>&x"},
      {"hidden input", {{{FM_TYPE, "Text"}, {FM_REQ, value}, {ColAttr, "52"}}}, inAttribute, "value"},
      {"secret input", {{{FM_TYPE, "Text"}, {FM_REQ, value}, {ColAttr, "51"}}}, inAttribute, "value"},
      {"file input", {{{FM_TYPE, "Text"}, {FM_REQ, value}, {ColAttr, "901"}}}, inAttribute, "value"},
      {"submit caption", {{{FM_TYPE, "Submit"}, {FM_REQ, value}}}, inAttribute, "value"},
      {"reset caption", {{{FM_TYPE, "Submit"}, {FM_REQ, value}, {ColAttr, "6"}}}, inAttribute, "value"},
      {"check box value", {{{FM_TYPE, "Check"}, {FM_REQ, "on"}, {FM_OPTION, value}}}, inAttribute, "value"},
      {"option value", {{{FM_TYPE, "Select"}}, {{FM_TYPE, "Option"}, {FM_VALUE, "o"}, {ColRelated, "x"}}},
       "REC:1-" + kKeyInAttribute, "name", "-" + kKey, "REC:1-" + kKey},
      {"radio colour", {{{FM_TYPE, "RdGrp"}, {FM_OPTION, "on"}},
                        {{FM_TYPE, "Radio"}, {FM_VALUE, "a"}, {ColValueTpl, "A"}, {FM_OPTION, value}}},
       inAttribute, "color"},
      {"picture's alternative text", {{{FM_TYPE, "Image"}, {FM_VALUE, "p.gif"}, {FM_OPTION, value}}},
       inAttribute, "alt"},
      // The text area shows a record's HTML as text: escaped as text.
      {"memo text", {{{FM_TYPE, "Memo"}, {FM_VALUE, value}}}, inAttribute, nullptr},
      {"memo name", {{{FM_TYPE, "Memo"}, {FM_VALUE, "m"}}}, "REC:1-" + kKeyInAttribute, "name",
       "-" + kKey, "REC:1-" + kKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    Prepare(run);
    run.ROOT = "/inst";
    recordkit::SetItemColumns(run, c.items);
    run.curKey = c.key;
    WriteItemData(run, 1, "");
    const std::string html = run.glItemText;
    SCOPED_TRACE(html);
    bool spanned = false;
    for (const foundation::ValueSpan& span : run.itemSpans) {
      ASSERT_LE(span.end, html.size());
      if (html.substr(span.begin, span.end - span.begin) == c.landed) spanned = true;
    }
    EXPECT_TRUE(spanned);
    const Parsed parsed = Parse(html);
    EXPECT_FALSE(parsed.HasHandler());
    EXPECT_FALSE(parsed.HasElement("b"));
    if (c.attribute == nullptr) {
      EXPECT_NE(std::string::npos, html.find(">" + inAttribute + "</TextArea>"));
      continue;
    }
    const std::string typed = c.typed.empty() ? value : c.typed;
    bool read = false;
    for (const auto& [name, shown] : parsed.attributes)
      if (name == c.attribute && shown == typed) read = true;
    EXPECT_TRUE(read);
  }
}

// The calendar's day links: the date field's name, with the record key, is a value of the click
// handler's script string, spanned in the label's text.
TEST(HostileValues, CalendarFieldNameLandsInTheHandler) {
  LantrelRun run;
  Prepare(run);
  recordkit::SetItemColumns(run, {{{FM_TYPE, "Label"}, {ColAttr, "340"}, {FM_VALUE, "day"}},
                                  {{FM_TYPE, "Text"}, {ColAttr, "311"}, {ColRelated, "%day"}}});
  run.curKey = "-" + kKey;
  WriteItemData(run, 1, "");
  const std::string landed = foundation::EscapeAttr(foundation::EscapeJsString("REC:2-" + kKey));
  size_t spans = 0;
  for (const foundation::ValueSpan& span : run.itemSpans)
    if (run.glItemText.substr(span.begin, span.end - span.begin) == landed) ++spans;
  EXPECT_LT(27u, spans) << run.glItemText;
  EXPECT_EQ(std::string::npos, run.glItemText.find("\" autofocus"));
}

// A comment that one value opens holds the next value; once the first is mended, the next shows
// its own and is mended too, however many stand in a row.
TEST(HostileValues, LastLookMendsValuesThatAnEarlierOneHid) {
  const std::string value = "a'</";
  LantrelRun run;
  Prepare(run);
  run.OutBuf = "<td>";
  for (int n = 0; n < 4; ++n) {
    run.pageSpans.push_back(
        foundation::ValueSpan{run.OutBuf.size(), run.OutBuf.size() + value.size(), true, 1});
    run.OutBuf += value + "\r\n";
  }
  run.OutBuf += "<b>ok</b></td>";
  LastLook(run);
  std::string expected = "<td>";
  for (int n = 0; n < 4; ++n) expected += "a&#39;&lt;/\r\n";
  EXPECT_EQ(expected + "<b>ok</b></td>", run.OutBuf);
}

namespace {

// The bytes a text value becomes in element content or a quoted attribute.
std::string EscapedText(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Every item that a form writes whole (the page header and footer, the record header and footer
// in both their forms, the list header, a sort link's heading) writes an item whose value is a
// caller's argument ("&n": the front end's path, the visitor's search words, the key, the
// hidden items) as a text value: escaped, never markup, no placeholder in it expanded.
TEST(HostileValues, ArgumentsInWholeItemsLandAsText) {
  struct Attribute {
    const char* type;
    const char* code;
  };
  const Attribute attributes[] = {{"Label", "370"}, {"Label", "373"}, {"Label", "380"}, {"Label", "381"},
                                  {"Label", "203"}, {"Label", "204"}, {"Output", "383"}};
  const int arguments[] = {1, 14, 16, 18};
  const char* payloads[] = {"\"><script>alert(%d)</script>", "javascript:alert(%d)", "$SETUP%d$HONBUN",
                            "&1<b>%d</b>"};
  testsupport::ScratchDir dir("arguments");
  const std::string root = testsupport::MakeInstallation(dir);
  for (const char* payload : payloads) {
    for (int n : arguments) {
      // Each attribute's item names argument n; the others hold a value of their own.
      std::string form = "000\tSystem\t\t1\t\t\t820\r\n";
      int number = 1;
      for (const Attribute& a : attributes)
        form += foundation::Format("%3.3d\t%s\t\t&%d\t\t\t%s\t1\t1\r\n", number++, a.type, n, a.code);
      testsupport::WriteFile(root + "/User/dm/Entry/Args.ext", form);
      std::vector<std::string> args = {"/cgi/front", "dm", "", "Args", "tmp/Args.htm", "Args.dat",
                                       "Args", "", "", "", "", "0", "", "-0", "-0", "", "", ""};
      const std::string value = foundation::Format(payload, n);
      args[static_cast<size_t>(n - 1)] = value;
      // The search words find the record.
      testsupport::WriteFile(root + "/User/dm/Data/Args.dat", "0001\t" + value + "\r\n");
      auto result = testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
      ASSERT_EQ(0, result.exitCode);
      const std::string page = testsupport::ReadFile(root + "/tmp/Args.htm");
      SCOPED_TRACE(value + " as argument " + std::to_string(n) + "\n" + page);
      EXPECT_EQ(std::string::npos, page.find("<script>alert"));
      EXPECT_EQ(std::string::npos, page.find("<b>"));
      EXPECT_EQ(std::string::npos, page.find(root));
      // Each attribute's item shows the argument, escaped as text.
      EXPECT_LE(std::size(attributes), Occurrences(page, EscapedText(value)));
    }
  }
}

// The front end's path (the caller's first argument) starts the links of an entry label, a
// record's "%CALL" link, a menu item and the calendar's days: in each it lands as a value of the
// address, escaped there and judged by the scheme rule, never as markup.
TEST(HostileValues, TheFrontEndsPathLandsAsAValueOfEveryLink) {
  struct Writer {
    const char* name;
    std::vector<Item> items;
    std::function<void(LantrelRun&)> prepare = nullptr;
  };
  recordkit::FixedClock clock;
  const Writer writers[] = {
      {"entry label", {{{FM_TYPE, "Label"}, {ColAttr, "903"}, {FM_VALUE, "k"}}}},
      {"call link", {{{FM_TYPE, "Label"}, {ColRelated, "%CALL"}, {FM_VALUE, "v"}}},
       [](LantrelRun& run) { run.etKeyNumber = 1; }},
      {"menu item", {{{FM_TYPE, "Label"}, {ColAttr, "201"}, {FM_VALUE, "m"}, {FM_LINK, "Ent"}}}},
      {"calendar day", {{{FM_TYPE, "Label"}, {ColAttr, "340"}, {FM_VALUE, "day"}, {FM_LINK, "Ent"}},
                        {{FM_TYPE, "Text"}, {ColAttr, "311"}, {ColRelated, "%day"}}}},
  };
  const std::string paths[] = {"/vk/Ulvard.exe", "/vk/a\"><script>alert(1)</script>", "javascript:alert(2)//",
                               "/vk/$SETUP&1"};
  for (const Writer& w : writers) {
    for (const std::string& path : paths) {
      const std::string html = Written(w.items, "", [&](LantrelRun& run) {
        run.pgm_entry = path;
        if (w.prepare) w.prepare(run);
      });
      SCOPED_TRACE(std::string(w.name) + " " + path + ": " + html);
      const Parsed parsed = Parse(html);
      EXPECT_FALSE(parsed.HasElement("script"));
      EXPECT_FALSE(parsed.HasHandler() && w.name != std::string("calendar day"));
      EXPECT_EQ(std::string::npos, html.find("javascript:alert(2)"));
      bool linked = false;
      for (const auto& [name, value] : parsed.attributes) {
        if (name != "href") continue;
        EXPECT_NE(0u, value.rfind("javascript:", 0)) << value;
        if (value.compare(0, path.size(), path) == 0) linked = true;
      }
      // A path of letters, digits and signs shows as it is at the link's start (quotes and
      // brackets are percent-encoded there).
      if (path.find_first_of("\"<:") == std::string::npos) {
        EXPECT_TRUE(linked);
      }
    }
  }
}

// An option, a radio button or a check box whose value is a caller's argument ("&14") shows it
// as text, in its text as in the value it sends.
TEST(HostileValues, AChoiceHoldingAnArgumentShowsItAsText) {
  const std::string value = "\"><script>alert(14)</script>&1";
  const std::string shown = "&quot;&gt;&lt;script&gt;alert(14)&lt;/script&gt;&amp;1";
  struct Case {
    const char* name;
    std::vector<Item> items;
    int argumentItem;
  } cases[] = {
      {"option", {{{FM_TYPE, "Select"}}, {{FM_TYPE, "Option"}, {FM_VALUE, "&14"}}}, 2},
      {"radio button", {{{FM_TYPE, "RdGrp"}}, {{FM_TYPE, "Radio"}, {FM_VALUE, "&14"}}}, 2},
      {"check box", {{{FM_TYPE, "Check"}, {FM_VALUE, "&14"}}}, 1},
  };
  for (const Case& c : cases) {
    const std::string html = Written(c.items, "", [&](LantrelRun& run) {
      run.args.assign(19, std::string());
      run.args[14] = value;
      SetParmVariable(run, c.argumentItem);
      run.arForm[c.argumentItem][ColValueTpl] = run.arForm[c.argumentItem][FM_VALUE];
      run.arForm[c.argumentItem][FM_REQ].clear();
    });
    SCOPED_TRACE(std::string(c.name) + ": " + html);
    const Parsed parsed = Parse(html);
    EXPECT_FALSE(parsed.HasElement("script"));
    EXPECT_NE(std::string::npos, html.find(">" + shown));
  }
}
