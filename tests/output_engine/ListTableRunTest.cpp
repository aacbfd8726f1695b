// Lantrel run as a process on a small sales list (tests/output_engine/sites/uriage): a header
// row of sort links in its own colour, record rows in the table format of the entry, a sum row
// of quantities and amounts (amounts of 1,000 and more included), the page-footer label and
// button, the next-page control and the key range. Each page is compared byte for byte.
#include <gtest/gtest.h>

#include <map>

#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;

std::vector<std::string> SalesArgs() {
  return {"/cgi/front", "dm", "", "Uriage", "tmp/Uriage.htm", "Uriage.dat", "Uriage", "", "",
          "", "", "0", "", "-0", "-0", "", "", ""};
}

struct SalesPage {
  const char* name;
  std::map<int, std::string> args;  // changes to the first page's arguments
  const char* expected;
};

TEST(ListTableRun, PagesOfASalesListWithHeaderAndSums) {
  const SalesPage pages[] = {
      // Three records: the page is full, so the next-page control and page footer follow.
      {"first page", {}, "uriage_first.htm"},
      // The two records left: their own totals, no next-page control.
      {"last page", {{12, "4"}}, "uriage_last.htm"},
      // A keyword that only the last record holds.
      {"keyword", {{14, "なし"}}, "uriage_keyword.htm"},
  };
  testsupport::ScratchDir dir("listtable");
  std::string root = testsupport::MakeInstallation(dir);
  for (const char* name : {"Entry/Uriage.ext", "Data/Uriage.dat"}) {
    std::string file = std::string(name).substr(std::string(name).find('/') + 1);
    ASSERT_TRUE(testsupport::WriteFile(
        root + "/User/dm/" + name,
        ReadFile(testsupport::SourcePath("tests/output_engine/sites/uriage/" + file))));
  }
  for (const SalesPage& page : pages) {
    std::vector<std::string> args = SalesArgs();
    for (const auto& change : page.args) args[change.first - 1] = change.second;
    std::remove((root + "/tmp/Uriage.htm").c_str());
    auto result =
        testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
    EXPECT_EQ(0, result.exitCode) << page.name;
    EXPECT_GOLDEN(std::string("tests/output_engine/expected/") + page.expected,
                  ReadFile(root + "/tmp/Uriage.htm"))
        << page.name;
  }
}

}  // namespace
