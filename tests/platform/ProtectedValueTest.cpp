// Protected values with the real libsodium on a scratch configuration folder: the key file, the
// stored text, and every stored text that must count as missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/settings/ProtectedValue.h"
#include "platform/settings/SettingsStore.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

class ProtectedValueTest : public ::testing::Test {
 protected:
  ScratchDir config{"protect"};
  void SetUp() override { setenv("XDG_CONFIG_HOME", (config / "cfg").c_str(), 1); }
  std::string Protect(const std::string& clear) {
    std::string stored, message;
    EXPECT_TRUE(ProtectValue(clear, stored, message)) << message;
    return stored;
  }
};

}  // namespace

TEST_F(ProtectedValueTest, ValuesComeBackAndTheKeyIsTheUsersAlone) {
  for (const std::string& clear :
       std::vector<std::string>{"ほしぞらく", "", "pass word\t;\"'", std::string(1000, 'x')}) {
    std::string stored = Protect(clear);
    if (!clear.empty()) {
      EXPECT_EQ(stored.find(clear), std::string::npos);
    }
    // Base64 of a 24-byte nonce, a 16-byte tag and the sealed bytes.
    EXPECT_EQ(stored.size(), (24 + 16 + clear.size() + 2) / 3 * 4) << stored;
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(UnprotectValue(stored, back));
    EXPECT_EQ(back, clear);
  }
  EXPECT_EQ(UserKeyFile(), config / "cfg/SoftWare/ZEK/Values.key");
  struct stat st;
  ASSERT_EQ(stat(UserKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(stat((config / "cfg/SoftWare").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ProtectedValueTest, OneKeyManyNonces) {
  std::string a = Protect("むぎのーた");
  std::string key = ReadFile(UserKeyFile());
  std::string b = Protect("むぎのーた");
  EXPECT_NE(a, b);
  EXPECT_EQ(ReadFile(UserKeyFile()), key);
  std::string back;
  EXPECT_TRUE(UnprotectValue(a, back));
  EXPECT_TRUE(UnprotectValue(b, back));
}

TEST_F(ProtectedValueTest, WhatDoesNotOpenCountsAsMissing) {
  std::string good = Protect("ゆれそ");
  std::string flipped = good;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  std::string otherKey = config / "other.key";
  std::string foreign, message;
  ASSERT_TRUE(ProtectValue("ゆれそ", foreign, message, otherKey));
  // Each with whether it has the form of a sealed value (else it is clear text of an earlier
  // installation).
  const std::pair<std::string, bool> cases[] = {
      {"", false},              // nothing stored
      {"ゆれそ", false},        // clear text, as a store written by hand holds it
      {"cGFzc3dvcmQ=", false},  // Base64 of clear text, too short for a sealed value
      {"not base64!", false},
      {"AAAA", false},          // shorter than a nonce and a tag
      {good + "x", false},      // a sealed value with more after it
      {good.substr(0, good.size() - 1), false},  // its padding cut
      {flipped, true},          // changed on the way
      {foreign, true},          // sealed with another user's key
  };
  for (const auto& c : cases) {
    std::string clear = "unchanged";
    EXPECT_FALSE(UnprotectValue(c.first, clear)) << c.first;
    EXPECT_EQ(clear, "unchanged") << c.first;
    EXPECT_EQ(HasProtectedForm(c.first), c.second) << c.first;
  }
  EXPECT_TRUE(HasProtectedForm(good));
}

TEST_F(ProtectedValueTest, NoKeyFileNoValueAndABadKeyFileIsKept) {
  std::string sealed, message;
  ASSERT_TRUE(ProtectValue("x", sealed, message, config / "elsewhere.key"));
  // Opening never makes a key.
  std::string clear;
  EXPECT_FALSE(UnprotectValue(sealed, clear));
  EXPECT_FALSE(testsupport::Exists(UserKeyFile()));
  // A key file of the wrong size is neither used nor replaced.
  testsupport::MakeDirs(config / "cfg/SoftWare/ZEK");
  WriteFile(UserKeyFile(), "short");
  std::string stored;
  EXPECT_FALSE(ProtectValue("x", stored, message));
  EXPECT_EQ(message, "Cannot Read : " + UserKeyFile());
  EXPECT_EQ(ReadFile(UserKeyFile()), "short");
}
