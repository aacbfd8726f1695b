// Ombrane run as a process, as the settings tool and the front ends start it: CM_GEN on the
// sample model site in a scratch installation, compared byte for byte with expected files, and
// the answers of the other commands and of bad input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/pgTextDB.h"
#include "platform/Clock.h"
#include "platform/LockFile.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;

namespace {

// Dates of the run are written as @TODAY@ in the expected files.
testsupport::Placeholders Today() {
  platform::LocalTime t = platform::Now();
  char today[16];
  std::snprintf(today, sizeof today, "%04d/%02d/%02d", t.year, t.month, t.day);
  return {{"@TODAY@", today}};
}

// The golden file tests/site_generator/expected/<name>.
#define EXPECT_EXPECTED(name, actual) \
  EXPECT_GOLDEN("tests/site_generator/expected/" + std::string(name), (actual), Today())

// Every path below dir, folders ending in "/", sorted, one a line; with modes, each after its
// mode in octal.
std::string Tree(const std::string& dir, bool modes = false) {
  std::vector<std::string> names;
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& path,
                                                                         const std::string& rel) {
    DIR* d = opendir(path.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      std::string full = path + "/" + n;
      stat(full.c_str(), &st);
      char mode[8] = "";
      if (modes) std::snprintf(mode, sizeof mode, "%03o ", static_cast<unsigned>(st.st_mode & 07777));
      if (S_ISDIR(st.st_mode)) {
        names.push_back(rel + n + "/" + (modes ? std::string(" ") + mode : ""));
        walk(full, rel + n + "/");
      } else {
        names.push_back(rel + n + (modes ? std::string(" ") + mode : ""));
      }
    }
    closedir(d);
  };
  walk(dir, "");
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + "\n";
  return out;
}

class OmbraneProcess : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"ombrane"};
  std::string root = testsupport::MakeInstallation(dir);

  std::string Result() const { return ReadFile(root + "/tmp/Dummy.sys"); }
  std::string Site(const std::string& rel) const { return ReadFile(root + "/User/ns0012/" + rel); }

  testsupport::RunResult Run(const std::string& command, const std::string& key,
                             const std::string& extra6 = "127.0.0.1",
                             const std::string& extra7 = "") {
    std::vector<std::string> args = {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm",
                                     command, key, extra6};
    if (!extra7.empty()) args.push_back(extra7);
    return testsupport::RunProgram(testsupport::ProgramPath("Ombrane"), args);
  }
};

TEST_F(OmbraneProcess, GeneratesTheSampleSite) {
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
  EXPECT_EXPECTED("gen_tree.txt", Tree(root + "/User/ns0012"));
  for (const char* f : {"Data/Members.dat", "Data/MkSite.dat", "Data/U-About.dat",
                        "Data/NsData.dat", "index.htm", "HTML/index0.png", "HTML/index1.png",
                        "Entry/Whats.ext", "Entry/WhatsNO.ext", "Entry/NsData.ext",
                        "Entry/MailTrans.ext"}) {
    const char* slash = std::strrchr(f, '/');
    std::string name = std::string("gen_") + (slash ? slash + 1 : f);
    EXPECT_EXPECTED(name, Site(f)) << f;
  }
  EXPECT_EXPECTED("gen_NsMember.dat", ReadFile(root + "/User/dm/Data/NsMember.dat"));
  // Copies of the model site's files arrive unchanged.
  EXPECT_EQ(ReadFile(root + "/User/dm/Entry/UpBBSRes.ext"), Site("Entry/UpBBSRes.ext"));
  EXPECT_EQ(ReadFile(root + "/User/dm/Data/MbSite.dat"), Site("Data/MbSite.dat"));
  // No password reaches the log.
  std::string log = ReadFile(root + "/Log/Ombrane.log");
  EXPECT_NE(log.find("Param[5]:ns0012"), std::string::npos);
  EXPECT_EQ(log.find("pw-sakura1"), std::string::npos);
  EXPECT_EQ(log.find("pw-invite9"), std::string::npos);
}

