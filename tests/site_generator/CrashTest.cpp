// Ombrane's CM_GEN killed with SIGKILL at random moments of its run. After every kill each file
// of the installation holds its content from before the run or its content after a complete
// run, never a part of it; the next complete run answers OK without waiting for anything the
// killed run held, and leaves the installation exactly as a clean run does: no temporary file,
// no lock file. The moments are random over the run's measured length; the seed is printed
// (SUITE_CRASH_SEED=<n> replays it) and SUITE_CRASH_RUNS=<n> asks for more kills than the
// normal run makes (the time bound then grows with the count).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LockFile.h"
#include "support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  bool folder = false;
  unsigned mode = 0;
  std::string bytes;
  bool operator==(const Entry& o) const {
    return folder == o.folder && mode == o.mode && bytes == o.bytes;
  }
};
using Snapshot = std::map<std::string, Entry>;  // path below the root -> what is there

// Every file and folder below root with its permissions, the logs and the run's result files
// left out (each run writes its own).
Snapshot Take(const std::string& root) {
  Snapshot out;
  for (auto& [path, bytes] : testsupport::TakeSnapshot(root)) {
    struct stat st;
    if (path == "/tmp/Dummy.sys" || path == "/tmp/FOut.sys") continue;
    if (lstat((root + path).c_str(), &st) != 0) continue;
    Entry& entry = out[path];
    entry.mode = st.st_mode & 07777;
    entry.folder = S_ISDIR(st.st_mode);
    if (!entry.folder) entry.bytes = std::move(bytes);
  }
  return out;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A rewrite's temporary beside the file it replaces (".<name>.tmp", ".<name>.tmp<pid>"): the
// name of that file, or empty when path is no temporary.
std::string TemporaryFor(const std::string& path) {
  const std::string name = NameOf(path);
  size_t tmp = name.rfind(".tmp");
  if (name.size() < 6 || name[0] != '.' || tmp == std::string::npos || tmp == 0) return "";
  for (size_t i = tmp + 4; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return "";
  return path.substr(0, path.size() - name.size()) + name.substr(1, tmp - 1);
}

bool IsLock(const std::string& path) { return EndsWith(path, ".lck"); }

// What a killed run left: each file holds its old or its new content (a run writes each file
// once, so no file is left in the state of an earlier step of the same run); a temporary beside
// a file holds that file's whole new content; a lock file may be left. A file cut short or half
// written is none of these. Returns one line per fault, and counts the temporaries and lock
// files it saw.
struct Seen {
  int temporaries = 0, locks = 0;
};
std::string Torn(const Snapshot& now, const Snapshot& before, const Snapshot& after, Seen& seen) {
  std::string faults;
  for (const auto& [path, entry] : now) {
    auto b = before.find(path), a = after.find(path);
    if ((b != before.end() && b->second == entry) || (a != after.end() && a->second == entry))
      continue;
    const std::string target = TemporaryFor(path);
    if (!target.empty()) {
      // Linked beside its file just before the rename: the whole new content.
      auto t = after.find(target);
      if (t != after.end() && t->second.bytes == entry.bytes) {
        ++seen.temporaries;
        continue;
      }
      faults += path + ": a temporary that is not the whole new file\n";
      continue;
    }
    const bool known = b != before.end() || a != after.end();
    if (IsLock(path) && !known) {  // the killed run's lock
      ++seen.locks;
      continue;
    }
    if (!known) {
      faults += path + ": in neither state\n";
    } else if (a != after.end() && a->second.bytes == entry.bytes) {
      faults += path + ": new content with other permissions\n";
    } else {
      faults += path + ": neither old nor new; against the new one:\n" +
                testsupport::DescribeDifference(a != after.end() ? a->second.bytes : "",
                                                entry.bytes);
    }
  }
  return faults;
}

// Differences of the installation from the clean run's: one line each.
std::string Differences(const Snapshot& now, const Snapshot& after) {
  std::string out;
  for (const auto& [path, entry] : now) {
    auto a = after.find(path);
    if (a == after.end())
      out += path + (!TemporaryFor(path).empty() ? ": temporary left behind\n"
                     : IsLock(path)              ? ": lock file left behind\n"
                                                 : ": not made by a clean run\n");
    else if (!(a->second == entry))
      out += path + (a->second.bytes == entry.bytes ? ": permissions differ\n"
                                                    : ": content differs\n");
  }
  for (const auto& [path, entry] : after)
    if (!now.count(path)) out += path + ": missing\n";
  return out;
}

long long EnvNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  return (end && *end == '\0' && n >= 0) ? n : fallback;
}

// Runs the program to its end with every wait a hundred times its length: a run that waited for
// a lock or a file that a killed run held would take far longer than the limit given here.
// False when it had to be stopped at the limit; exitCode gets its exit code.
bool RunWithoutWaiting(const std::string& program, const std::vector<std::string>& args,
                       int& exitCode) {
  platform::Process run;
  platform::ProcessOptions options;
  options.environment = {"SUITE_TIME_SCALE=100"};
  std::string message;
  if (!run.Start(program, args, options, message)) {
    ADD_FAILURE() << message;
    return false;
  }
  exitCode = run.Finish(30000);
  return !run.TimedOut();
}

// The inode of every file below root: a file replaced by a rename gets a new one.
std::map<std::string, ino_t> Inodes(const std::string& root, const Snapshot& files) {
  std::map<std::string, ino_t> out;
  for (const auto& [path, entry] : files) {
    struct stat st;
    if (!entry.folder && lstat((root + path).c_str(), &st) == 0) out[path] = st.st_ino;
  }
  return out;
}

TEST(Crash, SiteGenerationKilledAtRandomMomentsLeavesOldOrNewFilesAndTheNextRunCompletes) {
  testsupport::ScratchDir dir("crash");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string pristine = dir / "pristine";
  ASSERT_TRUE(testsupport::CopyTree(root, pristine));
  const std::string program = testsupport::ProgramPath("Ombrane");
  const std::string result = root + "/tmp/Dummy.sys";
  const std::vector<std::string> args = {result, root + "/tmp/FOut.sys", "dm", "CM_GEN", "ns0012",
                                         "127.0.0.1"};
  auto reset = [&] {
    std::system(("rm -rf '" + root + "'").c_str());
    return testsupport::CopyTree(pristine, root);
  };

  // The states every file must be in, and the run's length from three clean runs, and the
  // length of the program's start and end alone from three runs without arguments (which touch
  // no file).
  const Snapshot before = Take(root);
  auto timed = [](const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  };
  std::vector<long long> lengthsUs, startsUs;
  std::string answer;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(reset());
    testsupport::RunResult run;
    lengthsUs.push_back(timed([&] { run = testsupport::RunProgram(program, args); }));
    ASSERT_EQ(0, run.exitCode) << run.out;
    answer = testsupport::ReadFile(result);
    ASSERT_EQ(0u, answer.rfind("OK(PGM)", 0)) << answer;
    startsUs.push_back(timed([&] { testsupport::RunProgram(program, {}, dir.path()); }));
  }
  std::sort(startsUs.begin(), startsUs.end());
  const long long startUs = startsUs[1];
  const Snapshot after = Take(root);
  ASSERT_NE(Differences(before, after), "");

  const long long wanted = EnvNumber("SUITE_CRASH_RUNS", 100);
  const unsigned seed = static_cast<unsigned>(
      EnvNumber("SUITE_CRASH_SEED", static_cast<long long>(std::random_device{}() & 0x7fffffff)));
  std::printf("crash test: seed %u (SUITE_CRASH_SEED=%u replays it), run length %lld ms, of it "
              "start and end %lld ms\n", seed, seed, lengthsUs[1] / 1000, startUs / 1000);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> fraction(0, 1);
  // A moment of the part of the run after its start. The length follows the last few runs
  // that ended by themselves, as a loaded machine stretches and shrinks it.
  auto moment = [&] {
    std::vector<long long> recent(lengthsUs.end() - std::min<size_t>(lengthsUs.size(), 5),
                                  lengthsUs.end());
    std::sort(recent.begin(), recent.end());
    const long long length = recent[recent.size() / 2];
    const long long from = std::min(startUs * 8 / 10, length / 2);
    return from + static_cast<long long>(fraction(random) * static_cast<double>(length - from));
  };

  // A run that ended by itself (before its kill, or the round's last run) answers as a clean run
  // does and leaves what a clean run leaves.
  int completes = 0;
  auto checkComplete = [&](int exitCode, int kills) {
    ++completes;
    EXPECT_EQ(0, exitCode);
    EXPECT_BYTES_EQ(answer, testsupport::ReadFile(result)) << "after kill " << kills;
    const std::string left = Differences(Take(root), after);
    EXPECT_TRUE(left.empty()) << "the complete run after kill " << kills << " (seed " << seed
                              << "):\n" << left;
    return left.empty();
  };

  // Rounds of a few killed runs in a row, each run starting from what the last one left, then a
  // complete run. Every other round starts from the clean state (most files new), the others
  // from the complete run's state (every file rewritten over an old one).
  constexpr int kKillsInARow = 5;
  // A slow or loaded machine gets through fewer kills in the time; it goes on past the time,
  // up to a hard bound, until a dozen kills have fallen on the generation.
  constexpr int kFewestKills = 12;
  const bool byHand = std::getenv("SUITE_CRASH_RUNS") != nullptr;
  const auto until =
      Clock::now() + std::chrono::seconds(byHand ? std::max<long long>(20, wanted) : 20);
  const auto hardUntil = until + std::chrono::seconds(40);
  int kills = 0, untouched = 0, rounds = 0;
  Seen seen;
  auto more = [&] {
    const auto now = Clock::now();
    return kills < wanted && (now < until || (kills < kFewestKills && now < hardUntil));
  };
  while (more()) {
    if (rounds++ % 2 == 0) {
      ASSERT_TRUE(reset());
    }
    const Snapshot start = Take(root);
    for (int k = 0; k < kKillsInARow && more(); ++k) {
      testsupport::RunningProgram run = testsupport::StartProgram(program, args);
      ASSERT_TRUE(run.Running());
      const long long at = moment();
      usleep(static_cast<useconds_t>(at));
      run.Kill();
      const int status = run.Finish(0);
      if (status != 128 + 9) {
        lengthsUs.push_back(at);  // it took less
        ASSERT_TRUE(checkComplete(status, kills));
        continue;
      }
      ++kills;
      const Snapshot now = Take(root);
      if (now == start) ++untouched;
      const std::string torn = Torn(now, before, after, seen);
      ASSERT_TRUE(torn.empty()) << "after kill " << kills << " (seed " << seed << "):\n" << torn;
    }
    int code = -1;
    bool waited = false;
    lengthsUs.push_back(timed([&] { waited = !RunWithoutWaiting(program, args, code); }));
    ASSERT_FALSE(waited) << "the run after kill " << kills << " waited (seed " << seed << ")";
    ASSERT_TRUE(checkComplete(code, kills));
  }
  std::printf("crash test: %d kills in %d rounds (%d changed nothing), left behind: %d temporaries, "
              "%d lock files; %d complete runs after kills\n",
              kills, rounds, untouched, seen.temporaries, seen.locks, completes);
  EXPECT_GE(kills, std::min<long long>(wanted, kFewestKills));
  EXPECT_LT(untouched, kills);
}

