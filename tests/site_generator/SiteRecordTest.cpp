// The settings, the site settings record and the small registers of the generator, in process.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site_generator/OmbraneRun.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteSetup.h"
#include "site_generator/SiteTables.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

using site_generator::OmbraneRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Each test gets a fresh root holding User/dm/Data, User/s1/Data and Home/vk, and one OmbraneRun
// that the functions under test read and fill; failures come back as text in msg, which the tests
// compare byte for byte.
class SiteRecord : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"siterecord"};
  // The root is a subfolder of the scratch folder, so files written straight into dir, such as
  // parm.txt and missing.txt, lie outside the installation tree.
  std::string root = dir / "root";
  OmbraneRun r;
  std::string msg;

  void SetUp() override {
    for (const char* d : {"User/dm/Data", "User/s1/Data", "Home/vk"})
      testsupport::MakeDirs(root + "/" + d);
    r.arPath[0] = root;
    r.curUser = "s1";
  }
  std::string Data(const std::string& site, const std::string& name) {
    return root + "/User/" + site + "/Data/" + name;
  }
};

// ReadParmFile stores each line's text after its leading number and tab at that index of
// ArPrivate, growing the array as needed.
TEST_F(SiteRecord, ParameterFileKeepsTabsAndGrows) {
  std::string path = dir / "parm.txt";
  // The blank line is skipped, "03x" counts as 0, and the lines numbered -1 and 99999 are not
  // stored: after them the array still holds 27 entries, the count left by the line numbered 25.
  WriteFile(path, "03\tabc\tdef\r\n  \r\n25\tx\r\n03x\tzero\r\n-1\tno\r\n99999\tno\r\n");
  ASSERT_TRUE(site_generator::ReadParmFile(r, path, msg));
  ASSERT_EQ(27u, r.ArPrivate.size());
  EXPECT_EQ("abc\tdef", r.ArPrivate[3]);
  EXPECT_EQ("x", r.ArPrivate[25]);
  EXPECT_EQ("zero", r.ArPrivate[0]);  // not a number counts as 0
  WriteFile(path, "25\ta\r\n22\tb\r\n");
  ASSERT_TRUE(site_generator::ReadParmFile(r, path, msg));
  EXPECT_EQ(27u, r.ArPrivate.size());  // a lower number never shrinks the array
  // This function's message has no space before the colon, unlike the "Cannot Read : " of the
  // member check below.
  EXPECT_FALSE(site_generator::ReadParmFile(r, dir / "missing.txt", msg));
  EXPECT_EQ("Cannot Read :" + dir / "missing.txt", msg);
}

// HOST takes the first value after the key, and the lower-case "host" line does not replace it.
// PGM gives pgmExec under /vk/ and, when it names Kelm.exe exactly, the five-digit record number
// format.
TEST_F(SiteRecord, SettingsFileOfTheSiteOrTheInstallation) {
  WriteFile(root + "/Home/vk/SetupX.dat",
            "HOST\ta\tb\r\nPGM\tKelm.exe\r\nDEFAULT\ttop.htm\r\nGROUP_PASS\tg-pass\r\nhost\tx\r\n");
  ASSERT_TRUE(site_generator::ReadSetteiFile(r, "s1", msg));
  EXPECT_EQ("a", r.host);
  EXPECT_EQ("%5.5d", r.glRecNoFormat);
  EXPECT_EQ("/vk/Kelm.exe", r.pgmExec);
  EXPECT_EQ("top.htm", r.html_start);
  EXPECT_EQ("g-pass", r.groupPassword);
  EXPECT_EQ("かぜのこ", r.memberPassword);  // the built-in default
  // Once the site has its own SetupX.dat, the installation's file no longer counts: GROUP_PASS
  // falls back to its built-in default.
  WriteFile(Data("s1", "SetupX.dat"), "PGM\tkelm.exe\r\n");
  ASSERT_TRUE(site_generator::ReadSetteiFile(r, "s1", msg));
  EXPECT_EQ("%4.4d", r.glRecNoFormat);  // the name must match exactly
  EXPECT_EQ("そらのしずく", r.groupPassword);
  // With neither settings file the read fails, and pgmExec keeps its default program.
  std::system(("rm -rf '" + root + "/Home' '" + Data("s1", "SetupX.dat") + "'").c_str());
  EXPECT_FALSE(site_generator::ReadSetteiFile(r, "s1", msg));
  EXPECT_EQ("/vk/Ulvard.exe", r.pgmExec);
}

