// The local time of the suite when no test has set a clock: it moves with the system's clock, so
// a long run's trace and send-log times go on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/Clock.h"
#include "platform/FaultSeam.h"

using namespace platform;

// A wait in real time: the clock itself is what this test looks at.
TEST(Clock, NowMovesWithTheSystemClock) {
  SetNowHook(nullptr);
  const std::time_t firstSystem = std::time(nullptr);
  const LocalTime first = Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const std::time_t secondSystem = std::time(nullptr);
  const LocalTime second = Now();
  EXPECT_GT(EpochOf(second), EpochOf(first));
  EXPECT_LE(std::llabs(static_cast<long long>(EpochOf(first) - firstSystem)), 1);
  EXPECT_LE(std::llabs(static_cast<long long>(EpochOf(second) - secondSystem)), 1);
}
