// Ombrane's runs with each of their file steps failing in turn, from outside the process
// (SUITE_FAIL_AT): a site generation (CM_GEN), a page write (About: the site description and
// the public page) and a post with its feed and reposting (Whats on a generated site, which
// rebuilds the pages and the RSS feed and posts into a linked site's thread). After every
// failed step the run ends normally and answers in its result file, NG or the answer of the
// run without a fault (a failure waited out, or one of the reposting, which only logs), and
// every file of the installation holds its old or its new content, never a part, with no file
// left over that neither state has. The steps walked are those of writing and of reading (each
// open, read and look at an open file); a step of reading that fails is answered NG, or it left
// the run's work as it is without the failure. Each walk is split into shards that ctest runs side by side.
// The site generation and the post run as in an installation that does not trace (no Log.Out:
// with it every trace line is a write step of its own, hundreds per run); the page write runs
// with the trace on, so a failing trace line is walked too.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

struct WalkedRun {
  const char* name;
  // Brings the installation to the state the run starts from.
  std::function<void(const std::string& root)> prepare;
  std::string command, site;
  bool trace;
  int shards;
  // Files the run changes (so the walk covers them).
  std::vector<std::string> changes;
};

std::vector<std::string> Arguments(const std::string& root, const WalkedRun& run) {
  return {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm", run.command, run.site,
          "127.0.0.1"};
}

void Generate(const std::string& root) {
  testsupport::RunResult r = testsupport::RunProgram(
      testsupport::ProgramPath("Ombrane"),
      Arguments(root, {"", nullptr, "CM_GEN", "ns0012", false, 1, {}}));
  ASSERT_EQ(0, r.exitCode) << r.out;
  ASSERT_EQ("OK(PGM)\r\nサイト生成完了\r\n", ReadFile(root + "/tmp/Dummy.sys"));
}

const WalkedRun kRuns[] = {
    {"SiteGeneration", [](const std::string&) {}, "CM_GEN", "ns0012", false, 2,
     {"/User/ns0012/index.htm", "/User/ns0012/Data/MkSite.dat", "/User/ns0012/Entry/NsData.ext"}},
    {"PageWrite",
     [](const std::string& root) {
       WriteFile(root + "/tmp/FOut.sys", "03\tわが会\tの紹介\r\n");
     },
     "About", "0001", true, 4, {"/User/dm/index.htm", "/User/dm/Data/MkSite.dat"}},
    {"PostWithFeedAndReposting",
     [](const std::string& root) {
       Generate(root);
       const std::string site = root + "/User/ns0012/Data/";
       WriteFile(site + "Rss.dat", ReadFile(root + "/User/dm/Data/Rss.dat"));
       // One linked site whose thread takes the What's-new items of a level-5 member.
       testsupport::MakeDirs(root + "/User/ls0001/Data");
       WriteFile(root + "/User/ls0001/Data/Members.dat",
                 "0001\tpostman\tpw-link\tm@example.jp\t\t5\r\n");
       WriteFile(root + "/User/ls0001/Data/TopMenu.dat", "01\t近況\twhatsnew\t\t\t\t\t0\t\r\n");
       WriteFile(root + "/User/ls0001/Data/Board.dat",
                 "0007\t前の記事\t誰か\t2026/11/01 10:00:00\t\t本文\t\t\t\t\t\t\t\r\n");
       WriteFile(site + "Renkei.dat",
                 "1\t\tls0001\tpostman\tpw-link\t\t\t\ton\twhatsnew\tBoard\t\t\t\t\r\n");
       // What's new: 4 the poster's name, 7 the title, 8 the text.
       WriteFile(root + "/tmp/FOut.sys", "04\t山田\r\n07\t春の集い\r\n08\t四月に開きます。\r\n");
     },
     "Whats", "ns0012", false, 2,
     {"/User/ns0012/index.htm", "/User/ns0012/HTML/Rss.xml", "/User/ls0001/Data/Board.dat"}},
};

// The installation with the times of day that a run writes (the feed's date, a post's time)
// masked: runs a second apart differ in nothing else.
testsupport::Snapshot WithoutTimes(testsupport::Snapshot snapshot) {
  static const std::regex time(
      "[0-9]{4}([-/])[0-9]{2}\\1[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}([+-][0-9]{2}:[0-9]{2})?");
  for (auto& entry : snapshot) entry.second = std::regex_replace(entry.second, time, "@TIME@");
  return snapshot;
}

// Hundreds of runs per walk: a sanitized build skips the leak check at the end of each (the
// process tests check it), which takes a third of a short run's time.
std::vector<std::string> WalkEnvironment() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited && *inherited ? std::string(inherited) + ":" : std::string();
  return {"ASAN_OPTIONS=" + options + "detect_leaks=0"};
}