// SetupX.dat holds the passwords of every program: none of them reaches Ombrane's log, while
// its other lines still do.
TEST_F(OmbraneProcess, NoPasswordOfTheSettingsFileReachesTheLog) {
  const std::string setup = root + "/Home/vk/SetupX.dat";
  std::string text = ReadFile(setup);
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"ADMIN_PASS", "pw-admin-3"},   {"MENU_GROUP_PASS", "pw-menu-4"}, {"INVITE_PASS", "pw-invite-5"},
      {"GROUP_PASS", "pw-group-6"},   {"MEMBER_PASS", "pw-member-7"}, {"MEMBER_PASS_KEY", "0x3C"},
      {"KANRI_PASS", "pw-kanri-8"}};
  for (const auto& s : secrets) text += s.first + "\t" + s.second + "\r\n";
  ASSERT_TRUE(testsupport::WriteFile(setup, text));
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  ASSERT_EQ(Result().rfind("OK(PGM)", 0), 0u);
  std::string log = ReadFile(root + "/Log/Ombrane.log");
  EXPECT_NE(log.find("DEFAULT\tindex.htm\r\n"), std::string::npos) << log;
  for (const auto& s : secrets) EXPECT_EQ(log.find(s.second), std::string::npos) << s.first;
}

TEST_F(OmbraneProcess, PasswordFilesOfANewSiteAreNotWorldReadable) {
  umask(022);
  auto mode = [&](const std::string& f) {
    struct stat st {};
    return stat((root + "/User/" + f).c_str(), &st) == 0 ? (st.st_mode & 0777) : 01000u;
  };
  // Each command in turn; before it, the files it writes are made world-readable, as an older
  // version or a hand copy left them: afterwards each is readable by owner and group only.
  struct Step {
    const char* command;
    const char* extra;
    std::vector<std::string> widened, expected;
  };
  testsupport::WriteFile(root + "/tmp/FOut.sys", "01\tx\r\n");
  const Step steps[] = {
      {"CM_GEN", "127.0.0.1", {"dm/Data/ns0012NsData.dat", "dm/Data/MkSite.dat", "ns0012/Data/Members.dat"},
       {"ns0012/Data/Members.dat", "ns0012/Data/MkSite.dat", "ns0012/Data/U-About.dat",
        "ns0012/Data/NsData.dat"}},
      // Rewritten, the administration site's group-key file loses its wide mode too.
      {"CM_30", "127.0.0.1", {"dm/Data/ns0012NsData.dat"}, {"dm/Data/ns0012NsData.dat"}},
      // A change of the site's record rewrites the administration register.
      {"CM_50", "2", {"dm/Data/MkSite.dat"}, {"dm/Data/MkSite.dat"}},
      // The model copy of the site's record holds its passwords under a name of its own.
      {"SiteType", "127.0.0.1", {}, {"dm/Data/ns0012.dat"}},
  };
  testsupport::MakeDirs(root + "/User/ns0012/Data");
  testsupport::WriteFile(root + "/User/ns0012/Data/Members.dat", "");
  for (const Step& step : steps) {
    for (const std::string& f : step.widened)
      ASSERT_EQ(chmod((root + "/User/" + f).c_str(), 0644), 0) << step.command << " " << f;
    ASSERT_EQ(Run(step.command, "ns0012", step.extra).exitCode, 0);
    ASSERT_EQ(Result().rfind("OK(PGM)", 0), 0u) << step.command << ": " << Result();
    for (const std::string& f : step.expected) EXPECT_EQ(mode(f), 0640u) << step.command << " " << f;
  }
}

// The modes of a new site are those the program gives them, whatever the creation mask of the
// process that starts it: an operator's shell with umask 077 makes no folder the web server
// cannot enter, and one with umask 0 no page or register that other users may write.
TEST_F(OmbraneProcess, ANewSiteHasItsModesWhateverTheCreationMask) {
  const mode_t saved = umask(022);
  testsupport::WriteFile(root + "/tmp/FOut.sys", "01\tx\r\n");
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  ASSERT_EQ(Result().rfind("OK(PGM)", 0), 0u) << Result();
  const std::string made = Tree(root + "/User/ns0012", true);
  EXPECT_NE(made.find("Data/ 755 \n"), std::string::npos) << made;
  EXPECT_NE(made.find("Data/Members.dat 640 \n"), std::string::npos) << made;
  EXPECT_NE(made.find("index.htm 644 \n"), std::string::npos) << made;
  std::istringstream lines(made);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.size() - 5);
    if (!name.empty() && name.back() == '/') {
      EXPECT_EQ(" 755 ", line.substr(line.size() - 5)) << line;
    }
  }
  for (mode_t mask : {mode_t(077), mode_t(0), mode_t(027)}) {
    std::filesystem::remove_all(root + "/User/ns0012");
    umask(mask);
    ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
    umask(022);
    ASSERT_EQ(Result().rfind("OK(PGM)", 0), 0u) << Result();
    EXPECT_EQ(made, Tree(root + "/User/ns0012", true)) << "under umask " << std::oct << mask;
  }
  umask(saved);
}

