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
      {"<$V>", PageValue::Token("b"), "<b>"},
      {"<$V>", PageValue::Token("b onclick=x"), "<>"},
      // Markup at a tag level in element content, through the tag filter.
      {"<p>$V</p>", PageValue::Html("<b>x</b>", 3), "<p><b>x</b></p>"},
      {"<p>$V</p>", PageValue::Html("<script>x</script>", 3),
       "<p>&LT;script&GT;x&LT;/script&GT;</p>"},
      // A comment cannot be closed by a value.
      {"<!-- $V -->", PageValue::Text("--><b>"), "<!-- --&gt;&lt;b&gt; -->"},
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
      {"#abcd", CssKind::kColour, false},    {"#ggg", CssKind::kColour, false},
      {"Red", CssKind::kColour, true},       {"red;x", CssKind::kColour, false},
      {"", CssKind::kColour, false},         {"10", CssKind::kLength, true},
      {"1.5em", CssKind::kLength, true},     {"100%", CssKind::kLength, true},
      {"-2px", CssKind::kLength, true},      {"px", CssKind::kLength, false},
      {"10px;", CssKind::kLength, false},    {"1e3", CssKind::kLength, false},
      {"a/b-c_1.gif", CssKind::kImage, true}, {"../x.gif", CssKind::kImage, false},
      {"a b.gif", CssKind::kImage, false},   {"/Usr/ns1/Images/%22\x89\xe6.png", CssKind::kImage, true},
      {"x\x81", CssKind::kImage, false},     {"a$TITLE.gif", CssKind::kImage, false},   {"x.gif)", CssKind::kImage, false},
      {"http://h/x.gif", CssKind::kImage, false},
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

TEST(PageContext, BuiltBytesAreThePrograms) {
  FilledText text("<table>$ROWS</table><p>$V</p>");
  text.Replace("$ROWS", "<tr><td>x</td></tr>");
  text.Replace("$V", PageValue::Text("<b>"));
  std::vector<std::string> trace;
  EXPECT_EQ(RenderPage(text, trace), "<table><tr><td>x</td></tr></table><p>&lt;b&gt;</p>");
  EXPECT_TRUE(trace.empty());
}

}  // namespace
