// Benchmark: one change of a record in a register of 100,000 records, against sorting the same
// file with `LC_ALL=C sort -f`. Prints the two times and their ratio (goal: at most 1.0).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/pgTextDB.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  char dirTemplate[] = "/tmp/bench-textdb-XXXXXX";
  std::string dir = mkdtemp(dirTemplate);
  std::string path = dir + "/Members.dat";
  {
    std::ofstream out(path, std::ios::binary);
    char line[256];
    for (int i = 1; i <= records; ++i) {
      int n = std::snprintf(line, sizeof line,
                            "%4.4d\tニックネーム%d\tpw%d\tmember%d@example.com\t1\t5\t127.0.0.1\t"
                            "2026/12/16\tコメント\r\n",
                            i, i, i, i);
      out.write(line, n);
    }
  }
  double best = 1e9, sortBest = 1e9;
  for (int round = 0; round < 3; ++round) {
    foundation::TextSlots slots;
    foundation::TextDB db(slots);
    db.SetTextDBCount(1);
    std::string message;
    db.InitialTextDB(1, 1, 1, path, message);
    char key[16];
    std::snprintf(key, sizeof key, "%4.4d", records / 2);
    auto start = std::chrono::steady_clock::now();
    bool ok = db.UpdateTextDB(1, foundation::kDbChange, 0, key,
                              std::string(key) + "\t変更" + std::to_string(round), message);
    best = std::min(best, Seconds(start));
    if (!ok) {
      std::fprintf(stderr, "update failed\n");
      return 1;
    }
    start = std::chrono::steady_clock::now();
    std::string cmd = "LC_ALL=C sort -f '" + path + "' > '" + dir + "/sorted.dat'";
    if (std::system(cmd.c_str()) != 0) return 1;
    sortBest = std::min(sortBest, Seconds(start));
  }
  std::printf("textdb: UpdateTextDB change on %d records: %.3f s; sort -f: %.3f s; ratio %.2f (goal <= 1.0)\n",
              records, best, sortBest, best / sortBest);
  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
