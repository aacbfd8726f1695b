// Placeholders filled into a template line: values are never searched again, the template's
// order of replacement holds, and ordinary text comes out as a plain replacement gives it.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/FilledText.h"
#include "foundation/pgCommon.h"

using namespace foundation;

namespace {

// Template text is made only from literals, files' bytes and the program's own bytes, each by
// its own name: a plain string never becomes template text, nor goes into a line as markup.
template <typename T, typename = void>
struct TakesStringAsMarkup : std::false_type {};
template <typename T>
struct TakesStringAsMarkup<T, std::void_t<decltype(std::declval<FilledText&>().Replace("$X", std::declval<T>()))>>
    : std::true_type {};
template <typename T, typename = void>
struct AppendsStringAsMarkup : std::false_type {};
template <typename T>
struct AppendsStringAsMarkup<T, std::void_t<decltype(std::declval<FilledText&>().AppendTemplate(std::declval<T>()))>>
    : std::true_type {};
template <typename T, typename = void>
struct JoinsStringAsMarkup : std::false_type {};
template <typename T>
struct JoinsStringAsMarkup<T, std::void_t<decltype(std::declval<FilledText>() + std::declval<T>())>>
    : std::true_type {};
static_assert(!std::is_convertible_v<std::string, TemplateText>);
static_assert(!std::is_constructible_v<TemplateText, std::string>);
static_assert(!std::is_constructible_v<TemplateText, const char*>);
static_assert(!std::is_constructible_v<FilledText, std::string>);
static_assert(!std::is_constructible_v<FilledText, const char*>);
static_assert(!TakesStringAsMarkup<std::string>::value && !TakesStringAsMarkup<std::string_view>::value);
static_assert(!TakesStringAsMarkup<const char*>::value);
static_assert(!AppendsStringAsMarkup<std::string>::value && !AppendsStringAsMarkup<const char*>::value);
static_assert(!JoinsStringAsMarkup<std::string>::value && !JoinsStringAsMarkup<const char*>::value);
static_assert(TakesStringAsMarkup<TemplateText>::value && AppendsStringAsMarkup<const char (&)[4]>::value);
static_assert(TakesStringAsMarkup<PageValue>::value && JoinsStringAsMarkup<PageValue>::value);

using Steps = std::vector<std::pair<std::string, std::string>>;

std::string Filled(const std::string& line, const Steps& steps) {
  FilledText text(TemplateText::FromFile(line));
  for (const auto& [name, value] : steps) text.Replace(name, Built(value));
  return text.Join();
}
}  // namespace

