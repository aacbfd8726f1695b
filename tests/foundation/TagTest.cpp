// The tag filter by level, HTML to plain text, and the case-blind helpers.
#include "foundation/Tag.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/Encoding.h"
#include "platform/HtmlParser.h"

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
      {4, "<iframe src=x>", "&LT;iframe src=x&GT;"},
      {2, "<table border=1>x", "&LT;table border=1&GT;x"},
      {2, "<b>a</b>>", "<b>a</b>>"},
      {4, "<TITLE>t</TITLE>", "&LT;TITLE&GT;t&LT;/TITLE&GT;"},
      {5, "<html><script>", "<html><script>"},
      {3, "a > b", "a > b"},
      // A "<" that starts no tag is text; at the end it would start one with the page's bytes.
      {2, "3 < 5 and 7 <", "3 < 5 and 7 &LT;"},
      {2, "\x83\x5c<1", "\x83\x5c<1"},
      // A refused tag is text for the browser: it neither makes the text after it raw text nor
      // moves it out of a table, so what follows is judged where it stands.
      {3, "<xmp><b>x</b></xmp>", "&LT;xmp&GT;<b>x</b>&LT;/xmp&GT;"},
      {2, "<table><tr><td><b>x</b></td></tr></table>",
       "&LT;table&GT;&LT;tr&GT;&LT;td&GT;<b>x</b>&LT;/td&GT;&LT;/tr&GT;&LT;/table&GT;"},
      {3, "<!-- c --><!DOCTYPE html>x", "&LT;!-- c --&GT;&LT;!DOCTYPE html&GT;x"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
}