// Every walk by its shards: (walk, shard).
std::vector<std::tuple<int, int>> Shards() {
  std::vector<std::tuple<int, int>> out;
  for (int run = 0; run < static_cast<int>(std::size(kRuns)); ++run)
    for (int shard = 0; shard < kRuns[run].shards; ++shard) out.emplace_back(run, shard);
  return out;
}

class FaultWalk : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FaultWalk, EveryFailingStepLeavesOldOrNewFilesAndAnAnswer) {
  const WalkedRun& run = kRuns[std::get<0>(GetParam())];
  const int shard = std::get<1>(GetParam());
  testsupport::FaultWalk w;
  ASSERT_NO_FATAL_FAILURE(run.prepare(w.root));
  if (!run.trace) std::remove((w.root + "/Log/Log.Out").c_str());
  w.KeepAsPristine();
  const std::string ombrane = testsupport::ProgramPath("Ombrane");
  const std::string result = w.root + "/tmp/Dummy.sys";
  const std::vector<std::string> args = Arguments(w.root, run);
  const std::vector<std::string> env = WalkEnvironment();
  testsupport::Snapshot before = WithoutTimes(testsupport::TakeSnapshot(w.root));
  // The result file as the run finds it: a run that cannot make it leaves it so.
  const std::string untouched = ReadFile(result);
  ASSERT_EQ(0, w.Run(ombrane, args, "", "", env).exitCode);
  testsupport::Snapshot after = WithoutTimes(testsupport::TakeSnapshot(w.root));
  const std::string answer = ReadFile(result);
  ASSERT_EQ(0u, answer.rfind("OK(PGM)\r\n", 0)) << answer;
  for (const std::string& path : run.changes) {
    auto b = before.find(path), a = after.find(path);
    EXPECT_TRUE(a != after.end() && (b == before.end() || b->second != a->second))
        << path << " is not written by the run";
  }
  auto step = [&](const std::string& at) {
    w.Reset();
    testsupport::RunResult r = w.Run(ombrane, args, at, "", env);
    EXPECT_EQ(0, r.exitCode) << at;
    const std::string now = ReadFile(result);
    // The failure is answered as NG with a message, or it did not change the answer; an open
    // or look that fails at the result file itself leaves no answer (the run ends at once).
    const bool resultStep = at.rfind("open:", 0) == 0 || at.rfind("stat:", 0) == 0;
    EXPECT_TRUE((now.rfind("<!----- NG(PGM) ----->\r\n", 0) == 0 &&
                 now.size() > sizeof "<!----- NG(PGM) ----->\r\n\r\n" - 1) ||
                now == answer || (resultStep && now == untouched))
        << at << ": " << now;
    testsupport::Snapshot files = WithoutTimes(testsupport::TakeSnapshot(w.root));
    testsupport::ExpectOldOrNew(before, after, files, at, {"/tmp/Dummy.sys"});
    // A step of reading that fails and leaves the answer as usual has left the work as usual
    // too: a file that could not be read is never taken for a missing one.
    const bool readStep = at.rfind("read:", 0) == 0 || resultStep;
    if (readStep && now == answer) {
      testsupport::Snapshot usual = after;
      // The reposting into a linked site only logs its failures: what it would have written
      // there is no part of the answer.
      for (testsupport::Snapshot* s : {&usual, &files}) {
        s->erase("/tmp/Dummy.sys");
        for (auto it = s->begin(); it != s->end();)
          it = it->first.rfind("/User/ls0001/", 0) == 0 ? s->erase(it) : std::next(it);
      }
      std::string differ;
      for (const auto& [path, bytes] : usual) {
        auto f = files.find(path);
        if (f == files.end() || f->second != bytes) differ += " " + path;
      }
      for (const auto& [path, bytes] : files)
        if (usual.find(path) == usual.end()) differ += " +" + path;
      EXPECT_TRUE(usual == files) << at << ": answered as usual without the usual work:" << differ;
    }
    return r;
  };
  int steps = 0;
  for (const char* kind : testsupport::kFaultKinds)
    steps += testsupport::WalkFaultShard(step, kind, shard + 1, run.shards);
  EXPECT_GT(steps, 0);
  std::printf("fault walk %s, shard %d of %d: %d failing steps\n", run.name, shard + 1,
              run.shards, steps);
}

INSTANTIATE_TEST_SUITE_P(Ombrane, FaultWalk,
                         ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& shard) {
                           return std::string(kRuns[std::get<0>(shard.param)].name) + "_" +
                                  std::to_string(std::get<1>(shard.param) + 1);
                         });

}  // namespace
