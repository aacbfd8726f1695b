// Benchmark of the keyed registers, both sides as whole processes started the same way:
// - one change of a record in a register of N records (this program started again with
//   "change"), against `LC_ALL=C sort -f` of the same file, run by run in turn; the median
//   ratio with its range, at 10,000, 100,000 and 1,000,000 records; against a durable copy of
//   the same file (`dd bs=4M conv=fdatasync`) at 100,000 and 1,000,000; and the peak memory of
//   the change at 1,000,000 records;
// - "bench_textdb load [WRITERS CHANGES]" (bench/load.sh runs it): 32 writers making 100
//   changes each on one register, all at once: the records lost and duplicated, and the changes
//   that gave up (by their message).
// Figures only: nothing passes or fails here.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/pgTextDB.h"

extern char** environ;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// Starts argv (output to outPath when given) and waits for it: wall time and peak memory.
Run Spawn(const std::vector<std::string>& args, const std::string& outPath = std::string(),
          const char* extraEnv = nullptr) {
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (!extraEnv || std::strncmp(*e, "LC_ALL=", 7) != 0) envp.push_back(*e);
  if (extraEnv) envp.push_back(const_cast<char*>(extraEnv));
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outPath.empty())
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  Run r;
  pid_t pid;
  double start = Now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.seconds = Now() - start;
    r.peakKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

std::string Self() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "bench_textdb";
}

void MakeRegister(const std::string& path, int records) {
  FILE* out = std::fopen(path.c_str(), "wb");
  for (int i = 1; i <= records; ++i)
    std::fprintf(out,
                 "%4.4d\tニックネーム%d\tpw%d\tmember%d@example.com\t1\t5\t127.0.0.1\t"
                 "2026/12/16\tコメント\r\n",
                 i, i, i, i);
  std::fclose(out);
}

// The child side: one change of one record, as a program run makes it.
int Change(const std::string& path, const std::string& key, const std::string& text) {
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(1);
  std::string message;
  db.InitialTextDB(1, 1, 1, path, message);
  return db.UpdateTextDB(1, foundation::kDbChange, 0, key, key + "\t" + text, message) ? 0 : 1;
}

// The child side of the load: adds records of its own to one register, one change each; prints
// how many gave up, how many of them on the lock ("Cannot Open LockFile", busy), and their keys.
int Writer(const std::string& path, int writer, int changes) {
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(1);
  std::string message;
  db.InitialTextDB(1, 1, 1, path, message);
  int gaveUp = 0, onLock = 0;
  std::string keys;
  for (int i = 0; i < changes; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%4.4d", writer * changes + i + 1);
    if (!db.UpdateTextDB(1, foundation::kDbAddOrChange, 0, key,
                         std::string(key) + "\twriter" + std::to_string(writer), message)) {
      ++gaveUp;
      keys += std::string(" ") + key;
      if (message.find("LockFile") != std::string::npos ||
          message.find("Ｂｕｓｙ") != std::string::npos)
        ++onLock;
    }
  }
  std::printf("%d %d%s\n", gaveUp, onLock, keys.c_str());
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One side of a pair: its arguments, where its standard output goes, an environment entry.
struct Command {
  std::vector<std::string> args;
  std::string out;
  const char* env = nullptr;
};

struct Pairs {
  std::vector<double> a, b, ratio;
  long peakKbA = 0;
  bool ok = true;
};

// runs pairs of a and b, the side that goes first changing from pair to pair, after one pair
// that warms the caches and is not kept.
Pairs RunPairs(const Command& a, const Command& b, int runs) {
  Pairs p;
  for (int run = 0; run < runs + 1 && p.ok; ++run) {
    Run ra, rb;
    if (run % 2) {
      rb = Spawn(b.args, b.out, b.env);
      ra = Spawn(a.args, a.out, a.env);
    } else {
      ra = Spawn(a.args, a.out, a.env);
      rb = Spawn(b.args, b.out, b.env);
    }
    p.ok = ra.ok && rb.ok;
    if (run == 0) continue;
    p.a.push_back(ra.seconds);
    p.b.push_back(rb.seconds);
    p.ratio.push_back(ra.seconds / rb.seconds);
    p.peakKbA = std::max(p.peakKbA, ra.peakKb);
  }
  return p;
}

void PrintPairs(const char* what, int records, const Pairs& p, const char* goal) {
  if (!p.ok || p.ratio.empty()) {
    std::printf("textdb: a run failed at %d records (%s)\n", records, what);
    return;
  }
  std::printf("textdb: UpdateTextDB change on %d records vs %s: %.3f s vs %.3f s; ratio %.2f "
              "(range %.2f-%.2f, %zu runs; goal %s)\n",
              records, what, Median(p.a), Median(p.b), Median(p.ratio),
              *std::min_element(p.ratio.begin(), p.ratio.end()),
              *std::max_element(p.ratio.begin(), p.ratio.end()), p.ratio.size(), goal);
  std::fflush(stdout);
}

// A change of one record against `LC_ALL=C sort -f` of the register, and against a durable copy
// of it (`dd bs=4M conv=fdatasync`: a change must read, rewrite and sync the whole register, so
// that is its floor); with BENCH_TEXTDB_BEFORE naming another build's bench_textdb, also
// against that build's change of the same register.
void Compare(const std::string& dir, int records, int runs, bool showMemory) {
  const std::string path = dir + "/Members.dat", sorted = dir + "/sorted.dat",
                    copy = dir + "/copy.dat";
  MakeRegister(path, records);
  char key[16];
  std::snprintf(key, sizeof key, "%4.4d", records / 2);
  const std::string self = Self();
  const Command change{{self, "change", path, key, "変更"}, ""};
  const Command sort{{"sort", "-f", path}, sorted, "LC_ALL=C"};
  const Command dd{{"dd", "if=" + path, "of=" + copy, "bs=4M", "conv=fdatasync", "status=none"}, ""};
  const Pairs bySort = RunPairs(change, sort, runs);
  // The goal is read against the durable copy, the floor of a change; sort -f stands beside it.
  PrintPairs("LC_ALL=C sort -f", records, bySort, "none (see dd)");
  if (records < 100000) return;
  const Pairs byCopy = RunPairs(change, dd, runs);
  PrintPairs("dd bs=4M conv=fdatasync", records, byCopy, "<= 1.2");
  if (const char* before = std::getenv("BENCH_TEXTDB_BEFORE")) {
    const Command old{{before, "change", path, key, "変更"}, ""};
    PrintPairs("the build before", records, RunPairs(change, old, runs), "<= 1");
  }
  if (showMemory) {
    long fileKb = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      fileKb = std::ftell(f) / 1024;
      std::fclose(f);
    }
    const long peakKb = std::max(bySort.peakKbA, byCopy.peakKbA);
    std::printf("textdb: peak memory of the change on %d records: %.1f MB, %.2f times the "
                "file (%.1f MB) (goal < 16 MB)\n",
                records, peakKb / 1024.0, fileKb ? double(peakKb) / fileKb : 0.0,
                fileKb / 1024.0);
  }
}

