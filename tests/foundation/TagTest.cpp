// The tag filter by level, HTML to plain text, and the case-blind helpers.
#include "foundation/Tag.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct FilterCase {
  int level;
  const char* text;
  const char* expected;
};

TEST(TagFilter, LevelsAgainstTags) {
  const FilterCase cases[] = {
      {2, "<b>x</b>", "<b>x</b>"},
      {2, "<table>x", "&LT;table&GT;x"},
      {3, "<font color=red>x</font>", "<font color=red>x</font>"},
      {2, "<font color=red>x</font>", "&LT;font color=red&GT;x&LT;/font&GT;"},
      {1, "a<br>b<P>c", "a<br>b<P>c"},
      {1, "<b>x", "&LT;b&GT;x"},
      {0, "a<Br>b", "a<Br>b"},
      {0, "a<BR>b", "a&LT;BR&GT;b"},
      {3, "<script>alert(1)</script>", "&LT;script&GT;alert(1)&LT;/script&GT;"},
      {4, "<script>x</script>", "<script>x</script>"},
      {4, "<meta http-equiv=refresh>x</meta>", "&LT;meta http-equiv=refresh&GT;x&LT;/meta&GT;"},
      {4, "<iframe src=x>", "&LT;iframe src=x>"},  // no "<" left: the rest as it stands
      {2, "<table border=1>x", "&LT;table border=1>x"},
      {2, "<b>a</b>>", "<b>a</b>>"},
      {4, "<TITLE>t</TITLE>", "&LT;TITLE&GT;t&LT;/TITLE&GT;"},
      {5, "<html><script>", "<html><script>"},
      {3, "a > b", "a > b"},
      // No ">" at all: ordinary text stays as it is.
      {2, "3 < 5 and 7 <", "3 < 5 and 7 <"},
      {2, "\x83\x5c<1", "\x83\x5c<1"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
}

TEST(TagFilter, AllowedTagCarryingScriptIsEscaped) {
  const FilterCase cases[] = {
      {3, "<img src=x onerror=alert(1)>", "&LT;img src=x onerror=alert(1)>"},  // no "<" after it
      {2, "<b OnMouseOver = f()>x</b>", "&LT;b OnMouseOver = f()&GT;x</b>"},
      {3, "<a href=\"java\tscript:f()\">x</a>", "&LT;a href=\"java\tscript:f()\"&GT;x</a>"},
      {3, "<a href=vbscript:f>x</a>", "&LT;a href=vbscript:f&GT;x</a>"},
      // Ordinary attributes stay, also those that merely contain "on".
      {3, "<font color=red>x</font>", "<font color=red>x</font>"},
      {3, "<a href=/on.htm title=\"on sale\">x</a>", "<a href=/on.htm title=\"on sale\">x</a>"},
      // Where script itself is allowed, nothing changes.
      {4, "<img src=x onerror=f()>", "<img src=x onerror=f()>"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
}

TEST(TagFilter, UnclosedForbiddenTagIsEscaped) {
  const FilterCase cases[] = {
      {3, "x<script src=http://evil/a.js", "x&LT;script src=http://evil/a.js"},
      {3, "<script", "&LT;script"},
      {2, "ok <b>y</b> <table border=1", "ok <b>y</b> &LT;table border=1"},
      {3, "<iframe", "&LT;iframe"},
      {3, "a </script", "a &LT;/script"},
      // Below the script level an allowed tag left open is escaped too: the page after it would
      // become its attributes. Where script is allowed, it stays as written.
      {3, "<b", "&LT;b"},
      {3, "<a href=/x.htm", "&LT;a href=/x.htm"},
      {4, "<script src=x", "<script src=x"},
      // A further "<" inside a tag text starts a tag of its own.
      {3, "<x<script src=y", "&LT;x&LT;script src=y"},
      {2, "<x<img src=x onerror=f()>", "&LT;x&LT;img src=x onerror=f()>"},
      {3, "<b<i>", "&LT;b<i>"},
      {4, "<b<i>", "<b<i>"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
  // Whatever follows, the filtered value cannot open a forbidden tag for a later ">".
  std::string page = FilterTagsByLevel(3, "<script src=//evil/x.js") + "<td>";
  EXPECT_EQ(std::string::npos, page.find("<script"));
}

// What visitors send to make script run, and what each level makes of it. Level 3 must leave
// every one of them as text; level 4 lets the script tags through and escapes the others; level 5
// changes nothing.
struct PayloadCase {
  const char* text;
  const char* level3;
  const char* level4;
};

TEST(TagFilter, HostilePayloadsByLevel) {
  const PayloadCase cases[] = {
      // Script elements, in any case, and a closing tag that would end the page's own script.
      {"<script>alert(1)</script>", "&LT;script&GT;alert(1)&LT;/script&GT;",
       "<script>alert(1)</script>"},
      {"<SCRIPT>alert(1)</SCRIPT>", "&LT;SCRIPT&GT;alert(1)&LT;/SCRIPT&GT;",
       "<SCRIPT>alert(1)</SCRIPT>"},
      {"<ScRiPt src=//evil.example/x.js></ScRiPt>",
       "&LT;ScRiPt src=//evil.example/x.js&GT;&LT;/ScRiPt&GT;",
       "<ScRiPt src=//evil.example/x.js></ScRiPt>"},
      {"</script><script>alert(1)</script>",
       "&LT;/script&GT;&LT;script&GT;alert(1)&LT;/script&GT;",
       "</script><script>alert(1)</script>"},
      {"<a href=\"x\">]]><script>alert(1)</script>",
       "<a href=\"x\">]]>&LT;script&GT;alert(1)&LT;/script&GT;",
       "<a href=\"x\">]]><script>alert(1)</script>"},
      // Event handlers on allowed tags: unquoted, in both quotes, in any case, left open.
      {"<img src=x onerror=alert(1)>", "&LT;img src=x onerror=alert(1)>",
       "<img src=x onerror=alert(1)>"},
      {"<IMG SRC=x OnError=alert(1)>", "&LT;IMG SRC=x OnError=alert(1)>",
       "<IMG SRC=x OnError=alert(1)>"},
      {"<img src=\"x\" onerror=\"alert(1)\">", "&LT;img src=\"x\" onerror=\"alert(1)\">",
       "<img src=\"x\" onerror=\"alert(1)\">"},
      {"<img src='x' onerror='alert(1)'>", "&LT;img src='x' onerror='alert(1)'>",
       "<img src='x' onerror='alert(1)'>"},
      {"<img src=x onerror=alert(1)//", "&LT;img src=x onerror=alert(1)//",
       "<img src=x onerror=alert(1)//"},
      {"<a href=\"/ok.htm\" onmouseover=\"alert(1)\">x</a>",
       "&LT;a href=\"/ok.htm\" onmouseover=\"alert(1)\"&GT;x</a>",
       "<a href=\"/ok.htm\" onmouseover=\"alert(1)\">x</a>"},
      {"<b onmouseover=alert(1)>x</b>", "&LT;b onmouseover=alert(1)&GT;x</b>",
       "<b onmouseover=alert(1)>x</b>"},
      {"<font color=red onmouseover=alert(1)>x</font>",
       "&LT;font color=red onmouseover=alert(1)&GT;x</font>",
       "<font color=red onmouseover=alert(1)>x</font>"},
      {"<a title=\"x\" onclick=alert(1)", "&LT;a title=\"x\" onclick=alert(1)",
       "<a title=\"x\" onclick=alert(1)"},
      // A ">" or "<" inside a quoted value ends nothing: the handler after it is the tag's.
      {"<a title=\">\" onclick=alert(1)>x</a>", "&LT;a title=\"&GT;\" onclick=alert(1)&GT;x</a>",
       "<a title=\">\" onclick=alert(1)>x</a>"},
      {"<a title='>' onclick='alert(1)'>x</a>",
       "&LT;a title='&GT;' onclick='alert(1)'&GT;x</a>", "<a title='>' onclick='alert(1)'>x</a>"},
      {"<a title=\"<\" onclick=alert(1)>x</a>", "&LT;a title=\"&LT;\" onclick=alert(1)&GT;x</a>",
       "<a title=\"&LT;\" onclick=alert(1)&GT;x</a>"},
      {"<b<img src=x onerror=alert(1)>", "&LT;b&LT;img src=x onerror=alert(1)>",
       "<b<img src=x onerror=alert(1)>"},
      // javascript: in every disguise a browser sees through.
      {"<a href=\"javascript:alert(1)\">x</a>", "&LT;a href=\"javascript:alert(1)\"&GT;x</a>",
       "<a href=\"javascript:alert(1)\">x</a>"},
      {"<a href=\"jav&#x61;script:alert(1)\">x</a>",
       "&LT;a href=\"jav&#x61;script:alert(1)\"&GT;x</a>",
       "<a href=\"jav&#x61;script:alert(1)\">x</a>"},
      {"<a href=\"javascript&colon;alert(1)\">x</a>",
       "&LT;a href=\"javascript&colon;alert(1)\"&GT;x</a>",
       "<a href=\"javascript&colon;alert(1)\">x</a>"},
      {"<a href=\"&#106;avascript:alert(1)\">x</a>",
       "&LT;a href=\"&#106;avascript:alert(1)\"&GT;x</a>",
       "<a href=\"&#106;avascript:alert(1)\">x</a>"},
      {"<a href=\"jav&Tab;ascript:alert(1)\">x</a>",
       "&LT;a href=\"jav&Tab;ascript:alert(1)\"&GT;x</a>",
       "<a href=\"jav&Tab;ascript:alert(1)\">x</a>"},
      {"<a href=\"javascript&NewLine;:alert(1)\">x</a>",
       "&LT;a href=\"javascript&NewLine;:alert(1)\"&GT;x</a>",
       "<a href=\"javascript&NewLine;:alert(1)\">x</a>"},
      {"<a href=\"java&#x09;script:alert(1)\">x</a>",
       "&LT;a href=\"java&#x09;script:alert(1)\"&GT;x</a>",
       "<a href=\"java&#x09;script:alert(1)\">x</a>"},
      {"<a href=\"&#x6A;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3A;alert(1)\">x</a>",
       "&LT;a href=\"&#x6A;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3A;alert(1)\"&GT;x</a>",
       "<a href=\"&#x6A;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3A;alert(1)\">x</a>"},
      {"<a href=\" javascript:alert(1)\">x</a>", "&LT;a href=\" javascript:alert(1)\"&GT;x</a>",
       "<a href=\" javascript:alert(1)\">x</a>"},
      {"<a href=javascript:alert(1)>x</a>", "&LT;a href=javascript:alert(1)&GT;x</a>",
       "<a href=javascript:alert(1)>x</a>"},
      {"<a href='JavaScript:alert(1)'>x</a>", "&LT;a href='JavaScript:alert(1)'&GT;x</a>",
       "<a href='JavaScript:alert(1)'>x</a>"},
      {"<a href=\"vbscript:msgbox(1)\">x</a>", "&LT;a href=\"vbscript:msgbox(1)\"&GT;x</a>",
       "<a href=\"vbscript:msgbox(1)\">x</a>"},
      {"<table background=\"javascript:alert(1)\"><tr><td>x</td></tr></table>",
       "&LT;table background=\"javascript:alert(1)\"&GT;<tr><td>x</td></tr></table>",
       "<table background=\"javascript:alert(1)\"><tr><td>x</td></tr></table>"},
      // data: addresses.
      {"<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>",
       "&LT;a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\"&GT;x</a>",
       "<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>"},
      {"<img src=\"data:image/svg+xml,<svg onload=alert(1)>\">",
       "&LT;img src=\"data:image/svg+xml,&LT;svg onload=alert(1)>\">",
       "<img src=\"data:image/svg+xml,&LT;svg onload=alert(1)>\">"},
      // Styles that run script.
      {"<div style=\"width:expression(alert(1))\">x</div>",
       "&LT;div style=\"width:expression(alert(1))\"&GT;x</div>",
       "<div style=\"width:expression(alert(1))\">x</div>"},
      {"<div style=\"background:url(javascript:alert(1))\">x</div>",
       "&LT;div style=\"background:url(javascript:alert(1))\"&GT;x</div>",
       "<div style=\"background:url(javascript:alert(1))\">x</div>"},
      // Tags no level below 5 allows: documents, plug-ins, forms, frames.
      {"<svg onload=alert(1)>", "&LT;svg onload=alert(1)>", "&LT;svg onload=alert(1)>"},
      {"<body onload=alert(1)>", "&LT;body onload=alert(1)>", "&LT;body onload=alert(1)>"},
      {"<iframe src=\"javascript:alert(1)\"></iframe>",
       "&LT;iframe src=\"javascript:alert(1)\"&GT;&LT;/iframe&GT;",
       "&LT;iframe src=\"javascript:alert(1)\"&GT;&LT;/iframe&GT;"},
      {"<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>",
       "&LT;iframe srcdoc=\"&LT;script&GT;alert(1)&LT;/script&GT;\"&GT;&LT;/iframe&GT;",
       "&LT;iframe srcdoc=\"<script>alert(1)</script>\">&LT;/iframe&GT;"},
      {"<object data=\"javascript:alert(1)\"></object>",
       "&LT;object data=\"javascript:alert(1)\"&GT;&LT;/object&GT;",
       "&LT;object data=\"javascript:alert(1)\"&GT;&LT;/object&GT;"},
      {"<embed src=\"javascript:alert(1)\">", "&LT;embed src=\"javascript:alert(1)\">",
       "&LT;embed src=\"javascript:alert(1)\">"},
      {"<form action=\"javascript:alert(1)\"><input type=submit formaction=\"javascript:alert(1)\"></form>",
       "&LT;form action=\"javascript:alert(1)\"&GT;&LT;input type=submit "
       "formaction=\"javascript:alert(1)\"&GT;&LT;/form&GT;",
       "<form action=\"javascript:alert(1)\"><input type=submit formaction=\"javascript:alert(1)\"></form>"},
      {"<button formaction=javascript:alert(1)>x</button>",
       "&LT;button formaction=javascript:alert(1)&GT;x&LT;/button&GT;",
       "&LT;button formaction=javascript:alert(1)&GT;x&LT;/button&GT;"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
       "&LT;meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
       "&LT;meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">"},
      // Tags split across lines, and NUL or control bytes inside names.
      {"<img\nsrc=x\nonerror=alert(1)>", "&LT;img\nsrc=x\nonerror=alert(1)&GT;",
       "&LT;img\nsrc=x\nonerror=alert(1)&GT;"},
      {"<a\nhref=\"javascript:alert(1)\">x</a>", "&LT;a\nhref=\"javascript:alert(1)\"&GT;x</a>",
       "&LT;a\nhref=\"javascript:alert(1)\"&GT;x</a>"},
      {"<img src=x on\x01" "error=alert(1)>", "&LT;img src=x on\x01" "error=alert(1)>",
       "<img src=x on\x01" "error=alert(1)>"},
  };
  for (const PayloadCase& c : cases) {
    EXPECT_EQ(c.level3, FilterTagsByLevel(3, c.text)) << c.text;
    EXPECT_EQ(c.level4, FilterTagsByLevel(4, c.text)) << c.text;
    EXPECT_EQ(c.text, FilterTagsByLevel(5, c.text)) << c.text;
  }
  // NUL bytes inside names and before the first blank.
  const std::string nulCases[][2] = {
      {std::string("<scr\0ipt>alert(1)</scr\0ipt>", 27),
       std::string("&LT;scr\0ipt&GT;alert(1)&LT;/scr\0ipt&GT;", 39)},
      {std::string("<a\0 href=javascript:alert(1)>x</a>", 34),
       std::string("&LT;a\0 href=javascript:alert(1)&GT;x</a>", 40)},
  };
  for (const auto& c : nulCases) {
    EXPECT_EQ(c[1], FilterTagsByLevel(3, c[0]));
    EXPECT_EQ(c[1], FilterTagsByLevel(4, c[0]));
  }
}

TEST(TagFilter, HarmlessAttributesStayAtLevelThree) {
  const char* kept[] = {
      "<a href=\"http://a.example/x?a=1&b=2\" target=\"_blank\">x</a>",
      "<a href=\"mailto:a@b.example\">mail</a>",
      "<a href=\"MbAbout.htm#on\">x</a>",
      "<img src=\"/Usr/dm/Images/a.jpg\" width=10 alt=\"\x8e\xca\x90\x5e\">",
      "<font color=\"#ff0000\" size=3>x</font>",
      "<a title=\"a > b\" href=\"/x.htm\">x</a>",
      "<a title='say \"hi\"' href='/x.htm'>x</a>",
      "<div style=\"color:red; background:url(/Usr/dm/Images/b.gif)\">x</div>",
      "<br /><TD align=center nowrap>x</TD>",
      "<a href=/on.htm title=\"on sale\">x</a>",
  };
  for (const char* text : kept) EXPECT_EQ(text, FilterTagsByLevel(3, text)) << text;
}

TEST(TagFilter, RecordFieldsAreFilteredApart) {
  // A tag begun in one field and closed in the next is two pieces on the page: each is judged
  // on its own, so the first cannot stay open there.
  EXPECT_EQ("&LT;b title=\"\t\">x", FilterFieldsByLevel(3, "<b title=\"\t\">x"));
  EXPECT_EQ("<b title=\"\t\">x", FilterTagsByLevel(3, "<b title=\"\t\">x"));
  EXPECT_EQ("1\t<b>x</b>\t&LT;script&GT;", FilterFieldsByLevel(3, "1\t<b>x</b>\t<script>"));
  EXPECT_EQ("1\t<b>x</b>\t\t", FilterFieldsByLevel(3, "1\t<b>x</b>\t\t"));
  EXPECT_EQ("a\tb", FilterFieldsByLevel(3, "a\tb"));
}

TEST(TagFilter, CheckTagLevel) {
  std::string out;
  EXPECT_TRUE(CheckTagLevel(3, "/TD", out));
  EXPECT_EQ("</TD", out);
  EXPECT_FALSE(CheckTagLevel(3, "form", out));
  EXPECT_EQ("&LT;form", out);
  EXPECT_TRUE(CheckTagLevel(5, "anything", out));
  EXPECT_EQ(5, TagLevelOf("CAPTION"));
  EXPECT_EQ(5, TagLevelOf("BLOCKQUOTE"));
  EXPECT_EQ(1, TagLevelOf("BR"));
}

struct DeleteCase {
  const char* text;
  const char* expected;
};

TEST(TagDelete, PlainText) {
  const DeleteCase cases[] = {
      {"<title>Head</title>body", "body"},
      {"one<br>two", "one\r\ntwo"},
      {"one<BR>two", "one\r\ntwo"},
      {"a<script>var x=1;</script>after", "a after"},  // blanks always stay
      {"&lt;b&gt; &amp; &copy;", "<b> & @"},
      {"&nbsp;&quot;&apos;", " \"'"},
      {"&unknown;", "&unknown;"},
      {"<td align=center>x", " x"},
      {"a<!-- note -->b", "ab"},
      {"a<!-- open", "a!-- open"},
      {"line\r\nnext\t", "linenext"},
      {"<p>para</p>end", "paraend"},
      {"<tr><td>c</td></tr>", "c"},
      {"<!DOCTYPE html>x", " x"},
      {"5 > 3", "5 > 3"},
      {"x<qwerty>y", "x<qwerty>y"},
      {"x<unknown>y", "xy"},  // begins with the name U
      {"\x83\x5c<b>\x83\x5c</b>", "\x83\x5c\x83\x5c"},
      // A lead byte alone is no character: it becomes 0xFD (read as U+FFFD), which never takes
      // the first byte of what follows what is dropped. DEL is dropped with the controls.
      {"x\x81<b>y</b>", "x\xFDy"},
      {"x\x81\r\nA", "x\xFD" "A"},
      {"x\x81\x7f" "A", "x\xFD" "A"},
      {"\x81&copy;", "\xFD@"},
      {"\x81<b>\x31", "\xFD" "1"},
      {"a\x81", "a\xFD"},
      {"\x82\xF0<b>A</b>", "\x82\xF0" "A"},  // the second byte of を is in the lead range
  };
  for (const DeleteCase& c : cases) EXPECT_EQ(c.expected, TagDelete(c.text)) << c.text;
}

TEST(TagDelete, LongNameIsNoTag) {
  std::string name(45, 'x');
  std::string text = "<" + name + "y>";
  EXPECT_FALSE(IsValidTag(0, text));
  EXPECT_EQ(text, TagDelete(text));
  EXPECT_TRUE(IsValidTag(0, "<bold>"));
  EXPECT_TRUE(IsValidTag(0, "</script>"));
  EXPECT_FALSE(IsValidTag(0, "<xyz>"));
  EXPECT_TRUE(IsValidTag(0, "<sc"));  // "S" matches at once
  EXPECT_FALSE(IsValidTag(0, "<q"));
  EXPECT_FALSE(IsValidTag(0, "<"));
}

TEST(TagHelpers, SkipCommentReplaceWithCRPosNoCase) {
  std::string text = "ab<!-- c -->d";
  size_t k = SkipComment(text, 2);
  EXPECT_EQ('>', text[2 + k]);
  EXPECT_EQ(0u, SkipComment("<!-- open", 0));

  EXPECT_EQ("a\rb\rc", ReplaceWithCR("<br>", "a<BR>b<br>c"));
  EXPECT_EQ("a\rb<BR>c", ReplaceWithCR("<br>", "a<br>b<BR>c"));
  EXPECT_EQ("a<BR>b", ReplaceWithCR("<br>", "a<BR>b"));
  EXPECT_EQ("x", ReplaceWithCR("<br>", "x"));

  EXPECT_EQ(3, PosNoCase("CD", "abcd"));
  EXPECT_EQ(0, PosNoCase("x", "abc"));
  EXPECT_EQ(0, PosNoCase("\\", "\x83\x5c"));  // a trail byte is no character of its own
  EXPECT_EQ(3, PosNoCase("\\", "\x83\x5c\\"));
}

TEST(TextEscapes, AttributeValues) {
  EXPECT_EQ("plain \x88\xc4\x93\xe0 text", EscapeAttr("plain \x88\xc4\x93\xe0 text"));
  EXPECT_EQ("a&amp;b&lt;c&gt;d&quot;e&#39;f", EscapeAttr("a&b<c>d\"e'f"));
  EXPECT_EQ("1&quot; autofocus onfocus=&quot;x", EscapeAttr("1\" autofocus onfocus=\"x"));
  // A quote after a lead byte is a character of its own; the second byte of ダ (83 60) is no "`".
  EXPECT_EQ("\x81&quot;\x9F&#39;\xFC&lt;\xE0&amp;", EscapeAttr("\x81\"\x9F'\xFC<\xE0&"));
  EXPECT_EQ("\x83\x60&#96;\x81&#32;", EscapeAttr("\x83\x60`\x81 ", true));
  EXPECT_EQ("\x81&quot;\x9F&#39;<&", QuotesAsEntities("\x81\"\x9F'<&"));
}

TEST(TextEscapes, AddressSchemes) {
  const char* safe[] = {
      "http://a.jp/x", "HTTPS://a.jp", "mailto:a@b.jp", "ftp://f.jp/", "MbAbout.htm",
      "/vk/Ulvard.exe?Parm=dm!About", "../x/y.htm", "?a=b:c", "#top:x", "", "index.htm#a:b",
      "jav&amp;#x61;script:x",  // the browser reads "&#x61;" literally: not a scheme
      "\x83\x5c:x",             // a double-byte character holds no scheme
  };
  for (const char* address : safe) EXPECT_TRUE(IsSafeAddress(address)) << address;
  const char* unsafe[] = {
      "javascript:alert(1)", "JavaScript:x", " javascript:x", "jav&#x61;script:x",
      "javascript&colon;x", "&#106;avascript:x", "&#0000106;avascript:x", "&#x6A;avascript:x",
      "jav&Tab;ascript:x", "javascript&NewLine;:x", "jav\tascript:x", "jav\x01" "ascript:x",
      "vbscript:x", "data:text/html,x", "jav&#x09;ascript:x", "&#106avascript:x",
      "javascript&#58;x", "file:///etc/passwd",
  };
  for (const char* address : unsafe) EXPECT_FALSE(IsSafeAddress(address)) << address;
  EXPECT_EQ("", SafeAddress("javascript:x"));
  EXPECT_EQ("MbAbout.htm", SafeAddress("MbAbout.htm"));
}

TEST(TextEscapes, ScriptStrings) {
  EXPECT_EQ("plain", EscapeJsString("plain"));
  EXPECT_EQ("\\x27);alert(2);(\\x27", EscapeJsString("');alert(2);('"));
  EXPECT_EQ("\\x3C/script\\x3E]]\\x3E", EscapeJsString("</script>]]>"));
  EXPECT_EQ("a\\\\b\\x22\\r\\n\\x26", EscapeJsString("a\\b\"\r\n&"));
  // The second byte of a double-byte character is no backslash.
  EXPECT_EQ("\x95\x5c\\\\", EscapeJsString("\x95\x5c\\"));
  // A lead byte that a browser reads as a replacement character cannot hide a quote or take an
  // escape's backslash: it is written as the escape of that character.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"x\x81');alert(1);//", "x\\uFFFD\\x27);alert(1);//"},
      {"\x9F\"\xE0<\xFC&", "\\uFFFD\\x22\\uFFFD\\x3C\\uFFFD\\x26"},
      {"a\x81", "a\\uFFFD"},                    // at the end the caller's text follows
      {"\x81" "1 \xE0=", "\x81" "1 \xE0="},        // before a byte written as it is: kept
      {"\x82\x5c'", "\\uFFFD\\\\\\x27"},        // 82 5C is no character: a live backslash
      {"\xFC\x5c", "\\uFFFD\\\\"},
      {"\x83\x5c\x81\x5c\xFA\x5c", "\x83\x5c\x81\x5c\xFA\x5c"},  // ソ, ―, and an IBM kanji
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeJsString(c.text), c.expected) << c.text;
}

}  // namespace