TEST(FilledText, ValuesHoldingPlaceholderNamesStayAsTyped) {
  struct Case {
    std::string line;
    Steps steps;
    std::string expected;
  } cases[] = {
      // A title colour set to "$HONBUN" is not later replaced by the description.
      {"<font color=\"$FONT-TITLE\">$HONBUN</font>",
       {{"$FONT-TITLE", "$HONBUN"}, {"$HONBUN", "x\" onmouseover=\"alert(1)"}},
       "<font color=\"$HONBUN\">x\" onmouseover=\"alert(1)</font>"},
      {"$TITLE / $USER", {{"$TITLE", "$USER$TITLE"}, {"$USER", "u"}, {"$TITLE", "t"}},
       "$USER$TITLE / u"},
      // A value ending in "$" does not join the template text after it into a name.
      {"$AX", {{"$A", "$"}, {"$X", "no"}}, "$X"},
      // An empty value stands between the template text around it.
      {"$$XX", {{"$X", ""}, {"$X", "no"}}, "$X"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filled(c.line, c.steps), c.expected) << c.line;
}

TEST(FilledText, TheOrderOfTheCallsIsTheOrderOfReplacement) {
  EXPECT_EQ(Filled("$AB $A", {{"$A", "1"}, {"$AB", "2"}}), "1B 1");
  EXPECT_EQ(Filled("$AB $A", {{"$AB", "2"}, {"$A", "1"}}), "2 1");
}

TEST(FilledText, OrdinaryTextAsAPlainReplacementGivesIt) {
  struct Case {
    std::string line;
    Steps steps;
  } cases[] = {
      {"<BODY$BACKGROUND><td bgcolor=\"$BGCOLOR-TITLE\">$HONBUN</td>",
       {{"$BACKGROUND", " BackGround=\"a.gif\""},
        {"$BGCOLOR-TITLE", "#FFFFFF"},
        {"$HONBUN", "本文"}}},
      {"[%name][%name]", {{"%name", "太郎"}}},
      {"ソ\\ソ\\", {{"\\", "/"}}},  // never the second byte of ソ
      {"aab", {{"ab", "b"}}},
      {"abc", {{"", "x"}, {"A", "x"}}},
      {"", {{"$X", "x"}}},
  };
  for (const Case& c : cases) {
    std::string plain = c.line;
    for (const auto& [name, value] : c.steps) ReplaceAll(name, value, plain);
    EXPECT_EQ(Filled(c.line, c.steps), plain) << c.line;
  }
}

TEST(FilledText, NamesAreFoundAtCharacterStartsOnly) {
  struct Case {
    std::string line, name, expected;
  } cases[] = {
      {"\x81$X", "$X", "\x81" "v"},         // a lead byte before "$" stands alone
      {"\x81@X", "@X", "\x81@X"},           // 81 40 is one character
      {"\xFC" "$X\xE0", "$X", "\xFC" "v\xE0"},
      {std::string("a\0$X", 4), "$X", std::string("a\0v", 3)},  // a zero byte ends nothing
      {"$X\x81", "$X\x81", "v"},            // a lead byte at the very end is a character
      {"$X\x81\x40", "$X\x81", "$X\x81\x40"},  // a match never ends inside a character
      // Runs of bytes that can be first or second ones pair up from the last byte that can be
      // neither: 81 81, then "@X" starts a character, or 81 81, 81 40 and "@X" does not.
      {" \x81\x81@X", "@X", " \x81\x81v"},
      {" \x81\x81\x81@X", "@X", " \x81\x81\x81@X"},
      {"\x81\x81\x81@X", "@X", "\x81\x81\x81@X"},
      {"\x81@X @X\x81@X", "@X", "\x81@X v\x81@X"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filled(c.line, {{c.name, "v"}}), c.expected) << c.line;
}

TEST(FilledText, FirstRewriteHoldsAndAppend) {
  FilledText line("$N-$N");
  EXPECT_TRUE(line.Holds("$N"));
  EXPECT_TRUE(line.ReplaceFirst("$N", "$N"));
  EXPECT_EQ(line.Join(), "$N-$N");
  EXPECT_TRUE(line.Replace("$N", "2"));
  EXPECT_EQ(line.Join(), "$N-2");
  EXPECT_FALSE(line.Holds("$N"));

  // Rewritten template text can still be searched.
  FilledText cls("class=frame $HONBUN");
  EXPECT_TRUE(cls.Rewrite("class=frame", "class=frameall $X"));
  EXPECT_TRUE(cls.Replace("$X", "x"));
  EXPECT_FALSE(cls.Rewrite("nothing", "y"));
  EXPECT_EQ(cls.Join(), "class=frameall x $HONBUN");

  FilledText built;
  built.AppendTemplate("<a>");
  built.AppendBuilt("$1");
  built.AppendTemplate("$1</a>");
  FilledText whole("[");
  whole.Append(built);
  whole.Replace("$1", "one");
  EXPECT_EQ(whole.Join(), "[<a>$1one</a>");
}

// Fragments of built text and outside values keep what each value is, and a fragment put in for
// a placeholder is never searched again.
TEST(FilledText, FragmentsKeepTheKindsOfTheirValues) {
  FilledText link = "<a href=\"" + PageValue::Address("/p?x") + "\">" + PageValue::Text("$T") + "</a>";
  ASSERT_EQ(link.Segments().size(), 5u);
  EXPECT_EQ(link.Segments()[1].kind, ValueKind::kAddress);
  EXPECT_EQ(link.Segments()[3].kind, ValueKind::kText);
  FilledText line("<p>$L $T</p>");
  EXPECT_TRUE(line.Replace("$L", link));
  EXPECT_TRUE(line.Replace("$T", PageValue::Css("red", CssKind::kColour)));
  EXPECT_EQ(line.Join(), "<p><a href=\"/p?x\">$T</a> red</p>");
  size_t kinds = 0;
  for (const FilledText::Segment& s : line.Segments())
    if (s.value && s.kind != ValueKind::kBuilt) ++kinds;
  EXPECT_EQ(kinds, 3u);  // the address, the title and the colour
  FilledText cut;
  for (const FilledText::Segment& s : line.Segments()) cut.AppendSegment(s);
  EXPECT_EQ(cut.Segments().size(), line.Segments().size());
}

// A first-occurrence replacement puts its value in once, at the name's first place in the whole
// line, however many template pieces the earlier replacements left; replacing every occurrence
// reaches them all.
TEST(FilledText, AFirstReplacementGoesInOnceAcrossThePieces) {
  struct Case {
    std::string line;
    std::vector<std::pair<std::string, bool>> steps;  // name, every occurrence
    std::string expected;
  } cases[] = {
      {"$T-$N-$T", {{"$N", false}, {"$T", false}}, "t-n-$T"},
      {"$T-$N-$T", {{"$N", false}, {"$T", false}, {"$T", false}}, "t-n-t"},
      {"$T-$N-$T", {{"$N", false}, {"$T", true}}, "t-n-t"},
      {"$N$T$N$T$N$T", {{"$N", true}, {"$T", false}}, "ntn$Tn$T"},
      {"$T$N$T", {{"$N", false}, {"$X", false}, {"$T", false}}, "tn$T"},
  };
  for (const Case& c : cases) {
    FilledText line(TemplateText::FromFile(c.line));
    for (const auto& [name, every] : c.steps) {
      const TemplateText value = Built(std::string(1, static_cast<char>(name[1] - 'A' + 'a')));
      if (every) line.Replace(name, value);
      else line.ReplaceFirst(name, value);
    }
    EXPECT_EQ(line.Join(), c.expected) << c.line;
    FilledText typed(TemplateText::FromFile(c.line));
    for (const auto& [name, every] : c.steps) {
      const PageValue value = PageValue::Text(std::string(1, static_cast<char>(name[1] - 'A' + 'a')));
      if (every) typed.Replace(name, value);
      else typed.ReplaceFirst(name, value);
    }
    EXPECT_EQ(typed.Join(), c.expected) << c.line;
  }
}
