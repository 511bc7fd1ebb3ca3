// TRecordCondition: a per-record condition of a table dataset (the WHERE of a one-table
// query), with the key ranges that every record passing it lies in.
//
// The test gets the record's PhysRecNo and its stored bytes (RecSize bytes, decrypted, as
// GetRecordPtr gives them; valid only during the call). A test written for the PhysRecNo
// alone is accepted too:
//
//   TRecordCondition c = [&](int32_t phys) {
//     return t.ReadStoredValue(phys, rate).AsInteger() == 3;
//   };
//
// Key ranges let the dataset test only the records of an index's key range instead of every
// record. They are a promise of the condition's author: a record whose field lies outside
// any one of the ranges never passes the test. The dataset uses a range only when an index
// compares the field exactly as the range's values need (first key field, ascending, for
// text case-sensitive, values of the field's own type); it still tests each record it keeps.
//
//   TRecordKeyRange r;                   // system = 'Wii'
//   r.StoredField = t.StoredFieldNo(t.FieldByName("System").Index());
//   r.Low = r.High = wii;                // both inclusive
//   c.AddKeyRange(std::move(r));
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/table/table_value.h"

namespace hv {

// The values a field of a record passing a condition lies between: not NULL, at least Low
// (above it when !LowInclusive) and at most High (below it when !HighInclusive), compared
// as Compare() does. An absent bound does not limit.
// With HighPrefix (a String field, High a text) the upper bound takes in every text that
// begins with High (LIKE 'High%'); the author has made sure that all of them sort below High
// followed by U+FFFF (AnsiPrefixBounded).
struct TRecordKeyRange {
  int32_t StoredField = -2;  // stored field number (-1: the record ID; -2: none)
  std::optional<TETblValue> Low;
  bool LowInclusive = true;
  std::optional<TETblValue> High;
  bool HighInclusive = true;
  bool HighPrefix = false;
};

class TRecordCondition {
 public:
  using TTest = std::function<bool(int32_t phys, std::span<const uint8_t> record)>;

  TRecordCondition() = default;
  // A test taking the PhysRecNo and the record bytes.
  template <typename F>
  requires(!std::same_as<std::decay_t<F>, TRecordCondition> &&
           std::is_invocable_r_v<bool, F&, int32_t, std::span<const uint8_t>>)
      TRecordCondition(F test)
      : test_(std::move(test)) {}  // NOLINT: implicit on purpose
  // A test taking the PhysRecNo only.
  template <typename F>
  requires(!std::same_as<std::decay_t<F>, TRecordCondition> &&
           !std::is_invocable_r_v<bool, F&, int32_t, std::span<const uint8_t>> &&
           std::is_invocable_r_v<bool, F&, int32_t>) TRecordCondition(F test)
      : test_(Wrap(std::move(test))) {}  // NOLINT: implicit on purpose

  explicit operator bool() const { return static_cast<bool>(test_); }
  bool operator()(int32_t phys, std::span<const uint8_t> record) const {
    return test_(phys, record);
  }

  void AddKeyRange(TRecordKeyRange range) { ranges_.push_back(std::move(range)); }
  const std::vector<TRecordKeyRange>& KeyRanges() const { return ranges_; }

 private:
  template <typename F>
  static TTest Wrap(F test) {
    if constexpr (std::is_constructible_v<bool, const F&>) {
      if (!static_cast<bool>(test)) return nullptr;  // an empty std::function stays empty
    }
    return [test = std::move(test)](int32_t phys, std::span<const uint8_t>) mutable {
      return static_cast<bool>(test(phys));
    };
  }

  TTest test_;
  std::vector<TRecordKeyRange> ranges_;
};

}  // namespace hv
