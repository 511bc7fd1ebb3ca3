#include "engine/sql/easy_ao_group.h"

#include <algorithm>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {

TEasyAOGroupBy::TEasyAOGroupBy(std::unique_ptr<TEasyAO> input, TETblFields group_by) {
  left_ = std::move(input);
  second_cursor_ = !group_by.empty();
  // 1. Columns.
  for (int i = 0; i < left_->ColumnCount(); ++i) AddInputColumn(left_.get(), i, true);
  // 2. GROUP BY columns: found once in the input, which is ordered by them.
  std::string order;
  for (size_t i = 0; i < group_by.size(); ++i) {
    const TETblSelectListItem& item = group_by[i];
    std::vector<int> found;
    const int count = left_->FindColumns(item.FieldName, item.TableName, found, true);
    if (count != 1) {
      throw ETblException(46, {item.TableName, item.FieldName, static_cast<int>(i), count});
    }
    group_columns_.push_back(found[0]);
    order += (order.empty() ? "" : ";") + left_->ColumnName(found[0], false);
  }
  if (!order.empty()) left_->SetOrder(order, "", "");
}

void TEasyAOGroupBy::ApplySelectList(TETblFields items, bool distinct) {
  // The column items as written, checked after the generic steps.
  struct TColumnRef {
    std::string table;
    std::string name;
  };
  std::vector<TColumnRef> refs;
  for (const TETblSelectListItem& item : items) {
    if (!item.IsExpression && !item.AllFields) refs.push_back({item.TableName, item.FieldName});
  }
  ApplySelectListGeneric(items, distinct);
  for (const TColumnRef& ref : refs) {
    std::vector<int> found;
    FindColumns(ref.name, ref.table, found, false);
    if (found.empty()) throw ETblException(48, {ref.table, ref.name});
    const TETblFieldLink& column = columns_[static_cast<size_t>(found[0])];
    const bool grouped = column.Input == left_.get() &&
                         std::find(group_columns_.begin(), group_columns_.end(), column.Position) !=
                             group_columns_.end();
    if (!grouped) {
      throw ETblException(49, {ref.table, ref.name, found[0], ColumnName(found[0], false)});
    }
  }
}

void TEasyAOGroupBy::ColumnValue(int pos, bool read_hidden, TETblValue& value) const {
  if (producing_ && pos >= 0 && pos < ColumnCount()) {
    const TETblFieldLink& column = columns_[static_cast<size_t>(pos)];
    if (column.Input && column.Input == left_.get() && !column.Expression) {
      if (column.Hidden && !read_hidden) throw ETblException(16, {table_name_, pos});
      value = group_row_.at(static_cast<size_t>(column.Position));
      return;
    }
  }
  TEasyAO::ColumnValue(pos, read_hidden, value);
}

bool TEasyAOGroupBy::SameGroup() {
  TETblValue value;
  for (int pos : group_columns_) {
    left_->ColumnValue(pos, true, value);
    const int c = CompareKeys(group_row_[static_cast<size_t>(pos)], value, 51, 52, {}, {}, false);
    if (c != kCmpEqual && c != kCmpBothNull) return false;
  }
  return true;
}

bool TEasyAOGroupBy::ReadGroup() {
  if (!aggregates_known_) {
    for (const TETblFieldLink& column : columns_) {
      if (column.Expression) {
        for (auto* node : column.Expression->Aggregates()) aggregates_.push_back(node);
      }
    }
    if (condition_) {
      for (auto* node : condition_->Aggregates()) aggregates_.push_back(node);
    }
    aggregates_known_ = true;
  }
  producing_ = false;
  if (!group_columns_.empty() && left_->Eof()) return false;
  // The group's first row.
  group_row_.assign(static_cast<size_t>(left_->ColumnCount()), TETblValue());
  if (!left_->Eof()) {
    for (int i = 0; i < left_->ColumnCount(); ++i) {
      const TETblFieldLink& column = left_->Columns()[static_cast<size_t>(i)];
      if (column.DataSet || column.Input || column.Expression) {
        left_->ColumnValue(i, true, group_row_[static_cast<size_t>(i)]);
      } else {
        group_row_[static_cast<size_t>(i)].SetNull(column.Type);
      }
    }
  } else {
    for (int i = 0; i < left_->ColumnCount(); ++i) {
      group_row_[static_cast<size_t>(i)].SetNull(left_->Columns()[static_cast<size_t>(i)].Type);
    }
  }
  for (auto* node : aggregates_) node->ResetAggregate();
  while (!left_->Eof() && (group_columns_.empty() || SameGroup())) {
    for (auto* node : aggregates_) node->Accumulate();
    left_->Next();
  }
  producing_ = true;
  return true;
}

void TEasyAOGroupBy::DoFirst() {
  left_->First();
  eof_ = !ReadGroup();
}

void TEasyAOGroupBy::DoNext() {
  if (eof_) return;
  if (group_columns_.empty()) {
    eof_ = true;
    producing_ = false;
    return;
  }
  eof_ = !ReadGroup();
}

bool TEasyAOGroupBy::DoEof() {
  return eof_;
}

int TEasyAOGroupBy::DoRecordCount() {
  int count = 0;
  for (DoFirst(); !DoEof(); DoNext()) ++count;
  return count;
}

}  // namespace hv
