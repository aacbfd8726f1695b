// Values from records and from the environment, read back as a browser decoding Shift_JIS reads
// the page: a lead byte before a quote, a bracket, an ampersand or a backslash (or at the very
// end) cannot end a script string or an attribute, a record value that the template of a label,
// an output item or a memo puts into an attribute stays inside it, and a value lands escaped once.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordKit.h"
#include "output_engine/CalendarItems.h"
#include "output_engine/FmConst.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecCommon.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "output_engine/WbPreview.h"
#include "foundation/Tag.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"
#include "support/TestSupport.h"

using namespace output_engine;

namespace {

using Item = recordkit::ItemColumns;

// ---- the page as a browser reads it -------------------------------------------------------

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The code point of a double-byte character, 0 when the pair names none.
char32_t PairCode(unsigned char lead, unsigned char trail) {
  const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
  std::string out;
  size_t lost = 0;
  if (!platform::ConvertEncoding(pair, "CP932", "UTF-32LE", out, &lost) || lost != 0 ||
      out.size() != 4)
    return 0;
  return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
         static_cast<unsigned char>(out[2]) << 16 | static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;
}

// The text as the Shift_JIS decoder of a browser reads it: a lead byte and a trail byte are one
// character; a pair that names no character is one replacement character, and when its second
// byte is ASCII that byte is read again as itself; a lead byte before any other byte, or at the
// end, is a replacement character of its own.
std::u32string BrowserRead(const std::string& bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += c;
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF) {
      out += static_cast<char32_t>(0xFF61 + (c - 0xA1));
      ++i;
    } else if (c == 0x80) {
      out += U'\x80';
      ++i;
    } else if (IsLead(c) && i + 1 < bytes.size() &&
               IsTrail(static_cast<unsigned char>(bytes[i + 1]))) {
      const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
      const char32_t code = PairCode(c, t);
      out += code ? code : U'\xFFFD';
      i += (code == 0 && t < 0x80) ? 1 : 2;
    } else {
      out += U'\xFFFD';
      ++i;
    }
  }
  return out;
}

// The character references that the escapers write, decoded.
std::u32string DecodeReferences(const std::u32string& text) {
  static const std::pair<std::u32string, char32_t> kNamed[] = {
      {U"&quot;", U'"'}, {U"&#39;", U'\''}, {U"&amp;", U'&'}, {U"&lt;", U'<'},
      {U"&gt;", U'>'},   {U"&LT;", U'<'},   {U"&GT;", U'>'},   {U"&#xFFFD;", U'\xFFFD'},
  };
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    bool named = false;
    for (const auto& [name, c] : kNamed) {
      if (text.compare(i, name.size(), name) == 0) {
        out += c;
        i += name.size();
        named = true;
        break;
      }
    }
    if (!named) out += text[i++];
  }
  return out;
}

// The script string that starts after its opening quote at pos, up to its closing quote, with
// its escapes decoded; pos ends after the closing quote (npos when the string never closes).
std::u32string ReadScriptString(const std::u32string& text, size_t& pos, char32_t quote) {
  std::u32string out;
  auto hex = [&](size_t at, size_t n) {
    return static_cast<char32_t>(std::stoul(std::string(text.begin() + at, text.begin() + at + n), nullptr, 16));
  };
  while (pos < text.size()) {
    const char32_t c = text[pos++];
    if (c == quote) return out;
    if (c != U'\\') {
      out += c;
      continue;
    }
    const char32_t e = text[pos++];
    if (e == U'x') {
      out += hex(pos, 2);
      pos += 2;
    } else if (e == U'u') {
      out += hex(pos, 4);
      pos += 4;
    } else {
      out += e == U'n' ? U'\n' : e == U'r' ? U'\r' : e == U't' ? U'\t' : e;
    }
  }
  pos = std::u32string::npos;
  return out;
}

// The value of the first attribute name="..." (or name='...') at or after from, as the
// browser reads it.
std::u32string AttributeValue(const std::u32string& page, const std::u32string& name,
                              size_t from, size_t* end = nullptr, char32_t quote = U'"') {
  size_t start = page.find(name + U"=" + quote, from);
  if (start == std::u32string::npos) return U"(no attribute)";
  start += name.size() + 2;
  const size_t close = page.find(quote, start);
  if (end) *end = close;
  return DecodeReferences(page.substr(start, close - start));
}

std::string Shown(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      out += "<U+" + std::to_string(static_cast<unsigned long>(c)) + ">";
  }
  return out;
}

