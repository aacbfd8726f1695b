// FaultSeam: the seams through which a test stands in for what a run meets: a disk that fails, a
// clock, a racing process. A program never calls the setters here; it only asks (StepFails) or
// runs what a test put in.
//
// Failing steps: makes the nth step of a kind fail, so tests can prove that a failed update leaves
// every file as it was. Steps: a write() of file content, an fsync, a rename (or the link that
// puts a new file in place), a file lock, the creation of a folder, the link of a new file under
// its name (which then fails as if somebody else had made the file), the open of a file, a read()
// of its content and the look at an open file (fstat). In process a test arms a step with
// FailNth; from outside, the environment variable SUITE_FAIL_AT=<kind>:<n> (kind one of write,
// sync, rename, lock, mkdir, create, open, read, stat) arms it for the whole run of a program, which
// then notes "fault injected: <kind> <n>" on its standard error when the step is reached. A
// negative n makes every step of the kind fail from then on.
#pragma once
#include <functional>

namespace platform {

struct LocalTime;  // Clock.h
class Process;     // Process.h

enum class FaultStep { Write, Sync, Rename, Lock, MakeDir, Create, Open, Read, Stat };

// The errno each step fails with: what a disk that fails answers (a lock: held by another).
int FaultErrno(FaultStep step);

// Arms the nth step of a kind from now on (1 = the next one); 0 disarms; a negative n arms every
// step of the kind.
void FailNth(FaultStep step, int n);
// True when this step of the kind is the one armed to fail (counts the step).
bool StepFails(FaultStep step);

// The clock: replaces the sleep of this process (every retry loop waits through it), or the
// local time; an empty function restores the real one.
void SetSleepHook(std::function<void(unsigned)> hook);
void SetNowHook(std::function<LocalTime()> hook);

// Races on lock files: StaleCheck runs between the open and the lock of RemoveStaleLock's check,
// Release between the two steps of a release. An empty function removes a seam.
enum class LockSeam { StaleCheck, Release };
void SetLockSeam(LockSeam point, std::function<void()> seam);

// false makes rewrites work as in a folder without unnamed files (named temporaries).
void SetUnnamedTemporaries(bool available);

// The process identifier of a child that a Process started (0 or less when none runs): what a
// test looks at below /proc or sends a signal to.
int ProcessId(const Process& child);

}  // namespace platform
