// CM_GEN with one folder of the installation full (a small tmpfs over it, filled): the run answers
// NG naming the file that could not be written in that folder, never a file that a later step
// only did not write because of it.
// Mounting needs root: without it the cases are skipped with that reason.
#include <gtest/gtest.h>

#include <string>

#include "support/ScratchMount.h"
#include "support/TestSupport.h"

namespace {

struct FullFolder {
  const char* name;
  const char* folder;  // below the root, made before the run when missing
  // The counter's host list, when it is to lack the server's host (which makes it rewritten).
  const char* hostList;
};

void PrintTo(const FullFolder& c, std::ostream* os) { *os << c.name; }

class CmGenOnAFullFolder : public ::testing::TestWithParam<FullFolder> {};

TEST_P(CmGenOnAFullFolder, NamesTheFileThatCouldNotBeWritten) {
  SKIP_UNLESS_ROOT("mounting a file system");
  testsupport::ScratchDir dir{"ombrane"};
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string folder = root + "/" + GetParam().folder;
  testsupport::MakeDirs(folder);
  if (GetParam().hostList) {
    ASSERT_TRUE(testsupport::WriteFile(root + "/Home/vk/wcount/conf/count.cfg", GetParam().hostList));
  }
  testsupport::SmallFolder full(folder, 64);
  ASSERT_TRUE(full.ok()) << full.error();
  ASSERT_TRUE(full.Fill());
  const std::vector<std::string> args = {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm",
                                         "CM_GEN", "ns0012", "127.0.0.1"};
  ASSERT_EQ(0, testsupport::RunProgram(testsupport::ProgramPath("Ombrane"), args).exitCode);
  const std::string answer = testsupport::ReadFile(root + "/tmp/Dummy.sys");
  const std::string ng = "<!----- NG(PGM) ----->\r\n";
  ASSERT_EQ(0u, answer.rfind(ng, 0)) << answer;
  // "Cannot Write : <file in the full folder>", nothing after it.
  const std::string named = "Cannot Write : " + folder + "/";
  const std::string rest = answer.substr(ng.size());
  EXPECT_EQ(0u, rest.find(named)) << answer;
  EXPECT_EQ(std::string::npos, rest.find('/', named.size())) << answer;  // a file of the folder
  EXPECT_EQ(rest.size() - 2, rest.find("\r\n")) << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CmGenOnAFullFolder,
    ::testing::Values(FullFolder{"SitePages", "User/ns0012/HTML", nullptr},
                      FullFolder{"SiteData", "User/ns0012/Data", nullptr},
                      FullFolder{"CounterConf", "Home/vk/wcount/conf",
                                 "hosts {\r\nlocalhost.example.jp\r\n}\r\n"},
                      FullFolder{"CounterData", "Home/vk/wcount/Data", nullptr}),
    [](const ::testing::TestParamInfo<FullFolder>& i) { return i.param.name; });

}  // namespace
