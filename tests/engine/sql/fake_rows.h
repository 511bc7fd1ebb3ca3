// An in-memory row source for expression tests.
#pragma once

#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/field_source.h"

namespace hv::testing {

// One column of the fake source; FindField accepts either table or alias as the qualifier of name.
struct FakeColumn {
  std::string table;
  std::string alias;
  std::string name;
  TFieldType type;
};

class FakeRows : public TETblFieldSource {
 public:
  explicit FakeRows(std::vector<FakeColumn> columns) : columns_(std::move(columns)) {}

  // Compares names with AnsiSameText, so letter case is ignored; an empty table matches a column
  // of that name in any table, otherwise the column's table or alias must match. Returns the first
  // matching index, or -1 when none matches, and sets count to the number of matches: columns a.x
  // and b.x looked up as "x" with no table give 0 and count 2.
  int FindField(std::string_view table, std::string_view name, int& count) const override {
    count = 0;
    int first = -1;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const FakeColumn& c = columns_[i];
      if (!AnsiSameText(c.name, name)) continue;
      if (!table.empty() && !AnsiSameText(c.table, table) && !AnsiSameText(c.alias, table)) {
        continue;
      }
      if (first < 0) first = static_cast<int>(i);
      ++count;
    }
    return first;
  }
  TFieldType FieldType(int index) const override { return columns_.at(index).type; }
  void GetFieldValue(int index, TETblValue& value) const override {
    // Reads from the row chosen by Select; at() throws std::out_of_range when that row or index
    // was never stored by AddRow.
    value = rows_.at(current_).at(static_cast<size_t>(index));
  }

  void AddRow(std::vector<TETblValue> row) { rows_.push_back(std::move(row)); }
  // Not range-checked here: a bad row number only fails at the next GetFieldValue.
  void Select(size_t row) { current_ = row; }
  size_t RowCount() const { return rows_.size(); }

 private:
  std::vector<FakeColumn> columns_;
  std::vector<std::vector<TETblValue>> rows_;
  size_t current_ = 0;
};

inline TETblValue Int(int32_t v) {
  TETblValue x;
  x.SetInteger(v);
  return x;
}
inline TETblValue Flt(double v) {
  TETblValue x;
  x.SetFloat(v);
  return x;
}
inline TETblValue Str(std::string_view v) {
  TETblValue x;
  x.SetString(v);
  return x;
}
inline TETblValue Null(TFieldType type) {
  TETblValue x;
  x.SetNull(type);
  return x;
}

}  // namespace hv::testing
