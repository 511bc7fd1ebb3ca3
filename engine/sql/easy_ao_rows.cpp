/*
 * Implements row sets that show raw records as a filtered, ordered, distinct and ranged list.
 * TEasyAOListRowSet keeps list_, the visible raw record numbers in order, and rebuilds it in
 * EnsureList after any setter marks it stale. Every cursor call goes through EnsureList first, and
 * GetValue reads the candidate raw record while a condition is being tested. TEasyAODataSetRows
 * takes its records and index definitions from a TDataSet, and TEasyAOMemoryTable stores rows
 * appended in memory; each supplies RawValue.
 */
#include "engine/sql/easy_ao_rows.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// "a;b" or "a,b" -> {"a", "b"}.
std::vector<std::string> SplitNames(std::string_view list) {
  std::string text(list);
  std::replace(text.begin(), text.end(), ',', ';');
  return SplitFieldNames(text);
}

bool ListHas(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return AnsiSameText(n, name); });
}

// Order of two values of one field: NULL first.
int OrderOf(const TETblValue& a, const TETblValue& b, bool ignore_case) {
  // kCmpLess and kCmpLeftNull both fall to -1, so NULL sorts before any value and two NULLs are
  // equal.
  switch (Compare(a, b, false, ignore_case)) {
    case kCmpEqual:
    case kCmpBothNull:
      return 0;
    case kCmpGreater:
    case kCmpRightNull:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

uint32_t EasyAORandom() {
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard<std::mutex> lock(mutex);
  // The mask keeps the result within 31 bits, so it is never negative as an int; the mutex
  // serialises use of the shared generator.
  return generator() & 0x7FFFFFFFu;
}

void TEasyAORowSet::AppendRow(std::vector<TETblValue> /*values*/) {
  // Only row sets that override AppendRow accept rows; this base version always throws.
  throw std::logic_error("Error in TEasyAORowSet.AppendRow - the table is not a result table.");
}

// ---- TEasyAOListRowSet ----

void TEasyAOListRowSet::First() {
  EnsureList();
  pos_ = 0;
}

void TEasyAOListRowSet::Next() {
  EnsureList();
  if (pos_ < static_cast<int>(list_.size())) ++pos_;
}

bool TEasyAOListRowSet::Eof() {
  EnsureList();
  return pos_ >= static_cast<int>(list_.size());
}

int TEasyAOListRowSet::RecordCount() {
  EnsureList();
  return static_cast<int>(list_.size());
}

void TEasyAOListRowSet::MoveTo(int pos) {
  EnsureList();
  // pos is clamped to 0..size, where size is the position after the last row, so moving past the
  // end gives eof.
  pos_ = std::clamp(pos, 0, static_cast<int>(list_.size()));
}

void TEasyAOListRowSet::GetValue(int field, TETblValue& value) {
  // probe_raw_ is set only while EnsureList tests the condition, so the condition reads the
  // candidate raw record, not the list position.
  if (probe_raw_ >= 0) {
    RawValue(probe_raw_, field, value);
    return;
  }
  EnsureList();
  if (pos_ < 0 || pos_ >= static_cast<int>(list_.size())) {
    // Before the first row or at eof, the value is NULL of the field's type.
    value.SetNull(Fields()[field].Type);
    return;
  }
  RawValue(list_[static_cast<size_t>(pos_)], field, value);
}

void TEasyAOListRowSet::SetCondition(std::function<bool()> condition) {
  condition_ = std::move(condition);
  stale_ = true;
}

void TEasyAOListRowSet::ClearShaping() {
  condition_ = {};
  start_row_ = -1;
  limit_ = -1;
  distinct_.clear();
  stale_ = true;
}

void TEasyAOListRowSet::SetRange(int start_row, int limit) {
  start_row_ = start_row;
  limit_ = limit;
  stale_ = true;
}

void TEasyAOListRowSet::SetDistinctFields(std::string_view fields) {
  std::vector<int> positions = FieldPositions(fields);
  for (int pos : positions) {
    // Distinct rows are found through an index over the fields.
    if (!IsIndexableType(Fields()[pos].Type) && Fields()[pos].Type != kFtAutoInc) {
      throw ETblException(32, {TableName(), std::string(fields)});
    }
  }
  distinct_ = std::move(positions);
  stale_ = true;
}

void TEasyAOListRowSet::SetIndexName(std::string_view name) {
  // An empty name is accepted and means no index order.
  if (!name.empty() && indexes_.IndexOf(name) < 0) {
    throw std::runtime_error("Index '" + std::string(name) + "' does not exist.");
  }
  index_name_ = std::string(name);
  stale_ = true;
}

std::string TEasyAOListRowSet::AddTemporaryIndex(std::string_view fields,
                                                 std::string_view desc_fields,
                                                 std::string_view case_ins_fields) {
  FieldPositions(fields);  // raises for an unknown field
  std::string name;
  // Random names are drawn until one is unused; the index is only defined here, not made current.
  do {
    name = "$_IDX_" + std::to_string(EasyAORandom());
  } while (indexes_.IndexOf(name) >= 0);
  TIndexDef& def = indexes_.Add(name, fields);
  def.DescFields = std::string(desc_fields);
  def.CaseInsFields = std::string(case_ins_fields);
  return name;
}

std::vector<int> TEasyAOListRowSet::FieldPositions(std::string_view names) const {
  std::vector<int> positions;
  for (const std::string& name : SplitNames(names)) {
    int index = Fields().IndexOf(name);
    if (index < 0) {
      throw std::runtime_error("Field '" + name + "' not found in table '" + TableName() + "'.");
    }
    positions.push_back(index);
  }
  return positions;
}

void TEasyAOListRowSet::EnsureList() {
  if (!stale_) return;
  list_.clear();
  const int count = RawCount();
  // First the condition, record by record.
  for (int raw = 0; raw < count; ++raw) {
    if (condition_) {
      probe_raw_ = raw;
      bool shown = false;
      try {
        // probe_raw_ is reset even when the condition throws, and stale_ stays set so the next
        // call rebuilds the list.
        shown = condition_();
      } catch (...) {
        probe_raw_ = -1;
        throw;
      }
      probe_raw_ = -1;
      if (!shown) continue;
    }
    list_.push_back(raw);
  }
  // Then the order. Keys are read once per record.
  struct TKey {
    int field;
    bool desc;
    bool ignore_case;
  };
  std::vector<TKey> keys;
  // With no current index, or when StorageOrders() is true, the rows keep their raw order.
  const TIndexDef* def =
      index_name_.empty() || StorageOrders() ? nullptr : indexes_.Find(index_name_);
  if (def) {
    const auto desc = SplitNames(def->DescFields);
    const auto case_ins = SplitNames(def->CaseInsFields);
    for (const std::string& name : SplitNames(def->Fields)) {
      keys.push_back({FieldPositions(name)[0], ListHas(desc, name), ListHas(case_ins, name)});
    }
  }
  const std::vector<int>& compare_fields = distinct_;
  if (!keys.empty() || !compare_fields.empty()) {
    // Values of the key and distinct fields per visible record.
    std::vector<int> wanted;
    for (const TKey& key : keys) wanted.push_back(key.field);
    for (int field : compare_fields) wanted.push_back(field);
    // Each visible record's values are read once into the cache: the index keys first, then the
    // distinct fields from position keys.size().
    std::vector<std::vector<TETblValue>> cache(list_.size());
    for (size_t i = 0; i < list_.size(); ++i) {
      cache[i].resize(wanted.size());
      for (size_t k = 0; k < wanted.size(); ++k) RawValue(list_[i], wanted[k], cache[i][k]);
    }
    std::vector<size_t> order(list_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!keys.empty()) {
      // stable_sort keeps raw order among rows with equal keys; a descending key reverses only its
      // own comparison.
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
          int c = OrderOf(cache[a][k], cache[b][k], keys[k].ignore_case);
          if (c != 0) return keys[k].desc ? c > 0 : c < 0;
        }
        return false;
      });
    }
    std::vector<int> sorted;
    sorted.reserve(order.size());
    if (compare_fields.empty()) {
      for (size_t i : order) sorted.push_back(list_[i]);
    } else {
      // One row per distinct combination: the first in the current order.
      std::vector<size_t> by_value = order;
      const size_t base = keys.size();
      auto less = [&](size_t a, size_t b) {
        for (size_t k = base; k < wanted.size(); ++k) {
          int c = OrderOf(cache[a][k], cache[b][k], false);
          if (c != 0) return c < 0;
        }
        return false;
      };
      // Stable sorting by value keeps equal rows in the current order, so the first of each run is
      // kept: values b,a,b keep rows 0 and 1.
      std::stable_sort(by_value.begin(), by_value.end(), less);
      std::vector<uint8_t> keep(list_.size(), 0);
      for (size_t i = 0; i < by_value.size(); ++i) {
        // Because by_value is sorted, less(previous, current) is true only where the distinct
        // values change.
        if (i == 0 || less(by_value[i - 1], by_value[i])) keep[by_value[i]] = 1;
      }
      for (size_t i : order) {
        if (keep[i]) sorted.push_back(list_[i]);
      }
    }
    list_ = std::move(sorted);
  }
  // Last the range.
  const size_t skip = start_row_ > 1 ? static_cast<size_t>(start_row_ - 1) : 0;
  if (skip > 0)
    list_.erase(list_.begin(),
                list_.begin() + static_cast<ptrdiff_t>(std::min(skip, list_.size())));
  if (limit_ >= 0 && list_.size() > static_cast<size_t>(limit_)) {
    list_.resize(static_cast<size_t>(limit_));
  }
  // Cleared only after a full rebuild, so an exception leaves the list to be rebuilt.
  stale_ = false;
  // The cursor returns to the first row after every rebuild.
  pos_ = 0;
}

