// Helpers shared by the test suites: scratch folders, files as bytes, running the built
// programs as a front end would, and readable diffs of CP932 text.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Process.h"

namespace testsupport {

// A fresh folder below the system's temporary folder, removed when the object goes.
class ScratchDir {
 public:
  // served: a folder that a web server started by this process serves. Run as root, the server's
  // workers are nobody, who may be unable to enter TMPDIR's folders (a checkout in /root): the
  // folder then lies below /tmp, and is moved back below TMPDIR when it is kept, so that what
  // scans the kept folders finds it there. Either way it is readable by others (0755).
  explicit ScratchDir(const std::string& tag = "suite", bool served = false);
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string keptBelow_;  // where a kept folder made below /tmp goes back to
};

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);
// Copies a folder tree (cp -a).
bool CopyTree(const std::string& from, const std::string& to);

// A scratch installation: a copy of sample/ at dir/root whose SetupX.dat names that root.
// Returns the root's path.
// The model site of the sample holds no site of its own: the installation gets the tests'
// member site ns0012 (its record in dm/Data/MkSite.dat and its group keys, from
// tests/fixtures/site_ns0012).
std::string MakeInstallation(const ScratchDir& dir);
// Adds that site's record and group keys to an installation at root.
void AddSampleSite(const std::string& root);
// Installs the built programs into <root>/Home/vk: symbolic links to the build, or, as root with
// a build that other users cannot reach, the programs themselves, so that the installation's
// owner can run them.
void InstallPrograms(const std::string& root);

// Path of a built program, and of a file of the source tree.
std::string ProgramPath(const std::string& name);
std::string SourcePath(const std::string& relative);

// The longest a test lets a program run before it kills it (a hung program fails its test
// instead of blocking the suite).
constexpr unsigned kProgramLimitMs = 120000;

struct RunResult {
  int exitCode = -1;
  bool timedOut = false;
  std::string out;  // standard output and error together
};
// Runs a program with an argument vector in folder cwd (empty: the current one), with extra
// environment entries "NAME=value" (SUITE_TIME_SCALE=0 is always added unless given), at most
// limitMs.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd = std::string(),
                     const std::vector<std::string>& env = {},
                     unsigned limitMs = kProgramLimitMs);
// Starts a program without waiting. The child is killed if the object goes before WaitProgram
// has seen it end, so a failing test leaves nothing running.
using RunningProgram = platform::Process;
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd = std::string(),
                            const std::vector<std::string>& env = {});
// Waits for the child's end, at most kProgramLimitMs (then kills it); its exit code, or -1 when
// it did not start.
int WaitProgram(RunningProgram& child);

// A forked child that runs body and ends with _exit(body's result). The child tells when it is
// ready (Ready) and may wait for the parent's word (WaitForGo); the parent waits for readiness
// and gives the word with bounded waits. The object kills and reaps the child on every path, and
// the child's WaitForGo returns once the parent's object is gone, so no child is left blocked.
class Child {
 public:
  explicit Child(const std::function<int(Child&)>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // In the child.
  void Ready();
  void WaitForGo();
  // In the parent: false when the child did not get ready within seconds.
  bool WaitReady(double seconds = 10);
  void Go();
  // Waits up to seconds for the child's end; its exit code, or -1 (then it is killed).
  int Wait(double seconds = 30);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  bool reaped_ = false;
};

// Every file and folder below root as path below the root -> bytes ("/" for a folder). The
// top-level folders named in skip are left out (the logs, which every run adds to).
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root, const std::vector<std::string>& skip = {"Log"});

