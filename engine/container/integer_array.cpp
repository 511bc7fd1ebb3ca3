/*
 * Implements the out-of-line members of TIntegerArray over a std::vector<int32_t>. Index checks
 * throw std::out_of_range with the offending index in the message. Each removal ends with
 * ShrinkIfSparse, so an array that was large and has been mostly emptied gives its memory back.
 * Both sorts hand the work to std::sort.
 */
#include "engine/container/integer_array.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace hv {

// The valid range here is [0, Count()), so Count() itself is rejected; only Insert also accepts
// it.
size_t TIntegerArray::Checked(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) {
    throw std::out_of_range("TIntegerArray - index out of range: " + std::to_string(index));
  }
  return static_cast<size_t>(index);
}

void TIntegerArray::ShrinkIfSparse() {
  // Give memory back when fewer than a quarter of a sizeable capacity is used.
  if (items_.capacity() > 1024 && items_.size() < items_.capacity() / 4) items_.shrink_to_fit();
}

// Unlike Checked, index == Count() is accepted and appends: on 3 items, index 3 adds at the end
// and index 4 throws.
void TIntegerArray::Insert(int32_t index, int32_t value) {
  if (index < 0 || static_cast<size_t>(index) > items_.size()) {
    throw std::out_of_range("TIntegerArray - index out of range: " + std::to_string(index));
  }
  items_.insert(items_.begin() + index, value);
}

void TIntegerArray::Delete(int32_t index) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index)));
  ShrinkIfSparse();
}

void TIntegerArray::DeleteLast(int32_t count) {
  if (count <= 0) return;
  // The comparison with Count() runs before the unsigned subtraction, so an oversized count cannot
  // underflow: 10 items with count 3 leave 7, with count 12 leave 0.
  items_.resize(count >= Count() ? 0 : items_.size() - static_cast<size_t>(count));
  ShrinkIfSparse();
}

void TIntegerArray::Move(int32_t from, int32_t to) {
  // Both indexes are checked against the current size, and the array has that same length again
  // after the move. For example, [a,b,c,d] with Move(0,2): the erase gives [b,c,d], and the insert
  // at 2 gives [b,c,a,d].
  const size_t f = Checked(from), t = Checked(to);
  const int32_t v = items_[f];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(f));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(t), v);
}

void TIntegerArray::Clear() {
  items_.clear();
  ShrinkIfSparse();
}

int32_t TIntegerArray::IndexOf(int32_t value) const {
  const auto it = std::find(items_.begin(), items_.end(), value);
  return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

void TIntegerArray::Sort() {
  if (!items_.empty()) Sort(0, Count() - 1);
}

void TIntegerArray::Sort(int32_t lo, int32_t hi) {
  // lo == hi + 1 is an accepted empty range that sorts nothing. For example, Sort(3,2) on 5 items
  // passes, while Sort(2,5) on 5 items throws.
  if (lo < 0 || hi >= Count() || lo > hi + 1) {
    throw std::runtime_error("ESFSEngine - Sorting error in TIntegerArray");
  }
  std::sort(items_.begin() + lo, items_.begin() + hi + 1);
}

void TIntegerArray::SortDescending() {
  std::sort(items_.begin(), items_.end(), std::greater<>());
}

}  // namespace hv
