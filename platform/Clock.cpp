/*
 * Routes every sleep and every reading of local time through hooks that a test may set; otherwise
 * sleeps are scaled by a factor read once from the environment. SleepMs and SleepOrWaitMs both
 * hand the hook the unscaled milliseconds, and without a hook they multiply by the factor, so a
 * factor of 0 skips the wait. Now caches the calendar fields per thread for the current second,
 * and NowEpoch turns a hooked local time back into epoch seconds through EpochOf.
 */
#include "platform/Clock.h"

#include "platform/FaultSeam.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {
std::function<void(unsigned)>& SleepHook() {
  static std::function<void(unsigned)> hook;
  return hook;
}
std::function<LocalTime()>& NowHook() {
  static std::function<LocalTime()> hook;
  return hook;
}
// Read once per process: an unset, empty, unparsable or negative value gives 1.0.
double TimeScale() {
  static const double scale = [] {
    const char* v = std::getenv("SUITE_TIME_SCALE");
    if (!v || !*v) return 1.0;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    return (end != v && d >= 0) ? d : 1.0;
  }();
  return scale;
}
}  // namespace

void SleepMs(unsigned ms) {
  if (SleepHook()) {
    SleepHook()(ms);
    return;
  }
  double scaled = ms * TimeScale();
  if (scaled <= 0) return;
  // Sleeping in microseconds keeps waits below a millisecond: 50 ms at a factor of 0.01 sleeps 500
  // µs.
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(scaled * 1000)));
}

void SleepOrWaitMs(unsigned ms, const std::function<void(unsigned)>& realWait) {
  if (SleepHook()) {
    SleepHook()(ms);
    return;
  }
  double scaled = ms * TimeScale();
  // A scaled pause under 1 ms would reach realWait as 0 after the cast, so it is slept instead;
  // SleepMs gets the unscaled ms because it applies the factor itself.
  if (scaled < 1) {
    if (scaled > 0) SleepMs(ms);
    return;
  }
  realWait(static_cast<unsigned>(scaled));
}

void SetSleepHook(std::function<void(unsigned)> hook) { SleepHook() = std::move(hook); }

LocalTime ToLocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  return lt;
}

LocalTime Now() {
  if (NowHook()) return NowHook()();
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The calendar fields change once a second, and a trace asks for them for each of its lines.
  thread_local std::time_t fieldsOf = static_cast<std::time_t>(-1);
  thread_local LocalTime fields;
  if (t != fieldsOf) {
    fields = ToLocalTime(t);
    fieldsOf = t;
  }
  return fields;
}

void SetNowHook(std::function<LocalTime()> hook) { NowHook() = std::move(hook); }

std::time_t NowEpoch() {
  if (!NowHook()) return std::time(nullptr);
  return EpochOf(NowHook()());
}

std::time_t EpochOf(const LocalTime& lt) {
  std::tm tm{};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  // -1 lets mktime decide daylight saving from the process's time zone.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

long long MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