// A write of SetupX.dat in place in progress (another program holds it exclusively) is waited
// out: the command reads the settings once the write is done and answers OK.
TEST_F(OmbraneProcess, ARunWaitsOutARewriteOfTheSettingsFile) {
  testsupport::WriteFile(root + "/tmp/FOut.sys", "01\tx\r\n");
  platform::TextFile writer;
  ASSERT_TRUE(writer.Open(root + "/Home/vk/SetupX.dat", platform::OpenMode::Append));
  // Pauses of 250 ms: the thirty attempts (7.5 s) outlast the 600 ms of the write also when a
  // busy machine starts the program late or wakes this test late.
  testsupport::RunningProgram run = testsupport::StartProgram(
      testsupport::ProgramPath("Ombrane"),
      {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm", "CM_50", "ns0012", "2"}, "",
      {"SUITE_TIME_SCALE=0.5"});
  const long long until = platform::MonotonicMs() + 600;
  while (platform::MonotonicMs() < until) usleep(10000);
  ASSERT_TRUE(writer.Close());
  ASSERT_EQ(0, testsupport::WaitProgram(run));
  EXPECT_EQ(0u, Result().rfind("OK(PGM)\r\n", 0)) << Result();
}

// The sample site with the top-menu list and the content lists of the model site, as its members
// would have written them through the front end, and its feed links placed in the side menu:
// its pages carry menus, popups, feed links and counter.
TEST_F(OmbraneProcess, GeneratesTheSampleSiteWithItsMenus) {
  testsupport::MakeDirs(root + "/User/ns0012/Data");
  for (const char* f : {"TopMenu.dat", "U-Whats.dat", "U-Column.dat", "U-Gyouji.dat"})
    ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/Data/" + f,
                                       ReadFile(root + "/User/dm/Data/" + f)))
        << f;
  std::string options = ReadFile(root + "/User/dm/Data/MbSite.dat");
  const size_t feeds = options.find("0009\t\t\r\n");
  ASSERT_NE(std::string::npos, feeds);
  options.replace(feeds, 8, "0009\t\t左側メニュー\r\n");
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/Data/MbSite.dat", options));
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
  EXPECT_EXPECTED("menus_index.htm", Site("index.htm"));
  EXPECT_EXPECTED("menus_index1.png", Site("HTML/index1.png"));
  // The counter's count file is made once; the host list already names localhost.
  EXPECT_EQ("0001\r\n", ReadFile(root + "/Home/vk/wcount/Data/ns0012.dat"));
  EXPECT_FALSE(testsupport::Exists(root + "/Home/vk/wcount/conf/configbk.conf"));
  std::string log = ReadFile(root + "/Log/Ombrane.log");
  for (const char* routine : {"WriteTopMenu", "TopMenuTsuika", "WriteSideMenu", "RightSideMenu"})
    EXPECT_EQ(std::string::npos, log.find(std::string(routine) + " : not built yet")) << routine;
}

