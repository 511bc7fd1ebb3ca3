// TaaSortedIntArray: 32-bit keys mapped to 32-bit values, kept sorted by key (the record
// cache maps page numbers to slots with it).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace hv {

class TaaSortedIntArray {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Adds or replaces the value under `key`.
  void Insert(int32_t key, int32_t value);
  // The value under `key`, or `missing` when absent.
  int32_t Find(int32_t key, int32_t missing = -1) const;
  // Raises "TaaSortedIntArray.Delete - no elements in array!" when empty and
  // "TaaSortedIntArray.Delete - element not found, key = <key>, itemCount = <n>!" when
  // the key is absent.
  void Delete(int32_t key);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<int32_t, int32_t>> items_;
};

}  // namespace hv
