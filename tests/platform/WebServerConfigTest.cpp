// Finding the web server's configuration: the operator's setting, the usual places in order, and
// the file a server binary names in its "-V" listing (a real binary and a small stand-in).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/WebServerConfig.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ScratchDir;
using testsupport::WriteFile;

TEST(WebServerConfig, UsualPlacesInOrder) {
  // The order of this list is the order in which the places are tried.
  EXPECT_EQ(UsualWebServerConfigs(),
            (std::vector<std::string>{"/etc/httpd/conf/httpd.conf", "/usr/local/apache2/conf/httpd.conf",
                                      "/etc/apache2/apache2.conf"}));
}

TEST(WebServerConfig, FileNamedByTheListing) {
  struct Case {
    const char* listing;
    const char* file;
  } cases[] = {
      {" -D HTTPD_ROOT=\"/etc/apache2\"\n -D SUEXEC_BIN=\"/x\"\n -D SERVER_CONFIG_FILE=\"apache2.conf\"\n",
       "/etc/apache2/apache2.conf"},
      {" -D HTTPD_ROOT=\"/etc/httpd\"\n -D SERVER_CONFIG_FILE=\"/opt/web/conf/httpd.conf\"\n",
       "/opt/web/conf/httpd.conf"},
      {" -D SERVER_CONFIG_FILE=\"conf/httpd.conf\"\n", "conf/httpd.conf"},
      {" -D HTTPD_ROOT=\"/etc/httpd\"\n", ""},
      {"", ""},
  };
  // A relative SERVER_CONFIG_FILE is joined to HTTPD_ROOT, an absolute one is kept as it is, a
  // relative one with no root stays relative, and a listing without the line gives an empty path.
  for (const auto& c : cases) EXPECT_EQ(ConfigFromVersionListing(c.listing), c.file) << c.listing;
}

TEST(WebServerConfig, SettingFirstThenTheFirstThatExists) {
  ScratchDir dir;
  std::vector<std::string> configs{dir / "a.conf", dir / "b.conf", dir / "c.conf"};
  std::string path;
  // With no binaries to ask ({}), the first listed file that exists wins, so b.conf overtakes
  // c.conf once it exists.
  EXPECT_FALSE(FindWebServerConfig("", path, configs, {}));
  WriteFile(dir / "c.conf", "x");
  ASSERT_TRUE(FindWebServerConfig("", path, configs, {}));
  EXPECT_EQ(path, dir / "c.conf");
  WriteFile(dir / "b.conf", "x");
  ASSERT_TRUE(FindWebServerConfig("", path, configs, {}));
  EXPECT_EQ(path, dir / "b.conf");
  WriteFile(dir / "mine.conf", "x");
  ASSERT_TRUE(FindWebServerConfig(dir / "mine.conf", path, configs, {}));
  EXPECT_EQ(path, dir / "mine.conf");
  // A setting that names nothing is not replaced by a guess.
  path.clear();
  // A setting naming a missing file fails outright and leaves path untouched, even though b.conf
  // and c.conf exist.
  EXPECT_FALSE(FindWebServerConfig(dir / "gone.conf", path, configs, {}));
  EXPECT_TRUE(path.empty());
}

TEST(WebServerConfig, CompiledInFileOfAServerBinary) {
  ScratchDir dir;
  std::string binary = dir / "httpd";
  // A shell script that prints a -V listing naming site.conf relative to the scratch folder, and
  // exits 1 for any other argument.
  WriteFile(binary, "#!/bin/sh\n[ \"$1\" = -V ] || exit 1\necho 'Server compiled with....'\n"
                    "echo ' -D HTTPD_ROOT=\"" + dir.path() + "\"'\necho ' -D SERVER_CONFIG_FILE=\"site.conf\"'\n");
  chmod(binary.c_str(), 0755);
  std::string path;
  // Named but missing: not found.
  EXPECT_FALSE(FindWebServerConfig("", path, {dir / "none.conf"}, {dir / "nobinary", binary}));
  WriteFile(dir / "site.conf", "x");
  ASSERT_TRUE(FindWebServerConfig("", path, {dir / "none.conf"}, {dir / "nobinary", binary}));
  EXPECT_EQ(path, dir / "site.conf");
}

TEST(WebServerConfig, RealServerBinary) {
  std::string path;
  // Needs an apache2 binary installed at /usr/sbin whose listing leads to
  // /etc/apache2/apache2.conf.
  ASSERT_TRUE(CompiledInWebServerConfig("/usr/sbin/apache2", 10000, path));
  EXPECT_EQ(path, "/etc/apache2/apache2.conf");
}
