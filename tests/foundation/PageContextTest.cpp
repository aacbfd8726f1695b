// Outside values in pages: the context each insertion point of a template has as the HTML5 parser
// reads it, the one escape of each context, and the last look that writes a value as plain text
// when its bytes would make markup of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PageContext.h"

using namespace foundation;

namespace {

// A template with "$V" at its insertion points, each filled with the same kind of value.
FilledText Filled(const std::string& templ, const PageValue& value) {
  FilledText text(TemplateText::FromFile(templ));
  text.Replace("$V", value);
  return text;
}

std::string Render(const std::string& templ, const PageValue& value) {
  std::vector<std::string> trace;
  return RenderPage(Filled(templ, value), trace);
}

TEST(PageContext, EachInsertionPointHasTheContextTheParserReads) {
  struct Case {
    const char* templ;
    Context context;
    AttrKind attr;
    char quote;
    const char* attribute;
  } cases[] = {
      {"<p>$V</p>", Context::kText, AttrKind::kNone, 0, ""},
      {"$V", Context::kText, AttrKind::kNone, 0, ""},
      {"<title>$V</title>", Context::kRcdata, AttrKind::kNone, 0, ""},
      {"<textarea name=a>$V</textarea>", Context::kRcdata, AttrKind::kNone, 0, ""},
      {"<script>var a = '$V';</script>", Context::kScript, AttrKind::kNone, 0, ""},
      {"<style>p { color: $V }</style>", Context::kStyle, AttrKind::kNone, 0, ""},
      {"<!-- $V -->", Context::kComment, AttrKind::kNone, 0, ""},
      {"<$V>x</$V>", Context::kName, AttrKind::kNone, 0, ""},
      {"<p $V=1>", Context::kName, AttrKind::kNone, 0, ""},
      {"<a href=\"$V\">x</a>", Context::kQuoted, AttrKind::kAddress, '"', "href"},
      {"<img src='$V'>", Context::kQuoted, AttrKind::kAddress, '\'', "src"},
      {"<td background=\"img/$V\">", Context::kQuoted, AttrKind::kAddress, '"', "background"},
      {"<form action=$V>", Context::kUnquoted, AttrKind::kAddress, 0, "action"},
      {"<a onclick=\"go('$V')\">", Context::kQuoted, AttrKind::kHandler, '"', "onclick"},
      {"<p style=\"color:$V\">", Context::kQuoted, AttrKind::kStyle, '"', "style"},
      {"<input type=text value=\"$V\">", Context::kQuoted, AttrKind::kOther, '"', "value"},
      {"<font color=$V>", Context::kUnquoted, AttrKind::kOther, 0, "color"},
      // A fragment is read where it stands: rows in a table body, cells in a row.
      {"<tr><td bgcolor=\"$V\">x</td></tr>", Context::kQuoted, AttrKind::kOther, '"', "bgcolor"},
      {"<td width=$V>x</td>", Context::kUnquoted, AttrKind::kOther, 0, "width"},
      {"<li title='$V'>x", Context::kQuoted, AttrKind::kOther, '\'', "title"},
      // A document, with the value in its head.
      {"<!DOCTYPE html><html><head><title>$V</title></head><body></body></html>", Context::kRcdata,
       AttrKind::kNone, 0, ""},
      // What the template's text before makes of the place: a comment left open, a quote.
      {"<p title=\"a>$V\">", Context::kQuoted, AttrKind::kOther, '"', "title"},
      {"<!-- <p> $V", Context::kComment, AttrKind::kNone, 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<InsertionPoint> points = DecideContexts(Filled(c.templ, PageValue::Text("v")));
    ASSERT_FALSE(points.empty()) << c.templ;
    for (const InsertionPoint& at : points) {
      EXPECT_EQ(at.context, c.context) << c.templ;
      EXPECT_EQ(at.attr, c.attr) << c.templ;
      EXPECT_EQ(at.quote, c.quote) << c.templ;
      if (at.context == Context::kQuoted || at.context == Context::kUnquoted) {
        EXPECT_EQ(at.attribute, c.attribute) << c.templ;
      }
    }
  }
}

TEST(PageContext, ATemplateGivenInPiecesHasTheSameContexts) {
  const std::vector<InsertionPoint> points =
      DecideContexts(std::vector<foundation::TemplateText>{"<a href=\"", "\">", "</a><script>x='", "'</script>"});
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].attr, AttrKind::kAddress);
  EXPECT_EQ(points[1].context, Context::kText);
  EXPECT_EQ(points[2].context, Context::kScript);
}

