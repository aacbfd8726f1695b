// HeldOutput: bytes for an open file held in a block of memory and written in one write(2) when
// the block is full, at Flush, when the program exits (also without a Flush) and before a signal
// ends it (a fault, an abort, a kill other than SIGKILL): the handler writes what waits with
// write(2) alone and the signal then ends the program as it would have. Meant for output that
// may be lost on a failure but should not cost a system call a line (the trace logs): a failed
// write drops what it held, and nothing tells of it.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace platform {

struct HeldBlock;

class HeldOutput {
 public:
  static constexpr size_t kBlock = 64 * 1024;

  HeldOutput();
  ~HeldOutput();  // writes what waits
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // Holds output for fd (written at its current offset) from now on; Detach writes what waits
  // and lets fd go (the caller closes it).
  void Attach(int fd);
  void Detach();
  // A piece larger than a block goes out at once, after what waits.
  void Append(const char* data, size_t size);
  // Pieces that belong together (a line): held as one, never apart.
  void Append(std::initializer_list<std::string_view> pieces);
  void Flush();

 private:
  HeldBlock* block_;
};

}  // namespace platform