// The families: each lead byte right before each character that could end a string, an
// attribute or a tag, and at the very end of the value.
std::vector<std::string> LeadByteValues() {
  std::vector<std::string> values;
  for (const char* lead : {"\x81", "\x9F", "\xE0", "\xFC"})
    for (const char* after : {"'", "\"", "<", ">", "&", "\\", ""})
      values.push_back(std::string("k") + lead + after + (*after ? "z" : ""));
  return values;
}

// A record line as the record engine reads it: through the tag filter at the default level.
std::string Record(const std::string& fields) {
  return foundation::FilterFieldsByLevel(DefaultKinshiTagLevel, "0001" + fields);
}

void Prepare(LantrelRun& run) {
  run.pgm_entry = "/vk/Ulvard.exe";
  run.gwPGM = "Brevant.com";
  run.siteUser = "abc";
  run.entryName = "Order";
}

// ---- calendar day cells ---------------------------------------------------------------------

// Quotes, brackets, an ampersand and a backslash without a lead byte before them.
std::vector<std::string> PlainHostileValues() {
  return {"\" onmouseover=\"alert(1)", "' onmouseover='alert(1)", "');alert(1);//",
          "\\'x", "a&b", "</a><script>"};
}

void ExpectCalendarKeepsKeys(const std::vector<std::string>& keys) {
  recordkit::FixedClock clock;
  for (const std::string& key : keys) {
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Label"}, {ColAttr, "340"}, {FM_VALUE, "day"}},
                                    {{FM_TYPE, "Text"}, {ColAttr, "311"}, {ColRelated, "%day"}}});
    run.curKey = "-" + key;
    std::string html;
    ASSERT_TRUE(recordkit::WriteCalendar(run, 1, "day", html));
    const std::u32string page = BrowserRead(html);
    SCOPED_TRACE(Shown(BrowserRead(key)));
    size_t end = 0;
    const std::u32string script = AttributeValue(page, U"onClick", 0, &end);
    // After the attribute the anchor's tag goes on as written: nothing of the key ended it.
    EXPECT_EQ(U" ", page.substr(end + 1, 1)) << Shown(page.substr(end, 40));
    const std::u32string head = U"forms[0].elements['";
    ASSERT_EQ(head, script.substr(0, head.size())) << Shown(script);
    size_t pos = head.size();
    EXPECT_EQ(BrowserRead("REC:2-" + key), ReadScriptString(script, pos, U'\''));
    ASSERT_NE(std::u32string::npos, pos) << Shown(script);
    // The day that a click puts into the field, and then the end of the attribute.
    const std::u32string middle = U"].value='";
    ASSERT_EQ(middle, script.substr(pos, middle.size())) << Shown(script);
    pos += middle.size();
    EXPECT_EQ(U"2024/3/", ReadScriptString(script, pos, U'\'').substr(0, 7));
    EXPECT_EQ(script.size(), pos) << Shown(script);
  }
}

TEST(TextLandsOnce, CalendarDayCellKeepsTheRecordKeyInsideItsScriptString) {
  ExpectCalendarKeepsKeys(PlainHostileValues());
  ExpectCalendarKeepsKeys(LeadByteValues());
}

// ---- record values in the template of a label, an output item or a memo -------------------

struct TemplateCase {
  const char* name;
  std::string itemTemplate;  // the item's value: puts the record value into a title="..."
  std::function<void(LantrelRun&, const std::string&)> give;  // makes the value reachable
  // The template with the value as typed in place of its names.
  std::function<std::string(const std::string&)> written;
  // The text that the record engine and the record's checks made of the template (an output
  // item's hidden copy), for the value as typed.
  std::function<std::string(const std::string&)> filled;
  char32_t quote = U'"';     // the quotes of that attribute
};

const std::string kHiddenCopy = "\r\n<Input Type=\"Hidden\" Name=\"Output:1\" Value=\"";

// The text between a memo's text area tags, as the browser reads it: up to the first closing
// tag of a text area, its character references decoded.
std::u32string TextAreaText(const std::u32string& page, std::u32string& after) {
  const size_t open = page.find(U"<TextArea ");
  if (open == std::u32string::npos) return U"(no text area)";
  const size_t start = page.find(U'>', open) + 1;
  std::u32string lower = page;
  for (char32_t& c : lower)
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  const size_t close = lower.find(U"</textarea", start);
  after = page.substr(close);
  return DecodeReferences(page.substr(start, close - start));
}