// KakuninList finds the line whose first field is the key and loads it 1-based into ArSite: a
// 300-field line fills fields 1 to 295, and user_ns comes from field 55.
TEST_F(SiteRecord, LoadAndWriteTheRecord) {
  std::string line = "k1";
  for (int n = 2; n <= 300; ++n) line += "\tf" + std::to_string(n);
  WriteFile(Data("dm", "MkSite.dat"), "0001\tt2\r\n" + line + "\r\nzz\tlast\r\n");
  ASSERT_TRUE(site_generator::KakuninList(r, "CM_NOCHECK", "dm", "k1", msg));
  EXPECT_TRUE(r.blKeyFound);
  EXPECT_EQ("f295", r.ArSite[295]);
  EXPECT_EQ("", r.ArSite[296]);  // fields after 295 are ignored
  EXPECT_EQ("f55", r.user_ns);
  // A key that is not there: only field 1 changes.
  ASSERT_TRUE(site_generator::KakuninList(r, "CM_NOCHECK", "dm", "k9", msg));
  EXPECT_FALSE(r.blKeyFound);
  EXPECT_EQ("zz", r.ArSite[1]);
  EXPECT_EQ("f2", r.ArSite[2]);
  // The site's own copy reads back the same.
  ASSERT_TRUE(site_generator::KakuninList(r, "CM_NOCHECK", "dm", "k1", msg));
  // MoveSettei writes the loaded record to s1's own register under the key 0001, fields 2 to 295.
  ASSERT_TRUE(site_generator::MoveSettei(r, "s1", msg)) << msg;
  std::string own = ReadFile(Data("s1", "MkSite.dat"));
  EXPECT_EQ("0001\tf2\t", own.substr(0, 8));
  // The record ends with a tab before the line break, that is one more empty field after field
  // 295.
  EXPECT_EQ("f295\t\r\n", own.substr(own.size() - 7));
  OmbraneRun::SiteRecord before = r.ArSite;
  // Clearing ArSite first makes the reload show that every field comes back from the file.
  r.ArSite.assign(site_generator::kSiteFields, "");
  ASSERT_TRUE(site_generator::KakuninList(r, "CM_NOCHECK", "s1", "0001", msg));
  for (int n = 2; n <= 295; ++n) EXPECT_EQ(before[n], r.ArSite[n]) << n;
  // SaveSetfile changes a record in place and refuses a key that is not there.
  r.ArSite[9] = "新しい名前";
  // Only the k1 line is rewritten, with field 9 replaced and the other fields kept.
  ASSERT_TRUE(site_generator::SaveSetfile(r, "dm", "k1", msg)) << msg;
  EXPECT_NE(ReadFile(Data("dm", "MkSite.dat")).find("k1\tf2\tf3\tf4\tf5\tf6\tf7\tf8\t新しい名前\t"),
            std::string::npos);
  std::string register_ = ReadFile(Data("dm", "MkSite.dat"));
  // An unknown key fails and leaves the register's bytes exactly as they were.
  EXPECT_FALSE(site_generator::SaveSetfile(r, "dm", "k7", msg));
  EXPECT_EQ("変更失敗 （該当なし）: k7", msg);
  EXPECT_EQ(register_, ReadFile(Data("dm", "MkSite.dat")));
  EXPECT_FALSE(site_generator::KakuninList(r, "CM_NOCHECK", "nobody", "k1", msg));
  EXPECT_EQ("Cannot Read: " + Data("nobody", "MkSite.dat"), msg);
}

