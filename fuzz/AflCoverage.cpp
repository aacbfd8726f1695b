// The fuzzer's coverage map, fed by GCC's own tracing: the fuzzing build compiles every unit with
// -fsanitize-coverage=trace-pc, which calls this at the start of each basic block, and this
// counts the edge from the previous block into AFL++'s shared map (its runtime sets up the map,
// the fork server and the persistent loop). GCC's tracing keeps the CP932 literals of the
// programs, which clang's exec charset cannot.
#include <cstdint>

extern "C" {
extern unsigned char* __afl_area_ptr;
extern __thread uint16_t __afl_prev_loc[];  // the runtime clears it between inputs

__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void
__sanitizer_cov_trace_pc() {
  // The block's place in the map: its call address, spread over the map's 64 KiB.
  uint64_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uint16_t block = static_cast<uint16_t>((pc * 0x9E3779B97F4A7C15ull) >> 48);
  __afl_area_ptr[block ^ __afl_prev_loc[0]]++;
  __afl_prev_loc[0] = block >> 1;
}
}
