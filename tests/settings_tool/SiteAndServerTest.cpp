// Site creation through the real Ombrane, the site list, the counter's host list and the web
// server's configuration checked by the real Apache.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "settings_tool/CounterHosts.h"
#include "settings_tool/SetupSave.h"
#include "settings_tool/SiteCreate.h"
#include "settings_tool/WebServer.h"
#include "settings_tool/ToolTestSupport.h"

namespace {

// The search restarts one byte after each match, so overlapping matches count: "aa" in "aaa" gives
// 2.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The fields of a site's record in the register's text (none when it has no record).
std::vector<std::string> RecordOf(const std::string& reg, const std::string& site) {
  // The newline and TAB around the ID match only a whole ID at the start of a line, so "ns0031"
  // does not match "ns00310"; a record on the register's first line has no newline before it and
  // is not found.
  const size_t at = reg.find("\n" + site + "\t");
  if (at == std::string::npos) return {};
  // The record runs from the ID to the next CR; if no CR follows, find gives npos and the huge
  // length makes substr take the rest of the text.
  return settings_tool::SplitFields(reg.substr(at + 1, reg.find('\r', at) - at - 1));
}

TEST(SiteCreate, CreatesTheSiteThroughOmbraneAndListsIt) {
  tooltest::Installation in;
  in.ctx.form.site = "ns0031";
  in.ctx.form.siteName = "テストの会";
  settings_tool::SiteRun run;
  int asked = 0;
  // The comma operator counts the call and then agrees every time.
  run.confirm = [&](const std::string&) { return ++asked, true; };
  std::string message;
  ASSERT_TRUE(settings_tool::MakeSite(in.ctx, run, message)) << message;
  EXPECT_EQ("サイト作成完了", message);
  EXPECT_TRUE(testsupport::Exists(in.root + "/User/ns0031/Data"));
  std::string reg = in.Read("User/dm/Data/MkSite.dat");
  EXPECT_EQ(1, CountOf(reg, "\nns0031\t"));
  // The name is the site's name, its heading and its page title.
  const std::vector<std::string> fields = RecordOf(reg, "ns0031");
  // Fields are numbered from 1 here, hence the minus one: fields 8, 9 and 38 each hold the name.
  ASSERT_GE(fields.size(), 38u);
  EXPECT_EQ("テストの会", fields[8 - 1]);
  EXPECT_EQ("テストの会", fields[9 - 1]);
  EXPECT_EQ("テストの会", fields[38 - 1]);
  EXPECT_NE(reg.find("\thttp://localhost/Usr/ns0031/\t"), std::string::npos);
  EXPECT_BYTES_EQ("ファーンキャッスル\tpw-group1\r\n管理用\tpw-group1\r\n一般用\tpw-general1\r\n",
                  in.Read("User/dm/Data/ns0031NsData.dat"));
  // The group keys are for the owner and the web server's group only.
  struct stat st {};
  ASSERT_EQ(0, stat((in.root + "/User/dm/Data/ns0031NsData.dat").c_str(), &st));
  // Only the permission bits are compared: owner read and write, group read, nothing for others.
  EXPECT_EQ(0640u, st.st_mode & 07777);

  // Regenerating: asked first, still one record for the site.
  ASSERT_TRUE(settings_tool::MakeSite(in.ctx, run, message)) << message;
  // The first creation did not ask, because the site did not yet exist; the second found it and
  // asked once.
  EXPECT_EQ(1, asked);
  EXPECT_EQ(1, CountOf(in.Read("User/dm/Data/MkSite.dat"), "\nns0031\t"));
  std::vector<std::string> list = settings_tool::ListSites(in.ctx);
  bool listed = false;
  // rfind at position 0 is a prefix test: the entry starts with the ID, three spaces and the name.
  for (const auto& e : list) listed = listed || e.rfind("ns0031   テストの会", 0) == 0;
  EXPECT_TRUE(listed);
  {
    // A site record that cannot be read: the site is listed with the failure, not left out.
    const std::string record = in.root + "/User/ns0031/Data/MkSite.dat";
    // A FIFO in place of the site's record makes the read fail; it is held only inside this block.
    testsupport::NonRegularAt pipe(record, "fifo");
    ASSERT_TRUE(pipe.ok());
    list = settings_tool::ListSites(in.ctx);
    EXPECT_NE(list.end(), std::find(list.begin(), list.end(), "ns0031   Cannot Read : " + record));
  }
  in.ExpectNoPasswordTraced();
}

TEST(SiteCreate, ASiteWithoutANameIsCalledByItsId) {
  tooltest::Installation in;
  in.ctx.form.site = "ns0032";
  settings_tool::SiteRun run;
  std::string message;
  ASSERT_TRUE(settings_tool::MakeSite(in.ctx, run, message)) << message;
  const std::string reg = in.Read("User/dm/Data/MkSite.dat");
  const std::vector<std::string> record = RecordOf(reg, "ns0032");
  ASSERT_GE(record.size(), 38u);
  // With no name given, the three name fields fall back to the site's ID.
  for (size_t field : {8u, 9u, 38u}) EXPECT_EQ("ns0032", record[field - 1]) << field;
  // Its start page has the ID as its title.
  EXPECT_NE(std::string::npos, in.Read("User/ns0032/index.htm").find("<TITLE>ns0032</TITLE>"));
}

TEST(SiteCreate, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(tooltest::Installation&)> arrange;
    bool answer;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the administration site", [](tooltest::Installation& i) { i.ctx.form.site = "dm"; }, true,
       "サイトＩＤと管理サイトＩＤが同一名称"},
      {"a path in the ID", [](tooltest::Installation& i) { i.ctx.form.site = "../x"; }, true, "サイトＩＤ不正: ../x"},
      // A full stop would let ".." name the folder above User, and cut a register's lock name.
      {"the parent folder", [](tooltest::Installation& i) { i.ctx.form.site = ".."; }, true, "サイトＩＤ不正: .."},
      {"the folder itself", [](tooltest::Installation& i) { i.ctx.form.site = "."; }, true, "サイトＩＤ不正: ."},
      {"a dotted ID", [](tooltest::Installation& i) { i.ctx.form.site = "a.b"; }, true, "サイトＩＤ不正: a.b"},
      {"the template key", [](tooltest::Installation& i) { i.ctx.form.site = "0001"; }, true, "サイトＩＤ不正: 0001"},
      {"no administrator password", [](tooltest::Installation& i) { i.ctx.form.kanriPass.clear(); }, true,
       "管理者パスワード　未設定"},
      {"an existing site, cancelled",
       [](tooltest::Installation& i) { testsupport::MakeDirs(i.root + "/User/ns0044"), i.ctx.form.site = "ns0044"; },
       false, ""},
      // A password that a new site would get still holds the default printed in the README.
      {"the general group password", [](tooltest::Installation& i) { i.ctx.form.generalPass = "そらのしずく"; },
       true, "サイト作成中止: 公開されている既定のパスワードのままです: GROUP_PASS"},
      {"the member password", [](tooltest::Installation& i) { i.ctx.form.memberPass = "かぜのこ"; }, true,
       "サイト作成中止: 公開されている既定のパスワードのままです: MEMBER_PASS"},
      {"the administrator password", [](tooltest::Installation& i) { i.ctx.form.kanriPass = "ほしぞらく"; },
       true, "サイト作成中止: 公開されている既定のパスワードのままです: ADMIN_PASS"},
      {"the admin menu's password", [](tooltest::Installation& i) { i.ctx.form.groupPass = "むぎのーた"; }, true,
       "サイト作成中止: 公開されている既定のパスワードのままです: MENU_GROUP_PASS"},
      {"the invitation password", [](tooltest::Installation& i) { i.ctx.form.shinkiPass = "ゆれそ"; }, true,
       "サイト作成中止: 公開されている既定のパスワードのままです: INVITE_PASS"},
      {"a form that was never given its passwords",
       [](tooltest::Installation& i) {
         // The form is reset and given only the system root and the three passwords below, so the
         // general and member passwords keep the values of a new form.
         settings_tool::ToolForm& f = i.ctx.form;
         f = settings_tool::ToolForm();
         settings_tool::EditSysRootChange(f, i.root);
         f.site = "ns0045";
         f.kanriPass = "ほしぞらく", f.groupPass = "むぎのーた", f.shinkiPass = "ゆれそ";
       },
       true,
       "サイト作成中止: 公開されている既定のパスワードのままです: GROUP_PASS, MEMBER_PASS, ADMIN_PASS, "
       "MENU_GROUP_PASS, INVITE_PASS"},
  };
  for (const auto& c : cases) {
    tooltest::Installation in;
    // The site is preset before arrange, so a case can replace it.
    in.ctx.form.site = "ns0045";
    c.arrange(in);
    const std::string before = in.Read("User/dm/Data/MkSite.dat");
    // Whether the folder existed is taken beforehand, because in the cancelled case it already
    // exists and must only stay unchanged.
    const bool folder = testsupport::Exists(in.root + "/User/" + in.ctx.form.site);
    settings_tool::SiteRun run;
    run.confirm = [&](const std::string&) { return c.answer; };
    // The message starts as "x": a refusal that left it untouched would fail the check, and the
    // cancelled case must set it to empty.
    std::string message = "x";
    EXPECT_FALSE(settings_tool::MakeSite(in.ctx, run, message)) << c.what;
    EXPECT_EQ(c.message, message) << c.what;
    EXPECT_EQ(before, in.Read("User/dm/Data/MkSite.dat")) << c.what;
    EXPECT_EQ(folder, testsupport::Exists(in.root + "/User/" + in.ctx.form.site)) << c.what;
    EXPECT_FALSE(testsupport::Exists(in.root + "/User/dm/Data/" + in.ctx.form.site + "NsData.dat")) << c.what;
    // This file in tmp marks that Ombrane ran, so its absence shows that no case got as far as
    // starting it.
    EXPECT_FALSE(testsupport::Exists(in.root + "/tmp/Dummy.sys")) << c.what << ": Ombrane was started";
    // A refusal that the operator must act on is in the log window too.
    if (c.message.rfind("サイト作成中止", 0) == 0) {
      EXPECT_EQ(c.message, in.trace.empty() ? "" : in.trace.back()) << c.what;
    }
  }
}

