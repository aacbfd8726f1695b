// The 18 arguments: how each rule of the command line sets the run, as one table; and the
// "&n" argument references of the items up to an "FNUM" item.
#include <gtest/gtest.h>

#include <map>

#include "output_engine/MainSequence.h"

using namespace output_engine;

namespace {

// Builds a 19-slot argument list, indexes 0 to 18, and overwrites the given slots. Slot 5 defaults
// to "tmp/out.htm" because an empty slot 5 makes parsing fail, as the last check of the next test
// shows.
struct Parsed {
  LantrelRun run;
  std::string siteUser, expandFolder, formName, outFile, dataFile, entryName, filter, message;
  bool ok = false;
  explicit Parsed(const std::map<int, std::string>& given) {
    run.args.assign(19, std::string());
    run.args[5] = "tmp/out.htm";
    for (const auto& [n, value] : given) run.args[n] = value;
    ok = GetCommandParams(run, siteUser, expandFolder, formName, outFile, dataFile, entryName,
                          filter, message);
  }
};

// An empty expected string means the parser leaves that field empty.
struct ArgCase {
  const char* name;
  std::map<int, std::string> args;
  const char* formName;
  const char* glRecord;
  const char* sysKey;
  const char* pageKensuu;
  const char* uxKey;
};

TEST(Arguments, RulesOfTheCommandLine) {
  // Worked rows: "menu;0005" splits at the semicolon into form "menu" and record "0005", and
  // "menu@sub" gives record "SYSSUB". In "a;b@c" the semicolon wins, so the record is "b@c". With
  // a full-width space the whole argument stays the form name. An argument-10 value of -1 becomes
  // "99999" beside 880 but stays "-1" beside 881. A key text keeps everything after its first "=",
  // so "KEY=12=3" gives "12=3".
  const ArgCase cases[] = {
      {"record to expand", {{4, "menu;0005"}, {10, "12"}}, "menu", "0005", "99999", "", ""},
      {"sub master", {{4, "menu@sub"}, {10, "12"}}, "menu", "SYSSUB", "99999", "", ""},
      {"semicolon first", {{4, "a;b@c"}}, "a", "b@c", "99999", "", ""},
      {"at sign as second byte is no at sign", {{4, "menu　"}}, "menu　", "", "", "", ""},
      {"-1 with 880", {{10, "-1"}, {13, "880"}}, "", "", "99999", "", ""},
      {"-1 with 881", {{10, "-1"}, {13, "881"}}, "", "", "-1", "", ""},
      {"page size", {{18, "xKS=20"}}, "", "", "", "20", ""},
      {"key text without =", {{16, "abc"}}, "", "", "", "", ""},
      {"key text with two =", {{16, "KEY=12=3"}}, "", "", "", "", "12=3"},
      {"plain definition", {{4, "Kokuchi"}, {10, "7"}}, "Kokuchi", "", "7", "", ""},
  };
  for (const ArgCase& c : cases) {
    // Tags each failure with the row's name, since all rows share one test.
    SCOPED_TRACE(c.name);
    Parsed p(c.args);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(c.formName, p.formName);
    EXPECT_EQ(c.glRecord, p.run.glRecord);
    EXPECT_EQ(c.sysKey, p.run.sys_key[1]);
    EXPECT_EQ(c.pageKensuu, p.run.glPageKensuu);
    EXPECT_EQ(c.uxKey, p.run.uxKey);
  }
}

TEST(Arguments, NumbersKeywordsAndTheOutputFile) {
  Parsed sub({{4, "menu@sub"}});
  // The numeric key follows the text key, so "menu@sub" gives 99999. Non-numeric "abc" gives -1 in
  // slot 10 and a record skip of 0 in slot 12.
  EXPECT_EQ(99999, sub.run.systemkey);
  Parsed minus({{10, "-1"}, {13, "881"}});
  EXPECT_EQ(-1, minus.run.systemkey);
  Parsed text({{10, "abc"}, {12, "abc"}});
  EXPECT_EQ(-1, text.run.systemkey);
  EXPECT_EQ(0, text.run.recSkip);
  Parsed skip({{12, "30"}});
  EXPECT_EQ(30, skip.run.recSkip);

  Parsed pageSize({{18, "xKS=20"}});
  EXPECT_EQ(0, pageSize.run.HideCount);  // a page size is no hidden-item list
  Parsed noKeywords({{14, "-0"}});
  EXPECT_EQ(0, noKeywords.run.keywordCount);

  // Slots 2, 3, 6, 7 and 9 are copied as given, and outFile takes the slot-5 default.
  Parsed all({{1, "/vk/Ulvard.exe"}, {2, "dm"}, {3, "Data"}, {6, "K.dat"}, {7, "K"}, {9, "1"}});
  EXPECT_EQ("dm", all.siteUser);
  EXPECT_EQ("Data", all.expandFolder);
  EXPECT_EQ("tmp/out.htm", all.outFile);
  EXPECT_EQ("K.dat", all.dataFile);
  EXPECT_EQ("K", all.entryName);
  EXPECT_EQ("1", all.filter);

  Parsed noOutput({{5, ""}});
  EXPECT_FALSE(noOutput.ok);
  EXPECT_EQ("パラメータが指定されていません", noOutput.message);
}

TEST(Arguments, ReferencesStopAfterTheFnumItem) {
  LantrelRun run;
  run.args = {"Lantrel", "a1", "a2", "a3"};
  run.args.resize(19);
  run.glCount = 5;
  run.arForm.assign(6, TArFormRow{});
  // Rows run from 1 to glCount, and row 0 is unused. Each "&2" names args[2], which is "a2".
  for (int i = 1; i <= 5; ++i) run.arForm[i][FM_VALUE] = "&2";
  run.arForm[3][ColAttr] = "730";
  // An item with attribute 730 and value "FNUM" ends the replacement. That item and every later
  // one keep "&2".
  run.arForm[3][FM_VALUE] = "FNUM";
  ReplaceArgumentReferences(run);
  EXPECT_EQ("a2", run.arForm[1][FM_VALUE]);
  EXPECT_EQ("a2", run.arForm[2][FM_REQ]);
  EXPECT_EQ("FNUM", run.arForm[3][FM_VALUE]);
  EXPECT_EQ("&2", run.arForm[4][FM_VALUE]);
  EXPECT_EQ("&2", run.arForm[5][FM_VALUE]);
}

TEST(Arguments, ItemLookupsOfTheMainSequence) {
  LantrelRun run;
  run.glCount = 4;
  run.arForm.assign(5, TArFormRow{});
  run.arForm[1][ColAttr] = "334";
  run.arForm[1][FM_VALUE] = "/Usr/dm/x.htm";
  run.arForm[2][ColAttr] = "334";
  run.arForm[2][FM_VALUE] = "notice";
  run.arForm[3][ColAttr] = "382";
  run.arForm[3][ColRelated] = "on";
  run.arForm[4][ColAttr] = "813";
  run.arForm[4][FM_VALUE] = "BLANK";
  std::string message = "before";
  // With two 334 items, the message becomes row 2's "notice". Once row 2 is set to 0 below, the
  // path-valued row 1 alone does not count.
  EXPECT_TRUE(FindUsrItem(run, message));
  EXPECT_EQ("notice", message);
  bool flag = false;
  EXPECT_TRUE(ExistsTblValid(run, flag));
  EXPECT_TRUE(flag);
  std::string target;
  // The 813 item maps "BLANK" to "_blank" and passes other values through as they are. An empty
  // value yields an empty string.
  GetTarget(run.glCount, run.arForm, target);
  EXPECT_EQ(" tarGet=\"_blank\"", target);
  run.arForm[4][FM_VALUE] = "frame1";
  GetTarget(run.glCount, run.arForm, target);
  EXPECT_EQ(" tarGet=\"frame1\"", target);
  run.arForm[4][FM_VALUE].clear();
  GetTarget(run.glCount, run.arForm, target);
  EXPECT_EQ("", target);

  run.arForm[2][ColAttr] = "0";
  // Switching the 382 item's related column off makes ExistsTblValid return false and leave the
  // flag false.
  run.arForm[3][ColRelated] = "off";
  message = "kept";
  flag = false;
  EXPECT_FALSE(FindUsrItem(run, message));
  EXPECT_EQ("kept", message);
  EXPECT_FALSE(ExistsTblValid(run, flag));
  EXPECT_FALSE(flag);
}

}  // namespace