TEST_F(SiteRecord, LevelsTypesErrorPagesAndMenuChoice) {
  // The line for level 12 is skipped, so that name maps to level 9 below. Level 3, whose fourth
  // field is empty, is not enabled, yet level 9 is enabled with an empty fourth field as well.
  WriteFile(Data("dm", "UserLevel.dat"),
            "0\t管理者\t\ton\r\n3\tメンバー\t説明\t\r\n12\t上\t\ton\r\n9\t一般\t\t\r\n");
  ASSERT_TRUE(site_generator::GetSiteuserLevel(r, "s1", msg));
  EXPECT_TRUE(r.arUserLevel[0].enabled);
  EXPECT_FALSE(r.arUserLevel[3].enabled);
  EXPECT_TRUE(r.arUserLevel[9].enabled);
  // ChangeUserLevel takes either a level number or a level name; an unknown name or an empty
  // setting gives 9.
  EXPECT_EQ(3, site_generator::ChangeUserLevel(r, "3"));
  EXPECT_EQ(3, site_generator::ChangeUserLevel(r, "メンバー"));
  EXPECT_EQ(0, site_generator::ChangeUserLevel(r, "管理者"));
  EXPECT_EQ(9, site_generator::ChangeUserLevel(r, "上"));  // level 12 was skipped
  EXPECT_EQ(9, site_generator::ChangeUserLevel(r, "abc"));
  // An empty setting names no level, not the first level that UserLevel.dat leaves undefined.
  EXPECT_EQ(9, site_generator::ChangeUserLevel(r, ""));

  // siteTypeCount is the highest type number read, and the array holds two entries more. The gap
  // at 3 stays empty, and the line numbered -1 adds nothing.
  WriteFile(Data("dm", "SiteType.dat"), "1\ta\t\tm1\r\n2\tb\t\tm2\r\n5\te\t\tm5\r\n-1\tx\r\n");
  ASSERT_TRUE(site_generator::ReadSampleSite(r, msg));
  EXPECT_EQ(5, r.siteTypeCount);
  ASSERT_EQ(7u, r.arSiteType.size());
  EXPECT_EQ("", r.arSiteType[3].name);
  EXPECT_EQ("m5", r.arSiteType[5].model);

  // A line without a tab gives an empty page; after the first tab the rest of the line, tabs
  // included, is the page.
  WriteFile(Data("dm", "Error.dat"), "1\t<b>a</b>\r\nnotab\r\n3\tc\td\r\n");
  ASSERT_TRUE(site_generator::ReadErrorHTML(r, msg));
  EXPECT_EQ((std::vector<std::string>{"<b>a</b>", "", "c\td"}), r.arErrorHTML);

  // Without MenuUX.dat the call fails and glKanriMenu keeps MenuX; with a line for s1 naming 新メニュー
  // it becomes MenuXX.
  EXPECT_FALSE(site_generator::ReadKakuchousettei(r, "s1", msg));
  EXPECT_EQ("MenuX", r.glKanriMenu);
  WriteFile(Data("dm", "MenuUX.dat"), "s2\tx\t新メニュー\r\ns1\tx\t新メニュー\r\n");
  ASSERT_TRUE(site_generator::ReadKakuchousettei(r, "s1", msg));
  EXPECT_EQ("MenuXX", r.glKanriMenu);
}

TEST_F(SiteRecord, MemberLevelCheck) {
  WriteFile(Data("s1", "Members.dat"),
            "0001\tnick\tpw\tm\t\t5\r\n0002\tnick\tpw\tm\t\t1\r\n0003\tboss\tpw\tm\t\t管理者\r\n");
  EXPECT_FALSE(site_generator::CHeckUserLeverl(r, "s1", "nick", "pw", msg, "3"));  // first line
  EXPECT_TRUE(site_generator::CHeckUserLeverl(r, "s1", "nick", "pw", msg, "0"));
  EXPECT_TRUE(site_generator::CHeckUserLeverl(r, "s1", "nick", "pw", msg, "abc"));
  EXPECT_FALSE(site_generator::CHeckUserLeverl(r, "s1", "nick", "bad", msg, "0"));
  EXPECT_TRUE(site_generator::CHeckUserLeverl(r, "s1", "boss", "pw", msg, "9"));
  EXPECT_FALSE(site_generator::CHeckUserLeverl(r, "s1", "boss", "pw", msg, "8"));
  EXPECT_FALSE(site_generator::CHeckUserLeverl(r, "s2", "nick", "pw", msg, "0"));
  EXPECT_EQ("Cannot Read : " + Data("s2", "Members.dat"), msg);
}

