// Each of the five programs makes itself non-dumpable at its start, before it opens a file of the
// installation: watched with strace as a front end (or the operator, for Tallowbrook) runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(ProgramsStart, EveryProgramIsNonDumpableBeforeItOpensAFileOfTheInstallation) {
  SKIP_UNLESS_ROOT("strace shows the files of a non-dumpable program to a root tracer only");
  testsupport::ScratchDir dir("start");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string vk = root + "/Home/vk", tmp = root + "/tmp";
  testsupport::InstallPrograms(root);
  // Tallowbrook finds its settings beside the program file itself: a copy, not a link.
  std::filesystem::remove(vk + "/Tallowbrook");
  std::filesystem::copy_file(testsupport::ProgramPath("Tallowbrook"), vk + "/Tallowbrook");
  WriteFile(tmp + "/Login.prm", "1\tyamada\r\n");
  const struct {
    const char* program;
    std::vector<std::string> args;
  } runs[] = {
      {"Lantrel", {"/cgi/front", "dm", "", "Kokuchi", "tmp/Kokuchi.htm", "Kokuchi.dat", "Kokuchi"}},
      {"Ombrane", {tmp + "/Dummy.sys", tmp + "/FOut.prm", "dm", "LIST", "ns0012", ""}},
      {"Tressik", {tmp + "/Relay.sys", tmp + "/Relay.prm", "dm", "PASSWORD", "a@example.jp"}},
      {"Quenlo", {tmp + "/Quenlo.sys", tmp + "/Login.prm", "dm"}},
      {"Tallowbrook", {"--save"}},
  };
  const std::regex dumpable(R"(prctl\(PR_SET_DUMPABLE, (0|SUID_DUMP_DISABLE)\) = 0)");
  for (const auto& run : runs) {
    const std::string trace = dir / (std::string(run.program) + ".strace");
    std::vector<std::string> args{"-f", "-qq", "-o", trace, "-e", "trace=prctl,open,openat",
                                  vk + "/" + run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    auto r = testsupport::RunProgram(
        "/usr/bin/strace", args, vk,
        {"ASAN_OPTIONS=detect_leaks=0",  // the leak check cannot run under ptrace
         "XDG_CONFIG_HOME=" + dir / "config", "HOME=" + dir.path()});
    EXPECT_EQ(0, r.exitCode) << run.program << ": " << r.out;
    const std::string calls = ReadFile(trace);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(calls, m, dumpable)) << run.program << ":\n" << calls;
    // The first file of the installation it opens (Lantrel opens its settings file by the bare
    // name, in its current folder).
    const size_t firstRead = std::min(calls.find("SetupX.dat"), calls.find(root + "/"));
    EXPECT_NE(std::string::npos, firstRead) << run.program;
    EXPECT_LT(static_cast<size_t>(m.position(0)), firstRead) << run.program;
  }
}

}  // namespace