// ---- TEasyAODataSetRows ----

TEasyAODataSetRows::TEasyAODataSetRows(TDataSet& dataset, std::string table_name)
    : dataset_(dataset), table_name_(std::move(table_name)) {
  ReloadIndexes();
}

void TEasyAODataSetRows::ReloadIndexes() {
  // The indexes are replaced by copies of the data set's definitions, including the descending and
  // case-insensitive field lists.
  MutableIndexes().Clear();
  for (const TIndexDef& def : dataset_.IndexDefs()) {
    TIndexDef& copy = MutableIndexes().Add(def.Name, def.Fields, def.Options);
    copy.DescFields = def.DescFields;
    copy.CaseInsFields = def.CaseInsFields;
  }
}

void TEasyAODataSetRows::RawValue(int raw, int field, TETblValue& value) {
  value = dataset_.ReadRow(raw, field);
}

// ---- TEasyAOMemoryTable ----

TEasyAOMemoryTable::TEasyAOMemoryTable(std::string table_name, const TFieldDefs& fields)
    : table_name_(std::move(table_name)) {
  for (const TFieldDef& def : fields) fields_.Add(def.Name, def.Type, def.Size);
  // An empty display name means the field's own name is shown.
  display_names_.resize(static_cast<size_t>(fields_.Count()));
}

