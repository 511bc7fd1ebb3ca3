/*
 * Keeps key/value pairs in one vector sorted by key and finds keys by binary search. Insert
 * overwrites the value of a key already present, so each key appears at most once, and Delete
 * raises rather than ignoring a key that is not there.
 */
#include "engine/table/sorted_int_array.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace hv {
namespace {

// First pair whose key is not less than `key`: either the pair holding that key or the place where
// it would go to keep the keys ascending.
auto Position(std::vector<std::pair<int32_t, int32_t>>& items, int32_t key) {
  return std::lower_bound(
      items.begin(), items.end(), key,
      [](const std::pair<int32_t, int32_t>& e, int32_t k) { return e.first < k; });
}

}  // namespace

void TaaSortedIntArray::Insert(int32_t key, int32_t value) {
  auto it = Position(items_, key);
  if (it != items_.end() && it->first == key) {
    it->second = value;
  } else {
    // Inserting before `it` keeps the vector sorted; every later pair is shifted one place, so an
    // insert costs time linear in the count.
    items_.insert(it, {key, value});
  }
}

int32_t TaaSortedIntArray::Find(int32_t key, int32_t missing) const {
  auto it =
      std::lower_bound(items_.begin(), items_.end(), key,
                       [](const std::pair<int32_t, int32_t>& e, int32_t k) { return e.first < k; });
  return (it != items_.end() && it->first == key) ? it->second : missing;
}

void TaaSortedIntArray::Delete(int32_t key) {
  if (items_.empty()) throw std::runtime_error("TaaSortedIntArray.Delete - no elements in array!");
  auto it = Position(items_, key);
  if (it == items_.end() || it->first != key) {
    throw std::runtime_error(
        "TaaSortedIntArray.Delete - element not found, key = " + std::to_string(key) +
        ", itemCount = " + std::to_string(items_.size()) + "!");
  }
  items_.erase(it);
}

}  // namespace hv