// Item 1 (a label, an output item with its hidden copy, or a memo) shows the value inside an
// attribute of its template: the browser reads the attribute back as the value, and the
// template goes on after it as written. In a memo the whole template is the text area's text.
void ExpectValueInsideTitle(const TemplateCase& c, const std::string& type,
                            const std::string& value) {
  LantrelRun run;
  Prepare(run);
  Item shown = {{FM_TYPE, type}, {FM_VALUE, c.itemTemplate}, {ColValueTpl, c.itemTemplate}};
  if (type == "Output") shown[FM_HAICHI] = "HIDDEN";
  recordkit::SetItemColumns(run, {shown,
                                  {{FM_TYPE, "Text"}, {FM_VALUE, "%NAME"}, {ColValueTpl, "%NAME"}}});
  recordkit::SetVariables(run, {"%KEY", "%TITLE", "%NAME"});
  c.give(run, value);
  // The record's calculations and checks, as the record engine runs them before it writes.
  EnzanShori(run);
  std::string message;
  CheckRecordValid(run, message);
  WriteItemData(run, 1, "");
  const std::u32string page = BrowserRead(run.glItemText);
  SCOPED_TRACE(std::string(c.name) + " in a " + type + " " + Shown(BrowserRead(value)) + ": " +
               Shown(page));
  const std::u32string tail = std::u32string(1, c.quote) + U">x</font>";
  if (type == "Memo") {
    std::u32string after;
    EXPECT_EQ(BrowserRead(c.written(value)), TextAreaText(page, after));
    EXPECT_EQ(U"</TextArea></PRE>", after);
    return;
  }
  size_t end = 0;
  EXPECT_EQ(BrowserRead(value), AttributeValue(page, U"title", 0, &end, c.quote));
  EXPECT_EQ(0, page.compare(end, tail.size(), tail));
  if (type != "Output") {
    EXPECT_EQ(tail.size(), page.size() - end);
    return;
  }
  // The hidden copy holds the text as the record engine and the checks made it, escaped once:
  // the front end posts back the value as typed.
  const std::u32string hidden = BrowserRead(kHiddenCopy);
  ASSERT_EQ(0, page.compare(end + tail.size(), hidden.size(), hidden)) << Shown(page.substr(end));
  size_t close = 0;
  EXPECT_EQ(BrowserRead(c.filled(value)), AttributeValue(page, U"Value", end + tail.size(), &close));
  EXPECT_EQ(U"\">", page.substr(close));
}

void ExpectValuesInsideTitle(const std::vector<std::string>& values) {
  auto inTitle = [](const std::string& value) { return "<font title=\"" + value + "\">x</font>"; };
  auto keyInTitle = [](const std::string& value) {
    return "<b title=\"T\">a</b><font title='" + value + "'>x</font>";
  };
  const TemplateCase cases[] = {
      {"record variable", "<font title=\"%TITLE\">x</font>",
       [](LantrelRun& run, const std::string& value) { MoveDataToOutput(run, Record("\t" + value)); },
       inTitle, inTitle},
      {"field number", "<font title=\"%2\">x</font>",
       [](LantrelRun& run, const std::string& value) { MoveDataToOutput(run, Record("\t" + value)); },
       inTitle, inTitle},
      {"item reference", "<font title=\"$2\">x</font>",
       [](LantrelRun& run, const std::string& value) {
         MoveDataToOutput(run, Record("\t\t" + value));
       },
       inTitle, [](const std::string&) { return std::string("<font title=\"$2\">x</font>"); }},
      // The record engine puts in the longest name, the dispatcher the record's key after it.
      {"record key in single quotes", "<b title=\"%TITLE\">a</b><font title='%KEY'>x</font>",
       [](LantrelRun& run, const std::string& value) {
         MoveDataToOutput(run, foundation::FilterFieldsByLevel(DefaultKinshiTagLevel, value + "\tT"));
       },
       keyInTitle, keyInTitle, U'\''},
      {"title of the record", "<font title=\"$TITLE\">x</font>",
       [](LantrelRun& run, const std::string& value) {
         run.titleText = foundation::FilterTagsByLevel(DefaultKinshiTagLevel, value);
       },
       inTitle, inTitle},
  };
  for (const char* type : {"Label", "Output", "Memo"})
    for (const TemplateCase& c : cases)
      for (const std::string& value : values) ExpectValueInsideTitle(c, type, value);
}

TEST(TextLandsOnce, RecordValueInATemplateStaysInsideTheAttribute) {
  std::vector<std::string> values = {"\" onmouseover=\"alert(1)", "' onmouseover='alert(1)", "a&b",
                                     "<img src=x onerror=alert(1)>"};
  for (const std::string& v : LeadByteValues()) values.push_back(v);
  ExpectValuesInsideTitle(values);
}