TEST(SiteCreate, AnOmbraneThatCannotStartIsAFailure) {
  tooltest::Installation in;
  // The program folder points to a folder that does not exist, so Ombrane cannot be started; the
  // default SiteRun has no confirm.
  in.ctx.programFolder = in.dir / "nowhere";
  in.ctx.form.site = "ns0032";
  std::string message;
  EXPECT_FALSE(settings_tool::MakeSite(in.ctx, {}, message));
  EXPECT_EQ("サイト作成失敗", message);
}

TEST(SiteList, AddingARecordTwiceKeepsOneKey) {
  tooltest::Installation in;
  // The last field holds a line break inside its value.
  settings_tool::SiteEntry e{"ns0050", "2024/05/01", "Tallowbrook", "名前", "管理人", "一行\r\n二行"};
  std::string message;
  ASSERT_TRUE(settings_tool::AddMkSite(in.ctx, e, message)) << message;
  e.name = "新しい名前";
  ASSERT_TRUE(settings_tool::AddMkSite(in.ctx, e, message)) << message;
  std::string reg = in.Read("User/dm/Data/MkSite.dat");
  EXPECT_EQ(1, CountOf(reg, "\nns0050\t"));
  EXPECT_NE(reg.find("新しい名前"), std::string::npos);
  // The CR LF inside the field was stored as a comma, the reverse of CommaToCrLf.
  EXPECT_NE(reg.find("一行,二行"), std::string::npos);
}

