// Lantrel's record list on large data files: the last page against `wc -l` of the same file at
// 10,000, 100,000 and 1,000,000 records (rows of the scaling table), the first page of 100,000
// records against a 30-record file of the same form, and the peak memory of a run.
// Usage: bench_lantrel <Lantrel program> <form definition Shohin.ext> <work folder>
// (bench/lantrel.sh passes them). Without arguments it does nothing. Prints figures only.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Compare.h"

namespace {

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
  const std::string cwd = root + "/Home/vk", sink = work + "/stdout.txt";
  const int runs = std::getenv("BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("BENCH_RUNS"))) : 9;
  auto lantrel_side = [&](const std::string& data, int skip) {
    bench::Side s;
    s.argv = ListArgs(lantrel, data, skip);
    s.cwd = cwd;
    s.out = sink;
    return s;
  };
  WriteRecords(root + "/User/dm/Data/Small.dat", 30);
  long peakKb = 0;
  for (int records : {10000, 100000, 1000000}) {
    const std::string name = "Big" + std::to_string(records) + ".dat";
    const std::string big = root + "/User/dm/Data/" + name;
    WriteRecords(big, records);
    struct stat st {};
    stat(big.c_str(), &st);
    bench::Side wc;
    wc.argv = {"wc", "-l", big};
    wc.out = sink;
    char label[160];
    std::snprintf(label, sizeof label, "lantrel last page of %d records (%.1f MB) / wc -l", records,
                  st.st_size / 1e6);
    bench::Figure last = bench::Compare(lantrel_side(name, records - 30), wc, runs);
    const char* goal = records == 100000 ? "<= 1.15" : records == 1000000 ? "<= 1.1" : "";
    bench::Print(label, last, goal);
    bench::Scale("lantrel last page / wc -l", std::to_string(records), last);
    peakKb = std::max(peakKb, last.peakKbA);
    if (records == 100000) {
      bench::Figure first = bench::Compare(lantrel_side(name, 0), lantrel_side("Small.dat", 0), runs);
      bench::Print("lantrel first page, 100,000 records / 30 records", first, "<= 1.1");
      peakKb = std::max(peakKb, first.peakKbA);
    }
    std::remove(big.c_str());
  }
  std::printf("lantrel: peak memory of a run %.1f MB (goal <= 4 MB)\n", peakKb / 1024.0);
  return 0;
}