// A memo whose tags are removed shows a record value as plain text: one that spells a closing
// text-area tag, with entities or as a tag, stays inside the text area.
TEST(TextLandsOnce, RecordValueInAMemoWithoutTagsStaysInsideTheTextArea) {
  struct MemoCase {
    std::string value;
    std::u32string shown;  // the text area's text as the browser reads it
  };
  std::vector<MemoCase> cases = {
      {"&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;", U"</textarea><script>alert(1)</script>"},
      {"&lt;/TEXTAREA x&gt;y", U"</TEXTAREA x>y"},
      {"</textarea><script>alert(1)</script>", U"</textarea><script>alert(1)</script>"},
      {"a\"b'c", U"a\"b'c"},
  };
  for (const char* lead : {"\x81", "\x9F", "\xE0", "\xFC"})
    cases.push_back({std::string("k") + lead + "&lt;/textarea&gt;", U"k\xFFFD</textarea>"});
  for (const MemoCase& c : cases) {
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Memo"}, {FM_VALUE, "%NAME"}, {ColValueTpl, "%NAME"},
                                     {FM_HAICHI, "NOTAG"}}});
    recordkit::SetVariables(run, {"%KEY", "%NAME"});
    MoveDataToOutput(run, Record("\t" + c.value));
    WriteItemData(run, 1, "");
    const std::u32string page = BrowserRead(run.glItemText);
    std::u32string after;
    EXPECT_EQ(c.shown, TextAreaText(page, after)) << Shown(page);
    EXPECT_EQ(U"</TextArea></PRE>", after) << Shown(page);
  }
}

// A record's text in a text area, a memo's or one that a label's or output item's template
// opens, is the area's text: the browser shows it as it was stored (a typed "&lt;b&gt;" as
// typed, so the next save keeps it), and no end tag of it, in either case, ends the area.
TEST(TextLandsOnce, RecordTextInATextAreaReadsBackAsStored) {
  const std::vector<std::pair<std::string, std::u32string>> values = {
      {"</textarea><img src=x onerror=alert(1)>", U"</textarea><img src=x onerror=alert(1)>"},
      {"</TEXTAREA><script>alert(2)</script>", U"</TEXTAREA><script>alert(2)</script>"},
      {"a</TextArea x>b", U"a</TextArea x>b"},
      {"&lt;b&gt;x&lt;/b&gt; &amp;", U"&lt;b&gt;x&lt;/b&gt; &amp;"},
      {"<b>x</b>", U"<b>x</b>"},
  };
  struct Writer {
    const char* type;
    std::string itemTemplate;
    std::u32string after;  // the page from the area's end tag on
  };
  const Writer writers[] = {
      {"Memo", "%NAME", U"</TextArea></PRE>"},
      {"Label", "<TextArea name=t>%NAME</textarea>.", U"</textarea>."},
      {"Output", "<TextArea name=t>%NAME</TEXTAREA>.", U"</TEXTAREA>."},
  };
  for (const Writer& w : writers) {
    for (const auto& [value, shown] : values) {
      LantrelRun run;
      Prepare(run);
      recordkit::SetItemColumns(run, {{{FM_TYPE, w.type}, {FM_VALUE, w.itemTemplate}, {ColValueTpl, w.itemTemplate}}});
      recordkit::SetVariables(run, {"%KEY", "%NAME"});
      MoveDataToOutput(run, Record("\t" + value));
      WriteItemData(run, 1, "");
      const std::u32string page = BrowserRead(run.glItemText);
      SCOPED_TRACE(std::string(w.type) + ": " + Shown(page));
      std::u32string after;
      EXPECT_EQ(shown, TextAreaText(page, after));
      EXPECT_EQ(w.after, after);
    }
  }
}

// The value of a text input as the browser reads it, in whichever quotes it stands.
std::u32string InputValue(const std::u32string& page) {
  const size_t at = page.find(U"Value=");
  if (at == std::u32string::npos) return U"(no value)";
  const char32_t quote = page[at + 6];
  const size_t close = page.find(quote, at + 7);
  return DecodeReferences(page.substr(at + 7, close - at - 7));
}

