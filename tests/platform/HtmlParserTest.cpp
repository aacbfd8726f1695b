#include "platform/HtmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HtmlPiece;

// Markup that the parser rebuilds: formatting elements opened again after misnesting, text
// moved out of a table, a tag cut off at the end, raw text, comments and unquoted values.
const char* const kPages[] = {
    "<b title=\"t\"><p>one</b>two</p><i class=x><p>three</i>four",
    "<table><tr><td>a</td>loose<b>bold</b></tr></table>after",
    "<a href='x'><div>in</a>out</div><p>end",
    "<p>text<!-- note --><script>var a = '<b>';</script><textarea><i></textarea>",
    "<font color=red size=2>x<font color=\"blue\">y</font></font><img src=a alt=b",
    "<table><b>x<tr><td>y</b>z</td></tr></table><b>w",
};

// The piece at offset as the whole list answers it: the last piece that begins at or before it
// and holds it, looking back past text only.
HtmlPiece::Kind KindAt(const std::vector<HtmlPiece>& pieces, size_t offset, size_t& begin) {
  for (size_t k = pieces.size(); k-- > 0;) {
    const HtmlPiece& p = pieces[k];
    if (p.begin > offset) continue;
    if (offset < p.end) {
      begin = p.begin;
      return p.kind;
    }
    if (p.kind != HtmlPiece::kText) break;
  }
  return HtmlPiece::kNone;
}

TEST(HtmlParser, PiecesAtAnswersEveryOffsetAsTheWholeListDoes) {
  for (const char* page : kPages) {
    const std::string text = page;
    const std::vector<HtmlPiece> all = platform::ParseHtml(text, "body");
    std::vector<size_t> offsets;
    for (size_t at = 0; at <= text.size(); ++at) offsets.push_back(at);
    const std::vector<HtmlPiece> at = platform::PiecesAt(text, "body", offsets);
    ASSERT_EQ(at.size(), offsets.size());
    for (size_t k = 0; k < offsets.size(); ++k) {
      size_t begin = 0;
      const HtmlPiece::Kind kind = KindAt(all, offsets[k], begin);
      EXPECT_EQ(at[k].kind, kind) << page << " at " << offsets[k];
      if (kind == HtmlPiece::kNone) continue;
      EXPECT_EQ(at[k].begin, begin) << page << " at " << offsets[k];
      for (const HtmlPiece& p : all) {
        if (p.begin != begin || p.kind != kind) continue;
        EXPECT_EQ(at[k].element, p.element) << page << " at " << offsets[k];
        EXPECT_EQ(at[k].attribute, p.attribute) << page << " at " << offsets[k];
        EXPECT_EQ(at[k].quote, p.quote) << page << " at " << offsets[k];
        EXPECT_EQ(at[k].value, p.value) << page << " at " << offsets[k];
      }
    }
  }
}

TEST(HtmlParser, ATagTheParserOpensAgainIsListedOnce) {
  const std::string text = "<b title=\"t\"><p>one</b>two</p>";
  int tags = 0, values = 0;
  size_t last = 0;
  for (const HtmlPiece& p : platform::ParseHtml(text, "body")) {
    EXPECT_GE(p.begin, last) << "pieces stand in source order";
    last = p.begin;
    if (p.kind == HtmlPiece::kTagName && p.element == "b") ++tags;
    if (p.kind == HtmlPiece::kAttrValue) {
      ++values;
      EXPECT_EQ(p.value, "t");
      EXPECT_EQ(p.quote, '"');
    }
  }
  EXPECT_EQ(tags, 1);
  EXPECT_EQ(values, 1);
}

}  // namespace