TEST(Crash, TheNextSiteGenerationRemovesWhatAKilledOneLeftAndDoesNotWaitForIt) {
  // A kill between a rewrite's link and its rename leaves the temporary beside the file, and a
  // kill while a register is locked leaves its lock file: the moments are too short for random
  // kills to find often, so they are made here. The next run waits for neither and leaves
  // neither.
  testsupport::ScratchDir dir("crash");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string program = testsupport::ProgramPath("Ombrane");
  const std::string result = root + "/tmp/Dummy.sys";
  const std::vector<std::string> args = {result, root + "/tmp/FOut.sys", "dm", "CM_GEN", "ns0012",
                                         "127.0.0.1"};
  ASSERT_EQ(0, testsupport::RunProgram(program, args).exitCode);
  const std::string answer = testsupport::ReadFile(result);
  ASSERT_EQ(0u, answer.rfind("OK(PGM)", 0)) << answer;
  const Snapshot after = Take(root);
  // The files a run rewrites over old ones: those it gives a new inode.
  const std::map<std::string, ino_t> first = Inodes(root, after);
  ASSERT_EQ(0, testsupport::RunProgram(program, args).exitCode);
  ASSERT_EQ(Differences(Take(root), after), "");
  std::vector<std::string> rewritten;
  for (const auto& [path, inode] : Inodes(root, after))
    if (first.at(path) != inode) rewritten.push_back(path);
  ASSERT_FALSE(rewritten.empty());

  for (const std::string& path : rewritten) {
    const size_t slash = path.rfind('/');
    const std::string temp =
        root + path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp";
    ASSERT_TRUE(testsupport::WriteFile(temp, "half a fi"));
  }
  // A process that dies holding the lock of a register the run looks up.
  const std::string lock = root + "/User/ns0012/Data/BBSProtect.lck";
  {
    testsupport::Child holder([&](testsupport::Child& self) {
      platform::LockFile held;
      if (!held.TryAcquire(lock)) return 1;
      self.Ready();
      self.WaitForGo();
      _exit(0);  // ends as a killed process does, without releasing the lock
    });
    ASSERT_TRUE(holder.WaitReady());
  }  // ended here, its lock still linked
  ASSERT_TRUE(platform::LockPathExists(lock));

  int code = -1;
  ASSERT_TRUE(RunWithoutWaiting(program, args, code)) << "the run waited";
  EXPECT_EQ(0, code);
  EXPECT_BYTES_EQ(answer, testsupport::ReadFile(result));
  EXPECT_EQ(Differences(Take(root), after), "") << rewritten.size() << " temporaries were made";
}

}  // namespace
