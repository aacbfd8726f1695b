// LazyArray: an array of a fixed length whose elements are made when first reached. The run's
// record variables (801 each) and cell blocks (300 cells a table) have room for the largest
// entry, but an entry uses a few of them: making them all took fresh memory, page by page, at
// every start. Reading an element that was never reached gives the fill value, as a full array
// would; reaching one for writing makes the elements up to it. Used by LantrelRun.
#pragma once
#include <cstddef>
#include <vector>

namespace output_engine {

template <typename T>
class LazyArray {
 public:
  LazyArray() = default;
  explicit LazyArray(size_t count) : count_(count) {}

  // count elements equal to value (none of them made yet).
  void assign(size_t count, const T& value) {
    made_.clear();
    count_ = count;
    fill_ = value;
  }
  size_t size() const { return count_; }

  // Makes the elements up to index; the index must be below size(), as for an array.
  T& operator[](size_t index) {
    if (index >= made_.size()) made_.resize(index + 1, fill_);
    return made_[index];
  }
  const T& operator[](size_t index) const { return index < made_.size() ? made_[index] : fill_; }

 private:
  std::vector<T> made_;
  size_t count_ = 0;
  T fill_{};
};

}  // namespace output_engine