TEST(Counter, HostListKeepsPrefixRestAndReadsBeforeWriting) {
  tooltest::Installation in;
  const std::string cfg = "Home/vk/wcount/conf/count.cfg";
  const std::string file =
      "a\r\nb\r\nc\r\nhosts 127.0.0.1 {\r\nlocalhost\r\nwww.a.jp\r\nWWW.B.JP\r\n}\r\nx\r\ny\r\n";
  in.Write(cfg, file);
  in.ctx.form.countDomain = "127.0.0.1";
  std::string message;
  ASSERT_TRUE(settings_tool::ReadCountConfig(in.ctx, message));
  // The host list runs from the opening hosts line to the last host; the closing brace and the
  // lines around the block are left out.
  EXPECT_EQ((std::vector<std::string>{"hosts 127.0.0.1 {", "localhost", "www.a.jp", "WWW.B.JP"}),
            in.ctx.form.hostList);

  struct Case {
    std::string host;
    std::string expected;
  };
  // Hosts are compared without regard to letter case, and an empty host adds nothing.
  const std::vector<Case> cases = {
      {"WWW.A.JP", file},  // listed in small letters: nothing written
      {"www.b.jp", file},  // listed in capitals: nothing written
      {"", file},
      {"New.Host",
       "a\r\nb\r\nc\r\nhosts 127.0.0.1 {\r\nlocalhost\r\nwww.a.jp\r\nWWW.B.JP\r\nOmbrane.added\r\nNew.Host\r\n}\r\n"
       "x\r\ny\r\n"},
  };
  for (const auto& c : cases) {
    // Ombrane adds a host meanwhile: a save must not lose it.
    std::string now = file;
    // Before the save, a host is put into the file but not into hostList. The expected output
    // keeps it and adds New.Host after it, so the save reads the file again rather than writing
    // the list read earlier.
    if (c.host == "New.Host") now.insert(now.find("}\r\n"), "Ombrane.added\r\n");
    in.Write(cfg, now);
    in.ctx.form.host = c.host;
    ASSERT_TRUE(settings_tool::HanneiCountConfig(in.ctx, message)) << c.host << message;
    EXPECT_BYTES_EQ(c.expected, in.Read(cfg));
  }
  // No host list in the file, or no file to read: nothing is written.
  in.Write(cfg, "a\r\nb\r\n");
  in.ctx.form.hostList = {"x"};
  // A file without a hosts block is refused and left byte for byte.
  EXPECT_FALSE(settings_tool::WriteCountConf(in.ctx, message));
  EXPECT_EQ("a\r\nb\r\n", in.Read(cfg));
  // The counter's file lies under bin in wcount/conf, so with bin moved there is nothing to read
  // and the message starts with "Cannot Read : ".
  in.ctx.form.bin = in.root + "/nowhere";
  EXPECT_FALSE(settings_tool::WriteCountConf(in.ctx, message));
  EXPECT_EQ(0u, message.find("Cannot Read : "));
}