void Load(const std::string& dir, int writers, int changes) {
  const std::string path = dir + "/Load.dat";
  MakeRegister(path, 0);
  std::vector<pid_t> pids;
  std::vector<std::string> outs;
  const std::string self = Self();
  double start = Now();
  for (int w = 0; w < writers; ++w) {
    outs.push_back(dir + "/writer" + std::to_string(w) + ".out");
    std::vector<std::string> args{self, "writer", path, std::to_string(w), std::to_string(changes)};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outs.back().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0)
      pids.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
  }
  int failedWriters = writers - static_cast<int>(pids.size());
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWriters;
  }
  double seconds = Now() - start;
  // A change that gave up is not expected in the register; every other one is, once.
  std::vector<int> gaveUpKey(static_cast<size_t>(writers) * changes + 1, 0);
  int gaveUp = 0, onLock = 0;
  for (const std::string& out : outs) {
    if (FILE* f = std::fopen(out.c_str(), "r")) {
      int n = 0, l = 0, key = 0;
      if (std::fscanf(f, "%d %d", &n, &l) == 2) {
        gaveUp += n;
        onLock += l;
        while (std::fscanf(f, "%d", &key) == 1)
          if (key >= 1 && key <= writers * changes) gaveUpKey[static_cast<size_t>(key)] = 1;
      }
      std::fclose(f);
    }
  }
  std::vector<int> seen(static_cast<size_t>(writers) * changes + 1, 0);
  long lines = 0, strange = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) {
      ++lines;
      int key = 0, writer = -1;
      if (std::sscanf(buf, "%d\twriter%d", &key, &writer) == 2 && key >= 1 &&
          key <= writers * changes && writer == (key - 1) / changes)
        ++seen[static_cast<size_t>(key)];
      else
        ++strange;
    }
    std::fclose(f);
  }
  long lost = 0, duplicated = strange;
  for (size_t k = 1; k < seen.size(); ++k) {
    if (seen[k] == 0 && !gaveUpKey[k]) ++lost;
    if (seen[k] > 1) duplicated += seen[k] - 1;
  }
  std::printf("load: register, %d writers x %d changes at once: %ld records lost, %ld duplicated, "
              "%d changes gave up (%d on the lock), %d writers failed; %ld of %d records kept, "
              "%.1f s (goal: 0 gave up)\n",
              writers, changes, lost, duplicated, gaveUp, onLock, failedWriters, lines,
              writers * changes, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "change") == 0) return Change(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "writer") == 0)
    return Writer(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  char dirTemplate[] = "/tmp/bench-textdb-XXXXXX";
  std::string dir = mkdtemp(dirTemplate);
  if (argc >= 2 && std::strcmp(argv[1], "load") == 0) {
    // bench_textdb load [writers changes]
    Load(dir, argc >= 3 ? std::atoi(argv[2]) : 32, argc >= 4 ? std::atoi(argv[3]) : 100);
  } else {
    // bench_textdb [records...]: the sizes to compare (all three when none is given).
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};
    // BENCH_RUNS pairs of runs, as the other benchmarks take (9 without it); a run of 1,000,000
    // records takes a quarter of a second or more, so that size takes at most 9.
    const char* runsText = std::getenv("BENCH_RUNS");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 9;
    for (int records : sizes) Compare(dir, records, records >= 1000000 ? std::min(runs, 9) : runs, records >= 1000000);
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