TEST(TextLandsOnce, RecordValueInATextInputReadsBackAsTyped) {
  std::vector<std::string> values = PlainHostileValues();
  for (const std::string& v : LeadByteValues()) values.push_back(v);
  for (const std::string& value : values) {
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Text"}, {FM_VALUE, "%NAME"}, {ColValueTpl, "%NAME"}}});
    recordkit::SetVariables(run, {"%KEY", "%NAME"});
    // The value is also the record's key, which names the control.
    const std::string line = Record("\t" + value);
    run.curKey = "-" + line.substr(line.find('\t') + 1);
    MoveDataToOutput(run, line);
    WriteItemData(run, 1, "");
    const std::u32string page = BrowserRead(run.glItemText);
    EXPECT_EQ(BrowserRead("REC:1-" + value), AttributeValue(page, U"Name", 0)) << Shown(page);
    EXPECT_EQ(BrowserRead(value), InputValue(page)) << Shown(page);
  }
}

// ---- values escaped once --------------------------------------------------------------------

struct RefererCase {
  const char* referer;
  const char* shown;  // the text input's value as the browser reads it
};

// Item 1 as written on a request that came from the referring page given.
std::string WrittenWithReferer(const std::string& referer, const Item& item) {
  setenv("HTTP_REFERER", referer.c_str(), 1);
  LantrelRun run;
  Prepare(run);
  recordkit::SetItemColumns(run, {item});
  WriteItemData(run, 1, "");
  unsetenv("HTTP_REFERER");
  return run.glItemText;
}

TEST(TextLandsOnce, ReferringFolderInATextInputIsEscapedOnce) {
  const RefererCase cases[] = {
      {"http://h/a&b/c", "http://h/a&b"},
      {"/a\"b/c", "a\"b"},
      {"/a'b/c", "a'b"},
      {"/x<y>&amp;/c", "x<y>&amp;"},
  };
  for (const RefererCase& c : cases) {
    const std::u32string page =
        BrowserRead(WrittenWithReferer(c.referer, {{FM_TYPE, "Text"}, {FM_VALUE, "$DIR"}}));
    // The value stands in double quotes, or in single quotes when it holds a double quote.
    EXPECT_EQ(BrowserRead(c.shown), InputValue(page)) << Shown(page);
  }
  // In a label the same folder is text of the page.
  EXPECT_EQ("<font title=\"http://h/a&amp;b&quot;&lt;i&gt;\">x</font>",
            WrittenWithReferer("http://h/a&b\"<i>/c",
                               {{FM_TYPE, "Label"}, {FM_VALUE, "<font title=\"$DIR\">x</font>"}}));
}

// ---- values never searched again ------------------------------------------------------------

const std::string kPlaceholders = "$SETUP %TITLE $2 $TODAY $SYSMAIL $USER";

struct OnceCase {
  const char* name;
  std::vector<Item> items;  // item 1 is written
  std::string expected;
  std::string uxKey = "";   // the caller's key that links carry
};