// Record 0001 carries the start page in field 15, record 0010 the list counts and the title
// length, record 0009 the mobile site's position, and record 0011 the on flags.
TEST_F(SiteRecord, OperationOptions) {
  std::string list = "0010";
  for (int n = 2; n <= 25; ++n) list += "\t" + std::to_string(n == 15 ? 7 : n);
  WriteFile(Data("dm", "MbSite.dat"), "0001" + std::string(14, '\t') + "top.html\t\ton\r\n" +
                                          list + "\r\n0009\ton\t表示しない\r\n" + "0011" +
                                          std::string(11, '\t') + "on\ton\r\n");
  ASSERT_TRUE(site_generator::GetMbSiteInfo(r, msg));
  EXPECT_EQ("top.html", r.html_start);
  EXPECT_EQ("top", r.name_start);
  EXPECT_EQ("top.htm", r.arHTML[9]);
  EXPECT_EQ("top3.png", r.arHTML[3]);
  EXPECT_TRUE(r.blMobilePages);
  EXPECT_EQ(19, r.arListCount[19]);
  EXPECT_EQ(3, r.arListCount[20]);
  EXPECT_EQ(7, r.glTitleLength);
  EXPECT_EQ("表示しない", r.mbSitePos);
  EXPECT_EQ("Blacklist", r.glBlacklist);
  EXPECT_TRUE(r.blRightMenu);
  // The site's own file wins; a start page without a full stop is its own name.
  WriteFile(Data("s1", "MbSite.dat"), "0001" + std::string(14, '\t') + "home\r\n0010\t1\tx" +
                                          std::string(12, '\t') + "x\r\n");
  // html_start is cleared so that the start page comes from s1's file and not from the previous
  // read.
  r.html_start.clear();
  ASSERT_TRUE(site_generator::GetMbSiteInfo(r, msg));
  EXPECT_EQ("home", r.name_start);
  EXPECT_EQ(0, r.arListCount[3]);
  EXPECT_EQ(10, r.glTitleLength);
}

// The CGI list names the administrator that k1NsData.dat holds: the entry "サイト管理者" is chosen and
// "ｊﾇ理" is not.
TEST_F(SiteRecord, AdministratorKeyOfTheCgiList) {
  r.intext = "k1";
  // The bytes of "ｊﾇ理" hold those of "管理" across a character boundary: not a match.
  WriteFile(Data("dm", "k1NsData.dat"), "ｊﾇ理\tp0\r\n一般用\tp1\r\nサイト管理者\tp2\r\n");
  // Cg2, whose line stops after field 2, is not written, yet it is still counted in glCGICount.
  // The 60-character name is written cut to 41 characters.
  WriteFile(Data("dm", "CGISet.dat"),
            "Cg1\t説明1\te1\t\t\t\tX\r\nCg2\t説明2\r\n" + std::string(60, 'N') + "\tD\t\t\t\tx\tX\r\n");
  ASSERT_TRUE(site_generator::SetNinshouCGI(r, msg));
  EXPECT_EQ("作成完了 : 2 件", msg);
  EXPECT_EQ("説明1\t説明1\tサイト管理者\tCg1\r\nD\tD\tサイト管理者\t" + std::string(41, 'N') + "\r\n",
            ReadFile(Data("dm", "k1NsCGI.dat")));
  EXPECT_EQ(3, r.glCGICount);
  EXPECT_EQ("", r.arCGI[1].authentication);  // a short line leaves the rest empty
}