TEST_F(OmbraneProcess, GeneratingAgainKeepsWhatTheSiteOwns) {
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  std::string members = Site("Data/Members.dat") + "0002\tmember1\tpw-m1\tm1@example.jp\t\t1\r\n";
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/Data/Members.dat", members));
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/Data/IP.dat", "10.1.1.1\tmine\r\n"));
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/index.htm", "old page\r\n"));
  // A subfolder that cannot be made is logged like an existing one; only Data is needed.
  std::system(("rmdir '" + root + "/User/ns0012/Images'").c_str());
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012/Images", "x"));
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
  std::string log = ReadFile(root + "/Log/Ombrane.log");
  for (const char* line : {"exists :data\r\n", "exists :images\r\n", "exists :DOC   \r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_BYTES_EQ(members, Site("Data/Members.dat"));
  EXPECT_EQ("10.1.1.1\tmine\r\n", Site("Data/IP.dat"));
  EXPECT_EXPECTED("gen_index.htm", Site("index.htm"));  // pages are replaced
  EXPECT_EXPECTED("gen_NsMember.dat", ReadFile(root + "/User/dm/Data/NsMember.dat"));
}

TEST_F(OmbraneProcess, AdministratorLineIsRenewedWhenTheRecordChanged) {
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  std::string members = Site("Data/Members.dat");
  testsupport::WriteFile(root + "/User/ns0012/Data/Members.dat",
                         "0002\tmember1\tpw-m1\r\n0001\told\told-pw\r\n");
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_BYTES_EQ("0002\tmember1\tpw-m1\r\n" + members, Site("Data/Members.dat"));
}

TEST_F(OmbraneProcess, StepsTheSiteNeedsFailTheCommand) {
  // The site folder cannot be made: a file stands in its place.
  ASSERT_TRUE(testsupport::WriteFile(root + "/User/ns0012", "x"));
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nサイト生成失敗（UserSetup）: Cannot Create : " + root +
                      "/User/ns0012\r\n",
                  Result());
  std::system(("rm -f '" + root + "/User/ns0012'").c_str());
  // The public page cannot replace a folder of the same name.
  testsupport::MakeDirs(root + "/User/ns0012/index.htm/x");
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nサイト生成失敗（MakeStartPage）: Cannot Write: " + root +
                      "/User/ns0012/index.htm\r\n",
                  Result());
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0012/Data/MkSite.dat"));
}

TEST_F(OmbraneProcess, AFileHeldByAWriterIsNoMissingFile) {
  // Another process is writing a file the generation reads in place (it holds the file
  // exclusively): the run does not take it for a missing or empty file and build from
  // its defaults, it answers NG naming the file and leaves the site as it was.
  const std::string user = root + "/User/ns0012";
  for (const std::string& held :
       {root + "/Home/vk/SetupX.dat", root + "/User/dm/Data/Error.dat",
        root + "/User/dm/Data/MsgLine.dat"}) {
    SCOPED_TRACE(held);
    std::system(("rm -rf '" + user + "'").c_str());
    testsupport::MakeDirs(user);
    platform::TextFile writer;
    ASSERT_TRUE(writer.Open(held, platform::OpenMode::Append));
    ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
    writer.Close();
    EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nCannot Read : " + held + "\r\n", Result());
    EXPECT_FALSE(testsupport::Exists(user + "/index.htm"));
    EXPECT_FALSE(testsupport::Exists(user + "/Data/MkSite.dat"));
  }
  // Without the holder the same run builds the site.
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
}

TEST_F(OmbraneProcess, TheSiteListIsCheckedAndAddedUnderItsLock) {
  // Another generation holds the site list's lock all along: this one does not look the site up
  // and add it beside the other (two such runs would both find it missing and list it twice);
  // it gives up after its tries and answers NG with the list as it was.
  const std::string list = root + "/User/dm/Data/NsMember.dat";
  const std::string before = ReadFile(list);
  platform::LockFile other;
  ASSERT_TRUE(other.TryAcquire(foundation::TextDB::LockPathFor(list)));
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EQ(0u, Result().rfind("<!----- NG(PGM) ----->\r\n", 0)) << Result();
  EXPECT_BYTES_EQ(before, ReadFile(list));
  other.Release();
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
  const std::string after = ReadFile(list);
  EXPECT_EQ(after.find("ns0012\t"), after.rfind("ns0012\t"));
  EXPECT_NE(after.find("ns0012\t"), std::string::npos);
}

