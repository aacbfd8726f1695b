// bench_compare: the common measure of bench/Compare.h for the shell benchmarks.
// Usage:
//   bench_compare [-n runs] [-g goal] [-s figure:size] [-m] LABEL
//     [-C dir] [-o file] [-p shell-command] -- PROGRAM ARGS...
//     --vs [-C dir] [-o file] [-p shell-command] -- PROGRAM ARGS...
// -n pairs of runs (default 9); -g the goal text printed behind the figure; -s appends a row of
// the scaling table (BENCH_SCALING); -m prints the peak memory of the first side as well.
// Per side: -C the folder it runs in, -o the file its standard output goes to, -p a shell
// command run untimed before each of its runs. Prints one line; exit code 0 unless misused.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Compare.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: bench_compare [-n runs] [-g goal] [-s figure:size] [-m] LABEL "
                       "[-C dir] [-o file] [-p cmd] -- A... --vs [-C dir] [-o file] [-p cmd] -- B...\n");
  return 2;
}

// Side options up to "--", then the program and its arguments up to "--vs" or the end.
bool ParseSide(int argc, char** argv, int& i, bench::Side& side) {
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) return false;
    if (!std::strcmp(argv[i], "-C")) side.cwd = argv[++i];
    else if (!std::strcmp(argv[i], "-o")) side.out = argv[++i];
    else if (!std::strcmp(argv[i], "-p")) side.before = argv[++i];
    else return false;
  }
  if (i >= argc) return false;
  for (++i; i < argc && std::strcmp(argv[i], "--vs") != 0; ++i) side.argv.push_back(argv[i]);
  return !side.argv.empty();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  std::string goal, scale;
  bool memory = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (!std::strcmp(argv[i], "-m")) {
      memory = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (!std::strcmp(argv[i], "-n")) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "-g")) goal = argv[++i];
    else if (!std::strcmp(argv[i], "-s")) scale = argv[++i];
    else return Usage();
  }
  if (i >= argc) return Usage();
  const std::string label = argv[i++];
  bench::Side a, b;
  if (!ParseSide(argc, argv, i, a) || i >= argc) return Usage();
  ++i;  // "--vs"
  if (!ParseSide(argc, argv, i, b)) return Usage();
  const bench::Figure f = bench::Compare(a, b, runs);
  bench::Print(label, f, goal);
  if (memory) std::printf("%s: peak memory %.1f MB\n", label.c_str(), f.peakKbA / 1024.0);
  if (!scale.empty()) {
    const size_t colon = scale.rfind(':');
    bench::Scale(scale.substr(0, colon), colon == std::string::npos ? "" : scale.substr(colon + 1), f);
  }
  return 0;
}
