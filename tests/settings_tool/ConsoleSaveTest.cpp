// Tallowbrook --save run as the operator's script runs it: the real program in <root>/Home/vk
// beside SetupX.dat. What it prints holds no password of any register; the files it writes that
// hold passwords are 0640 under umask 022, created or rewritten; a web-server configuration
// given as a symbolic link is rewritten where the link leads; and Ombrane's reads wait out its
// rewrites of SetupX.dat. Run by root over an installation of another user's, it reads and
// writes the registers only as that user, and not at all while the folders have two owners.
// A save whose reads fail one after another (each open, look at an open file and read in turn)
// saves nothing from defaults: a settings file that could not be read leaves every file and the
// store as they were, and the two records of the group keys change together or not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 01000u;
}

class ConsoleSave : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"consolesave", true};  // others may enter it
  std::string root = testsupport::MakeInstallation(dir);
  std::string vk = root + "/Home/vk";
  std::string data = root + "/User/dm/Data";
  std::string program = vk + "/Tallowbrook";

  void SetUp() override {
    // The program finds SetupX.dat beside itself: a copy, not a link to the build.
    std::error_code ec;
    std::filesystem::copy_file(testsupport::ProgramPath("Tallowbrook"), program, ec);
    if (ec) GTEST_SKIP() << "no Tallowbrook built: " << ec.message();
    testsupport::InstallPrograms(root);
    umask(022);
    // The passwords that a new site gets, set before the first site as the README asks.
    WriteFile(vk + "/SetupX.dat", ReadFile(vk + "/SetupX.dat") + kOwnPasswords);
  }
  static constexpr const char* kOwnPasswords =
      "GROUP_PASS\tpw-general1\r\nMEMBER_PASS\tpw-member1\r\nADMIN_PASS\tpw-admin1\r\n"
      "MENU_GROUP_PASS\tpw-group1\r\nINVITE_PASS\tpw-invite1\r\n";

  testsupport::RunResult Save(const std::vector<std::string>& args = {},
                              const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"--save"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + dir / "config", "HOME=" + dir.path()};
    environment.insert(environment.end(), env.begin(), env.end());
    return testsupport::RunProgram(program, all, vk, environment);
  }
};