TEST_F(OmbraneProcess, NumberedKeyMakesAPrefixedSiteUser) {
  std::string reg = ReadFile(root + "/User/dm/Data/MkSite.dat");
  size_t at = reg.find("ns0012\t");
  std::string line = reg.substr(at, reg.find("\r\n", at) + 2 - at);
  line.replace(0, 6, "0012");
  for (size_t p; (p = line.find("\tns0012\t")) != std::string::npos;) line.replace(p, 8, "\t\t");
  testsupport::WriteFile(root + "/User/dm/Data/MkSite.dat", reg + line);
  ASSERT_EQ(Run("CM_GEN", "0012").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
  EXPECT_TRUE(testsupport::Exists(root + "/User/dm0012/index.htm"));
  EXPECT_NE(ReadFile(root + "/User/dm0012/Data/MkSite.dat").find("http://localhost/Usr/dm0012/"),
            std::string::npos);
}

TEST_F(OmbraneProcess, UnknownKeyBuildsNothing) {
  ASSERT_EQ(Run("CM_GEN", "ns0099").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nサイト生成不可 （該当なし）: ns0099\r\n", Result());
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0099"));
  EXPECT_FALSE(testsupport::Exists(root + "/User/dm/Data/NsMember.dat"));
}

TEST_F(OmbraneProcess, SiteUserThatLeavesItsFolderIsRefused) {
  for (std::string bad : {"../dm", "a/b", "..", "a:b"}) {
    ASSERT_EQ(Run("CM_GEN", bad).exitCode, 0);
    EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nサイトユーザー名が不正です : " + bad + "\r\n",
                    Result())
        << bad;
  }
  EXPECT_BYTES_EQ("dm/\n", Tree(root + "/User").substr(0, 4));
  EXPECT_FALSE(testsupport::Exists(root + "/User/dm/Data/NsMember.dat"));
  EXPECT_FALSE(testsupport::Exists(root + "/User/a"));
}

TEST_F(OmbraneProcess, ListAnswersTheRecordWithPasswordsMasked) {
  ASSERT_EQ(Run("LIST", "ns0012", "").exitCode, 0);
  EXPECT_EXPECTED("list_result.sys", Result());
}

TEST_F(OmbraneProcess, OtherClientAddressGetsTheConfirmationTable) {
  ASSERT_EQ(Run("CM_GEN", "ns0012", "10.9.9.9").exitCode, 0);
  EXPECT_EXPECTED("refused_result.sys", Result());
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0012"));
  // An empty address never passes, even against an empty recorded one.
  ASSERT_EQ(Run("CM_GEN", "ns0012", "").exitCode, 0);
  EXPECT_EXPECTED("refused_result.sys", Result());
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0012"));
}

TEST_F(OmbraneProcess, EndAnswersTheConfirmationTable) {
  ASSERT_EQ(Run("CM_END", "ns0012").exitCode, 0);
  // The same table as a refused generation, without the red error text, and success.
  std::string refused = ReadFile(testsupport::SourcePath("tests/site_generator/expected/refused_result.sys"));
  std::string table = refused.substr(refused.find("</font>") + 7);
  table = table.substr(0, table.find("\r\n") + 2);
  EXPECT_BYTES_EQ(table + "OK(PGM)\r\n\r\n", Result());
  EXPECT_EQ(Result().find("pw-sakura1"), std::string::npos);
  EXPECT_EQ(Result().find("そらのしずく"), std::string::npos);
}

TEST_F(OmbraneProcess, RecordedClientAddressGenerates) {
  ASSERT_EQ(Run("CM_GEN", "ns0012", "192.168.10.21").exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());
}

TEST_F(OmbraneProcess, CommandsAnswerTruthfully) {
  // Before generation the site has no record of its own: the commands on it say so.
  const std::string noRecord =
      "<!----- NG(PGM) ----->\r\nCannot Read: " + root + "/User/ns0012/Data/MkSite.dat\r\n";
  struct Case {
    const char* command;
    std::string answer;
  } cases[] = {
      {"NoSuchCommand", "OK(PGM)\r\n\r\n"},
      {"UpSite18", "OK(PGM)\r\n\r\n"},
      {"UpDesign", noRecord},
      {"MbSiteKihon", noRecord},
      {"UpContents", noRecord},
      {"MbMemNew", noRecord},
      {"UpColumnX", noRecord},
      {"UpBBSSimple", noRecord},
      {"CM_80", "OK(PGM)\r\n\r\n"},
      {"RSS", ""},  // the site has no record of its own yet: no answer at all
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.command, "ns0012").exitCode, 0);
    EXPECT_BYTES_EQ(c.answer, Result()) << c.command;
  }
  ASSERT_EQ(Run("CM_START", "0012").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\n変更失敗 （該当なし）: 0012\r\n", Result());
  ASSERT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  ASSERT_EQ(Run("RSS", "ns0012").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\n\r\n", Result());
  // Once generated, the commands that the other tests do not run do their work as well.
  for (const char* command : {"UpSite52", "UpBBSRes", "UpBBSIcon", "UpBBSTree", "UpBBSGazou", "UpBBSMulti"}) {
    ASSERT_EQ(Run(command, "ns0012").exitCode, 0);
    EXPECT_EQ(0u, Result().find("OK(PGM)\r\n")) << command;
  }
}

TEST_F(OmbraneProcess, GroupKeyCommands) {
  ASSERT_EQ(Run("CM_30", "ns0012").exitCode, 0);
  EXPECT_BYTES_EQ("OK(PGM)\r\n\r\n", Result());
  EXPECT_BYTES_EQ("ファーンキャッスル\tpw-sakura1\r\n管理用\tpw-sakura1\r\n一般用\tそらのしずく\r\n",
                  ReadFile(root + "/User/dm/Data/ns0012NsData.dat"));
  // CM_20 replaces every key by the one given; its password stays out of the log.
  ASSERT_EQ(Run("CM_20", "ns0012", "サイト管理者", "secret-20").exitCode, 0);
  EXPECT_BYTES_EQ("OK(PGM)\r\n\r\n", Result());
  EXPECT_BYTES_EQ("サイト管理者\tsecret-20\r\n", ReadFile(root + "/User/dm/Data/ns0012NsData.dat"));
  EXPECT_EQ(ReadFile(root + "/Log/Ombrane.log").find("secret-20"), std::string::npos);
  ASSERT_EQ(Run("CM_20", "ns0012", "a\tb", "pw").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nグループキーまたはパスワードが不正です\r\n", Result());
  // CM_30 refuses a key that the register does not hold.
  ASSERT_EQ(Run("CM_30", "ns0077").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nグループ認証作成不可 （該当なし）: ns0077\r\n", Result());
  EXPECT_FALSE(testsupport::Exists(root + "/User/dm/Data/ns0077NsData.dat"));
  ASSERT_EQ(Run("CM_80", "ns0077").exitCode, 0);
  EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nグループ認証未設定\r\n", Result());
}

TEST_F(OmbraneProcess, MissingTmpFolderGetsNoAnswer) {
  testsupport::RunResult r = testsupport::RunProgram(
      testsupport::ProgramPath("Ombrane"),
      {root + "/gone/tmp/Dummy.sys", root + "/gone/tmp/FOut.sys", "dm", "CM_GEN", "ns0012",
       "127.0.0.1"});
  if (geteuid() == 0) {
    // Started as root, it cannot find whose powers to take below that root, and says so.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(0u, r.out.find(u8"Ombrane: root では実行できません: " + root + u8"/gone/User を調べられません")) << r.out;
  } else {
    EXPECT_EQ(r.exitCode, 0);
  }
  EXPECT_FALSE(testsupport::Exists(root + "/gone"));
  std::system(("rm -rf '" + root + "/tmp'").c_str());
  EXPECT_EQ(Run("CM_GEN", "ns0012").exitCode, 0);
  EXPECT_FALSE(testsupport::Exists(root + "/tmp"));
}

// The root is the result file's path before its last "/tmp/", letters in any case.
TEST_F(OmbraneProcess, RootComesFromTheResultFile) {
  // The scratch root itself lies below a folder named tmp (/tmp, or the test run's build/.../tmp),
  // so the result file's "/TMP/" is the last of two.
  ASSERT_NE(root.find("/tmp/"), std::string::npos);
  testsupport::RunResult r = testsupport::RunProgram(
      testsupport::ProgramPath("Ombrane"),
      {root + "/TMP/Dummy.sys", "", "dm", "CM_GEN", "ns0012", "127.0.0.1"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EXPECTED("gen_result.sys", Result());  // TMP is the tmp folder
  EXPECT_TRUE(testsupport::Exists(root + "/User/ns0012/index.htm"));

  // Without any "tmp" the whole argument is the root: no register there.
  r = testsupport::RunProgram(testsupport::ProgramPath("Ombrane"),
                              {"answer.sys", "", "dm", "CM_GEN", "ns0012", "127.0.0.1"},
                              dir.path());
  if (geteuid() == 0) {
    // As root: no owner of answer.sys/User whose powers to take, so no answer at all.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(testsupport::Exists(dir / "answer.sys"));
  } else {
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_BYTES_EQ("<!----- NG(PGM) ----->\r\nCannot Read: answer.sys/User/dm/Data/MkSite.dat\r\n",
                    ReadFile(dir / "answer.sys"));
  }
}

}  // namespace