// A scratch installation for walking injected faults (SUITE_FAIL_AT=<kind>:<n>) over a run: a
// pristine copy is kept beside it, and Reset puts the installation back before every step.
struct FaultWalk {
  ScratchDir dir{"faultwalk"};
  std::string root = MakeInstallation(dir);
  std::string pristine = dir / "pristine";
  FaultWalk();
  // Copies the installation as it is now as the state each step starts from.
  void KeepAsPristine();
  // Puts back what the last run changed: entries that differ from the pristine copy in kind,
  // size, time or permissions are copied again, entries it does not have are removed.
  void Reset();
  // Runs program with the nth step of kind failing (empty failAt: no fault), in cwd (empty: the
  // current folder).
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::string& failAt, const std::string& cwd = std::string(),
                const std::vector<std::string>& env = {});
  // One step of a walk: Reset, Run with failAt, the run expected to end normally and every file
  // of the installation but those in ignore expected to hold its content of before or after (as
  // ExpectOldOrNew); now receives the installation as the run left it.
  RunResult Step(const std::string& program, const std::vector<std::string>& args,
                 const std::string& failAt, const Snapshot& before, const Snapshot& after,
                 const std::vector<std::string>& ignore, Snapshot& now);

 private:
  struct Entry {
    int type = 0;  // 1 file, 2 folder, 3 symbolic link
    long long size = 0, mtime = 0;
    unsigned mode = 0;
    bool operator==(const Entry& o) const {
      return type == o.type && size == o.size && mtime == o.mtime && mode == o.mode;
    }
  };
  static std::map<std::string, Entry> Entries(const std::string& top);
  std::map<std::string, Entry> pristineEntries_;
};
// A named pipe or a link to /dev/zero in the place of a file, for as long as the object lives;
// the file that was there is kept aside and put back after. kind: "fifo" or "zero".
class NonRegularAt {
 public:
  NonRegularAt(const std::string& path, const std::string& kind);
  ~NonRegularAt();
  NonRegularAt(const NonRegularAt&) = delete;
  NonRegularAt& operator=(const NonRegularAt&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_, kept_;
  bool hadFile_ = false, ok_ = false;
};
extern const char* const kNonRegularKinds[2];
// A run of a program at real speed (its waits as long as they are in use): the result and the
// time it took in milliseconds. A run that must end at once gets a short limitMs, so that one
// that blocks fails its test soon.
RunResult TimedRun(const std::string& program, const std::vector<std::string>& args, long long& ms,
                   const std::string& cwd = std::string(), unsigned limitMs = kProgramLimitMs);

// The kinds of step the platform can fail on request.
extern const char* const kFaultKinds[8];
// Calls step(failAt) for <kind>:1, <kind>:2, ... for each kind until the run it makes reports
// that no such step was reached (no "fault injected: <kind> <n>" line in its output); returns
// how many steps failed in all. step returns the run's result.
int WalkFaults(const std::function<RunResult(const std::string& failAt)>& step,
               const std::vector<std::string>& kinds = {kFaultKinds, kFaultKinds + 8});
// One shard of such a walk, for walks too long for one test: step(failAt) for <kind>:first,
// <kind>:first + stride, ... until a run reports that its step was not reached; returns how many
// steps failed. The shards first = 1..stride of a kind together walk every step of it.
int WalkFaultShard(const std::function<RunResult(const std::string& failAt)>& step,
                   const std::string& kind, int first, int stride);
// Expects every entry of now to equal before or after (and nothing else to be there); names
// each path that is neither. Paths in ignore (below the root) are not compared.
void ExpectOldOrNew(const Snapshot& before, const Snapshot& after, const Snapshot& now,
                    const std::string& context, const std::vector<std::string>& ignore = {});

// Both sides converted to UTF-8, line by line, with the first differing line marked.
std::string DescribeDifference(const std::string& expected, const std::string& actual);

// Makes every wait of the platform clock instant for the life of the object.
class FastClock {
 public:
  FastClock();
  ~FastClock();
  unsigned sleeps() const { return *count_; }
  unsigned sleptMs() const { return *total_; }

 private:
  unsigned* count_;
  unsigned* total_;
};

// Placeholders of a golden file: the text written in the file ("@ROOT@") and its value in this run.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// Compares actual with the golden file at the source-tree path relative, its placeholders
// replaced by their values. With SUITE_UPDATE_EXPECTED=1 in the environment a difference is not
// a failure: the actual bytes, values turned back into placeholders, are written into the golden
// file, to be reviewed with git diff.
::testing::AssertionResult MatchesGolden(const std::string& relative, const std::string& actual,
                                         const Placeholders& placeholders = {});

}  // namespace testsupport

#define EXPECT_GOLDEN(relative, actual, ...) \
  EXPECT_TRUE(testsupport::MatchesGolden((relative), (actual), ##__VA_ARGS__))

// Byte-for-byte comparison with a readable failure.
#define EXPECT_BYTES_EQ(expected, actual) \
  EXPECT_TRUE((expected) == (actual)) << testsupport::DescribeDifference((expected), (actual))

// Skips the running test when it is not run as root, with the reason in the form the test
// command counts ("needs root: " and what needs it). CI runs as root, so there it always runs.
#define SKIP_UNLESS_ROOT(why) \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: " << (why)