TEST(TagFilter, WrittenAgainFromTheTree) {
  const FilterCase cases[] = {
      // XHTML-style breaks and rules are breaks and rules; with a blank they stay as written.
      {3, "a<br/>b<hr/>c<BR/>", "a<br>b<hr>c<BR>"},
      {1, "a<br/>b", "a<br>b"},
      {3, "a<br />b", "a<br />b"},
      // Tags stay where the member wrote them; an element that would take the page after the
      // value as its content is closed at the value's end.
      {3, "<b>x", "<b>x"},
      {3, "<font color=red><b>x</font>y", "<font color=red><b>x</font>y"},
      {3, "<a href=/x.htm>y", "<a href=/x.htm>y</a>"},
      {3, "<table><tr><td>x", "<table><tr><td>x</table>"},
      {3, "<select><option>a", "<select><option>a</select>"},
      {3, "<p>a<p>b<ul><li>c<li>d</ul>", "<p>a<p>b<ul><li>c<li>d</ul>"},
      {3, "<table><tr><td>a<td>b</table>", "<table><tr><td>a<td>b</table>"},
      // Tags the parser drops where the text stands alone (the value may stand in a page where
      // a browser reads them) are judged on their own: a tag of the level stays, another is text.
      {3, "a</b>c", "a</b>c"},
      {3, "<td align=center>x</td>", "<td align=center>x</td>"},
      {3, "</td><td onclick=f()>x", "</td>&LT;td onclick=f()&GT;x"},
      {3, "x<body onload=alert(1)>y", "x&LT;body onload=alert(1)&GT;y"},
      // A tag the text ends in would take the page's next bytes: it is text.
      {3, "x<script src=http://evil/a.js", "x&LT;script src=http://evil/a.js"},
      {3, "a <b", "a &LT;b"},
      {3, "<a href=/x.htm", "&LT;a href=/x.htm"},
      // Where libgumbo and a browser read a construct apart, what comes out is text or dropped.
      {3, "<select><b>x</b><option>o<img src=x onerror=alert(1)></select>",
       "<select>x<option>o</select>"},
      {3, "<select><option>a<b>b</b></option></select>", "<select><option>ab</option></select>"},
      {3, "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
       "&LT;noscript&GT;&LT;p title=\"&LT;/noscript&GT;&LT;img src=x onerror=alert(1)&GT;\"&GT;&LT;/noscript&GT;"},
      {3, "<svg><style><img src=x onerror=alert(1)></style></svg>",
       "&LT;svg&GT;&LT;style&GT;&LT;img src=x onerror=alert(1)&GT;&LT;/style&GT;&LT;/svg&GT;"},
      // A member's references stay as typed, in text and in attributes.
      {3, "<a href=\"http://example.jp/?a=1&amp;b=2\">&copy;&nbsp;x</a> http://example.jp/?a=1&amp;b=2",
       "<a href=\"http://example.jp/?a=1&amp;b=2\">&copy;&nbsp;x</a> http://example.jp/?a=1&amp;b=2"},
      {3, "<font title=\"&copy; a&amp;b\">x</font>", "<font title=\"&copy; a&amp;b\">x</font>"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
}

TEST(TagFilter, TypedMarksNeverReadAsTheFiltersOwn) {
  // The filter marks the brackets of a tag it refuses as "&LT;" and "&GT;"; a typed "&LT;" or
  // "&GT;" is written "&lt;" or "&gt;" (the same character for the browser), so that reading
  // the marks back as brackets gives the text as it was typed.
  const FilterCase cases[] = {
      {3, "a &LT;b&GT; c", "a &lt;b&gt; c"},
      {3, "1 &LT; 2 &GT; 0", "1 &lt; 2 &gt; 0"},
      {3, "<b>&LT;</b>", "<b>&lt;</b>"},
      {3, "&LT;script&GT;", "&LT;script&GT;"},  // what the filter writes for <script>
      {3, "<script>&LT;b&GT;</script>", "&LT;script&GT;&lt;b&gt;&LT;/script&GT;"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
  auto readBack = [](std::string text) {
    for (const char* mark : {"&LT;", "&GT;"})
      for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 4, mark[1] == 'L' ? "<" : ">");
    return text;
  };
  for (const char* typed : {"<script>x</script>", "<iframe src=x>", "<table>t</table>"})
    EXPECT_EQ(typed, readBack(FilterTagsByLevel(2, typed))) << typed;
  // Filtering again changes nothing: a value filtered when it was stored keeps its marks.
  for (const char* typed : {"a &LT;b&GT; c", "<script>x</script>", "<b>x", "x<br/>", "<p>a<p>b",
                            "<a href=\"javascript:x\" title=\"a>b\">x</a>", "<b<i>", "<xmp><b>x</xmp>"}) {
    const std::string once = FilterTagsByLevel(3, typed);
    EXPECT_EQ(once, FilterTagsByLevel(3, once)) << typed;
  }
}

TEST(TagFilter, AttributesOfTheList) {
  const FilterCase cases[] = {
      // A tag whose attributes could run script or load is refused whole, as the text it is, so
      // that it reads back as typed; attributes off the list that do neither are left out.
      {3, "<img src=x onerror=alert(1)>", "&LT;img src=x onerror=alert(1)&GT;"},
      {2, "<b OnMouseOver = f()>x</b>", "&LT;b OnMouseOver = f()&GT;x&LT;/b&GT;"},
      {3, "<font color=red onmouseover=alert(1)>x</font>", "&LT;font color=red onmouseover=alert(1)&GT;x&LT;/font&GT;"},
      {3, "<a title=\">\" onclick=alert(1)>x</a>", "&LT;a title=\"&GT;\" onclick=alert(1)&GT;x&LT;/a&GT;"},
      {3, "<iframe srcdoc=\"<b>\"></iframe>", "&LT;iframe srcdoc=\"&LT;b&GT;\"&GT;&LT;/iframe&GT;"},
      {3, "<a href=\"/ok.htm\" data-x=1 srcset=y rel=nofollow>x</a>", "<a href=\"/ok.htm\">x</a>"},
      {3, "<a id=\"x y\" name=top target=_blank class=\"c d\">x</a>",
       "<a name=top target=_blank class=\"c d\">x</a>"},
      {3, "<a title=\"a > b\" href=\"/x.htm\">x</a>", "<a title=\"a > b\" href=\"/x.htm\">x</a>"},
      {3, "<font title=\"k\x81\"z\">x</font>", "&LT;font title=\"k\x81\"z\"&GT;x&LT;/font&GT;"},
      // Addresses by the scheme rule, as the browser decodes them.
      {3, "<a href=\"java\tscript:f()\">x</a>", "&LT;a href=\"java\tscript:f()\"&GT;x&LT;/a&GT;"},
      {3, "<a href=vbscript:f>x</a>", "&LT;a href=vbscript:f&GT;x&LT;/a&GT;"},
      {3, "<a href=\"jav&#x61;script:f()\">x</a>", "&LT;a href=\"jav&#x61;script:f()\"&GT;x&LT;/a&GT;"},
      {3, "<a href=\"data:text/html,x\">x</a>", "&LT;a href=\"data:text/html,x\"&GT;x&LT;/a&GT;"},
      {3, "<b src=\"javascript:x\">x</b>", "&LT;b src=\"javascript:x\"&GT;x&LT;/b&GT;"},
      {3, "<a href=\"mailto:a@b.jp\">m</a><a href=\"ftp://f.jp/\">f</a><a href=\"MbAbout.htm#on\">r</a>",
       "<a href=\"mailto:a@b.jp\">m</a><a href=\"ftp://f.jp/\">f</a><a href=\"MbAbout.htm#on\">r</a>"},
      {3, "<table background=\"/Usr/dm/Images/t.gif\" border=1><tr><td>x</td></tr></table>",
       "<table background=\"/Usr/dm/Images/t.gif\" border=1><tr><td>x</td></tr></table>"},
      {3, "<img src=\"/Usr/dm/Images/a.jpg\" width=10 alt=\"\x8e\xca\x90\x5e\">",
       "<img src=\"/Usr/dm/Images/a.jpg\" width=10 alt=\"\x8e\xca\x90\x5e\">"},
  // Where script itself is allowed, tags of the level stay as written.
      {4, "<img src=x onerror=f()>", "<img src=x onerror=f()>"},
      {4, "<form action=x><input name=a onfocus=f()></form>", "<form action=x><input name=a onfocus=f()></form>"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
}

TEST(TagFilter, StylesOfListedPropertiesWithoutLoading) {
  const FilterCase cases[] = {
      {3, "<span style=\"color:red; font-size:12px\">x</span>", "<span style=\"color:red; font-size:12px\">x</span>"},
      // Every colour form passes the colour grammar.
      {3, "<span style=\"color:rgb(1,2,3);background-color:rgba(0,0,0,.5)\">x</span>",
       "<span style=\"color:rgb(1,2,3);background-color:rgba(0,0,0,.5)\">x</span>"},
      {3, "<span style=\"color:hsl(120deg 50% 50%);border-color:hsla(0,0%,0%,0.5)\">x</span>",
       "<span style=\"color:hsl(120deg 50% 50%);border-color:hsla(0,0%,0%,0.5)\">x</span>"},
      {3, "<span style=\"color:#abcd;background-color:#aabbccdd\">x</span>",
       "<span style=\"color:#abcd;background-color:#aabbccdd\">x</span>"},
      {3, "<span style=\"font-family:'MS Gothic', serif ; font-weight:bold !important\">x</span>",
       "<span style=\"font-family:'MS Gothic', serif ; font-weight:bold !important\">x</span>"},
      // Declarations off the list, or outside their grammar, are left out.
      {3, "<span style=\"color:#abcde\">x</span>", "<span>x</span>"},
      {3, "<span style=\"position:fixed;top:0;color:red\">x</span>", "<span style=\"color:red\">x</span>"},
      {3, "<span style=\"color:red;}body{background:red\">x</span>", "<span style=\"color:red\">x</span>"},
      // A function that could load, an escape or a comment (which could hide a function's
      // name) refuses the tag.
      {3, "<div style=\"color:red; background:url(/Usr/dm/Images/b.gif)\">x</div>",
       "&LT;div style=\"color:red; background:url(/Usr/dm/Images/b.gif)\"&GT;x&LT;/div&GT;"},
      {3, "<span style=\"color:red;width:expression(alert(1))\">x</span>",
       "&LT;span style=\"color:red;width:expression(alert(1))\"&GT;x&LT;/span&GT;"},
      {3, "<span style=\"color:r\\65 d\">x</span>", "&LT;span style=\"color:r\\65 d\"&GT;x&LT;/span&GT;"},
      {3, "<span style=\"color:red/**/;x:y\">x</span>", "&LT;span style=\"color:red/**/;x:y\"&GT;x&LT;/span&GT;"},
      {3, "<span style=\"background:u&#x72;l(//h/x)\">x</span>",
       "&LT;span style=\"background:u&#x72;l(//h/x)\"&GT;x&LT;/span&GT;"},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(c.expected, FilterTagsByLevel(c.level, c.text)) << c.level << " " << c.text;
  // No function that loads, in any property, in any spelling.
  for (const char* function : {"url(//h/x.png)", "image-set('//h/x.png' 1x)", "-webkit-image-set(url(//h/x.png) 1x)",
                               "IMAGE-SET(\"//h/x.png\" 1x)", "image('//h/x.png')", "cross-fade(url(//h/x.png), red)",
                               "element(#x)", "src('//h/x.png')", "var(--x)", "calc(1px + 2px)"}) {
    for (const char* property : {"background", "background-image", "color", "border", "list-style-type"}) {
      const std::string text = std::string("<div style=\"") + property + ":" + function + "\">x</div>";
      const std::string filtered = FilterTagsByLevel(3, text);
      EXPECT_EQ(0u, filtered.find("&LT;div style=")) << text;
      EXPECT_EQ(std::string::npos, filtered.find('<')) << text;
    }
  }
}

// What visitors send to make script run: whatever comes out, read by the parser again, holds no
// element above the level, no handler, no address of another scheme and no style that loads,
// and filtering it again changes nothing. Level 5 changes nothing.
TEST(TagFilter, HostilePayloadsByLevel) {
  const char* const cases[] = {
      // Script elements, in any case, and a closing tag that would end the page's own script.
      "<script>alert(1)</script>",
      "<SCRIPT>alert(1)</SCRIPT>",
      "<ScRiPt src=//evil.example/x.js></ScRiPt>",
      "</script><script>alert(1)</script>",
      "<a href=\"x\">]]><script>alert(1)</script>",
      // Event handlers on allowed tags: unquoted, in both quotes, in any case, left open.
      "<img src=x onerror=alert(1)>",
      "<IMG SRC=x OnError=alert(1)>",
      "<img src=\"x\" onerror=\"alert(1)\">",
      "<img src='x' onerror='alert(1)'>",
      "<img src=x onerror=alert(1)//",
      "<a href=\"/ok.htm\" onmouseover=\"alert(1)\">x</a>",
      "<b onmouseover=alert(1)>x</b>",
      "<font color=red onmouseover=alert(1)>x</font>",
      "<a title=\"x\" onclick=alert(1)",
      // A ">" or "<" inside a quoted value ends nothing: the handler after it is the tag's.
      "<a title=\">\" onclick=alert(1)>x</a>",
      "<a title='>' onclick='alert(1)'>x</a>",
      "<a title=\"<\" onclick=alert(1)>x</a>",
      "<b<img src=x onerror=alert(1)>",
      // javascript: in every disguise a browser sees through.
      "<a href=\"javascript:alert(1)\">x</a>",
      "<a href=\"jav&#x61;script:alert(1)\">x</a>",
      "<a href=\"javascript&colon;alert(1)\">x</a>",
      "<a href=\"&#106;avascript:alert(1)\">x</a>",
      "<a href=\"jav&Tab;ascript:alert(1)\">x</a>",
      "<a href=\"javascript&NewLine;:alert(1)\">x</a>",
      "<a href=\"java&#x09;script:alert(1)\">x</a>",
      "<a href=\"&#x6A;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3A;alert(1)\">x</a>",
      "<a href=\" javascript:alert(1)\">x</a>",
      "<a href=javascript:alert(1)>x</a>",
      "<a href='JavaScript:alert(1)'>x</a>",
      "<a href=\"vbscript:msgbox(1)\">x</a>",
      "<table background=\"javascript:alert(1)\"><tr><td>x</td></tr></table>",
      // data: addresses.
      "<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>",
      "<img src=\"data:image/svg+xml,<svg onload=alert(1)>\">",
      // Styles that run script.
      "<div style=\"width:expression(alert(1))\">x</div>",
      "<div style=\"background:url(javascript:alert(1))\">x</div>",
      // Tags no level below 5 allows: documents, plug-ins, forms, frames.
      "<svg onload=alert(1)>",
      "<body onload=alert(1)>",
      "<iframe src=\"javascript:alert(1)\"></iframe>",
      "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>",
      "<object data=\"javascript:alert(1)\"></object>",
      "<embed src=\"javascript:alert(1)\">",
      "<form action=\"javascript:alert(1)\"><input type=submit formaction=\"javascript:alert(1)\"></form>",
      "<button formaction=javascript:alert(1)>x</button>",
      "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
      // Tags split across lines, and NUL or control bytes inside names.
      "<img\nsrc=x\nonerror=alert(1)>",
      "<a\nhref=\"javascript:alert(1)\">x</a>",
      "<img src=x on\x01" "error=alert(1)>",
      // Styles that load from another host without url(, and readings where libgumbo and a
      // browser part (raw text, foreign content, select content).
      "<div style=\"background-image:image-set('//h.example/x.png' 1x)\">s</div>",
      "<div style=\"background:-webkit-image-set(url(//h.example/x.png) 1x)\">s</div>",
      "<div style=\"background:image('//h.example/x.png')\">s</div>",
      "<div style=\"background:cross-fade(url(//h.example/x.png), red 50%)\">s</div>",
      "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
      "<select><img src=x onerror=alert(1)><option>o</select>",
      "<svg><style><img src=x onerror=alert(1)></style></svg>",
      "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
      "<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>",
      "<xmp></xmp><img src=x onerror=alert(1)>",
      "<textarea><img src=x onerror=alert(1)></textarea>",
      "<title><img src=x onerror=alert(1)></title>",
      "<plaintext><img src=x onerror=alert(1)>",
      "<br/><img src=x onerror=alert(1)/>",
      "&LT;img src=x onerror=alert(1)&GT;<b>&LT;script&GT;</b>",
  };
  for (const char* text : cases) {
    for (int level : {1, 2, 3, 4}) {
      const std::string filtered = FilterTagsByLevel(level, text);
      EXPECT_EQ(filtered, FilterTagsByLevel(level, filtered)) << level << " " << text;
      for (const platform::HtmlPiece& piece : platform::ParseHtml(platform::ShiftJisToUtf8(filtered), "body")) {
        if (piece.kind == platform::HtmlPiece::kTagName) {
          std::string upper = piece.element;
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          EXPECT_LE(TagLevelOf(upper), level) << level << " " << text << " -> " << filtered;
        }
        if (level >= 4 || (piece.kind != platform::HtmlPiece::kAttrName && piece.kind != platform::HtmlPiece::kAttrValue))
          continue;
        EXPECT_FALSE(piece.attribute.size() > 2 && piece.attribute.rfind("on", 0) == 0) << text << " -> " << filtered;
        if (piece.kind == platform::HtmlPiece::kAttrValue) {
          if (piece.attribute == "href" || piece.attribute == "src" || piece.attribute == "background") {
            EXPECT_TRUE(IsSafeAddress(piece.value)) << text << " -> " << filtered;
          }
          if (piece.attribute == "style") {
            EXPECT_EQ(std::string::npos, piece.value.find('(')) << text << " -> " << filtered;
          }
        }
      }
    }
    EXPECT_EQ(text, FilterTagsByLevel(5, text)) << text;
  }
  // NUL bytes inside names: no tag of the level.
  auto bytes = [](const auto& literal) { return std::string(literal, sizeof literal - 1); };
  EXPECT_EQ(bytes("&LT;scr\0ipt&GT;alert(1)&LT;/scr\0ipt&GT;"), FilterTagsByLevel(3, bytes("<scr\0ipt>alert(1)</scr\0ipt>")));
  EXPECT_EQ(bytes("&LT;a\0 href=javascript:alert(1)&GT;x</a>"), FilterTagsByLevel(3, bytes("<a\0 href=javascript:alert(1)>x</a>")));
}

TEST(TagFilter, OrdinaryMarkupKeepsItsBytes) {
  const char* kept[] = {
      "<a href=\"http://a.example/x?a=1&b=2\" target=\"_blank\">x</a>",
      "<a href=\"mailto:a@b.example\">mail</a>",
      "<font color=\"#ff0000\" size=3>x</font>",
      "<a title='say \"hi\"' href='/x.htm'>x</a>",
      "<br /><b>x</b><BR><P>y<CENTER><FONT SIZE=+1>z</FONT></CENTER>",
      "<a href=/on.htm title=\"on sale\">x</a>",
      "line\r\nnext<br>\r\n\x82\xa0 &amp; &nbsp; &copy; & ; <3 a>b",
      "<table border=1 cellpadding=2><tr><td nowrap bgcolor=#eeeeee>a</td><td>b</td></tr></table>",
      "<ul><li>a</li><li>b</ul><ol type=a start=2><li>c</ol><dl><dt>t<dd>d</dl><hr size=1 noshade>",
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

