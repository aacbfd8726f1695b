// System variables and placeholder substitution: every variable with a fixed clock and
// environment, the "&n" argument references and the record variables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RecordKit.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"

namespace {

using namespace output_engine;

struct SysVarsTest : ::testing::Test {
  // The clock stays held while the fixture lives, so every date and time variable returns the
  // fixed values in the table.
  recordkit::FixedClock clock;
  LantrelRun run;
  void SetUp() override {
    run.args = {"/home/vk/Lantrel", "/vk/front", "site1", "", "", "", "", "entry1"};
    // args is grown to 19 entries so that references to higher argument numbers read empty
    // strings. args[3] feeds the &3 reference tested later.
    run.args.resize(19);
    run.args[3] = "abc";
    run.pgm_entry = "/vk/front";
    run.siteUser = "site1";
    run.entryName = "entry1";
    run.SMTP_FROM = "admin@example.invalid";
    run.ROOT = "/srv/suite";
    run.titleText = "題名";
    // These two variables feed $DIR and $PROXY. TearDown removes them so that other tests see
    // neither.
    setenv("HTTP_REFERER", "http://host/dir/sub/page.htm", 1);
    setenv("HTTP_X_FORWARDED_FOR", "10.1.2.3", 1);
  }
  void TearDown() override {
    unsetenv("HTTP_REFERER");
    unsetenv("HTTP_X_FORWARDED_FOR");
  }
  std::string Henkan(const std::string& line) {
    std::string out;
    HenkanLine(run, line, out);
    return out;
  }
};

TEST_F(SysVarsTest, EveryVariableHasItsValue) {
  run.curKey = "-0042";
  const std::pair<const char*, const char*> table[] = {
      {"$NOW", "2024/03/05 09:07:02"}, {"$HHNNSS", "09:07:02"}, {"$HHNN", "09:07"},
      {"$MDHN", "03/05 09:07"},        {"$TODAY", "2024/03/05"}, {"$YEAR", "2024"},
      {"$YYMMDD", "240305"},           {"$COOKIE", ""},          {"$PGMENTRY", "/vk/front"},
      {"$ENTRY", "entry1"},            {"$USER", "site1"},       {"$AUTO", ""},
      {"$DIR", "http://host/dir/sub"}, {"$PROXY", "10.1.2.3"},   {"$VERSION", "Quorvane "},
      {"$HIDDEN", ""},                 {"$TITLE", "題名"},       {"$DTFILE", ""},
      {"$REMOTE", ""},                 {"$LINKENTRY", ""},       {"$SESSION", ""},
      {"$HOST", ""},                   {"$CMD", ""},             {"$MM", "03"},
      {"$DD", "05"},                   {"$LAST", ""},            {"$RECKEY", "0042"},
      {"$TNOW", "2024/03/05 09:07:02"}, {"$DATANAME", ""},       {"$ENDLINE2", ""},
      {"$PAGEINFO", ""},               {"$FTSIZE", ""},          {"$Pre", ""},
      {"$dd", ""},                     {"$SYSMAIL", "admin@example.invalid"},
      {"$LOGINUSER", ""},              {"$SETUP", "/srv/suite/Home/vk/Setup.dat"},
      {"$TEXTKEY4", "0042"},
  };
  // A variable's number is its 1-based position among the first 39 names in tblSystemVars. The
  // test fails if a name in the table is not found there.
  for (const auto& row : table) {
    int number = 0;
    for (int n = 1; n <= 39; ++n)
      if (std::string(tblSystemVars[n - 1]) == row.first) number = n;
    ASSERT_NE(0, number) << row.first;
    std::string value;
    GetPublicValue(run, number, value);
    EXPECT_EQ(row.second, value) << row.first;
  }
  std::string banner;
  // Number 16 yields a link banner, not a plain value, so only its start and end are checked.
  GetPublicValue(run, 16, banner);
  EXPECT_EQ(0u, banner.find("<i><big><a href="));
  EXPECT_NE(std::string::npos, banner.find(">Quorvane</a></big></i>"));
}

TEST_F(SysVarsTest, RecordKeyVariablesKeepTheirOwnValues) {
  run.curKey = "-0007";
  // $PGMENTRY still returns its own value here. $RECKEY prefers sys_key[1] over the number taken
  // from curKey.
  run.sys_key[1] = "9";  // a system key that equals another variable's number
  run.systemkey = 9;
  EXPECT_EQ("/vk/front", Henkan("$PGMENTRY"));
  EXPECT_EQ("9", Henkan("$RECKEY"));
  run.sys_key[1].clear();
  // Without sys_key[1], $RECKEY is curKey without its leading "-".
  EXPECT_EQ("0007", Henkan("$RECKEY"));
  // 70000 wraps to 70000 - 65536 = 4464.
  run.curKey = "-70000";  // cut to 16 bits
  EXPECT_EQ("4464", Henkan("$TEXTKEY4"));
  // A key that is not a number gives 0000.
  run.curKey = "-x";
  EXPECT_EQ("0000", Henkan("$TEXTKEY4"));
}

TEST_F(SysVarsTest, HenkanLineCases) {
  // Only the first occurrence of a variable in a line is replaced. $CMD is replaced by nothing,
  // and $dd differs from $DD because names are matched by case.
  const std::pair<const char*, const char*> table[] = {
      {"$TODAY and $TODAY", "2024/03/05 and $TODAY"},
      {"$HHNNSS", "09:07:02"},
      {"$CMD$TODAY", "2024/03/05"},
      {"$dd", ""},
      {"$DD", "05"},
      {"$dd $DD", " 05"},
      {"$VERSION", "Quorvane "},
      {"ソ$USER表", "ソsite1表"},
      {"no variable", "no variable"},
  };
  for (const auto& row : table) EXPECT_EQ(row.second, Henkan(row.first)) << row.first;
}

TEST_F(SysVarsTest, RefererAndProxyFromOutsideAreChecked) {
  // The referring folder is carried as it came; a text that lands in HTML escapes it there.
  setenv("HTTP_REFERER", "/a/b\"><script>/c.htm", 1);
  // $DIR is the referer with its last path part cut off; here the leading slash is dropped as
  // well.
  EXPECT_EQ("a/b\"><script>", Henkan("$DIR"));
  std::string line;
  HenkanLine(run, "<font title=\"$DIR\">", line);
  std::vector<foundation::ValueSpan> spans;
  EXPECT_EQ("<font title=\"a/b&quot;&gt;&lt;script&gt;\">",
            LandedLine(run, FilledTextOf(run, line), spans));
  setenv("HTTP_X_FORWARDED_FOR", "10.0.0.1\"><b>", 1);
  // A forwarded address is given only when it is a plain dotted address; markup or a host name
  // leaves $PROXY empty.
  EXPECT_EQ("", Henkan("$PROXY"));
  setenv("HTTP_X_FORWARDED_FOR", "proxy.example", 1);
  EXPECT_EQ("", Henkan("$PROXY"));
  setenv("HTTP_REFERER", std::string(120, 'x').c_str(), 1);
  // A 120-character referer gives an empty $DIR.
  EXPECT_EQ("", Henkan("$DIR"));
}

TEST_F(SysVarsTest, TagsAndWords) {
  std::string out;
  ConvSystemTag(run, "<b>$TODAY</b>", "", out);
  EXPECT_EQ("<b>2024/03/05</b>", out);
  out.clear();
  SystemHensuu(run, "Date: $TODAY", "", out);
  EXPECT_EQ("Date: 2024/03/05", out);
  out.clear();
  // When $CMD is the first word, it is dropped with its blank, and the double blank inside the
  // text stays.
  SystemHensuu(run, "$CMD a  b", "", out);
  EXPECT_EQ("a  b", out);
  out.clear();
  // With a third argument given, $HIDDEN is left as written.
  SystemHensuu(run, "$HIDDEN", "%name", out);
  EXPECT_EQ("$HIDDEN", out);
  out.clear();
  // A word beginning with %" is not converted.
  SystemHensuu(run, "%\"$TODAY", "", out);
  EXPECT_EQ("%\"$TODAY", out);
  // Blanks are turned into &nbsp; only outside tags.
  ConvSpaceToNBSP(run, "a <b c> d", out);
  EXPECT_EQ("a&nbsp;<b c>&nbsp;d", out);
  // A value that a substitution put in stays one with the word around it and is never
  // converted again; a first word that converts to nothing is dropped with its blank.
  setenv("HTTP_REFERER", "/$CMD x $TODAY/c", 1);
  std::string line;
  HenkanLine(run, "$CMD $DIR $TODAY", line);
  // The leading blank is left where $CMD was. The $CMD and $TODAY that came in through $DIR are
  // not converted again.
  EXPECT_EQ(" $CMD x $TODAY 2024/03/05", line);
  out.clear();
  SystemHensuu(run, line, "", out);
  EXPECT_EQ("$CMD x $TODAY 2024/03/05", out);
  // A text of very many words is taken in one walk (cutting it word by word took minutes).
  std::string many;
  // The expected output is the input without its final blank.
  for (int i = 0; i < 100000; ++i) many += "w ";
  out.clear();
  SystemHensuu(run, many, "", out);
  EXPECT_EQ(many.substr(0, many.size() - 1), out);
}

TEST_F(SysVarsTest, ItemReferences) {
  recordkit::SetItems(run, {"Label\t\tx", "Label\t\ty", "Label\t\t150"});
  std::string out;
  // "$n" is replaced by item n's value.
  ParmHenkan(run, run.arForm, "Total $3 yen", out);
  EXPECT_EQ("Total 150 yen", out);
  ParmHenkan(run, run.arForm, "$a", out);
  EXPECT_EQ("$a", out);
  // $99 becomes empty, while $0 stays as written.
  ParmHenkan(run, run.arForm, "$99 and $0", out);  // no such item: the empty value
  EXPECT_EQ(" and $0", out);
  // ParmhenkanAll replaces every reference and drops a trailing $ that has no number. A backslash
  // before $ keeps the reference as written.
  ParmhenkanAll(run, run.arForm, "$1-$2-$3$", out);
  EXPECT_EQ("x-y-150", out);
  ParmhenkanAll(run, run.arForm, "x\\$1", out);
  EXPECT_EQ("x\\$1", out);
}

TEST_F(SysVarsTest, ArgumentReferences) {
  // "&n" in a Text item is replaced by args[n] in both FM_VALUE and FM_REQ. "&x" stays as written
  // with an empty FM_REQ. "&99" and "&-1" become empty.
  recordkit::SetItems(run, {"Text\t\t&3", "Text\t\t&x", "Text\t\t&99", "Text\t\t&-1",
                            "Text\t\tplain"});
  for (int i = 1; i <= 5; ++i) SetParmVariable(run, i);
  EXPECT_EQ("abc", run.arForm[1][FM_VALUE]);
  EXPECT_EQ("abc", run.arForm[1][FM_REQ]);
  EXPECT_EQ("&x", run.arForm[2][FM_VALUE]);
  EXPECT_EQ("", run.arForm[2][FM_REQ]);
  EXPECT_EQ("", run.arForm[3][FM_VALUE]);
  EXPECT_EQ("", run.arForm[4][FM_VALUE]);
  EXPECT_EQ("plain", run.arForm[5][FM_VALUE]);
  // Only five items exist, so items 0 and 6 are not found.
  SetParmVariable(run, 0);  // no such item: nothing happens
  SetParmVariable(run, 6);
}

TEST_F(SysVarsTest, RecordVariablesLongestNameFirst) {
  // %na and %name share a prefix. The longer name is tried first, so "<%name>" gives the value of
  // %name rather than "N" followed by "me".
  recordkit::SetVariables(run, {"%na", "%name", "%empty"});
  run.arData[1] = "N";
  run.arData[2] = "山田";
  std::string out;
  EXPECT_TRUE(ConvPercentVar(run, "<%name>", out));
  EXPECT_EQ("<山田>", out);
  EXPECT_TRUE(ConvPercentVar(run, "%na only", out));
  EXPECT_EQ("N only", out);
  // %empty has no value, so ConvPercentVar returns false and leaves the text unchanged.
  EXPECT_FALSE(ConvPercentVar(run, "x%emptyx", out));
  EXPECT_EQ("x%emptyx", out);
  ReplacePercentVars(run, "%", "x%emptyx", out);  // one pass removes the name of an empty value
  EXPECT_EQ("xx", out);
  // Empty input returns false, while %" returns true with the text unchanged.
  EXPECT_FALSE(ConvPercentVar(run, "", out));
  EXPECT_TRUE(ConvPercentVar(run, "%\"x", out));
  EXPECT_EQ("%\"x", out);
  // A doubled /vk/ collapses to one, and a doubled % before a name still resolves to the variable.
  ConvVkPath(run, "/vk//vk/%na.htm", out);
  EXPECT_EQ("/vk/N.htm", out);
  ConvVkPath(run, "%%na", out);
  EXPECT_EQ("N", out);
}

TEST_F(SysVarsTest, VariableNamesAndRelatedItems) {
  std::string out;
  // SplitPercentVar picks the %-name out of a semicolon list and returns a bare name as it is.
  SplitPercentVar("a;b%name;c", out);
  EXPECT_EQ("%name", out);
  SplitPercentVar("%code", out);
  EXPECT_EQ("%code", out);
  recordkit::SetItems(run, {"Text\t\tv1\t\t\t\t\t\t\t%code", "Text\t\tv2\t\t\t\t\t\t\t%name"});
  int number = -1;
  std::string value;
  // The item whose last field holds the %-name is found, and its number and value are returned. A
  // number given in place of a name sets number to it but returns false, and an unknown name
  // returns false.
  EXPECT_TRUE(GetPercentKanren(run, run.arForm, run.glCount, "name", number, value));
  EXPECT_EQ(2, number);
  EXPECT_EQ("v2", value);
  EXPECT_FALSE(GetPercentKanren(run, run.arForm, run.glCount, "5", number, value));
  EXPECT_EQ(5, number);
  EXPECT_FALSE(GetPercentKanren(run, run.arForm, run.glCount, "%x", number, value));
  // IPPart returns false for an address whose first part is not a number and clears it.
  std::string address = "x.1.2.3";
  EXPECT_FALSE(IPPart(address));
  EXPECT_EQ("", address);
}

TEST_F(SysVarsTest, ForbiddenTagLevel) {
  recordkit::SetItems(run, {"System\t\t2\t\t\t260", "System\t\t3\t\t\t260"});
  // With System items giving 2 and 3, the result is 2.
  EXPECT_EQ(2, GetKinshiTagLevel(run, run.glCount, run.arForm));
  // A site chooses script (4) or everything (5) itself; without a choice script is refused (3).
  recordkit::SetItems(run, {"System\t\t4\t\t\t260"});
  EXPECT_EQ(4, GetKinshiTagLevel(run, run.glCount, run.arForm));
  recordkit::SetItems(run, {"System\t\t5\t\t\t260"});
  EXPECT_EQ(5, GetKinshiTagLevel(run, run.glCount, run.arForm));
  recordkit::SetItems(run, {"System\t\tx\t\t\t260"});
  // A value that is not a number, or no System item at all, gives 3.
  EXPECT_EQ(3, GetKinshiTagLevel(run, run.glCount, run.arForm));
  recordkit::SetItems(run, {"Label\t\tx"});
  EXPECT_EQ(3, GetKinshiTagLevel(run, run.glCount, run.arForm));
}

}  // namespace
