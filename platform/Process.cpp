#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/Clock.h"
#include "platform/FaultSeam.h"

extern char** environ;

namespace platform {
namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The inherited environment with the caller's entries added, an entry of the same name replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || NameOf(x) == NameOf(entry);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// posix_spawn with the options; answers 0 or the error number.
int Spawn(const std::string& program, char* const argv[], char* const envp[], const ProcessOptions& options,
          pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
  if (options.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stderrFd, 2);
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
  // Open files (and the flock locks on them) stay with this process.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// The whole environment of a program started as another user: a short fixed list, so that
// nothing of the starter's reaches it; the time zone and the suite's own switches of the tests
// and sanitizers pass on, and then the caller's entries.
std::vector<std::string> OwnerEnvironment(const Account& account, const std::vector<std::string>& extra) {
  std::vector<std::string> out = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + account.home};
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e, name = NameOf(entry);
    if (name == "TZ" || name == "SUITE_TIME_SCALE" || name == "SUITE_FAIL_AT" || name == "ASAN_OPTIONS" ||
        name == "UBSAN_OPTIONS" || name == "LSAN_OPTIONS")
      out.push_back(entry);
  }
  for (const auto& x : extra) {
    for (auto it = out.begin(); it != out.end();) it = NameOf(*it) == NameOf(x) ? out.erase(it) : it + 1;
    out.push_back(x);
  }
  return out;
}

// fork and exec for a child that takes the account for good first: a session of its own with
// no controlling terminal, /dev/null for its input (and for its output where the caller gives
// none), the account's groups, group and user with no capability (DropToAccount), its working
// folder entered as that user (the root folder when none is given), none of this process's
// other open files. Only calls that are sound in a child of a process with threads run between
// fork and exec. Answers the child, or -1 with errno; a failure in the child before its program
// starts comes back through a pipe.
pid_t StartAs(const std::string& program, char* const argv[], char* const envp[], const ProcessOptions& options) {
  const Account& account = *options.account;
  const char* workDir = options.workDir.empty() ? "/" : options.workDir.c_str();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    // Output into a pipe that its starter has stopped reading fails with an error, and the
    // program goes on to its end.
    signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (setsid() < 0 || null < 0 || dup2(options.stdoutFd >= 0 ? options.stdoutFd : null, 1) < 0 ||
        dup2(options.stderrFd >= 0 ? options.stderrFd : null, 2) < 0 || dup2(null, 0) < 0) {
      error = errno;
    } else if ((error = DropToAccount(account)) != 0) {
    } else if (chdir(workDir) != 0) {
      error = errno;
    } else {
      // Open files (and the flock locks on them) stay with this process.
      if (report[1] > 3) syscall(SYS_close_range, 3, report[1] - 1, 0);
      syscall(SYS_close_range, report[1] + 1, ~0U, 0);
      execve(program.c_str(), argv, envp);
      error = errno;
    }
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  const int forkError = errno;
  close(report[1]);
  int error = 0;
  ssize_t n = -1;
  if (pid > 0) {
    do {
      n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
  }
  close(report[0]);
  if (pid < 0) {
    errno = forkError;
    return -1;
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    waitpid(pid, nullptr, 0);
    errno = error;
    return -1;
  }
  return pid;
}

int PollMs(long long left) { return left > INT_MAX ? INT_MAX : static_cast<int>(left); }

}  // namespace

