// The real system calls of a register change, watched with strace around Ombrane: the new
// content reaches the disk (a data sync of the temporary in the register's folder) before the
// rename puts it in place, and the folder itself is synced after the rename, so that a crash
// leaves the old register or the new one, never an empty or a half-written file. The fault
// walks see only the file layer's own steps; this test sees what the kernel is asked.
#include <climits>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

struct Call {
  std::string name;  // fdatasync, fsync, rename, renameat, renameat2
  std::string path;  // the synced file (strace -y), or the rename's target as a full path
};

// The successful calls of an strace -f -y output, in order.
std::vector<Call> Calls(const std::string& trace) {
  static const std::regex sync(R"re(^\d+ +(fdatasync|fsync)\(\d+<([^>]*)>(\(deleted\))?\) += 0$)re");
  static const std::regex renameAt(
      R"re(^\d+ +(renameat2?)\(\d+<[^>]*>, "[^"]*", \d+<([^>]*)>, "([^"]*)"(, \w+)?\) += 0$)re");
  static const std::regex renamePlain(R"re(^\d+ +(rename)\("[^"]*", "([^"]*)"\) += 0$)re");
  std::vector<Call> calls;
  std::istringstream in(trace);
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, sync)) calls.push_back({m[1], m[2]});
    else if (std::regex_match(line, m, renameAt)) calls.push_back({m[1], m[2].str() + "/" + m[3].str()});
    else if (std::regex_match(line, m, renamePlain)) calls.push_back({m[1], m[2]});
  }
  return calls;
}

bool IsRename(const Call& c) { return c.name.rfind("rename", 0) == 0; }

// The register at path was put in place by a rename that a data sync of a file in its folder
// went before (after any earlier rename) and a sync of the folder followed (before the next).
void ExpectSyncedRewrite(const std::vector<Call>& calls, const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  size_t at = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (IsRename(calls[i]) && calls[i].path == path) at = i;
  ASSERT_LT(at, calls.size()) << "no rename put " << path << " in place";
  bool dataSynced = false, folderSynced = false;
  for (size_t i = at; i-- > 0 && !IsRename(calls[i]);)
    dataSynced = dataSynced || calls[i].path.rfind(folder + "/", 0) == 0;
  for (size_t i = at + 1; i < calls.size() && !IsRename(calls[i]); ++i)
    folderSynced = folderSynced || (calls[i].name == "fsync" && calls[i].path == folder);
  EXPECT_TRUE(dataSynced) << "the temporary was not synced before the rename of " << path;
  EXPECT_TRUE(folderSynced) << "the folder was not synced after the rename of " << path;
}

class RegisterSync : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"regsync"};
  std::string root = Real(testsupport::MakeInstallation(dir));

  static std::string Real(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? real : path;
  }

  // Ombrane's command under strace; the calls it made.
  std::vector<Call> Traced(const std::string& command, const std::string& key, const std::string& extra) {
    const std::string trace = dir / "strace.out";
    auto r = testsupport::RunProgram(
        "/usr/bin/strace",
        {"-f", "-y", "-qq", "-o", trace, "-e", "trace=fdatasync,fsync,rename,renameat,renameat2",
         testsupport::ProgramPath("Ombrane"), root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm",
         command, key, extra},
        std::string(), {"ASAN_OPTIONS=detect_leaks=0"});  // the leak check cannot run under ptrace
    EXPECT_EQ(0, r.exitCode) << r.out;
    EXPECT_EQ(0u, ReadFile(root + "/tmp/Dummy.sys").find("OK(PGM)\r\n")) << ReadFile(root + "/tmp/Dummy.sys");
    return Calls(ReadFile(trace));
  }
};

TEST_F(RegisterSync, ARecordChangeAndARegisterCopySyncTheirRewrite) {
  SKIP_UNLESS_ROOT("strace shows the files of a non-dumpable program to a root tracer only");
  // A keyed register: CM_50 saves the site's record into the administration register.
  WriteFile(root + "/tmp/FOut.sys", "01\tx\r\n");
  ExpectSyncedRewrite(Traced("CM_50", "ns0012", "4"), root + "/User/dm/Data/MkSite.dat");
  // A register written whole: SiteType copies a site's record file over the model site's copy.
  testsupport::MakeDirs(root + "/User/ns0012/Data");
  WriteFile(root + "/User/ns0012/Data/MkSite.dat", ReadFile(root + "/User/dm/Data/MkSite.dat"));
  WriteFile(root + "/User/dm/Data/ns0012.dat", "old\r\n");
  ExpectSyncedRewrite(Traced("SiteType", "ns0012", ""), root + "/User/dm/Data/ns0012.dat");
  EXPECT_EQ(ReadFile(root + "/User/ns0012/Data/MkSite.dat"), ReadFile(root + "/User/dm/Data/ns0012.dat"));
}

}  // namespace