TEST(PageContext, EachContextHasOneEscape) {
  struct Case {
    const char* templ;
    PageValue value;
    const char* page;
  } cases[] = {
      // Element content: & < > and the quotes as references.
      {"<p>$V</p>", PageValue::Text("a&b<i>\"c'"), "<p>a&amp;b&lt;i&gt;&quot;c&#39;</p>"},
      {"<p>$V</p>", PageValue::Text("\x83\x5c"), "<p>\x83\x5c</p>"},
      // Ordinary text keeps its bytes.
      {"<p>$V</p>", PageValue::Text("\x82\xa0\x82\xa2 abc"), "<p>\x82\xa0\x82\xa2 abc</p>"},
      // A lone lead byte at the end does not take the template's next byte.
      {"[$V]", PageValue::Text("x\x81"), "[x&#xFFFD;]"},
      {"$V\x97\x6c", PageValue::Text("x\x81"), "x&#xFFFD;\x97\x6c"},
      // A quoted attribute: every & < > " ' as a reference.
      {"<input value=\"$V\">", PageValue::Text("a\"b'c<d>&"),
       "<input value=\"a&quot;b&#39;c&lt;d&gt;&amp;\">"},
      {"<input value='$V'>", PageValue::Text("x\x81"), "<input value='x&#xFFFD;'>"},
      // Markup in an attribute is text.
      {"<img alt=\"$V\">", PageValue::Html("<b>x</b>", 3), "<img alt=\"&lt;b&gt;x&lt;/b&gt;\">"},
      // An address: the scheme first.
      {"<a href=\"$V\">x</a>", PageValue::Address("http://h/a?b=1&c=2"),
       "<a href=\"http://h/a?b=1&amp;c=2\">x</a>"},
      {"<a href=\"$V\">x</a>", PageValue::Address("javascript:alert(1)"), "<a href=\"\">x</a>"},
      {"<a href=\"$V\">x</a>", PageValue::Text("jav&#x61;script:x"), "<a href=\"\">x</a>"},
      {"<a href=\"$V\">x</a>", PageValue::Address("data:text/html,x"), "<a href=\"\">x</a>"},
      {"<a href='$V'>x</a>", PageValue::Address("page.htm"), "<a href='page.htm'>x</a>"},
      // A value later in the address names no scheme; its "&" is escaped, the template's stays.
      {"<a href=\"/p?a=1&k=$V\">x</a>", PageValue::Text("a:b&c"),
       "<a href=\"/p?a=1&k=a:b&amp;c\">x</a>"},
      // A handler: the script string, then the attribute.
      {"<a onclick=\"go('$V')\">", PageValue::Text("');alert(1)//"),
       "<a onclick=\"go('\\x27);alert(1)//')\">"},
      // Script text.
      {"<script>a='$V';</script>", PageValue::Text("</script><b>"),
       "<script>a='\\x3C/script\\x3E\\x3Cb\\x3E';</script>"},
      // CSS: only a value of its grammar.
      {"<p style=\"color:$V\">", PageValue::Css("#ff0000", CssKind::kColour),
       "<p style=\"color:#ff0000\">"},
      {"<p style=\"color:$V\">", PageValue::Css("navy", CssKind::kColour), "<p style=\"color:navy\">"},
      {"<p style=\"color:$V\">", PageValue::Css("red;background:url(http://e/)", CssKind::kColour),
       "<p style=\"color:\">"},
      {"<p style=\"width:$V\">", PageValue::Css("80%", CssKind::kLength), "<p style=\"width:80%\">"},
      {"<p style=\"width:$V\">", PageValue::Css("12px", CssKind::kLength), "<p style=\"width:12px\">"},
      {"<p style=\"width:$V\">", PageValue::Text("12px"), "<p style=\"width:\">"},
      {"<style>p{color:$V}</style>", PageValue::Css("}*{x", CssKind::kColour),
       "<style>p{color:}</style>"},
      {"<style>b{background:url($V)}</style>", PageValue::Css("img/a.gif", CssKind::kImage),
       "<style>b{background:url(img/a.gif)}</style>"},
      {"<style>b{background:url($V)}</style>", PageValue::Css("a.gif) x(", CssKind::kImage),
       "<style>b{background:url()}</style>"},
      // A name or an unquoted value: only a plain token.
      {"<font color=$V>", PageValue::Text("red"), "<font color=red>"},
      {"<font color=$V>", PageValue::Text("red onmouseover=x"), "<font color=>"},
      {"<td width=$V>", PageValue::Text("50%"), "<td width=50%>"},
      {"<$V>", PageValue::Text("b"), "<>"},
      {"<$V>", PageValue::Text("b onclick=x"), "<>"},
      // Markup at a tag level in element content, through the tag filter.
      {"<p>$V</p>", PageValue::Html("<b>x</b>", 3), "<p><b>x</b></p>"},
      {"<p>$V</p>", PageValue::Html("<script>x</script>", 3),
       "<p>&LT;script&GT;x&LT;/script&GT;</p>"},
      // No value stands in a comment.
      {"<!-- $V -->", PageValue::Text("--><b>"), "<!--  -->"},
      // Markup in RCDATA is text.
      {"<title>$V</title>", PageValue::Html("</title><b>", 3), "<title>&lt;/title&gt;&lt;b&gt;</title>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.templ, c.value), c.page) << c.templ << " " << c.value.bytes;
}

TEST(PageContext, CssGrammars) {
  struct Case {
    const char* text;
    CssKind kind;
    bool ok;
  } cases[] = {
      {"#abc", CssKind::kColour, true},      {"#AABBCC", CssKind::kColour, true},
      {"#abcd", CssKind::kColour, true},     {"#ggg", CssKind::kColour, false},
      {"Red", CssKind::kColour, true},       {"red;x", CssKind::kColour, false},
      {"", CssKind::kColour, false},         {"10", CssKind::kLength, true},
      {"1.5em", CssKind::kLength, true},     {"100%", CssKind::kLength, true},
      {"-2px", CssKind::kLength, true},      {"px", CssKind::kLength, false},
      {"10px;", CssKind::kLength, false},    {"1e3", CssKind::kLength, false},
      {"a/b-c_1.gif", CssKind::kImage, true}, {"../x.gif", CssKind::kImage, false},
      {"a b.gif", CssKind::kImage, false},   {"/Usr/ns1/Images/%22\x89\xe6.png", CssKind::kImage, true},
      {"x\x81", CssKind::kImage, false},     {"a$TITLE.gif", CssKind::kImage, false},   {"x.gif)", CssKind::kImage, false},
      {"http://h/x.gif", CssKind::kImage, false}, {"//evil.example/x.gif", CssKind::kImage, false},
      {"/Usr//x.gif", CssKind::kImage, false},     {"/Usr/ns1/Images/x.gif", CssKind::kImage, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCssValue(c.text, c.kind), c.ok) << c.text;
}

// The last look over bytes built without the escapes: each value whose bytes make markup is
// found, and the template's own markup and ordinary text are not.
TEST(PageContext, TheLastLookFindsMarkupFromValues) {
  struct Case {
    const char* before;
    const char* value;
    const char* after;
    bool markup;
    bool bad;
  } cases[] = {
      {"<p>", "plain text", "</p>", false, false},
      {"<p>", "<b>x</b>", "</p>", false, true},
      {"<p title=\"", "x\" onmouseover=\"y", "\">", false, true},
      {"<p title=", "x onmouseover=y", ">", false, true},
      {"<a href=\"", "javascript:alert(1)", "\">x</a>", false, true},
      {"<a href=\"", "http://h/", "\">x</a>", false, false},
      {"<a href=\"javascript:go('", "x", "')\">x</a>", false, false},
      {"<iframe srcdoc=\"", "x", "\"></iframe>", false, true},
      {"<p style=\"", "background:url(http://e/)", "\">", false, true},
      {"<p style=\"background:url(", "a.gif", ")\">", false, false},
      {"<style>p{", "background:url(x)", "}</style>", false, true},
      {"<p>", "<!--", "</p><b>x</b>", false, true},
      {"<meta http-equiv=\"refresh\" content=\"", "0;url=javascript:x", "\">", false, true},
      {"<meta content=\"", "url=javascript:x", "\" http-equiv=Refresh>", false, true},
      {"<meta name=keywords content=\"", "url=javascript:x", "\">", false, false},
      // Markup from the tag filter: elements of its level, whole, without script.
      {"<p>", "<b>x</b>", "</p>", true, false},
      {"<p>", "<font title=\"x onmouseover=alert(1)//\">t</font>", "</p>", true, false},
      {"<p>", "<font title=x onmouseover=alert(1)//>t</font>", "</p>", true, true},
      {"<p>", "<img src=x onerror=alert(1)>", "</p>", true, true},
      {"<p>", "<a href=\"javascript:x\">t</a>", "</p>", true, true},
      {"<p>", "<b title=\"", "\">x</b></p>", true, true},
      {"<p>", "<script>x</script>", "</p>", true, true},
      {"<p>", "<p title='\x0cx onmouseover=y'>t</p>", "</p>", true, false},
      // "</" before no letter opens a comment that would take the page's text.
      {"<p>", "x</\x81&", "</p><b>y</b>", true, true},
      {"<p>", "x</ &", "</p><b>y</b>", false, true},
  };
  for (const Case& c : cases) {
    const std::string before = c.before;
    const std::string page = before + c.value + c.after;
    std::vector<std::string> trace;
    const std::vector<size_t> bad =
        LastLook(page, {ValueSpan{before.size(), before.size() + std::string(c.value).size(), c.markup, 3}},
                 "body", trace);
    EXPECT_EQ(!bad.empty(), c.bad) << page;
    EXPECT_EQ(trace.empty(), !c.bad) << page;
  }
}

TEST(PageContext, RenderedValuesReadAsTyped) {
  struct Case {
    const char* templ;
    PageValue value;
    const char* page;
  } cases[] = {
      // Allowed markup keeps its quotes, so the handler stays inside a value.
      {"<td>$V</td>", PageValue::Html("<font title=\"x onmouseover=alert(1)//\">t</font>", 3),
       "<td><font title=\"x onmouseover=alert(1)//\">t</font></td>"},
      // Placeholders in a value are never searched.
      {"<p>$V $W</p>", PageValue::Text("$W"), "<p>$W $W</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.templ, c.value), c.page) << c.templ;
}

// The closed list of places: a template for each, a hostile value in it, and what the value
// gets there (written for the place, or dropped with a trace line naming the template's text).
TEST(PageContext, ValuesStandOnlyInThePlacesOfTheList) {
  struct Case {
    const char* templ;
    PageValue value;
    const char* page;
    bool dropped;
  } cases[] = {
      // Element content, and content where markup is not read alike: select, noscript, SVG.
      {"<p>$V</p>", PageValue::Html("<b>x</b>", 3), "<p><b>x</b></p>", false},
      {"<select name=s><option>$V</option></select>", PageValue::Html("<b>x</b><img src=x onerror=alert(1)>", 3),
       "<select name=s><option>&lt;b&gt;x&lt;/b&gt;&lt;img src=x onerror=alert(1)&gt;</option></select>", false},
      {"<option>$V</option>", PageValue::Html("<i>x</i>&nbsp;&amp;&x", 3),
       "<option>&lt;i&gt;x&lt;/i&gt;&nbsp;&amp;&amp;x</option>", false},
      {"<noscript><p>$V</p></noscript>", PageValue::Html("<p title=\"</noscript><img src=x onerror=alert(1)>\">", 3),
       "<noscript><p></p></noscript>", true},
      {"<noscript>$V</noscript>", PageValue::Text("x"), "<noscript></noscript>", true},
      {"<svg><text>$V</text></svg>", PageValue::Html("<b>x</b>", 3), "<svg><text>&lt;b&gt;x&lt;/b&gt;</text></svg>",
       false},
      // Title and textarea: text, HTML too; no value in other raw text.
      {"<textarea name=m>$V</textarea>", PageValue::Html("&lt;b&gt;</textarea><b>", 3),
       "<textarea name=m>&amp;lt;b&amp;gt;&lt;/textarea&gt;&lt;b&gt;</textarea>", false},
      {"<xmp>$V</xmp>", PageValue::Text("</xmp><script>alert(1)</script>"), "<xmp></xmp>", true},
      {"<iframe>$V</iframe>", PageValue::Text("</iframe><b>"), "<iframe></iframe>", true},
      {"<noembed>$V</noembed>", PageValue::Text("</noembed><b>"), "<noembed></noembed>", true},
      {"<plaintext>$V", PageValue::Text("x"), "<plaintext>", true},
      // Script and handlers: only inside a quoted string literal.
      {"<script>var a = \"$V\";</script>", PageValue::Text("\";alert(1)//"),
       "<script>var a = \"\\x22;alert(1)//\";</script>", false},
      {"<script>var a = `$V`;</script>", PageValue::Text("${alert(1)}"), "<script>var a = ``;</script>", true},
      {"<script>var a = `x${'$V'}`;</script>", PageValue::Text("y"), "<script>var a = `x${'y'}`;</script>", false},
      {"<script>showRecord($V);</script>", PageValue::Text("alert(1)"), "<script>showRecord();</script>", true},
      {"<script>// note '$V'\nvar a;</script>", PageValue::Text("x"), "<script>// note ''\nvar a;</script>", true},
      {"<script>/* '$V' */</script>", PageValue::Text("x"), "<script>/* '' */</script>", true},
      {"<script>var r = /'$V/;</script>", PageValue::Text("x"), "<script>var r = /'/;</script>", true},
      {"<script>var a = 4 / 2, b = '$V';</script>", PageValue::Text("x"),
       "<script>var a = 4 / 2, b = 'x';</script>", false},
      {"<script>location.href = 'list.cgi?k=$V';</script>", PageValue::Text("x"),
       "<script>location.href = 'list.cgi?k=';</script>", true},
      {"<script>location = '/a' + '$V';</script>", PageValue::Text("x"), "<script>location = '/a' + '';</script>",
       true},
      {"<script>window.open('$V');</script>", PageValue::Text("javascript:alert(1)"), "<script>window.open('');</script>",
       true},
      {"<script>window.open(\n  '$V');</script>", PageValue::Text("x"), "<script>window.open(\n  '');</script>", true},
      {"<script>location.href = 'a.htm';\nvar b = '$V';</script>", PageValue::Text("x"),
       "<script>location.href = 'a.htm';\nvar b = 'x';</script>", false},
      {"<script>function f() {\n  var b = '$V';\n}</script>", PageValue::Text("x"),
       "<script>function f() {\n  var b = 'x';\n}</script>", false},
      {"<script>document.write('<b>$V</b>');</script>", PageValue::Text("<img src=x onerror=alert(1)>"),
       "<script>document.write('<b></b>');</script>", true},
      {"<script>e.innerHTML = '$V';</script>", PageValue::Text("<img src=x onerror=alert(1)>"),
       "<script>e.innerHTML = '';</script>", true},
      {"<script>setTimeout('go(\"$V\")', 9);</script>", PageValue::Text("x"),
       "<script>setTimeout('go(\"\")', 9);</script>", true},
      {"<script>var a = 'x';\nvar b = '$V';</script>", PageValue::Text("\x81'"),
       "<script>var a = 'x';\nvar b = '\\uFFFD\\x27';</script>", false},
      {"<svg><script>var a = '$V';</script></svg>", PageValue::Text("x"), "<svg><script>var a = '';</script></svg>",
       true},
      {"<a onclick=\"showRecord('$V')\">x</a>", PageValue::Text("');alert(1)//"),
       "<a onclick=\"showRecord('\\x27);alert(1)//')\">x</a>", false},
      {"<a onclick=\"showRecord(&quot;$V&quot;)\">x</a>", PageValue::Text("x"),
       "<a onclick=\"showRecord(&quot;x&quot;)\">x</a>", false},
      {"<a onclick=\"showRecord($V)\">x</a>", PageValue::Text("alert(1)"), "<a onclick=\"showRecord()\">x</a>", true},
      {"<a onclick=\"location.href='x.cgi?k=$V'\">x</a>", PageValue::Text("1"),
       "<a onclick=\"location.href='x.cgi?k='\">x</a>", true},
      {"<a onclick=\"go(`$V`)\">x</a>", PageValue::Text("${alert(1)}"), "<a onclick=\"go(``)\">x</a>", true},
      {"<a onclick=\"go(&grave;$V&grave;)\">x</a>", PageValue::Text("1"),
       "<a onclick=\"go(&grave;&grave;)\">x</a>", true},
      // Addresses: the scheme rule where the value begins the address; nothing after the
      // template's own script scheme.
      {"<a href=\"$V\">x</a>", PageValue::Text("javascript:alert(1)"), "<a href=\"\">x</a>", true},
      {"<a href=\"javascript:go('$V')\">x</a>", PageValue::Text("x"), "<a href=\"javascript:go('')\">x</a>", true},
      {"<a href=\"JavaScript:go('$V')\">x</a>", PageValue::Text("x"), "<a href=\"JavaScript:go('')\">x</a>", true},
      {"<a href=\"http://h/?q=$V\">x</a>", PageValue::Text("a&b"), "<a href=\"http://h/?q=a&amp;b\">x</a>", false},
      // An address that loads code, a style, a base or a page: only where the template fixes the host.
      {"<script src=\"$V\"></script>", PageValue::Text("http://evil.example/x.js"), "<script src=\"\"></script>", true},
      {"<script src=\"/$V\"></script>", PageValue::Text("/evil.example/x.js"), "<script src=\"/\"></script>", true},
      {"<script src=\"//$V\"></script>", PageValue::Text("evil.example/x.js"), "<script src=\"//\"></script>", true},
      {"<script src=\"/js/$V\"></script>", PageValue::Text("a.js"), "<script src=\"/js/a.js\"></script>", false},
      {"<script src=\"https://cdn.example/$V\"></script>", PageValue::Text("a.js"),
       "<script src=\"https://cdn.example/a.js\"></script>", false},
      {"<link rel=stylesheet href=\"$V\">", PageValue::Text("//evil.example/x.css"), "<link rel=stylesheet href=\"\">", true},
      {"<base href=\"$V\">", PageValue::Text("http://evil.example/"), "<base href=\"\">", true},
      {"<iframe src=\"$V\"></iframe>", PageValue::Text("http://evil.example/"), "<iframe src=\"\"></iframe>", true},
      {"<iframe src=\"frame.htm?k=$V\"></iframe>", PageValue::Text("1"), "<iframe src=\"frame.htm?k=1\"></iframe>", false},
      {"<img src=\"$V\">", PageValue::Text("http://h.example/a.png"), "<img src=\"http://h.example/a.png\">", false},
      {"<iframe srcdoc=\"$V\"></iframe>", PageValue::Text("<script>alert(1)</script>"),
       "<iframe srcdoc=\"\"></iframe>", true},
      {"<iframe srcdoc='<p>$V</p>'></iframe>", PageValue::Text("&lt;script&gt;alert(1)&lt;/script&gt;"),
       "<iframe srcdoc='<p></p>'></iframe>", true},
      // SVG and MathML: only the attributes of the address list, by the scheme rule.
      {"<svg><a href=\"$V\"><text>t</text></a></svg>", PageValue::Text("javascript:alert(1)"),
       "<svg><a href=\"\"><text>t</text></a></svg>", true},
      {"<svg><a href=\"$V\"><text>t</text></a></svg>", PageValue::Text("page.htm"),
       "<svg><a href=\"page.htm\"><text>t</text></a></svg>", false},
      {"<svg><a xlink:href=\"$V\"><text>t</text></a></svg>", PageValue::Text("javascript:alert(1)"),
       "<svg><a xlink:href=\"\"><text>t</text></a></svg>", true},
      {"<svg><a xlink:href=\"$V\"><text>t</text></a></svg>", PageValue::Text("page.htm"),
       "<svg><a xlink:href=\"page.htm\"><text>t</text></a></svg>", false},
      {"<svg><a href=\"#\"><animate attributeName=\"href\" values=\"$V\"/></a></svg>", PageValue::Text("javascript:alert(1)"),
       "<svg><a href=\"#\"><animate attributeName=\"href\" values=\"\"/></a></svg>", true},
      {"<svg><a href=\"#\"><set attributeName=\"href\" to=\"$V\"/></a></svg>", PageValue::Text("javascript:alert(1)"),
       "<svg><a href=\"#\"><set attributeName=\"href\" to=\"\"/></a></svg>", true},
      {"<svg><animate attributeName=\"$V\" values=\"x\"/></svg>", PageValue::Text("href"),
       "<svg><animate attributeName=\"\" values=\"x\"/></svg>", true},
      {"<math><mi title=\"$V\">x</mi></math>", PageValue::Text("t"), "<math><mi title=\"\">x</mi></math>", true},
      // An attribute inside noscript, a comment, a name, a place the parser drops.
      {"<noscript><a title=\"$V\">x</a></noscript>", PageValue::Text("t"),
       "<noscript><a title=\"\">x</a></noscript>", true},
      {"<!-- $V -->", PageValue::Text("x"), "<!--  -->", true},
      {"<p $V=1>x</p>", PageValue::Text("onclick"), "<p =1>x</p>", true},
      {"<$V>x", PageValue::Text("b"), "<>x", true},
      // Unquoted values: one token as the browser reads its characters.
      {"<input value=$V>", PageValue::Text("\x83\x60"), "<input value=\x83\x60>", false},
      {"<input value=$V>", PageValue::Text("a`b"), "<input value=>", true},
      {"<input value=$V>", PageValue::Text("\x83\x60 onfocus=alert(1)"), "<input value=>", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> trace;
    EXPECT_EQ(RenderPage(Filled(c.templ, c.value), trace), c.page) << c.templ << " " << c.value.bytes;
    EXPECT_EQ(!trace.empty(), c.dropped) << c.templ << " " << c.value.bytes;
    for (const std::string& line : trace) EXPECT_NE(std::string::npos, line.find("(here)")) << line;
  }
}

// An address gets the scheme rule wherever it lands as an attribute value, and only there.
TEST(PageContext, AddressesGetTheSchemeRuleInEveryAttribute) {
  struct Case {
    const char* templ;
    PageValue value;
    const char* page;
  } cases[] = {
      {"<a href=\"$V\">x</a>", PageValue::Address("javascript:alert(1)"), "<a href=\"\">x</a>"},
      {"<a href=\"go.cgi?to=$V\">x</a>", PageValue::Address("javascript:alert(1)"), "<a href=\"go.cgi?to=\">x</a>"},
      {"<a href=\"go.cgi?to=$V\">x</a>", PageValue::Text("javascript:alert(1)"),
       "<a href=\"go.cgi?to=javascript:alert(1)\">x</a>"},
      {"<a title=\"$V\">x</a>", PageValue::Address("vbscript:x"), "<a title=\"\">x</a>"},
      {"<a title=\"$V\">x</a>", PageValue::Address("http://h/a?b=1&c=2"), "<a title=\"http://h/a?b=1&amp;c=2\">x</a>"},
      {"<p>$V</p>", PageValue::Address("javascript:x<b>"), "<p>javascript:x&lt;b&gt;</p>"},
      {"<p class=\"$V\">x</p>", PageValue::Text("a b"), "<p class=\"a b\">x</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.templ, c.value), c.page) << c.templ << " " << c.value.bytes;
}

// Every colour form of CSS lands in a style attribute as it lands in bgcolor=.
TEST(PageContext, EveryColourFormPassesTheColourGrammar) {
  for (const char* colour : {"red", "#abc", "#abcd", "#aabbcc", "#aabbcc80", "rgb(1,2,3)", "rgb(10%, 20%, 30%)",
                             "rgba(1, 2, 3, 0.5)", "rgb(1 2 3 / 50%)", "hsl(120, 50%, 50%)", "hsla(120,50%,50%,.3)",
                             "hsl(120 50% 50% / 0.5)", "RGB(0,0,0)"}) {
    EXPECT_TRUE(IsCssValue(colour, CssKind::kColour)) << colour;
    EXPECT_EQ(Render("<td style=\"background-color:$V\">", PageValue::Css(colour, CssKind::kColour)),
              std::string("<td style=\"background-color:") + colour + "\">");
  }
  for (const char* other : {"rgb(1,2)", "rgb(1,2,3,4,5)", "rgb(1;2;3)", "rgb(1,2,3)x", "rgb(var(--a),1,2)",
                            "url(x)", "rgb(1,2,3) ; x:y", "hsl(120deg,1%,1%)", "rgb(1,,2,3)", "rgb(1/2/3)",
                            "image-set(x 1x)", "#abcde", "rgb(1e2,1,1)", "rgb(1,2,3,)", "expression(alert(1))"})
    EXPECT_FALSE(IsCssValue(other, CssKind::kColour)) << other;
}

// A value in srcdoc is never attribute text: the frame would read it as its own markup.
TEST(PageContext, NoSrcdocFromAValue) {
  for (const PageValue& value : {PageValue::Text("<script>alert(1)</script>"), PageValue::Html("<b>x</b>", 5),
                                 PageValue::Text("&lt;img src=x onerror=alert(1)&gt;")}) {
    const std::string page = Render("<iframe srcdoc=\"$V\"></iframe><iframe srcdoc='x$V'></iframe>", value);
    EXPECT_EQ("<iframe srcdoc=\"\"></iframe><iframe srcdoc='x'></iframe>", page) << value.bytes;
  }
  // Markup below the script level brings no srcdoc either.
  std::vector<std::string> trace;
  const std::string page =
      "<p><iframe srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;\"></iframe></p>";
  EXPECT_FALSE(LastLook(page, {ValueSpan{3, page.size() - 4, true, 3}}, "body", trace).empty());
}

// The last look, through the one landing: it looks again until no value offends, a value that
// offends again as plain text is written as nothing, and each mend falls on the value that
// offends, after empty values too.
TEST(PageContext, TheLastLookMendsUntilNoValueOffends) {
  auto render = [](const FilledText& text) {
    std::vector<std::string> trace;
    return RenderPage(text, trace);
  };
  // A script address of two values: each offends again as plain text.
  FilledText two("<a href=\"$A$B\">x</a>");
  two.Replace("$A", PageValue::Text("javas"));
  two.Replace("$B", PageValue::Text("cript:alert(1)"));
  EXPECT_EQ("<a href=\"\">x</a>", render(two));
  // The same after an empty value and a markup value that is fine: the mends fall on the two.
  FilledText after("<p>$E</p><p>$M</p><a href=\"$A$B\">x</a><p>$N</p>");
  after.Replace("$E", PageValue::Text(""));
  after.Replace("$M", PageValue::Html("<b>fine</b>", 3));
  after.Replace("$A", PageValue::Text("javas"));
  after.Replace("$B", PageValue::Text("cript:alert(1)"));
  after.Replace("$N", PageValue::Html("<i>also</i>", 3));
  EXPECT_EQ("<p></p><p><b>fine</b></p><a href=\"\">x</a><p><i>also</i></p>", render(after));
  // An empty value before the one that offends, and one after it that is fine.
  FilledText empty("<p>$E</p><p>$M</p><p>$N</p>");
  empty.Replace("$E", PageValue::Html("", 3));
  empty.Replace("$M", PageValue::Html("<b title=\"", 3));
  empty.Replace("$N", PageValue::Html("<i>fine</i>", 3));
  const std::string page = render(empty);
  EXPECT_NE(std::string::npos, page.find("<i>fine</i>")) << page;
  EXPECT_EQ(std::string::npos, page.find("<b title")) << page;
  // The same through the one loop over a page built elsewhere (Lantrel's page buffer).
  std::string buffer = "<a href=\"javascript:alert(1)\">x</a>";
  std::vector<ValueSpan> spans = {ValueSpan{9, 9, false, 3}, ValueSpan{9, 14, false, 3}, ValueSpan{14, 28, false, 3}};
  for (ValueSpan& span : spans) span.context = Context::kQuoted;
  std::vector<std::string> trace;
  MendPage(buffer, spans, "body", trace);
  EXPECT_EQ("<a href=\"\">x</a>", buffer);
}

// Markup that opens a raw-text element and leaves it open would take the rest of the page as
// its text: written as plain text, also where the value ends right at the tag.
TEST(PageContext, MarkupLeavingRawTextOpenIsText) {
  for (const char* value : {"<textarea>x", "<textarea>", "<title>", "<xmp>x", "<style>", "<TEXTAREA >",
                            "<noembed>"}) {
    const std::string page = "<p>" + std::string(value) + "</p><p><b>after</b></p>";
    std::vector<std::string> trace;
    const std::vector<size_t> bad =
        LastLook(page, {ValueSpan{3, 3 + std::string(value).size(), true, 5}}, "body", trace);
    EXPECT_EQ(1u, bad.size()) << value;
  }
  for (const char* value : {"<textarea>x</textarea>", "<b>x</b>", "<title>t</title>"}) {
    const std::string page = "<p>" + std::string(value) + "</p><p><b>after</b></p>";
    std::vector<std::string> trace;
    EXPECT_TRUE(LastLook(page, {ValueSpan{3, 3 + std::string(value).size(), true, 5}}, "body", trace).empty())
        << value;
  }
  FilledText text("<p>$V</p><p><b>after</b></p>");
  text.Replace("$V", PageValue::Html("<textarea>", 5));
  std::vector<std::string> trace;
  EXPECT_EQ("<p>&lt;textarea&gt;</p><p><b>after</b></p>", RenderPage(text, trace));
}

TEST(PageContext, BuiltBytesAreThePrograms) {
  FilledText text("<table>$ROWS</table><p>$V</p>");
  text.Replace("$ROWS", "<tr><td>x</td></tr>");
  text.Replace("$V", PageValue::Text("<b>"));
  std::vector<std::string> trace;
  EXPECT_EQ(RenderPage(text, trace), "<table><tr><td>x</td></tr></table><p>&lt;b&gt;</p>");
  EXPECT_TRUE(trace.empty());
}

}  // namespace
