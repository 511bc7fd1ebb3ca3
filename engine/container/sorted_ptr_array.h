// TSortedPtrArray: objects owned under 32-bit integer keys, kept sorted by key.
//
// Used for the table of open file handles (keyed by handle number) and for the page map
// cache (keyed by a file's first map page). Lookup is a binary search; NextHandle issues
// the numbers 0, 1, 2, ... and never repeats one for the life of the array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hv {

template <class T>
class TSortedPtrArray {
 public:
  explicit TSortedPtrArray(size_t initial_capacity = 0) {
    keys_.reserve(initial_capacity);
    items_.reserve(initial_capacity);
  }

  int32_t Count() const { return static_cast<int32_t>(keys_.size()); }
  int32_t KeyAt(int32_t index) const { return keys_.at(static_cast<size_t>(index)); }
  T* ItemAt(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }

  // The object stored under `key`, or nullptr.
  T* Find(int32_t key) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) return nullptr;
    return items_[static_cast<size_t>(it - keys_.begin())].get();
  }

  // Stores `item` under `key` in key order, replacing an object already stored there.
  T* Insert(int32_t key, std::unique_ptr<T> item) {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    const size_t pos = static_cast<size_t>(it - keys_.begin());
    if (it != keys_.end() && *it == key) {
      items_[pos] = std::move(item);
    } else {
      keys_.insert(it, key);
      items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
    }
    return items_[pos].get();
  }

  // Removes and frees the object under `key`. Raises "TSortedPtrArray.Delete - no elements
  // in array!" when empty and "TSortedPtrArray.Delete - element not found, key = <key>,
  // itemCount = <count>!" when the key is missing.
  void Delete(int32_t key) {
    if (keys_.empty()) throw std::runtime_error("TSortedPtrArray.Delete - no elements in array!");
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) {
      throw std::runtime_error(
          "TSortedPtrArray.Delete - element not found, key = " + std::to_string(key) +
          ", itemCount = " + std::to_string(Count()) + "!");
    }
    const auto pos = it - keys_.begin();
    keys_.erase(it);
    items_.erase(items_.begin() + pos);
  }

  void Clear() {
    keys_.clear();
    items_.clear();
  }

  // The next handle number: 0 first, then one more on every call.
  int32_t NextHandle() { return next_handle_++; }

 private:
  std::vector<int32_t> keys_;
  std::vector<std::unique_ptr<T>> items_;
  int32_t next_handle_ = 0;
};

}  // namespace hv