TEST_F(ConsoleSave, PrintsNoPasswordOfAnyRegister) {
  // Members of the administration site with passwords of their own, and a group key besides
  // the tool's two.
  WriteFile(data + "/Members.dat",
            "0002\tyamada\tpw-m1\tyamada@example.jp\ton\t3\t\t2026/01/01\r\n"
            "0003\tsuzuki\tsecond-word\tsuzuki@example.jp\ton\t3\t\t2026/01/01\r\n");
  WriteFile(data + "/NSDATA.dat", "他の鍵\told-pw\r\n");
  // The site's record carries the tool's passwords in fields 12 and 23; its name has
  // double-byte characters, so the printed record is cut on a character boundary.
  testsupport::RunResult run = Save({"--site", "ns0301"}, {"SUITE_TIME_SCALE=1"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  ASSERT_TRUE(Holds(run.out, "== /")) << run.out;
  // The output is UTF-8.
  for (const char* word : {"pw-m1", "second-word", "old-pw", "pw-general1", "pw-member1", "pw-admin1",
                           "pw-group1", "pw-invite1"})
    EXPECT_FALSE(Holds(run.out, word)) << word << " printed:\n" << run.out;
  EXPECT_TRUE(Holds(run.out, "0002\tyamada\t********\tyamada@example.jp")) << run.out;
  EXPECT_TRUE(Holds(run.out, u8"他の鍵\t********")) << run.out;
  EXPECT_TRUE(Holds(run.out, u8"== サイト作成完了 ns0301\nns0301\t")) << run.out;
  // The record is cut on a character boundary: no half character shows as "?".
  EXPECT_FALSE(Holds(run.out, "?...")) << run.out;
  // The registers themselves keep the passwords as the front ends read them.
  EXPECT_TRUE(Holds(ReadFile(data + "/Members.dat"), "\tpw-m1\t"));
}

TEST_F(ConsoleSave, NoSiteWhileAPasswordHoldsItsPublishedDefault) {
  // The sample's settings as they are: none of the five passwords set. The save itself goes
  // through; the site is refused, named with every setting that still holds its default, and
  // nothing of it is written and no Ombrane started.
  const std::string sample = ReadFile(vk + "/SetupX.dat");
  WriteFile(vk + "/SetupX.dat", sample.substr(0, sample.size() - std::string(kOwnPasswords).size()));
  const std::string before = ReadFile(data + "/MkSite.dat");
  testsupport::RunResult run = Save({"--site", "ns0303"}, {"SUITE_TIME_SCALE=1"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  EXPECT_TRUE(Holds(run.out, u8"== save\n設定保存完了\n")) << run.out;
  EXPECT_TRUE(Holds(run.out, u8"== サイト作成中止: 公開されている既定のパスワードのままです: GROUP_PASS, "
                             "MEMBER_PASS, ADMIN_PASS, MENU_GROUP_PASS, INVITE_PASS ns0303\n"))
      << run.out;
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0303"));
  EXPECT_FALSE(testsupport::Exists(data + "/ns0303NsData.dat"));
  EXPECT_FALSE(testsupport::Exists(root + "/tmp/Dummy.sys"));
  EXPECT_EQ(before, ReadFile(data + "/MkSite.dat"));
}

TEST_F(ConsoleSave, PasswordFilesAreOwnerAndGroupOnlyAfterEveryWrite) {
  // Created by the save: the member register, the group keys; SetupX.dat rewritten.
  chmod((vk + "/SetupX.dat").c_str(), 0644);
  testsupport::RunResult run = Save();
  ASSERT_EQ(0, run.exitCode) << run.out;
  for (const char* f : {"/User/dm/Data/Members.dat", "/User/dm/Data/NSDATA.dat", "/Home/vk/SetupX.dat"})
    EXPECT_EQ(0640u, ModeOf(root + f)) << f << " after the first save";
  // Rewritten from files an older version left world-readable: the group keys get the tool's
  // two keys added, the site creation rewrites the site register.
  for (const char* f : {"/User/dm/Data/Members.dat", "/User/dm/Data/NSDATA.dat", "/Home/vk/SetupX.dat",
                        "/User/dm/Data/MkSite.dat"})
    ASSERT_EQ(0, chmod((root + f).c_str(), 0644)) << f;
  WriteFile(data + "/NSDATA.dat", "他の鍵\told-pw\r\n");
  run = Save({"--site", "ns0302"}, {"SUITE_TIME_SCALE=1"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  for (const char* f : {"/User/dm/Data/NSDATA.dat", "/Home/vk/SetupX.dat", "/User/dm/Data/MkSite.dat",
                        "/User/dm/Data/ns0302NsData.dat", "/User/ns0302/Data/Members.dat",
                        "/User/ns0302/Data/MkSite.dat"})
    EXPECT_EQ(0640u, ModeOf(root + f)) << f << " after the second save";
}

TEST_F(ConsoleSave, AConfigurationGivenAsALinkIsRewrittenWhereItLeads) {
  const std::string available = dir / "apache/sites-available", enabled = dir / "apache/sites-enabled";
  testsupport::MakeDirs(available);
  testsupport::MakeDirs(enabled);
  const std::string original = "ServerName old\r\n<Directory />\r\n    Require all denied\r\n</Directory>\r\n";
  WriteFile(available + "/suite.conf", original);
  ASSERT_EQ(0, symlink("../sites-available/suite.conf", (enabled + "/suite.conf").c_str()));
  testsupport::RunResult run = Save({"--httpd", enabled + "/suite.conf"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  struct stat st {};
  ASSERT_EQ(0, lstat((enabled + "/suite.conf").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
  std::string rewritten = ReadFile(available + "/suite.conf");
  EXPECT_TRUE(Holds(rewritten, "Alias /Usr/ \"" + root + "/User/\"")) << rewritten;
  EXPECT_EQ(original, ReadFile(available + "/httpd.bk"));
  EXPECT_FALSE(testsupport::Exists(enabled + "/httpd.bk"));
  EXPECT_TRUE(Holds(run.out, u8"== 設定完了 : " + available + "/suite.conf")) << run.out;

  // A link that leads nowhere is refused, and stays a link.
  ASSERT_EQ(0, symlink("missing.conf", (enabled + "/gone.conf").c_str()));
  run = Save({"--httpd", enabled + "/gone.conf"});
  EXPECT_FALSE(Holds(run.out, u8"== 設定完了")) << run.out;
  ASSERT_EQ(0, lstat((enabled + "/gone.conf").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ConsoleSave, OmbraneReadsWaitOutTheRewritesOfTheSettingsFile) {
  // Two operators' scripts save one after another for 20 seconds on the real clock while four
  // records are changed again and again, four runs at a time (CM_50 reads SetupX.dat first):
  // every change answers OK.
  const std::vector<std::string> keys = {"ns0012", "ns0013", "ns0014", "ns0015"};
  // The register ends with ns0012's record: three copies under the other keys.
  const std::string text = ReadFile(data + "/MkSite.dat");
  const std::string model = text.substr(text.find("ns0012\t") + 6);
  std::string added;
  for (size_t i = 1; i < keys.size(); ++i) added += keys[i] + model;
  WriteFile(data + "/MkSite.dat", ReadFile(data + "/MkSite.dat") + added);
  std::vector<testsupport::RunningProgram> savers;
  for (int i = 0; i < 2; ++i)
    savers.push_back(testsupport::StartProgram(
        "/bin/sh",
        {"-c", "end=$(($(date +%s) + 20)); while [ $(date +%s) -lt $end ]; do \"$0\" --save > /dev/null 2>&1; done",
         program},
        vk, {"XDG_CONFIG_HOME=" + dir / "config", "HOME=" + dir.path(), "SUITE_TIME_SCALE=1"}));
  WriteFile(root + "/tmp/FOut.sys", "01\tx\r\n");
  const long long end = platform::MonotonicMs() + 20000;
  int runs = 0, failed = 0;
  while (platform::MonotonicMs() < end && failed == 0) {
    std::vector<testsupport::RunningProgram> changes;
    for (size_t i = 0; i < keys.size(); ++i)
      changes.push_back(testsupport::StartProgram(
          testsupport::ProgramPath("Ombrane"),
          {root + "/tmp/R" + std::to_string(i) + ".sys", root + "/tmp/FOut.sys", "dm", "CM_50", keys[i], "2"},
          "", {"SUITE_TIME_SCALE=1"}));
    for (size_t i = 0; i < keys.size(); ++i) {
      const int code = testsupport::WaitProgram(changes[i]);
      const std::string answer = ReadFile(root + "/tmp/R" + std::to_string(i) + ".sys");
      ++runs;
      if (code != 0 || answer.rfind("OK(PGM)\r\n", 0) != 0) {
        ++failed;
        ADD_FAILURE() << "run " << runs << " answered:\n" << answer;
      }
    }
  }
  for (auto& saver : savers) EXPECT_EQ(0, testsupport::WaitProgram(saver));
  EXPECT_GT(runs, 4);
}

TEST_F(ConsoleSave, APipeOrDeviceAtItsFilesIsRefusedAtOnce) {
  // The settings file, a register that a save rewrites and the address list that it reads at its
  // start and writes again, each a named pipe or a link to /dev/zero in turn: the save ends
  // within a second of its usual time, and what is there stays.
  const auto timed = [&](long long& ms) {
    const long long start = platform::MonotonicMs();
    testsupport::RunResult r = Save({}, {"SUITE_TIME_SCALE=1"});
    ms = platform::MonotonicMs() - start;
    return r;
  };
  long long usual = 0;
  ASSERT_EQ(0, timed(usual).exitCode);
  for (const std::string& file : {vk + "/SetupX.dat", data + "/Members.dat", data + "/KanriBK.dat"}) {
    for (const char* kind : testsupport::kNonRegularKinds) {
      SCOPED_TRACE(file + " " + kind);
      const testsupport::Snapshot before = testsupport::TakeSnapshot(root + "/User");
      long long ms = 0;
      testsupport::RunResult run;
      {
        testsupport::NonRegularAt place(file, kind);
        ASSERT_TRUE(place.ok());
        run = timed(ms);
        struct stat st {};
        ASSERT_EQ(0, lstat(file.c_str(), &st));
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced by a file";
      }
      EXPECT_EQ(0, run.exitCode) << run.out;
      EXPECT_LT(ms, usual + 1000) << "the save waited";
      if (file == vk + "/SetupX.dat") {
        EXPECT_TRUE(before == testsupport::TakeSnapshot(root + "/User")) << "a register was written";
      }
    }
  }
}

// Gives a tree to another owner, links themselves and not where they lead.
void GiveTree(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(0, lchown(path.c_str(), uid, gid)) << path;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(0, lchown(e.path().c_str(), uid, gid)) << e.path();
}

TEST_F(ConsoleSave, AsRootTheRegistersAreTheOwnersToReadAndWrite) {
  SKIP_UNLESS_ROOT("an installation of another user's");
  for (const char* kept : {"User", "Log", "tmp", "Home/vk/wcount"}) GiveTree(root + "/" + kept, 40001, 40011);
  // The owner has made the administration site's member register a link to a file of root's
  // alone: root's save neither prints nor changes it.
  const std::string secret = dir / "secret.dat", members = data + "/Members.dat";
  WriteFile(secret, "0009\tROOT-ONLY-MARK\tx\r\n");
  chmod(secret.c_str(), 0600);
  std::filesystem::remove(members);
  ASSERT_EQ(0, symlink(secret.c_str(), members.c_str()));
  ASSERT_EQ(0, lchown(members.c_str(), 40001, 40011));
  testsupport::RunResult run = Save({"--site", "ns0311"}, {"SUITE_TIME_SCALE=0.05"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  EXPECT_FALSE(Holds(run.out, "ROOT-ONLY-MARK")) << run.out;
  EXPECT_TRUE(Holds(run.out, "/User/dm/Data/Members.dat\n(none)\n")) << run.out;
  EXPECT_EQ("0009\tROOT-ONLY-MARK\tx\r\n", ReadFile(secret));
  // The save stopped at the register it could not read; what the site's creation made before
  // Ombrane found the same is the owner's, Ombrane's answer too.
  EXPECT_TRUE(Holds(run.out, "== save\nCannot Read : " + members + "\n")) << run.out;
  for (const std::string& made : {data + "/ns0311NsData.dat", root + "/tmp/Dummy.sys"}) {
    struct stat st {};
    ASSERT_EQ(0, lstat(made.c_str(), &st)) << made << "\n" << run.out;
    EXPECT_EQ(40001u, st.st_uid) << made;
  }
  // Log root's again: the folders have two owners, so root does nothing in them as either.
  ASSERT_EQ(0, chown((root + "/Log").c_str(), 0, 0));
  const std::string before = ReadFile(data + "/MkSite.dat");
  run = Save({"--site", "ns0312"}, {"SUITE_TIME_SCALE=1"});
  ASSERT_EQ(0, run.exitCode) << run.out;
  const std::string why = root + u8"/Log の所有者（root）が " + root + u8"/User の所有者（40001）と違います。";
  const std::string hint = "chown -R 40001:40011 " + root + "/User " + root + "/Log " + root + "/tmp " + root +
                           "/Home/vk/wcount";
  EXPECT_TRUE(Holds(run.out, u8"== save\n設定保存失敗:" + why)) << run.out;
  EXPECT_TRUE(Holds(run.out, u8"== サイト作成中止: " + why)) << run.out;
  EXPECT_TRUE(Holds(run.out, hint + " ns0312\n")) << run.out;
  EXPECT_FALSE(testsupport::Exists(root + "/User/ns0312"));
  EXPECT_FALSE(testsupport::Exists(data + "/ns0312NsData.dat"));
  EXPECT_EQ(before, ReadFile(data + "/MkSite.dat"));
}

// The line after "== save" in what the save printed.
std::string SaveAnswer(const std::string& out) {
  const std::string head = "== save\n";
  const size_t at = out.find(head);
  if (at == std::string::npos) return std::string();
  const size_t start = at + head.size();
  return out.substr(start, out.find('\n', start) - start);
}

// A snapshot without the user's store, whose sealed values differ at every save (a new nonce).
testsupport::Snapshot WithoutStore(testsupport::Snapshot s) {
  for (auto it = s.begin(); it != s.end();)
    it = it->first.rfind("/tmp/config/", 0) == 0 ? s.erase(it) : std::next(it);
  return s;
}

TEST(ConsoleSaveFaults, AReadThatFailsAtAnyStepSavesNothingFromDefaults) {
  testsupport::FaultWalk w;
  const std::string vk = w.root + "/Home/vk", program = vk + "/Tallowbrook";
  std::error_code ec;
  std::filesystem::copy_file(testsupport::ProgramPath("Tallowbrook"), program, ec);
  if (ec) GTEST_SKIP() << "no Tallowbrook built: " << ec.message();
  testsupport::InstallPrograms(w.root);
  umask(022);
  const std::string setup = vk + "/SetupX.dat";
  ASSERT_TRUE(WriteFile(setup, ReadFile(setup) + "ADMIN_PASS\tpw-admin1\r\nMENU_GROUP_PASS\tpw-group1\r\n"
                                                 "INVITE_PASS\tpw-invite1\r\n"));
  // The user's store lives in the installation's tmp folder, so that every step starts from it.
  testsupport::MakeDirs(w.root + "/tmp/config");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + w.root + "/tmp/config",
                                        "HOME=" + w.root + "/tmp"};
  // An earlier save made the store and the registers; since then the group keys hold another
  // key only, so this save adds its two records to them (one change of two records).
  ASSERT_EQ(0, w.Run(program, {"--save"}, "", vk, env).exitCode);
  ASSERT_TRUE(WriteFile(w.root + "/User/dm/Data/NSDATA.dat", "他の鍵\told-pw\r\n"));
  w.KeepAsPristine();
  const testsupport::Snapshot before = testsupport::TakeSnapshot(w.root);
  testsupport::RunResult usual = w.Run(program, {"--save"}, "", vk, env);
  ASSERT_EQ(u8"設定保存完了", SaveAnswer(usual.out)) << usual.out;
  const testsupport::Snapshot after = testsupport::TakeSnapshot(w.root);
  ASSERT_NE(before.at("/User/dm/Data/NSDATA.dat"), after.at("/User/dm/Data/NSDATA.dat"));
  const int steps = testsupport::WalkFaults(
      [&](const std::string& at) {
        w.Reset();
        testsupport::RunResult run = w.Run(program, {"--save"}, at, vk, env);
        EXPECT_EQ(0, run.exitCode) << at;
        const testsupport::Snapshot now = testsupport::TakeSnapshot(w.root);
        testsupport::ExpectOldOrNew(WithoutStore(before), WithoutStore(after), WithoutStore(now), at);
        const std::string answer = SaveAnswer(run.out);
        if (answer == u8"設定保存完了") {
          EXPECT_TRUE(WithoutStore(now) == WithoutStore(after)) << at << ": saved, but not as usual";
        } else {
          EXPECT_FALSE(answer.empty()) << at << run.out;
          // The settings file could not be read: nothing changed, the store neither.
          if (Holds(answer, "Cannot Read") && Holds(answer, "SetupX.dat")) {
            EXPECT_TRUE(now == before) << at << ": " << answer;
          }
          // No password falls back to its published default in a register.
          for (const auto& [path, bytes] : now)
            for (const char* word : {"ほしぞらく", "むぎのーた", "ゆれそ"})
              EXPECT_FALSE(path.rfind("/User/", 0) == 0 && Holds(bytes, word)) << at << ": " << path;
        }
        return run;
      },
      {"open", "read", "stat"});
  EXPECT_GT(steps, 5);
}

}  // namespace