std::string TEasyAOMemoryTable::DisplayName(int field) const {
  const std::string& name = display_names_.at(static_cast<size_t>(field));
  return name.empty() ? fields_[field].Name : name;
}

void TEasyAOMemoryTable::SetDisplayName(int field, std::string name) {
  display_names_.at(static_cast<size_t>(field)) = std::move(name);
}

void TEasyAOMemoryTable::AppendRow(std::vector<TETblValue> values) {
  // Short rows are padded with default values and long ones cut to the field count.
  values.resize(static_cast<size_t>(fields_.Count()));
  for (int i = 0; i < fields_.Count(); ++i) {
    TETblValue& v = values[static_cast<size_t>(i)];
    // Each value is converted to its field's type, so stored rows match fields_.
    if (v.Type() != fields_[i].Type) v.Convert(fields_[i].Type);
    // A borrowed value is replaced by a copy constructed from it before the row is stored.
    if (v.IsBorrowed()) v = TETblValue(v);
  }
  rows_.push_back(std::move(values));
  Invalidate();
}

void TEasyAOMemoryTable::RawValue(int raw, int field, TETblValue& value) {
  const TETblValue& stored = rows_.at(static_cast<size_t>(raw)).at(static_cast<size_t>(field));
  // The caller's value borrows the stored row's data; AppendRow ensured that no stored value is
  // itself borrowed.
  value.Borrow(stored.Type(), stored.Data(), stored.IsNull());
}

}  // namespace hv