// A record value and an environment value that hold placeholder names, in the items that show
// them: the names stay as typed, while the template's own placeholders are replaced.
TEST(TextLandsOnce, ValuesHoldingPlaceholderNamesStayAsTyped) {
  recordkit::FixedClock clock;
  setenv("HTTP_REFERER", ("/h/" + kPlaceholders + "/c").c_str(), 1);
  const OnceCase cases[] = {
      {"text input of a record value", {{{FM_TYPE, "Text"}, {ColValueTpl, "%NAME"}}},
       "\r\n<Input   Name=\"REC:1-0001\" Value=\"" + kPlaceholders + "\"  >"},
      {"label of a record value", {{{FM_TYPE, "Label"}, {ColValueTpl, "<b>%NAME</b> $TODAY"}}},
       "<b>$SETUP&nbsp;%TITLE&nbsp;$2&nbsp;$TODAY&nbsp;$SYSMAIL&nbsp;$USER</b>&nbsp;2024/03/05"},
      {"label in a colour", {{{FM_TYPE, "Label"}, {ColValueTpl, "%NAME"}, {FM_OPTION, "red"}}},
       "<font color=\"red\">$SETUP&nbsp;%TITLE&nbsp;$2&nbsp;$TODAY&nbsp;$SYSMAIL&nbsp;$USER</font>"},
      {"label link of a record value",
       {{{FM_TYPE, "Label"}, {ColValueTpl, "%NAME"}, {ColAttr, "202"}, {ColItemNo, "/x.htm"}}},
       "<a href=\"/x.htm\" >$SETUP&nbsp;%TITLE&nbsp;$2&nbsp;$TODAY&nbsp;$SYSMAIL&nbsp;$USER</a>"},
      {"entry link of a record value", {{{FM_TYPE, "Label"}, {ColValueTpl, "%NAME"}, {ColAttr, "903"}}},
       "<A HREF=\"/vk/Ulvard.exe?Parm=abc!" + kPlaceholders + "\">" + kPlaceholders + "</A>"},
      {"entry link of a record value with the caller's key",
       {{{FM_TYPE, "Label"}, {ColValueTpl, "%NAME"}, {ColAttr, "903"}}},
       "<A HREF=\"/vk/Ulvard.exe?Parm=abc!" + kPlaceholders + "&SP=K9\">" + kPlaceholders + "</A>",
       "K9"},
      {"menu entry of a record value",
       {{{FM_TYPE, "Label"}, {ColValueTpl, "%NAME"}, {ColAttr, "201"}, {ColItemNo, "/m.htm"}}},
       "<A HREF=\"/m.htm\">$SETUP&nbsp;%TITLE&nbsp;$2&nbsp;$TODAY&nbsp;$SYSMAIL&nbsp;$USER</a>"},
      {"text input of the referring folder", {{{FM_TYPE, "Text"}, {FM_VALUE, "$DIR"}}},
       "\r\n<Input   Name=\"REC:1-0001\" Value=\"h/" + kPlaceholders + "\"  >"},
      {"label of the referring folder", {{{FM_TYPE, "Label"}, {FM_VALUE, "[$DIR] $USER"}}},
       "[h/$SETUP&nbsp;%TITLE&nbsp;$2&nbsp;$TODAY&nbsp;$SYSMAIL&nbsp;$USER]&nbsp;abc"},
      {"output of the referring folder", {{{FM_TYPE, "Output"}, {FM_VALUE, "$DIR"}}},
       "h/" + kPlaceholders},
      {"text input of the title", {{{FM_TYPE, "Text"}, {FM_VALUE, "$TITLE"}}},
       "\r\n<Input   Name=\"REC:1-0001\" Value='a&quot;b&#39;c'  >"},
      {"label of the title", {{{FM_TYPE, "Label"}, {FM_VALUE, "<i title=\"$TITLE\">t</i>"}}},
       "<i title=\"a&quot;b&#39;c\">t</i>"},
      {"text input of an argument", {{{FM_TYPE, "Text"}, {FM_VALUE, "&3"}}},
       "\r\n<Input   Name=\"REC:1-0001\" Value=\"" + kPlaceholders + "\"  >"},
  };
  for (const OnceCase& c : cases) {
    SCOPED_TRACE(c.name);
    LantrelRun run;
    Prepare(run);
    std::vector<Item> items = c.items;
    // The title of the record comes from its attribute-220 label.
    items.push_back({{FM_TYPE, "Label"}, {ColAttr, "220"}, {FM_VALUE, "%TITLE"}});
    recordkit::SetItemColumns(run, items);
    for (int i = 1; i <= run.glCount; ++i)
      if (run.arForm[i][FM_VALUE].empty()) run.arForm[i][FM_VALUE] = run.arForm[i][ColValueTpl];
    recordkit::SetVariables(run, {"%KEY", "%NAME", "%TITLE"});
    // The item stands above the grid; the record goes through the record engine, after the
    // arguments' references were put in as the main sequence does.
    run.arForm[1][ColRow] = "TOP";
    run.uxKey = c.uxKey;
    run.TableLayoutValid = false;
    run.args.assign(19, "");
    run.args[3] = kPlaceholders;
    for (int i = 1; i <= run.glCount; ++i) SetParmVariable(run, i);
    bool tableOpen = false;
    DealRec(run, "0001", "", "0001\t" + kPlaceholders + "\ta\"b'c", tableOpen);
    EXPECT_NE(std::string::npos, run.OutBuf.find(c.expected + "\r")) << run.OutBuf;
  }
  unsetenv("HTTP_REFERER");
  // A value that the tag filter changes on its way into the control keeps its names too.
  EXPECT_EQ("\r\n<Input   Name=\"Text:1\" Value=\"h/&lt;script&gt; $SETUP\"  >",
            WrittenWithReferer("/h/<script> $SETUP /c", {{FM_TYPE, "Text"}, {FM_VALUE, "$DIR"}}));
}

// A record value that reads exactly as another item's template is still a value, and that
// template is still replaced.
TEST(TextLandsOnce, ValueLikeAnotherItemsTemplate) {
  recordkit::FixedClock clock;
  LantrelRun run;
  Prepare(run);
  recordkit::SetItemColumns(run, {{{FM_TYPE, "Label"}, {FM_VALUE, "%NAME"}, {ColRow, "TOP"}},
                                  {{FM_TYPE, "Label"}, {FM_VALUE, "$TODAY"}, {ColRow, "TOP"}}});
  recordkit::SetVariables(run, {"%KEY", "%NAME"});
  run.TableLayoutValid = false;
  bool tableOpen = false;
  DealRec(run, "0001", "", "0001\t$TODAY", tableOpen);
  EXPECT_NE(std::string::npos, run.OutBuf.find("$TODAY2024/03/05\r")) << run.OutBuf;
}