Process::~Process() {
  if (Running()) Kill();
  Close();
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (Running()) Kill();
    Close();
    pid_ = other.pid_;
    pidFd_ = other.pidFd_;
    outFd_ = other.outFd_;
    other.outFd_ = -1;
    ended_ = other.ended_;
    timedOut_ = other.timedOut_;
    exitCode_ = other.exitCode_;
    other.pid_ = -1;
    other.pidFd_ = -1;
  }
  return *this;
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args,
                    const ProcessOptions& options, std::string& message) {
  if (Running()) Kill();
  Close();
  pid_ = -1;
  ended_ = timedOut_ = false;
  exitCode_ = -1;

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<std::string> envStore =
      options.account ? OwnerEnvironment(*options.account, options.environment) : Environment(options.environment);
  std::vector<char*> argv = Pointers(argStore), envp = Pointers(envStore);
  pid_t pid = -1;
  int rc = 0;
  ProcessOptions o = options;
  int out[2] = {-1, -1};
  if (options.pipeOutput) {
    if (pipe2(out, O_CLOEXEC) != 0) {
      message = "Cannot Start : " + program + " (" + std::strerror(errno) + ")";
      return false;
    }
    o.stdoutFd = o.stderrFd = out[1];
  }
  if (options.account) {
    pid = StartAs(program, argv.data(), envp.data(), o);
    if (pid < 0) rc = errno;
  } else {
    rc = Spawn(program, argv.data(), envp.data(), o, pid);
  }
  if (out[1] >= 0) close(out[1]);
  if (rc != 0 && out[0] >= 0) close(out[0]);
  if (rc == 0 && out[0] >= 0) {
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    outFd_ = out[0];
  }
  if (rc != 0) {
    message = "Cannot Start : " + program + " (" + std::strerror(rc) + ")";
    return false;
  }
  pid_ = pid;
  // A descriptor (close-on-exec) that becomes readable when the child ends; -1 on an old kernel,
  // and Wait then polls.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

bool Process::Reap(bool block) {
  if (pid_ <= 0 || ended_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  ended_ = true;
  exitCode_ = r == pid_ ? StatusCode(status) : -1;
  return true;
}

bool Process::Wait(unsigned limitMs) {
  if (Reap(false)) return true;
  const long long deadline = MonotonicMs() + limitMs;
  for (;;) {
    long long left = deadline - MonotonicMs();
    if (left <= 0) return Reap(false);
    if (pidFd_ >= 0) {
      pollfd p{pidFd_, POLLIN, 0};
      if (poll(&p, 1, PollMs(left)) < 0 && errno != EINTR) SleepMs(10);
    } else {
      SleepMs(left < 10 ? static_cast<unsigned>(left) : 10);
    }
    if (Reap(false)) return true;
  }
}

int Process::Finish(unsigned limitMs) {
  if (!Wait(limitMs)) {
    timedOut_ = true;
    Kill();
  }
  return exitCode_;
}

void Process::Kill() {
  if (!Running()) return;
  // The child leads its own group: its own children go with it.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  Reap(true);
}

void Process::Detach() {
  Close();
  pid_ = -1;
  ended_ = false;
}

void Process::Close() {
  if (pidFd_ >= 0) close(pidFd_);
  pidFd_ = -1;
  if (outFd_ >= 0) close(outFd_);
  outFd_ = -1;
}

std::string Process::TakeOutput() {
  std::string out;
  char buf[4096];
  ssize_t n;
  while (outFd_ >= 0 && ((n = read(outFd_, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options, unsigned limitMs) {
  ProcessResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.message = std::string("Cannot Start : ") + program + " (" + std::strerror(errno) + ")";
    return result;
  }
  ProcessOptions o = options;
  o.stdoutFd = o.stderrFd = fds[1];
  Process child;
  result.started = child.Start(program, args, o, result.message);
  close(fds[1]);
  if (!result.started) {
    close(fds[0]);
    return result;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const long long deadline = MonotonicMs() + limitMs;
  bool open = true;
  char buf[8192];
  for (;;) {
    while (open) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        result.output.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
      } else if (errno == EAGAIN) {
        break;
      }
    }
    long long left = deadline - MonotonicMs();
    if (!open) {
      // Everything written is in; the end of the child is all that remains.
      child.Finish(left > 0 ? static_cast<unsigned>(left) : 0);
      break;
    }
    if (child.Wait(0)) {
      // Ended while a child of its own may still hold the pipe: take what is there and stop.
      ssize_t n;
      while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
      break;
    }
    if (left <= 0) {
      child.Finish(0);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    (void)poll(&p, 1, PollMs(left < 100 ? left : 100));
  }
  close(fds[0]);
  result.timedOut = child.TimedOut();
  return result;
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

int ProcessId(const Process& child) { return child.pid_; }

}  // namespace platform
