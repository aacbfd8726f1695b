// Starting programs: argument vectors without a shell, working folder and environment, exit
// status, time limits that kill, children that never outlive their Process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Clock.h"
#include "platform/FaultSeam.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;

namespace {

// True once the process is gone or a zombie left to whoever reaps orphans (bounded wait).
bool GoneWithin(long pid, unsigned limitMs) {
  const long long deadline = MonotonicMs() + limitMs;
  for (;;) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0)) return true;
    if (MonotonicMs() > deadline) return false;
    SleepMs(10);
  }
}

}  // namespace

TEST(Process, ExitStatusOfTheProgram) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"/bin/true", {}, 0},
      {"/bin/false", {}, 1},
      {"/bin/sh", {"-c", "exit 7"}, 7},
      {"/bin/sh", {"-c", "kill -KILL $$"}, 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    Process p;
    std::string message;
    ASSERT_TRUE(p.Start(c.program, c.args, {}, message)) << c.program;
    EXPECT_EQ(p.Finish(10000), c.code) << c.program << " " << (c.args.empty() ? "" : c.args.back());
    EXPECT_FALSE(p.TimedOut()) << c.program;
  }
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
  // No shell sees them: blanks, quotes, "$", ";" and Shift-JIS bytes pass unchanged.
  ProcessResult r = RunProcess("/usr/bin/printf", {"%s|", "a b", "$HOME", "'q'\"", ";ls", "ソ表", ""}, {}, 10000);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, "a b|$HOME|'q'\"|;ls|ソ表||");
}

TEST(Process, WorkingFolderAndEnvironment) {
  ScratchDir dir;
  ProcessOptions o;
  o.workDir = dir.path();
  EXPECT_EQ(RunProcess("/bin/pwd", {}, o, 10000).output, dir.path() + "\n");
  o.workDir.clear();
  o.environment = {"SUITE_PROCESS_TEST=1", "HOME=/nowhere"};
  std::string env = RunProcess("/usr/bin/env", {}, o, 10000).output;
  EXPECT_NE(env.find("\nSUITE_PROCESS_TEST=1\n"), std::string::npos);
  // A given entry replaces the inherited one of its name.
  EXPECT_NE(env.find("HOME=/nowhere\n"), std::string::npos);
  EXPECT_EQ(env.find("HOME=/nowhere\n"), env.rfind("HOME="));
}

TEST(Process, WhatCannotStartSaysSo) {
  ScratchDir dir;
  Process p;
  std::string message;
  EXPECT_FALSE(p.Start(dir / "none", {}, {}, message));
  EXPECT_EQ(message.rfind("Cannot Start : " + dir / "none", 0), 0u) << message;
  EXPECT_FALSE(p.Running());
  ProcessOptions o;
  o.workDir = dir / "missing";
  message.clear();
  EXPECT_FALSE(p.Start("/bin/true", {}, o, message));
  EXPECT_FALSE(message.empty());
  ProcessResult r = RunProcess(dir / "none", {}, {}, 1000);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.message.empty());
}

TEST(Process, TimeLimitKillsTheProgramAndItsChildren) {
  Process p;
  std::string message;
  ASSERT_TRUE(p.Start("/bin/sleep", {"30"}, {}, message));
  long long start = MonotonicMs();
  EXPECT_FALSE(p.Wait(0));
  EXPECT_FALSE(p.Wait(50));
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.Finish(50), 128 + SIGKILL);
  EXPECT_TRUE(p.TimedOut());
  EXPECT_FALSE(p.Running());
  EXPECT_LT(MonotonicMs() - start, 10000);

  // A shell that waits for a child of its own: the limit ends both.
  ProcessResult r = RunProcess("/bin/sh", {"-c", "sleep 30 & echo $!; wait"}, {}, 300);
  EXPECT_TRUE(r.timedOut);
  long grandchild = std::atol(r.output.c_str());
  ASSERT_GT(grandchild, 0) << r.output;
  EXPECT_TRUE(GoneWithin(grandchild, 10000));
}

TEST(Process, AChildEndsWithItsProcessUnlessDetached) {
  long pid = 0;
  {
    Process p;
    std::string message;
    ASSERT_TRUE(p.Start("/bin/sleep", {"30"}, {}, message));
    pid = platform::ProcessId(p);
  }
  // Killed and reaped: nothing of it is left.
  EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0);
  {
    Process p;
    std::string message;
    ASSERT_TRUE(p.Start("/bin/sleep", {"30"}, {}, message));
    pid = platform::ProcessId(p);
    p.Detach();
    EXPECT_FALSE(p.Running());
  }
  EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0);
  kill(static_cast<pid_t>(pid), SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
}

TEST(Process, OutputOfAnySizeAndNoOpenFilesInherited) {
  ProcessResult big = RunProcess("/usr/bin/head", {"-c", "1000000", "/dev/zero"}, {}, 30000);
  EXPECT_EQ(big.output.size(), 1000000u);
  // A file this process holds open (and might hold a lock on) does not reach the child.
  ScratchDir dir;
  int fd = open((dir / "held").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 100), 100);
  std::string fds = RunProcess("/bin/ls", {"/proc/self/fd"}, {}, 10000).output;
  close(100);
  close(fd);
  EXPECT_EQ(fds.find("100"), std::string::npos) << fds;
}

TEST(Process, CurrentProcessId) { EXPECT_EQ(CurrentProcessId(), static_cast<long>(getpid())); }
