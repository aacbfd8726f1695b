// Clock: the one sleep and the one local-time source of the suite.
// Every retry loop (text-file slots, the log, register locks) waits through SleepMs, so tests can
// make the waits instant through the clock's seam (FaultSeam.h), or a test process can scale them
// with the environment variable SUITE_TIME_SCALE (a factor: "0" skips every wait, "0.01" makes
// 500 ms into 5 ms). Local time is the process's local time (TZ); tests may pin it through the
// same seam.
#pragma once
#include <ctime>
#include <functional>
#include <string>

namespace platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;       // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;   // 24-hour clock
};

// Pauses the program for ms milliseconds (scaled, or replaced by a test's hook).
void SleepMs(unsigned ms);
// A pause of ms that may end early: realWait gets the scaled time and returns when what it
// waits for has happened. With a test's hook, the hook stands for the whole pause.
void SleepOrWaitMs(unsigned ms, const std::function<void(unsigned scaledMs)>& realWait);

LocalTime Now();
LocalTime ToLocalTime(std::time_t t);
// Wall-clock seconds since the epoch (from Now's hook when set).
std::time_t NowEpoch();
// The seconds since the epoch of a local time.
std::time_t EpochOf(const LocalTime& lt);
// Milliseconds of a steady clock (not scaled, not hooked): for limits on another process's time.
long long MonotonicMs();


}  // namespace platform
