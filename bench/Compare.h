// The benchmarks' common measure: two whole processes, run alternately, several runs each.
// Each pair of runs (one of each side, back to back) gives one ratio; the figure is the median
// of those ratios with their range, so a disturbance of the machine hits both sides alike.
// Prints figures only; nothing passes or fails.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// One side: the program and its arguments, the folder it runs in (empty: this one), the file
// its standard output goes to, and a shell command run untimed before each of its runs.
struct Side {
  std::vector<std::string> argv;
  std::string cwd;
  std::string out = "/dev/null";
  std::string before;
};

struct Run {
  double ms = 0;
  double cpuMs = 0;  // user and system time of the process
  long maxRssKb = 0;
  bool ok = false;
};

inline Run Spawn(const Side& side) {
  Run run;
  if (!side.before.empty()) {
    const std::string command = side.before;
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench: failed: %s\n", command.c_str());
  }
  std::vector<char*> argv;
  for (const std::string& a : side.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!side.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, side.cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, side.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKb = usage.ru_maxrss;
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

struct Figure {
  double ratio = 0, low = 0, high = 0;  // median of the pairs' ratios, and their range
  double msA = 0, msB = 0;              // median times of each side
  double cpuRatio = 0;                  // median ratio of the processes' own CPU time
  long peakKbA = 0;                     // largest peak memory of side A
  int runs = 0;
  bool ok = true;                       // every run ended with exit code 0
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// runs pairs, after one warming run of each side that is not counted.
inline Figure Compare(const Side& a, const Side& b, int runs) {
  Figure f;
  f.runs = runs;
  Spawn(a);
  Spawn(b);
  std::vector<double> ratios, cpu, ta, tb;
  for (int i = 0; i < runs; ++i) {
    // The side that goes first changes from pair to pair.
    Run ra, rb;
    if (i % 2 == 0) {
      ra = Spawn(a);
      rb = Spawn(b);
    } else {
      rb = Spawn(b);
      ra = Spawn(a);
    }
    f.ok = f.ok && ra.ok && rb.ok;
    f.peakKbA = std::max(f.peakKbA, ra.maxRssKb);
    ta.push_back(ra.ms);
    tb.push_back(rb.ms);
    ratios.push_back(rb.ms > 0 ? ra.ms / rb.ms : 0);
    cpu.push_back(rb.cpuMs > 0 ? ra.cpuMs / rb.cpuMs : 0);
  }
  f.ratio = Median(ratios);
  f.cpuRatio = Median(cpu);
  f.low = *std::min_element(ratios.begin(), ratios.end());
  f.high = *std::max_element(ratios.begin(), ratios.end());
  f.msA = Median(ta);
  f.msB = Median(tb);
  return f;
}

// One line: "<label>: ratio R (range L-H, N runs each; A ms vs B ms; CPU time ratio C) goal G".
// The CPU time ratio leaves out the time a process waits for a processor on a busy machine.
inline void Print(const std::string& label, const Figure& f, const std::string& goal) {
  std::printf("%s: ratio %.2f (range %.2f-%.2f, %d runs each; %.2f ms vs %.2f ms; CPU time "
              "ratio %.2f)%s%s%s\n",
              label.c_str(), f.ratio, f.low, f.high, f.runs, f.msA, f.msB, f.cpuRatio,
              goal.empty() ? "" : " goal ", goal.c_str(), f.ok ? "" : " [a run failed]");
  std::fflush(stdout);
}

// A row of the scaling table: appended to the file named by BENCH_SCALING, which bench/run
// prints at the end ("figure<TAB>size<TAB>ratio<TAB>low<TAB>high").
inline void Scale(const std::string& figure, const std::string& size, const Figure& f) {
  const char* file = std::getenv("BENCH_SCALING");
  if (!file || !*file) return;
  if (FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s\t%s\t%.2f\t%.2f\t%.2f\n", figure.c_str(), size.c_str(), f.ratio, f.low,
                 f.high);
    std::fclose(out);
  }
}

}  // namespace bench
