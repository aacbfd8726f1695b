// The per-user settings store on a scratch configuration folder: its file, values that come back
// byte for byte, numbers and switches, and a store that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Encoding.h"
#include "platform/settings/SettingsStore.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// Each test gets its own scratch folder as XDG_CONFIG_HOME, so every store it opens reads and
// writes only there.
class SettingsStoreTest : public ::testing::Test {
 protected:
  ScratchDir config{"settings"};
  void SetUp() override { setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
  std::unique_ptr<SettingsStore> Open() { return OpenUserSettings("SoftWare/ZEK", "Common"); }
};

}  // namespace

TEST_F(SettingsStoreTest, KeptInTheUsersConfigurationFolder) {
  EXPECT_EQ(UserConfigFolder(), config.path());
  EXPECT_EQ(Open()->Location(), config / "SoftWare/ZEK/Common.ini");
  // A relative XDG_CONFIG_HOME is not a configuration folder.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  // A relative XDG_CONFIG_HOME is ignored and the folder falls back to $HOME/.config, so the
  // variable is read at each call and not once.
  EXPECT_EQ(UserConfigFolder(), std::string(std::getenv("HOME")) + "/.config");
}

TEST_F(SettingsStoreTest, ValuesComeBackByteForByte) {
  // Each value holds something an INI file treats specially: an empty value, leading and trailing
  // blanks, comma, semicolon, backslash, quotes, '=', '#', brackets, a tab and an "@Variant("
  // prefix.
  const std::vector<std::string> values{"",        "plain",       "管理人",      "ソ\\表",  "a,b",
                                        " blanks ", "semi;colon", "back\\slash", "\"q\"",   "=#[x]",
                                        "@Variant(x)", "C:\\Site",  "x\ty"};
  {
    // The store lives only in this block, so what the second Open sees comes from the saved file
    // and not from memory.
    auto store = Open();
    for (size_t i = 0; i < values.size(); ++i) store->Write("Setting", "v" + std::to_string(i), values[i]);
    store->Write("Window", "fmFerncastle.EdSiteName", "ファーンキャッスル");
    std::string message;
    ASSERT_TRUE(store->Save(message)) << message;
  }
  auto again = Open();
  for (size_t i = 0; i < values.size(); ++i) {
    std::string got;
    EXPECT_TRUE(again->Read("Setting", "v" + std::to_string(i), got)) << i;
    EXPECT_EQ(got, values[i]) << i;
  }
  EXPECT_EQ(again->ReadString("Window", "fmFerncastle.EdSiteName", ""), "ファーンキャッスル");
  std::string got;
  EXPECT_FALSE(again->Read("Window", "missing", got));
  EXPECT_FALSE(again->Read("Other", "v1", got));
  EXPECT_EQ(again->ReadString("Setting", "missing", "default"), "default");
  // The file is UTF-8 text under its sections.
  std::string file = ReadFile(again->Location());
  EXPECT_NE(file.find("[Window]"), std::string::npos) << file;
  EXPECT_NE(file.find(Cp932ToUtf8("fmFerncastle.EdSiteName=ファーンキャッスル")), std::string::npos) << file;
  again->Remove("Setting", "v1");
  std::string message;
  ASSERT_TRUE(again->Save(message));
  EXPECT_FALSE(Open()->Read("Setting", "v1", got));
}

TEST_F(SettingsStoreTest, IntegersAsDecimalTextBooleansAsZeroAndOne) {
  auto store = Open();
  store->WriteInteger("Window", "Left", 100);
  store->WriteInteger("Window", "Top", -5);
  store->WriteBool("Setting", "On", true);
  store->WriteBool("Setting", "Off", false);
  std::string s;
  ASSERT_TRUE(store->Read("Window", "Left", s));
  EXPECT_EQ(s, "100");
  ASSERT_TRUE(store->Read("Setting", "On", s));
  EXPECT_EQ(s, "1");
  ASSERT_TRUE(store->Read("Setting", "Off", s));
  EXPECT_EQ(s, "0");
  EXPECT_EQ(store->ReadInteger("Window", "Top", 0), -5);
  EXPECT_TRUE(store->ReadBool("Setting", "On", false));
  EXPECT_FALSE(store->ReadBool("Setting", "Off", true));
  struct Case {
    const char* text;
    int asInteger;  // fallback 42
    bool asBool;    // fallback true
  } cases[] = {{"7", 7, true}, {"0", 0, false}, {"2", 2, true}, {"", 42, true}, {"12x", 42, true},
               {"abc", 42, true}, {"99999999999", 42, true}};
  for (const auto& c : cases) {
    store->Write("Form", "n", c.text);
    EXPECT_EQ(store->ReadInteger("Form", "n", 42), c.asInteger) << c.text;
    EXPECT_EQ(store->ReadBool("Form", "n", true), c.asBool) << c.text;
  }
  EXPECT_EQ(store->ReadInteger("Form", "missing", 42), 42);
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenSaysSo) {
  // The configuration folder is a file: nothing can be made below it.
  WriteFile(config / "blocked", "x");
  // "blocked" is a regular file, so the folders SoftWare/ZEK cannot be made under it, and the
  // message names the full path that could not be written.
  setenv("XDG_CONFIG_HOME", (config / "blocked").c_str(), 1);
  auto store = Open();
  store->Write("Window", "Left", "1");
  std::string message;
  EXPECT_FALSE(store->Save(message));
  EXPECT_EQ(message, "Cannot Write : " + config / "blocked/SoftWare/ZEK/Common.ini");
}

TEST_F(SettingsStoreTest, APipeOrDeviceIsNoSettingsFile) {
  // Ended rather than hung should the store block on it.
  alarm(20);
  testsupport::MakeDirs(config / "SoftWare/ZEK");
  const std::string file = config / "SoftWare/ZEK/Common.ini";
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "/dev/zero");
    // Clears the node from the previous round; on the first round nothing is there and the error
    // is ignored.
    unlink(file.c_str());
    ASSERT_EQ(0, pipe ? mkfifo(file.c_str(), 0600) : symlink("/dev/zero", file.c_str()));
    auto store = Open();
    std::string value, message;
    EXPECT_FALSE(store->Read("Window", "Top", value));
    store->Write("Window", "Top", "10");
    EXPECT_FALSE(store->Save(message));
    EXPECT_EQ("Cannot Write : " + file, message);
    struct stat st;
    // lstat looks at the node itself, so a symbolic link that Save had replaced with a regular
    // file would show here.
    ASSERT_EQ(0, lstat(file.c_str(), &st));
    EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  }
  alarm(0);
}