std::string ApacheFixture(const std::string& dir) {
  std::string conf;
  for (const char* m : {"mpm_event", "authz_core", "access_compat", "alias", "dir", "mime"})
    conf += std::string("LoadModule ") + m + "_module /usr/lib/apache2/modules/mod_" + m + ".so\r\n";
  conf += "ServerName www.old.jp\r\nListen 127.0.0.1:18080\r\nPidFile \"" + dir + "/apache.pid\"\r\n"
          "ErrorLog \"" + dir + "/error.log\"\r\nDefaultRuntimeDir \"" + dir + "\"\r\n"
          "TypesConfig /etc/mime.types\r\nAddDefaultCharset UTF-8\r\n"
          "<Directory />\r\n    AllowOverride None\r\n    Require all denied\r\n</Directory>\r\n"
          "#DocumentRoot \"/old\"\r\nDocumentRoot \"" + dir + "/htdocs\"\r\n<Directory \"" + dir + "/htdocs\">\r\n"
          "    Require all granted\r\n</Directory>\r\nDirectoryIndex index.html\r\n";
  return conf;
}

TEST(WebServer, TheRewriteIsAcceptedByApacheAndReplacedOnASecondRun) {
  tooltest::Installation in;
  std::string conf = in.dir / "conf/httpd.conf";
  testsupport::MakeDirs(in.dir / "conf");
  std::string original = ApacheFixture(in.dir.path());
  testsupport::WriteFile(conf, original);
  in.ctx.form.webConfig = conf;
  in.ctx.form.server = 1;
  in.ctx.form.host = "www.example.jp";
  std::string message;
  ASSERT_TRUE(settings_tool::SetConfApache(in.ctx, message)) << message;
  EXPECT_EQ("設定完了 : " + conf, message);
  std::string once = testsupport::ReadFile(conf);
  // The live DocumentRoot is replaced, with two spaces after the directive, while the commented
  // one stays, AddDefaultCharset is commented out and no Indexes option is added.
  EXPECT_NE(once.find("DocumentRoot  \"" + in.root + "/Home\""), std::string::npos);
  EXPECT_NE(once.find("Alias /Usr/ \"" + in.root + "/User/\""), std::string::npos);
  EXPECT_NE(once.find("ScriptAlias  /vk/ \"" + in.root + "/Home/vk/\""), std::string::npos);
  EXPECT_NE(once.find("ServerName  www.example.jp"), std::string::npos);
  EXPECT_NE(once.find("#AddDefaultCharset UTF-8"), std::string::npos);
  EXPECT_NE(once.find("#DocumentRoot \"/old\""), std::string::npos);
  EXPECT_EQ(once.find("Indexes"), std::string::npos);
  // Require lines only (Order and Allow cannot open what "<Directory />" closes), and the
  // programs and the settings file closed in the CGI folder.
  EXPECT_EQ(once.find("Order allow,deny"), std::string::npos);
  EXPECT_EQ(once.find("Allow from"), std::string::npos);
  EXPECT_NE(once.find("    <FilesMatch \"^(?i:Lantrel|Ombrane|Tressik|Quenlo|Tallowbrook|TressikWindow\\.so|SetupX\\.dat)$\">\r\n"
                      "        Require all denied\r\n"),
            std::string::npos);
  EXPECT_NE(once.find("<Directory  \"" + in.root + "/Home/vk/wcount\">\r\n    Require all denied\r\n"),
            std::string::npos);
  // Created so that the DocumentRoot the rewrite set exists when Apache checks the file.
  testsupport::MakeDirs(in.root + "/Home");
  // apache2 -t -f checks the given file's syntax without starting the server, and exits with 0
  // when the file is accepted.
  const testsupport::RunResult check = testsupport::RunProgram("/usr/sbin/apache2", {"-t", "-f", conf});
  EXPECT_EQ(0, check.exitCode) << check.out;

  ASSERT_TRUE(settings_tool::SetConfApache(in.ctx, message)) << message;
  std::string twice = testsupport::ReadFile(conf);
  // The second run replaces the tool's block instead of adding another: the start marker and the
  // alias each appear once.
  EXPECT_EQ(1, CountOf(twice, settings_tool::kBlockBegin));
  EXPECT_EQ(1, CountOf(twice, "Alias /Usr/"));
  // The backup still holds the file as it was before the first run.
  EXPECT_BYTES_EQ(original, testsupport::ReadFile(in.dir / "conf/httpd.bk"));

  // The listing of the server tab.
  ASSERT_TRUE(settings_tool::JoukenKakunin(in.ctx, message));
  EXPECT_NE(in.ctx.form.memoInfo.find(" ホームディレクトリ: \"" + in.root + "/Home\""), std::string::npos);
  EXPECT_NE(in.ctx.form.memoInfo.find(" 開始ＨＴＭＬ     : index.htm"), std::string::npos);
}

