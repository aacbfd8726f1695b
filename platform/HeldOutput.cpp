#include "platform/HeldOutput.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/FaultSeam.h"

namespace platform {

// Bytes are appended behind size, which grows only once a piece is there whole; writing them
// out first takes size back to 0, so a signal that comes in the middle finds either the bytes
// still waiting or none, never half a piece or a piece twice.
struct HeldBlock {
  std::atomic<int> fd{-1};
  std::atomic<size_t> size{0};
  pid_t owner = 0;  // a child that a fork made has the memory, not the output
  char data[HeldOutput::kBlock];
};

namespace {

// The blocks attached in this process, for the signal handler and the exit.
constexpr int kSlots = 16;
std::atomic<HeldBlock*> gHeld[kSlots];

// write(2) alone: what a signal handler may call. A failure drops the rest.
void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteOut(HeldBlock& held) {
  const size_t n = held.size.exchange(0);
  const int fd = held.fd.load();
  if (n > 0 && fd >= 0) WriteAll(fd, held.data, n);
}

// Async-signal-safe: atomics, getpid and write.
void WriteEveryHeld() {
  const pid_t self = ::getpid();
  for (std::atomic<HeldBlock*>& slot : gHeld) {
    HeldBlock* held = slot.load();
    if (held && held->owner == self) WriteOut(*held);
  }
}

void OnEndingSignal(int signal) {
  const int saved = errno;
  WriteEveryHeld();
  // The action is the default again (SA_RESETHAND); the signal, blocked while this runs, ends
  // the program as it would have without the handler once the handler returns.
  ::raise(signal);
  errno = saved;
}

// The signals that end a program by default. Only those the program leaves at their default get
// the handler: one that a program or a library handles or ignores stays its own.
void CatchEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int signals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE, SIGSEGV, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ};
    struct sigaction mine {};
    mine.sa_handler = OnEndingSignal;
    sigfillset(&mine.sa_mask);
    mine.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int s : signals) {
      // Set, and put back where it was not at its default: one call for most signals.
      struct sigaction before {};
      if (::sigaction(s, &mine, &before) == 0 &&
          ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_DFL))
        ::sigaction(s, &before, nullptr);
    }
    std::atexit(WriteEveryHeld);
  });
}

void Register(HeldBlock* held) {
  for (std::atomic<HeldBlock*>& slot : gHeld) {
    HeldBlock* none = nullptr;
    if (slot.compare_exchange_strong(none, held)) return;
  }
  // More blocks attached at once than slots: this one is written at its flushes and detach only.
}

void Unregister(HeldBlock* held) {
  for (std::atomic<HeldBlock*>& slot : gHeld) {
    HeldBlock* mine = held;
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

// Out of the signal handler, a write of held output is a step of the fault seam: a failure
// drops the block, as a full disk would.
void WriteOutChecked(HeldBlock& held) {
  if (held.size.load() > 0 && StepFails(FaultStep::Write)) {
    held.size = 0;
    return;
  }
  WriteOut(held);
}

}  // namespace

HeldOutput::HeldOutput() : block_(new HeldBlock) {}

HeldOutput::~HeldOutput() {
  Detach();
  delete block_;
}

void HeldOutput::Attach(int fd) {
  Detach();
  block_->owner = ::getpid();
  block_->size = 0;
  block_->fd = fd;
  CatchEndingSignals();
  Register(block_);
}

void HeldOutput::Detach() {
  if (block_->fd.load() < 0) return;
  if (block_->owner == ::getpid()) WriteOutChecked(*block_);
  Unregister(block_);
  block_->fd = -1;
  block_->size = 0;
}

void HeldOutput::Append(const char* data, size_t size) {
  HeldBlock& held = *block_;
  if (held.fd.load() < 0) return;
  size_t have = held.size.load();
  if (have + size > HeldOutput::kBlock) {
    WriteOutChecked(held);
    have = 0;
  }
  if (size > HeldOutput::kBlock) {
    if (!StepFails(FaultStep::Write)) WriteAll(held.fd.load(), data, size);
    return;
  }
  std::memcpy(held.data + have, data, size);
  held.size.store(have + size);
}

void HeldOutput::Append(std::initializer_list<std::string_view> pieces) {
  HeldBlock& held = *block_;
  if (held.fd.load() < 0) return;
  size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  size_t have = held.size.load();
  if (have + size > HeldOutput::kBlock) {
    WriteOutChecked(held);
    have = 0;
  }
  if (size > HeldOutput::kBlock) {
    for (std::string_view p : pieces) Append(p.data(), p.size());
    return;
  }
  for (std::string_view p : pieces) {
    std::memcpy(held.data + have, p.data(), p.size());
    have += p.size();
  }
  held.size.store(have);
}

void HeldOutput::Flush() {
  if (block_->fd.load() >= 0) WriteOutChecked(*block_);
}

}  // namespace platform
