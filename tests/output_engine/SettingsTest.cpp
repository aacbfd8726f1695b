// The settings file in both parsing modes, Lantrel's reading of it from its current folder, and
// the site paths built from the settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/SetupFile.h"
#include "output_engine/Settings.h"
#include "support/TestSupport.h"

using namespace output_engine;
using foundation::SetupParse;
using foundation::SetupValues;

namespace {

struct ParseCase {
  const char* line;
  SetupParse rule;
  bool taken;
  const char* key;
  const char* value;
};

// Both rules are run on the same lines. SecondField keeps only the text between the first and
// second tab, with its blanks untouched. RestOfLine takes everything after the first tab and trims
// blanks at both ends.
TEST(Settings, BothParsingRules) {
  // A line without a tab is refused by ParseLine, so its key and value are never compared.
  const ParseCase cases[] = {
      {"HOST\ta\tb", SetupParse::SecondField, true, "HOST", "a"},
      {"HOST\ta\tb", SetupParse::RestOfLine, true, "HOST", "a\tb"},
      {"ROOT\t  /srv/suite  ", SetupParse::RestOfLine, true, "ROOT", "/srv/suite"},
      {"ROOT\t  /srv/suite  ", SetupParse::SecondField, true, "ROOT", "  /srv/suite  "},
      {"NOTAB", SetupParse::RestOfLine, false, "", ""},
  };
  for (const ParseCase& c : cases) {
    std::string key, value;
    EXPECT_EQ(c.taken, SetupValues::ParseLine(c.line, c.rule, key, value)) << c.line;
    if (!c.taken) continue;
    EXPECT_EQ(c.key, key);
    EXPECT_EQ(c.value, value);
  }
}

// Runs ReadSystemSetup with the given folder as the current one.
bool ReadIn(const std::string& folder, LantrelRun& run, std::string& message) {
  // The current folder is saved so it can be restored after the read. Later tests then do not run
  // inside the scratch folder.
  char previous[4096];
  EXPECT_NE(nullptr, getcwd(previous, sizeof previous));
  EXPECT_EQ(0, chdir(folder.c_str()));
  bool ok = ReadSystemSetup(run, 1, "", message);
  // This chdir back runs whether ReadSystemSetup succeeded or not, so a failing read does not
  // leave the process in the scratch folder.
  EXPECT_EQ(0, chdir(previous));
  return ok;
}

TEST(Settings, LantrelReadsItsKeys) {
  testsupport::ScratchDir dir("setup");
  // ROOT appears twice and a lower-case root follows. The expectations show that the later ROOT
  // wins, with its blank and tabs trimmed, and that keys are matched by case.
  testsupport::WriteFile(dir / "SetupX.dat",
                         "ROOT\t /first \r\nSMTP_FROM\tadmin@example.org\r\n"
                         "ROOT\t/srv/suite\t\r\nHOST\tlocalhost\r\nroot\t/wrong\r\n");
  LantrelRun run;
  std::string message;
  EXPECT_TRUE(ReadIn(dir.path(), run, message));
  EXPECT_EQ("/srv/suite", run.ROOT);
  // USERDIR stays empty because the file sets no key for it.
  EXPECT_EQ("", run.USERDIR);
  EXPECT_EQ("admin@example.org", run.SMTP_FROM);
  EXPECT_EQ("", message);
  SetupValues second;  // the other programs' reading ignores the lower-case key as well
  // The SecondField reading of the same file also ends with the later ROOT value.
  ASSERT_EQ(platform::FileAnswer::Present, second.Read(dir / "SetupX.dat", SetupParse::SecondField));
  EXPECT_EQ("/srv/suite", second.Get("ROOT"));
}

TEST(Settings, MissingFileMessage) {
  testsupport::ScratchDir dir("nosetup");
  LantrelRun run;
  std::string message;
  // When SetupX.dat is absent, the read returns false, leaves ROOT empty and does not enable the
  // log.
  EXPECT_FALSE(ReadIn(dir.path(), run, message));
  EXPECT_EQ("システム設定ファイルが見つかりません..　SetupX.dat", message);
  EXPECT_EQ("", run.ROOT);
  EXPECT_FALSE(run.log.LogEnabled());
}

TEST(Settings, SitePaths) {
  LantrelRun run;
  run.ROOT = "/srv/suite";
  std::string entry, data;
  // With USERDIR empty, the site folders are built as ROOT/User/<site>. With USERDIR set, ROOT is
  // not used and the site folder goes straight under USERDIR.
  SetUpEntryDir(run, "abc", entry, data);
  EXPECT_EQ("/srv/suite/User/abc/Entry", entry);
  EXPECT_EQ("/srv/suite/User/abc/Data", data);

  LantrelRun own;
  own.USERDIR = "/home/sites";
  SetUpEntryDir(own, "abc", entry, data);
  EXPECT_EQ("/home/sites/abc/Entry", entry);

  std::string path;
  // The root, folder and name are joined with slashes. A folder starting with "/" replaces the
  // root. A backslash in the folder is kept as written. A name that already has an extension does
  // not get the default one.
  GetFormMasterName("R", "Data", "list", ".dat", path);
  EXPECT_EQ("R/Data/list.dat", path);
  GetFormMasterName("R", "/x/Data", "list", ".dat", path);
  EXPECT_EQ("/x/Data/list.dat", path);
  GetFormMasterName("R", "x\\Data", "list", ".dat", path);
  EXPECT_EQ("x\\Data/list.dat", path);
  GetFormMasterName("R", "Data", "list.txt", ".dat", path);
  EXPECT_EQ("R/Data/list.txt", path);
  GetFormMasterName("R", "\x83\x5c", "list", ".dat", path);  // a trail byte is no separator
  EXPECT_EQ("R/\x83\x5c/list.dat", path);

  // An empty owner falls back to SYS; any other owner becomes its own folder under User.
  MakeModuleName(run, "", path);
  EXPECT_EQ("/srv/suite/User/SYS/Module", path);
  MakeModuleName(run, "dm", path);
  EXPECT_EQ("/srv/suite/User/dm/Module", path);
}

}  // namespace
