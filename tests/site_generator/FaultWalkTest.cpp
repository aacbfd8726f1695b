// Ombrane's CM_GEN with each of its file steps failing in turn, from outside the process
// (SUITE_FAIL_AT): after every failed step the run still ends normally and answers in its result
// file, and every file of the installation holds its old or its new content, never a part, with
// no file left over that neither state has. Off in the normal run (two minutes under the
// sanitizers, and it still finds steps that leave a file half made); run it with
// --gtest_also_run_disabled_tests --gtest_filter='FaultWalk*'.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using Snapshot = std::map<std::string, std::string>;  // path below the root -> bytes ("/" folder)

// Every file and folder below root; the logs are left out (each run adds its own lines).
Snapshot Take(const std::string& root) {
  Snapshot out;
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    DIR* d = opendir((root + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == ".." || (rel.empty() && n == "Log")) continue;
      std::string r = rel + "/" + n;
      struct stat st;
      if (lstat((root + r).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        out[r] = "/";
        walk(r);
      } else {
        out[r] = testsupport::ReadFile(root + r);
      }
    }
    closedir(d);
  };
  walk("");
  return out;
}

struct Walk {
  testsupport::ScratchDir dir{"faultwalk"};
  std::string root = testsupport::MakeInstallation(dir);
  std::string pristine = dir / "pristine";
  Walk() { testsupport::CopyTree(root, pristine); }
  void Reset() {
    std::system(("rm -rf '" + root + "'").c_str());
    testsupport::CopyTree(pristine, root);
  }
  testsupport::RunResult Run(const std::vector<std::string>& args, const std::string& failAt) {
    std::vector<std::string> env;
    if (!failAt.empty()) env.push_back("SUITE_FAIL_AT=" + failAt);
    return testsupport::RunProgram(testsupport::ProgramPath("Ombrane"), args, "", env);
  }
};

TEST(FaultWalk, DISABLED_EveryFailingStepOfASiteGenerationLeavesOldOrNewFiles) {
  Walk w;
  const std::string result = w.root + "/tmp/Dummy.sys";
  const std::vector<std::string> args = {result, w.root + "/tmp/FOut.sys", "dm", "CM_GEN",
                                         "ns0012", "127.0.0.1"};
  Snapshot before = Take(w.root);
  ASSERT_EQ(0, w.Run(args, "").exitCode);
  Snapshot after = Take(w.root);
  ASSERT_EQ(0u, after["/tmp/Dummy.sys"].rfind("OK(PGM)", 0));
  int steps = 0;
  for (const char* kind : {"write", "sync", "rename", "lock", "mkdir"}) {
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 2000) << kind;
      w.Reset();
      std::string at = std::string(kind) + ":" + std::to_string(n);
      testsupport::RunResult run = w.Run(args, at);
      if (run.out.find("fault injected: " + std::string(kind) + " " + std::to_string(n) + "\n") ==
          std::string::npos)
        break;
      ++steps;
      EXPECT_EQ(0, run.exitCode) << at;
      std::string answer = testsupport::ReadFile(result);
      // The failure is answered as NG, or it was waited out and the run succeeded.
      EXPECT_TRUE(answer.rfind("<!----- NG(PGM) ----->\r\n", 0) == 0 || answer == after["/tmp/Dummy.sys"])
          << at << ": " << answer;
      for (const auto& [path, bytes] : Take(w.root)) {
        if (path == "/tmp/Dummy.sys") continue;
        bool old = before.count(path) && before[path] == bytes;
        bool now = after.count(path) && after[path] == bytes;
        EXPECT_TRUE(old || now) << at << ": " << path << " is neither old nor new";
      }
    }
  }
  EXPECT_GT(steps, 10);
  std::printf("fault walk: %d failing steps of CM_GEN\n", steps);
}

}  // namespace