// SaveAbout writes five texts. The fifth comes from Shoutai.txt, with $SITENAME replaced by field
// 9, $SITEID by curUser, and the lines joined by <br>.
TEST_F(SiteRecord, AboutTextsAreWrittenOnce) {
  r.ArSite[9] = "会";
  r.ArSite[15] = "説明";
  r.memberPassword = "m-pass";
  WriteFile(Data("dm", "Shoutai.txt"), "$SITENAME へ\r\nID $SITEID\r\n");
  ASSERT_TRUE(site_generator::SaveAbout(r, msg));
  EXPECT_EQ(
      "0001\t説明\r\n0002\tメンバー用のパスワードは  <br><br><b>m-pass</b><br><br>です\r\n"
      "0003\tようこそ！ 　会 へ\r\n0004\tお疲れさまでした\r\n0005\t会 へ<br>ID s1<br>\r\n",
      ReadFile(Data("s1", "U-About.dat")));
  // An existing U-About.dat is kept as it is.
  WriteFile(Data("s1", "U-About.dat"), "mine\r\n");
  ASSERT_TRUE(site_generator::SaveAbout(r, msg));
  EXPECT_EQ("mine\r\n", ReadFile(Data("s1", "U-About.dat")));
  // A site name that reads as the other placeholder stays as typed.
  std::remove(Data("s1", "U-About.dat").c_str());
  // The site name is escaped for HTML and is not searched again for $SITEID once it has been put
  // in.
  r.ArSite[9] = "$SITEID<b>";
  ASSERT_TRUE(site_generator::SaveAbout(r, msg));
  EXPECT_NE(ReadFile(Data("s1", "U-About.dat")).find("0005\t$SITEID&lt;b&gt; へ<br>ID s1<br>\r\n"),
            std::string::npos)
      << ReadFile(Data("s1", "U-About.dat"));
}

}  // namespace

namespace {

// A text file read again in the same run gives its bytes of that moment: kept from the first
// read only while it is unchanged (rewritten in place with as many bytes, replaced by this run,
// removed). In a scratch folder and on a file system that keeps whole seconds, where a rewrite
// within the second of the read leaves the file's times as they were.
TEST(ReadTextLines, AFileReadAgainIsItsNewContent) {
  // The same thirty rounds run on the scratch folder and on a mounted ext4 that keeps whole
  // seconds, where a quick rewrite can leave the file's times unchanged.
  for (const bool wholeSeconds : {false, true}) {
    SCOPED_TRACE(wholeSeconds ? "whole seconds" : "scratch folder");
    testsupport::ScratchDir scratch{"readagain"};
    std::unique_ptr<testsupport::ScratchMount> fs;
    std::string dir = scratch.path();
    if (wholeSeconds) {
      // Mounting needs root, so without it the whole-seconds pass is skipped.
      SKIP_UNLESS_ROOT("mounting a file system");
      fs = std::make_unique<testsupport::ScratchMount>(testsupport::ScratchMount::Kind::WholeSecondExt4, 8192);
      ASSERT_TRUE(fs->ok()) << fs->error();
      dir = fs->path();
    }
    OmbraneRun r;
    const std::string path = dir + "/t.dat";
    for (int round = 0; round < 30; ++round) {
      WriteFile(path, "one\r\ntwo\r\n");
      std::vector<std::string> lines{"before"};
      // ReadTextLines appends to the vector rather than replacing its contents.
      ASSERT_TRUE(site_generator::ReadTextLines(r, path, lines));
      EXPECT_EQ((std::vector<std::string>{"before", "one", "two"}), lines);
      lines.clear();
      // The upper-case name reads the same file even on a case-sensitive ext4, so names are
      // matched without regard to case.
      ASSERT_TRUE(site_generator::ReadTextLines(r, dir + "/T.DAT", lines));
      EXPECT_EQ((std::vector<std::string>{"one", "two"}), lines);
      // The rounds cycle through a rewrite in place with as many bytes, a rewrite by WriteRegister
      // in this run, and removal.
      switch (round % 3) {
        case 0: WriteFile(path, "ONE\r\nTWO\r\n"); break;
        case 1: ASSERT_TRUE(site_generator::WriteRegister(r, path, "ONE\r\nTWO\r\n")); break;
        default: ASSERT_EQ(0, std::remove(path.c_str())); break;
      }
      lines.clear();
      const bool read = site_generator::ReadTextLines(r, path, lines);
      // Once the file is removed the read fails and adds no lines, even though the same path was
      // read a moment earlier.
      if (round % 3 == 2) {
        EXPECT_FALSE(read);
        EXPECT_TRUE(lines.empty());
      } else {
        ASSERT_TRUE(read);
        EXPECT_EQ((std::vector<std::string>{"ONE", "TWO"}), lines) << "round " << round;
      }
    }
  }
}

}  // namespace
