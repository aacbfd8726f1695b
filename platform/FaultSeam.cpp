/*
 * Keeps, for each kind of step, a countdown to a failure, armed by FailNth or, when the state is
 * first used, from SUITE_FAIL_AT. StepFails counts down on each call and answers true on the step
 * that reaches zero, or on every call while the count is negative. Only faults armed from the
 * environment are noted on standard error.
 */
#include "platform/FaultSeam.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The order matches FaultStep, whose value indexes every array here.
const char* const kNames[] = {"write", "sync", "rename", "lock", "mkdir",
                              "create", "open", "read", "stat"};
constexpr int kKinds = 9;

struct Armed {
  int left[kKinds] = {};
  int nth[kKinds] = {};
  bool noted[kKinds] = {};
  bool fromEnvironment = false;
  Armed() {
    const char* at = std::getenv("SUITE_FAIL_AT");
    if (!at) return;
    std::string text = at;
    size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    for (int k = 0; k < kKinds; ++k)
      if (text.compare(0, colon, kNames[k]) == 0) {
        // atoi gives 0 for text that is no number, which leaves the kind disarmed.
        left[k] = nth[k] = std::atoi(text.c_str() + colon + 1);
        fromEnvironment = true;
      }
  }
};

Armed& State() {
  static Armed armed;
  return armed;
}

}  // namespace

int FaultErrno(FaultStep step) {
  switch (step) {
    case FaultStep::Write:
      return ENOSPC;
    case FaultStep::Lock:
      return EWOULDBLOCK;
    case FaultStep::Create:
      return EEXIST;
    default:
      return EIO;
  }
}

void FailNth(FaultStep step, int n) {
  int k = static_cast<int>(step);
  State().left[k] = State().nth[k] = n;
}

bool StepFails(FaultStep step) {
  Armed& a = State();
  int k = static_cast<int>(step);
  if (a.left[k] < 0) {  // every step
    if (a.fromEnvironment && !a.noted[k]) std::fprintf(stderr, "fault injected: %s every step\n", kNames[k]);
    a.noted[k] = true;
    return true;
  }
  // Example: after FailNth(Write, 3), the first two calls count down to 1 and pass, the third
  // reaches 0 and fails, and later calls see 0 and pass.
  if (a.left[k] <= 0 || --a.left[k] != 0) return false;
  if (a.fromEnvironment) std::fprintf(stderr, "fault injected: %s %d\n", kNames[k], a.nth[k]);
  return true;
}

}  // namespace platform