TEST(WebServer, NoConfigurationIsReported) {
  tooltest::Installation in;
  in.ctx.form.server = 1;
  in.ctx.form.webConfig = in.dir / "none/httpd.conf";
  std::string message;
  EXPECT_FALSE(settings_tool::SetConfApache(in.ctx, message));
  EXPECT_EQ("Apahce の設定が見つかりません", message);
}

}  // namespace

// Form values with TABs and line ends (a pasted value, an edited registry): every record that the
// save and the site creation write from them, and every record that Ombrane then writes for the
// new site, keeps its field count, and no value makes a line of its own.
TEST(Registers, FormValuesWithTabsAndLineEndsKeepEveryRecordWhole) {
  tooltest::Installation in;
  // The log file is created empty before the save and the site creation run.
  testsupport::WriteFile(in.root + "/Log/Log.Out", "");
  settings_tool::ToolForm& f = in.ctx.form;
  // Each value holds a TAB, and some hold CR, LF or both.
  f.host = "localhost\tforged";
  f.kanriID = "管理\t人\n0002";
  f.kanriPass = "pw-admin1\tx";
  f.group = "ファーン\tキャッスル";
  f.groupPass = "pw-group1\r\n一般用\tforged";
  f.shinki = "新規\t入会";
  f.shinkiPass = "pw-invite1\t";
  f.generalPass = "gen\tpass";
  f.siteName = "テスト\tの会\r\n0002\tforged";
  f.site = "ns0031";
  auto store = platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
  std::string message;
  ASSERT_TRUE(settings_tool::SetteiHozon(in.ctx, *store, in.sealer, message)) << message;
  settings_tool::SiteRun run;
  ASSERT_TRUE(settings_tool::MakeSite(in.ctx, run, message)) << message;

  // The lines of a register, each ended by CR LF.
  auto lines = [&](const std::string& rel) {
    std::vector<std::string> out;
    std::string text = in.Read(rel);
    for (size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2)
      out.push_back(text.substr(p, e - p));
    return out;
  };
  // A line's field count is its number of TABs plus one.
  auto fields = [](const std::string& line) { return 1 + CountOf(line, "\t"); };
  const struct {
    const char* file;
    size_t lines;
    int fields;
  } registers[] = {
      {"Home/vk/SetupX.dat", 0, 2},         {"User/dm/Data/Members.dat", 1, 8},
      {"User/dm/Data/NSDATA.dat", 2, 2},    {"User/dm/Data/ns0031NsData.dat", 3, 2},
      {"User/ns0031/Data/NsData.dat", 3, 2}, {"User/ns0031/Data/U-About.dat", 5, 2},
      {"User/dm/Data/NsMember.dat", 1, 2},  {"User/ns0031/Data/MkSite.dat", 1, 296},
      {"User/ns0031/Data/Members.dat", 1, 10}, {"User/dm/Data/MkSite.dat", 3, 295},
  };
  for (const auto& reg : registers) {
    std::vector<std::string> got = lines(reg.file);
    ASSERT_FALSE(got.empty()) << reg.file;
    if (reg.lines) {
      EXPECT_EQ(reg.lines, got.size()) << reg.file;
    }
    for (const std::string& line : got) {
      EXPECT_EQ(reg.fields, fields(line)) << reg.file << ": " << line;
      EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << reg.file;
    }
  }
  // The values are there, each in its own field.
  EXPECT_NE(std::string::npos, in.Read("Home/vk/SetupX.dat").find("HOST\tlocalhost forged\r\n"));
  // "pw-group1\r\n一般用\tforged" became "pw-group1  一般用 forged": CR and LF each gave a space, hence
  // two.
  EXPECT_NE(std::string::npos, in.Read("User/dm/Data/NSDATA.dat").find("ファーン キャッスル\tpw-group1  一般用 forged\r\n"));
  EXPECT_NE(std::string::npos, in.Read("User/dm/Data/MkSite.dat").find("\tテスト の会  0002 forged\t"));
  // The record starts with 0001, and the LF in the ID became a space, so "0002" begins no record
  // of its own.
  EXPECT_EQ(0u, in.Read("User/dm/Data/Members.dat").find("0001\t管理 人 0002\tpw-admin1 x\t"));
}
