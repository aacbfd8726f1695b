// Lantrel's record list on a large data file: the last page against `wc -l` of the same file,
// the first page against a 30-record file of the same form, and the peak memory of a run.
// Usage: bench_lantrel <Lantrel program> <form definition Shohin.ext> <work folder>
// (bench/lantrel.sh passes them). Without arguments it does nothing. Prints figures only.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  long maxRssKb = 0;
};

Run Spawn(const std::vector<std::string>& args, const std::string& cwd, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Run run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    return run;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKb = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// The shortest time of several runs (the least disturbed by other work on the machine), and
// the largest peak memory among them.
Run Measure(const std::vector<std::string>& args, const std::string& cwd, const std::string& out) {
  std::vector<double> times;
  Run result;
  for (int i = 0; i < 15; ++i) {
    Run r = Spawn(args, cwd, out);
    times.push_back(r.ms);
    result.maxRssKb = std::max(result.maxRssKb, r.maxRssKb);
  }
  result.ms = *std::min_element(times.begin(), times.end());
  return result;
}

// Records of the sample form: key, name (Shift-JIS, with 0x5C trail bytes), price, note.
void WriteRecords(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary);
  const std::string name = "\x83\x5c\x83\x74\x83\x67\x95\x5c\x8c\x76\x8e\x5a";  // CP932 text
  std::string note(150, 'x');
  note.replace(20, 2, "\x0c\x0b");
  char key[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(key, sizeof key, "%4.4d", i);
    out << key << '\t' << name << i << '\t' << (100 + i % 900) << '\t' << note << "\r\n";
  }
}

bool Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return static_cast<bool>(in) && static_cast<bool>(out);
}

std::vector<std::string> ListArgs(const std::string& lantrel, const std::string& data, int skip) {
  return {lantrel, "/cgi/front", "dm", "", "Shohin", "tmp/out.htm", data, "Shohin", "", "", "",
          "", std::to_string(skip), "", "-0", "-0", "", "", "KS=30"};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 0;
  const std::string lantrel = argv[1], entry = argv[2], work = argv[3];
  const std::string root = work + "/root";
  for (const char* d : {"", "/Home", "/Home/vk", "/User", "/User/dm", "/User/dm/Entry",
                        "/User/dm/Data", "/Log", "/tmp"})
    mkdir((root + d).c_str(), 0755);
  { std::ofstream(root + "/Home/vk/SetupX.dat", std::ios::binary) << "ROOT\t" << root << "\r\n"; }
  if (!Copy(entry, root + "/User/dm/Entry/Shohin.ext")) {
    std::fprintf(stderr, "bench_lantrel: cannot copy %s\n", entry.c_str());
    return 1;
  }
  const std::string big = root + "/User/dm/Data/Big.dat";
  WriteRecords(big, 100000);
  WriteRecords(root + "/User/dm/Data/Small.dat", 30);
  struct stat st {};
  stat(big.c_str(), &st);
  const std::string cwd = root + "/Home/vk", sink = work + "/stdout.txt";

  Run wc = Measure({"/usr/bin/wc", "-l", big}, "", sink);
  Run last = Measure(ListArgs(lantrel, "Big.dat", 99970), cwd, sink);
  Run firstBig = Measure(ListArgs(lantrel, "Big.dat", 0), cwd, sink);
  Run firstSmall = Measure(ListArgs(lantrel, "Small.dat", 0), cwd, sink);
  long peak = std::max({last.maxRssKb, firstBig.maxRssKb, firstSmall.maxRssKb});

  std::printf("lantrel: data file of 100,000 records, %.1f MB\n", st.st_size / 1e6);
  std::printf("lantrel: last page (skip 99,970) %.2f ms vs wc -l %.2f ms: ratio %.2f (goal <= 1.5)\n",
              last.ms, wc.ms, last.ms / wc.ms);
  std::printf("lantrel: first page, 100,000 records %.2f ms vs 30 records %.2f ms: ratio %.2f "
              "(goal <= 1.2)\n",
              firstBig.ms, firstSmall.ms, firstBig.ms / firstSmall.ms);
  std::printf("lantrel: peak memory of a run %.1f MB (goal <= 8 MB)\n", peak / 1024.0);
  return 0;
}
