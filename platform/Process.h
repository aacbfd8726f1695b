// Process: starting another program with an argument vector (posix_spawn, never a shell; fork and
// exec for a child that takes another user first), waiting for it with a time limit, and ending it. Used by the settings tool to start the site generator,
// by the web-server lookup to ask the server binary for its compiled-in configuration, and by the
// tests to run the built programs. A child that a Process still owns when it goes is killed and
// reaped, so no path leaves a child behind; Detach hands a child over to live on its own.
#pragma once
#include <string>
#include <vector>

#include "platform/Ownership.h"

namespace platform {

struct ProcessOptions {
  std::string workDir;                   // empty: the current folder is inherited
  std::vector<std::string> environment;  // "NAME=value", added to or replacing inherited entries
  int stdoutFd = -1;                     // where the child's standard output goes (-1: inherited)
  int stderrFd = -1;                     // the same for its standard error
  // Standard output and error together into a pipe that TakeOutput reads (stdoutFd and stderrFd
  // are then not used).
  bool pipeOutput = false;
  // The groups, group and user the child takes, for good and with no capability, before the
  // program starts (a root process starting a program as the installation's owner); null: this
  // process's own. Such a child leaves this process's session (no controlling terminal), reads
  // /dev/null, writes to stdoutFd and stderrFd or else /dev/null, never to this process's own
  // standard files, starts in workDir (the root folder when empty) and gets only a short fixed
  // environment (PATH, LANG, the account's HOME, the time zone and the tests' switches of the suite)
  // with environment's entries.
  const Account* account = nullptr;
};

class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts program (a path; no search of PATH) with argv[0] = program and then args. The child
  // gets a process group of its own and none of this process's other open files.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const ProcessOptions& options, std::string& message);
  // Waits at most limitMs milliseconds (real time; 0: only looks). True when the child has ended.
  bool Wait(unsigned limitMs);
  // Waits at most limitMs; a child still running then is killed. Returns the child's exit status,
  // or 128 + the signal that ended it (-1 for a child that never started).
  int Finish(unsigned limitMs);
  // Kills the child's process group at once and reaps the child.
  void Kill();
  // Lets the child run on alone: this object no longer waits for it nor ends it (nor reads its
  // output: what it writes afterwards goes nowhere).
  void Detach();
  // What the child has written into the pipe of pipeOutput since the last call; never waits.
  std::string TakeOutput();

  bool Running() const { return pid_ > 0 && !ended_; }
  bool TimedOut() const { return timedOut_; }

 private:
  bool Reap(bool block);
  void Close();
  int pid_ = -1;
  int pidFd_ = -1;
  int outFd_ = -1;
  bool ended_ = false;
  bool timedOut_ = false;
  int exitCode_ = -1;
  friend int ProcessId(const Process& child);
};

// The outcome of RunProcess.
struct ProcessResult {
  bool started = false;
  bool timedOut = false;  // killed at the limit
  std::string output;     // standard output and error together
  std::string message;    // why it could not be started
};

// Runs a program to its end, at most limitMs milliseconds, and collects what it writes on
// standard output and error (options' stdoutFd and stderrFd are not used).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options, unsigned limitMs);

// The identifier of this process (the mail sender's message identifiers carry it).
long CurrentProcessId();

}  // namespace platform