// An output item of the caller's environment (the browser's name, the referring page, the
// remote address and host, the forwarded address) shows the caller's text as text: its markup
// escaped once, its placeholder names as sent.
TEST(TextLandsOnce, EnvironmentValuesOfOutputItemsAreText) {
  const std::string sent = "<script>alert(1)</script>\"' $SETUP %NAME a&b";
  const std::string shown =
      "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39; $SETUP %NAME a&amp;b";
  struct Case {
    const char* attr;
    const char* variable;
    std::string sent, shown;
  } cases[] = {
      {"720", "HTTP_USER_AGENT", sent, shown},
      {"721", "HTTP_REFERER", sent, shown},
      {"722", "REMOTE_ADDR", sent, shown},
      {"725", "REMOTE_ADDR", sent, shown},
      // Only a forwarded list that begins with an address's digits and dot is shown.
      {"723", "HTTP_X_FORWARDED_FOR", "1." + sent, "1." + shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    setenv(c.variable, c.sent.c_str(), 1);
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Output"}, {ColAttr, c.attr}, {FM_HAICHI, "HIDDEN"}}});
    recordkit::SetVariables(run, {"%KEY", "%NAME"});
    MoveDataToOutput(run, "0001\tN");
    EnzanShori(run);
    std::string message;
    CheckRecordValid(run, message);
    WriteItemData(run, 1, "");
    EXPECT_EQ(c.shown + "\r\n<Input Type=\"Hidden\" Name=\"Output:1\" Value=\"" + c.shown + "\">",
              run.glItemText);
    unsetenv(c.variable);
  }
}

// Lantrel as a process, asked from a page whose address holds placeholder names, quotes, a tag
// and an ampersand: the input and the label of the referring folder show it as it was sent,
// escaped once.
// Two record values that together spell a script address in a label's link: the last look of
// the page takes them apart, as it does one value that spells it.
TEST(TextLandsOnce, TwoRecordValuesMakeNoScriptAddress) {
  struct Case {
    const char* templ;
    std::string title, name;
  } cases[] = {
      {"<a href=\"%TITLE%NAME\">x</a>", "javas", "cript:alert(1)"},
      {"<a href=\"%TITLE%NAME\">x</a>", "java", "script:alert(1)"},
      {"<a href=\"%TITLE%NAME\">x</a>", " jav", "ascript:alert(1)"},
      {"<a href='%TITLE%NAME'>x</a>", "data", ":text/html,<script>alert(1)</script>"},
      {"<a href=\"%TITLE\">x</a>", "javascript:alert(1)", "n"},
      {"<a href=\"%NAME\">x</a>", "t", "javascript:alert(1)"},
      {"<a href=\"%TITLE%NAME\">x</a>", "javascript:alert(1)", "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ + (" " + c.title) + " " + c.name);
    LantrelRun run;
    Prepare(run);
    recordkit::SetItemColumns(run, {{{FM_TYPE, "Label"}, {FM_VALUE, c.templ}, {ColValueTpl, c.templ}}});
    recordkit::SetVariables(run, {"%KEY", "%TITLE", "%NAME"});
    MoveDataToOutput(run, Record("\t" + c.title + "\t" + c.name));
    WriteItemData(run, 1, "");
    MoveItemText(run);
    // As the run does before it writes the page.
    if (run.pageValuesOpen) LastLook(run);
    const std::string utf8 = platform::ShiftJisToUtf8(run.OutBuf);
    size_t links = 0;
    for (const platform::HtmlPiece& p : platform::ParseHtml(utf8, "body")) {
      if (p.kind != platform::HtmlPiece::kAttrValue || p.attribute != "href") continue;
      ++links;
      EXPECT_TRUE(foundation::IsSafeAddress(p.value)) << p.value << "\n" << run.OutBuf;
    }
    EXPECT_LE(1u, links) << run.OutBuf;
  }
  // The same through the page buffer's own line writer, the two values typed as such.
  for (const char* second : {"cript:alert(1)", "\tcript:alert(1)", "CRIPT:alert(1)"}) {
    LantrelRun run;
    Prepare(run);
    OutLandedLine(run, "<a href=\"" + foundation::PageValue::Text("javas") + foundation::PageValue::Text(second) +
                           "\">x</a><a href=\"" + foundation::PageValue::Text("page.htm") + "\">y</a>");
    if (run.pageValuesOpen) LastLook(run);
    EXPECT_EQ("<a href=\"\">x</a><a href=\"page.htm\">y</a>\r", run.OutBuf) << second;
  }
}

TEST(TextLandsOnce, RunFromAHostileReferringPage) {
  testsupport::ScratchDir dir("referer");
  const std::string root = testsupport::MakeInstallation(dir);
  testsupport::WriteFile(root + "/User/dm/Entry/Refr.ext",
                         "001\tText\t\t$DIR\t40\t\t\tTOP\t1\r\n"
                         "002\tLabel\t\t[$DIR]\t\t\t\tTOP\t2\r\n");
  testsupport::WriteFile(root + "/User/dm/Data/Refr.dat", "0001\tx\r\n");
  const std::vector<std::string> args = {"/cgi/front", "dm", "", "Refr", "tmp/Refr.htm", "Refr.dat",
                                         "Refr", "", "", "", "", "0", "", "-0", "-0", "", "", ""};
  auto result = testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args,
                                        root + "/Home/vk",
                                        {"HTTP_REFERER=http://h/a&b/$SETUP$SYSMAIL\"<i>/c.htm"});
  ASSERT_EQ(0, result.exitCode);
  const std::string page = testsupport::ReadFile(root + "/tmp/Refr.htm");
  const std::string shown = "http://h/a&amp;b/$SETUP$SYSMAIL&quot;&lt;i&gt;";
  EXPECT_NE(std::string::npos, page.find("Value='" + shown + "'")) << page;
  EXPECT_NE(std::string::npos, page.find("[" + shown + "]")) << page;
}

// Lantrel as a process, on records whose title holds quotes: the output item shows each inside
// its template's quoted attribute, also one whose raw quotes would give the template's tag a
// handler, and its hidden copy posts back the text as the record made it. A title put into a
// tag without quotes still has the tag escaped when it brings a handler.
TEST(TextLandsOnce, RunOfAnOutputItemWithAQuotedTemplate) {
  testsupport::ScratchDir dir("output");
  const std::string root = testsupport::MakeInstallation(dir);
  testsupport::WriteFile(root + "/User/dm/Entry/Outq.ext",
                         "001\tOutput\t\t<a title=\"%TITLE\">x</a>\t\t\t\tTOP\t1\tHIDDEN\t%TITLE\r\n"
                         "002\tOutput\t\t<b %TITLE>y</b>\t\t\t\tTOP\t2\r\n");
  testsupport::WriteFile(root + "/User/dm/Data/Outq.dat",
                         "a\"b\r\n\x81'y\r\n\x9F\" c\r\nx\" onmouseover=\"alert(1)\r\n"
                         "onmouseover=alert(1)\r\n");
  const std::vector<std::string> args = {"/cgi/front", "dm", "", "Outq", "tmp/Outq.htm", "Outq.dat",
                                         "Outq", "", "", "", "", "0", "", "-0", "-0", "", "", ""};
  auto result = testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
  ASSERT_EQ(0, result.exitCode);
  const std::string page = testsupport::ReadFile(root + "/tmp/Outq.htm");
  for (const char* expected : {
           "<a title=\"a&quot;b\">x</a>\r\n<Input Type=\"Hidden\" Name=\"REC:1-a&quot;b\" "
           "Value=\"&lt;a title=&quot;a&quot;b&quot;&gt;x&lt;/a&gt;\">",
           "<a title=\"\x81&#39;y\">x</a>\r\n<Input Type=\"Hidden\" Name=\"REC:1-\x81&#39;y\" "
           "Value=\"&lt;a title=&quot;\x81&#39;y&quot;&gt;x&lt;/a&gt;\">",
           "<a title=\"\x9F&quot; c\">x</a>",
           "<a title=\"x&quot; onmouseover=&quot;alert(1)\">x</a>\r\n<Input Type=\"Hidden\" "
           "Name=\"REC:1-x&quot; onmouseover=&quot;alert(1)\" "
           "Value=\"&lt;a title=&quot;x&quot; onmouseover=&quot;alert(1)&quot;&gt;x&lt;/a&gt;\">",
           // A value where the template puts an attribute name is taken only as a plain token.
           "<b >y</b>",
       })
    EXPECT_NE(std::string::npos, page.find(expected)) << page;
  EXPECT_EQ(std::string::npos, page.find("<b onmouseover")) << page;
}

}  // namespace
