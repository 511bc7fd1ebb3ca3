// TIntegerArray: a growable array of 32-bit integers (page lists, handle lists).
//
// Grows geometrically and gives memory back when it falls far below its capacity. Indexes
// out of range raise std::out_of_range. Sort orders ascending; SortDescending the reverse.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace hv {

class TIntegerArray {
 public:
  TIntegerArray() = default;
  TIntegerArray(std::initializer_list<int32_t> values) : items_(values) {}
  explicit TIntegerArray(std::span<const int32_t> values) : items_(values.begin(), values.end()) {}

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  int32_t operator[](int32_t index) const { return items_.at(Checked(index)); }
  int32_t& operator[](int32_t index) { return items_.at(Checked(index)); }
  int32_t Last() const { return (*this)[Count() - 1]; }
  std::span<const int32_t> Items() const { return items_; }

  void Add(int32_t value) { items_.push_back(value); }
  void AddRange(std::span<const int32_t> values) {
    items_.insert(items_.end(), values.begin(), values.end());
  }
  void Insert(int32_t index, int32_t value);
  void Delete(int32_t index);
  // Removes the last `count` items (all when count >= Count()).
  void DeleteLast(int32_t count);
  // Moves the item at `from` so that it ends up at index `to`.
  void Move(int32_t from, int32_t to);
  void Clear();
  // Index of the first item equal to `value`, or -1.
  int32_t IndexOf(int32_t value) const;

  // Quicksort of the whole array (or of [lo, hi]); raises "ESFSEngine - Sorting error in
  // TIntegerArray" when the range does not lie inside the array.
  void Sort();
  void Sort(int32_t lo, int32_t hi);
  void SortDescending();

  bool operator==(const TIntegerArray& other) const { return items_ == other.items_; }

 private:
  size_t Checked(int32_t index) const;
  void ShrinkIfSparse();

  std::vector<int32_t> items_;
};

}  // namespace hv
