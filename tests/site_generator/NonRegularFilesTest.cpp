// Ombrane and Quenlo with a named pipe or a link to /dev/zero in the place of a parameter file,
// the settings, a register or the trace log. Each run ends within a second of its usual time:
// a file it must read or write answers the program's error and nothing is written; the trace
// log is best-effort, so a run whose log is no file answers as usual without a trace. And a site
// generation with a named pipe in the place of each file of the installation in turn (the model
// site's pages, entries and registers, the site's own files, the settings): the pipe is never
// taken for a missing file, so the run either answers as usual with every file as usual, or
// answers NG naming the file it could not read.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

struct Place {
  const char* name;
  const char* program;
  const char* command;  // Ombrane's command; nullptr: a Quenlo login
  const char* file;     // below the root
  // The answer's beginning when the file is refused ("" when the run answers as usual).
  const char* refused;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

class NonRegularFile : public ::testing::TestWithParam<Place> {};

TEST_P(NonRegularFile, IsRefusedAtOnceAndNothingIsWritten) {
  const Place& place = GetParam();
  testsupport::FaultWalk w;  // an installation with its trace on
  const std::string& root = w.root;
  const std::string result = root + "/tmp/Dummy.sys", parm = root + "/tmp/FOut.sys";
  std::vector<std::string> args;
  if (place.command) {
    ASSERT_TRUE(testsupport::WriteFile(parm, "01\tx\r\n"));
    args = {result, parm, "dm", place.command, "ns0012", "4"};
  } else {
    ASSERT_TRUE(testsupport::WriteFile(parm, "15\tmember7\r\n1\tさくら\r\n3\t2026/12/16 10:00\r\n"));
    args = {result, parm, "dm"};
  }
  const std::string program = testsupport::ProgramPath(place.program);
  w.KeepAsPristine();
  long long usual = 0;
  ASSERT_EQ(0, testsupport::TimedRun(program, args, usual).exitCode);
  const std::string answer = testsupport::ReadFile(result);
  const testsupport::Snapshot done = testsupport::TakeSnapshot(root);
  for (const char* kind : testsupport::kNonRegularKinds) {
    SCOPED_TRACE(kind);
    w.Reset();
    testsupport::Snapshot before = testsupport::TakeSnapshot(root);
    long long ms = 0;
    testsupport::RunResult run;
    {
      testsupport::NonRegularAt at(root + "/" + place.file, kind);
      ASSERT_TRUE(at.ok());
      run = testsupport::TimedRun(program, args, ms);
    }
    EXPECT_EQ(0, run.exitCode) << run.out;
    EXPECT_LT(ms, usual + 1000) << "the run waited";
    const std::string now = testsupport::ReadFile(result);
    testsupport::Snapshot after = testsupport::TakeSnapshot(root);
    if (*place.refused == '\0') {
      EXPECT_EQ(answer, now);
      EXPECT_TRUE(done == after) << "not the run's usual work";
      continue;
    }
    EXPECT_EQ(0u, now.rfind(place.refused, 0)) << now;
    EXPECT_NE(answer, now);
    for (testsupport::Snapshot* s : {&before, &after}) s->erase("/tmp/Dummy.sys");
    EXPECT_TRUE(before == after) << "a file was written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NonRegularFile,
    ::testing::Values(
        Place{"RegisterChangeParameters", "Ombrane", "CM_50", "tmp/FOut.sys", "<!----- NG(PGM)"},
        Place{"RegisterChangeSettings", "Ombrane", "CM_50", "Home/vk/SetupX.dat", "<!----- NG(PGM)"},
        Place{"RegisterChangeRegister", "Ombrane", "CM_50", "User/dm/Data/MkSite.dat",
              "<!----- NG(PGM)"},
        Place{"RegisterChangeTrace", "Ombrane", "CM_50", "Log/Ombrane.log", ""},
        Place{"LoginParameters", "Quenlo", nullptr, "tmp/FOut.sys", "ReadParmError:"},
        Place{"LoginRegister", "Quenlo", nullptr, "User/dm/Data/LoginR.dat", "WriteLogError:"},
        Place{"LoginTrace", "Quenlo", nullptr, "Log/Quenlo.log", ""}),
    [](const ::testing::TestParamInfo<Place>& i) { return i.param.name; });

// The installation with the times of day that a run writes masked.
testsupport::Snapshot WithoutTimes(testsupport::Snapshot snapshot) {
  static const std::regex time(
      "[0-9]{4}([-/])[0-9]{2}\\1[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}([+-][0-9]{2}:[0-9]{2})?");
  for (auto& entry : snapshot) entry.second = std::regex_replace(entry.second, time, "@TIME@");
  return snapshot;
}

// A site generation: of a new site (its files copied from the model site), or again over the
// site it made (its own files read).
class NonRegularFileSweep : public ::testing::TestWithParam<bool> {};

TEST_P(NonRegularFileSweep, APipeAtAnyFileOfASiteGenerationIsNamedOrNotRead) {
  testsupport::FaultWalk w;
  std::remove((w.root + "/Log/Log.Out").c_str());  // no trace: a shorter run
  const std::string result = w.root + "/tmp/Dummy.sys";
  const std::vector<std::string> args = {result, w.root + "/tmp/FOut.sys", "dm", "CM_GEN", "ns0012",
                                         "127.0.0.1"};
  const std::string ombrane = testsupport::ProgramPath("Ombrane");
  if (GetParam()) {
    ASSERT_EQ(0, w.Run(ombrane, args, "").exitCode);
  }
  w.KeepAsPristine();
  const testsupport::Snapshot before = testsupport::TakeSnapshot(w.root);
  ASSERT_EQ(0, w.Run(ombrane, args, "").exitCode);
  const std::string usual = testsupport::ReadFile(result);
  ASSERT_EQ(0u, usual.rfind("OK(PGM)\r\n", 0)) << usual;
  testsupport::Snapshot after = WithoutTimes(testsupport::TakeSnapshot(w.root));
  after.erase("/tmp/Dummy.sys");
  int named = 0;
  for (const auto& [path, bytes] : before) {
    // Every file but the programs and the run's own exchange files.
    const bool program = path.rfind("/Home/vk/", 0) == 0 && path != "/Home/vk/SetupX.dat" &&
                         path.rfind("/Home/vk/wcount/", 0) != 0;
    if (bytes == "/" || path.rfind("/tmp/", 0) == 0 || program) continue;
    SCOPED_TRACE(path);
    w.Reset();
    std::remove(result.c_str());
    testsupport::RunResult run;
    {
      testsupport::NonRegularAt at(w.root + path, "fifo");
      ASSERT_TRUE(at.ok());
      run = w.Run(ombrane, args, "");
    }
    EXPECT_EQ(0, run.exitCode) << run.out;
    const std::string answer = testsupport::ReadFile(result);
    if (answer.rfind("OK(PGM)\r\n", 0) == 0) {
      // Not read by the run, or read and taken for missing: then the run made less than usual.
      testsupport::Snapshot now = WithoutTimes(testsupport::TakeSnapshot(w.root));
      now.erase("/tmp/Dummy.sys");
      EXPECT_TRUE(now == after) << "answered as usual without the usual files";
      continue;
    }
    ++named;
    EXPECT_EQ(0u, answer.rfind("<!----- NG(PGM) ----->\r\n", 0)) << answer;
    // The answer names the file itself: as one it could not read, or, for a file of the site
    // that the run rewrites, as one it could not write (never a copy made from it).
    const bool rewritten = GetParam() && path.rfind("/User/ns0012/", 0) == 0;
    EXPECT_TRUE(answer.find("Cannot Read") != std::string::npos ||
                (rewritten && answer.find("Cannot Write") != std::string::npos))
        << answer;
    EXPECT_NE(std::string::npos, answer.find(w.root + path)) << answer;
  }
  EXPECT_GT(named, 10);
  std::printf("%d files of the installation read by a site generation\n", named);
}

INSTANTIATE_TEST_SUITE_P(Generation, NonRegularFileSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "AgainOverItsSite" : "OfANewSite");
                         });

}  // namespace
