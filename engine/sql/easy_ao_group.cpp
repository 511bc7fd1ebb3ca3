/*
 * Produces one row per run of input rows with equal GROUP BY values, or a single row for all input
 * rows when there is no GROUP BY, and feeds each run to the aggregates of the select list and
 * HAVING. The constructor orders the input by the GROUP BY columns. Prepare, run from DoFirst,
 * collects the aggregates, materialises the input and chooses how group ends are found. ReadGroup
 * resets and feeds the aggregates from a start row, records where the next group starts and sets
 * producing_. After that, ColumnValue answers input columns from the group's first row, read
 * lazily through ReadGroupRowValue.
 */
#include "engine/sql/easy_ao_group.h"

#include <algorithm>
#include <cstdint>

#include "engine/container/locale_text.h"
#include "engine/table/field_defs.h"
#include "engine/table/table_exception.h"

namespace hv {

TEasyAOGroupBy::TEasyAOGroupBy(std::unique_ptr<TEasyAO> input, TETblFields group_by) {
  left_ = std::move(input);
  second_cursor_ = !group_by.empty();
  // First the columns.
  for (int i = 0; i < left_->ColumnCount(); ++i) AddInputColumn(left_.get(), i, true);
  // Then the GROUP BY columns: found once in the input, which is ordered by them.
  std::string order;
  for (size_t i = 0; i < group_by.size(); ++i) {
    const TETblSelectListItem& item = group_by[i];
    std::vector<int> found;
    const int count = left_->FindColumns(item.FieldName, item.TableName, found, true);
    // A missing name and an ambiguous one both fail here: each GROUP BY item must resolve to
    // exactly one input column, because SameGroupAt compares rows by that position.
    if (count != 1) {
      throw ETblException(46, {item.TableName, item.FieldName, static_cast<int>(i), count});
    }
    group_columns_.push_back(found[0]);
    // Input column names are joined with ';', e.g. art;year for two GROUP BY columns.
    order += (order.empty() ? "" : ";") + left_->ColumnName(found[0], false);
  }
  // Without GROUP BY the input keeps its own order, since all its rows form one group anyway.
  if (!order.empty()) left_->SetOrder(order, "", "");
}

void TEasyAOGroupBy::ApplySelectList(TETblFields items, bool distinct) {
  // The column items as written, checked after the generic steps.
  struct TColumnRef {
    std::string table;
    std::string name;
  };
  // Only plain column references are checked; expressions may hold aggregates and * items expand
  // to many columns.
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
    // A reference counts as grouped only if it resolves to a direct input column whose input
    // position is in group_columns_; only the first match found[0] is checked.
    const bool grouped = column.Input == left_.get() &&
                         std::find(group_columns_.begin(), group_columns_.end(), column.Position) !=
                             group_columns_.end();
    if (!grouped) {
      throw ETblException(49, {ref.table, ref.name, found[0], ColumnName(found[0], false)});
    }
  }
}

bool TEasyAOGroupBy::IsGroupColumn(int pos) const {
  if (pos < 0 || pos >= ColumnCount()) return false;
  const TETblFieldLink& column = columns_[static_cast<size_t>(pos)];
  // Expression columns never count, even when built on a GROUP BY column.
  return column.Input == left_.get() && !column.Expression &&
         std::find(group_columns_.begin(), group_columns_.end(), column.Position) !=
             group_columns_.end();
}

void TEasyAOGroupBy::ColumnValue(int pos, bool read_hidden, TETblValue& value) const {
  // Outside a produced row, e.g. before DoFirst or while ReadGroup moves the input, every column
  // takes the generic path.
  if (producing_ && pos >= 0 && pos < ColumnCount()) {
    const TETblFieldLink& column = columns_[static_cast<size_t>(pos)];
    if (column.Input && column.Input == left_.get() && !column.Expression) {
      if (column.Hidden && !read_hidden) throw ETblException(16, {table_name_, pos});
      const auto at = static_cast<size_t>(column.Position);
      // The first read of a column in a group moves the input to the group's first row; later
      // reads return the cached value.
      ReadGroupRowValue(at);
      value = group_row_.at(at);
      return;
    }
  }
  TEasyAO::ColumnValue(pos, read_hidden, value);
}

namespace {

// GROUP BY column types whose orders (a table index, a sorted result) and Compare agree
// exactly on which values are equal, so that the rows of one group form one run.
bool SeekableType(TFieldType type) {
  return type == kFtSmallInt || type == kFtInteger || type == kFtWord || type == kFtAutoInc ||
         type == kFtLargeInt;
}

}  // namespace

bool TEasyAOGroupBy::InputOrderAllowsSeek() const {
  TEasyAORowSet* rows = left_->ResultTable();
  // Only a materialised result table with a current index is checked; without an index there is
  // nothing that proves equal keys lie together.
  if (!left_->Materialized() || !rows || rows->IndexName().empty()) return false;
  const TIndexDef* order = rows->Indexes().Find(rows->IndexName());
  if (!order) return false;
  std::string list = order->Fields;
  std::replace(list.begin(), list.end(), ',', ';');
  // The index field list may use ',' or ';' as separators, so both are unified before splitting.
  const std::vector<std::string> keys = SplitFieldNames(list);
  if (keys.size() < group_columns_.size()) return false;
  const TFieldDefs& fields = rows->Fields();
  for (size_t i = 0; i < group_columns_.size(); ++i) {
    const TETblFieldLink& column = left_->Columns()[static_cast<size_t>(group_columns_[i])];
    if (column.DataSet != rows || column.Position < 0 || column.Position >= fields.Count()) {
      return false;
    }
    const TFieldDef& field = fields[column.Position];
    // Key i of the index must name GROUP BY column i: index fields art;year allow GROUP BY art,
    // year but not year, art; extra trailing index fields are allowed.
    if (!SeekableType(field.Type) || !SeekableType(column.Type) ||
        !AnsiSameText(field.Name, keys[i])) {
      return false;
    }
  }
  return true;
}

void TEasyAOGroupBy::Prepare() {
  if (prepared_) return;
  for (const TETblFieldLink& column : columns_) {
    if (column.Expression) {
      for (auto* node : column.Expression->Aggregates()) aggregates_.push_back(node);
    }
  }
  if (condition_) {
    for (auto* node : condition_->Aggregates()) aggregates_.push_back(node);
  }
  // With no aggregates all_of is true, so the counting path runs and nothing is accumulated.
  count_only_ =
      std::all_of(aggregates_.begin(), aggregates_.end(),
                  [](const TETblExprNodeAggregated* node) { return node->Operator == eoCountAll; });
  // Groups are read by row position; an input is materialised when it is opened.
  if (!left_->Materialized()) left_->Materialize();
  // Decided after materialising, because InputOrderAllowsSeek returns false for an input that is
  // not materialised.
  seek_ = !group_columns_.empty() && InputOrderAllowsSeek();
  prepared_ = true;
}

void TEasyAOGroupBy::ReadGroupRowValue(size_t pos) const {
  if (group_row_read_.at(pos)) return;
  const TETblFieldLink& column = left_->Columns()[pos];
  TETblValue& value = group_row_[pos];
  // With no GROUP BY and no input rows, group_start_ equals input_rows_, so every input column of
  // the single produced row is NULL of its type; a column with no data set, input or expression
  // also reads as NULL.
  if (group_start_ < input_rows_ && (column.DataSet || column.Input || column.Expression)) {
    left_->MoveTo(group_start_);
    left_->ColumnValue(static_cast<int>(pos), true, value);
  } else {
    value.SetNull(column.Type);
  }
  group_row_read_[pos] = 1;
}

bool TEasyAOGroupBy::SameGroupAt(int pos) {
  left_->MoveTo(pos);
  TETblValue value;
  for (int column : group_columns_) {
    left_->ColumnValue(column, true, value);
    // Rows are compared against the cached first-row values; two NULLs count as equal, so NULL
    // keys form one group.
    const int c =
        CompareKeys(group_row_[static_cast<size_t>(column)], value, 51, 52, {}, {}, false);
    if (c != kCmpEqual && c != kCmpBothNull) return false;
  }
  return true;
}

int TEasyAOGroupBy::SeekGroupEnd(int start) {
  // Gallop: rows start + 1, + 2, + 4, ... until one is outside the group, then halve.
  int inside = start;
  int outside = input_rows_;
  for (int64_t step = 1; inside + step < input_rows_; step *= 2) {
    const auto probe = static_cast<int>(inside + step);
    if (!SameGroupAt(probe)) {
      outside = probe;
      break;
    }
    inside = probe;
  }
  while (outside - inside > 1) {
    const int mid = inside + (outside - inside) / 2;
    if (SameGroupAt(mid)) {
      inside = mid;
    } else {
      outside = mid;
    }
  }
  // If every probe stays inside, outside is still input_rows_ and the group runs to the end of the
  // input.
  return outside;
}

bool TEasyAOGroupBy::ReadGroup(int start) {
  // producing_ stays off while the input is moved, so ColumnValue does not serve the previous
  // group's values in the meantime.
  producing_ = false;
  const bool grouped = !group_columns_.empty();
  // Without GROUP BY a start past the end still reads a group, so empty input gives one row with
  // COUNT(*) 0.
  if (grouped && start >= input_rows_) return false;
  group_start_ = start;
  const auto width = static_cast<size_t>(left_->ColumnCount());
  // The cache is rebuilt per group; the GROUP BY values are read at once because SameGroupAt
  // compares against them.
  group_row_.assign(width, TETblValue());
  group_row_read_.assign(width, 0);
  for (int column : group_columns_) ReadGroupRowValue(static_cast<size_t>(column));
  for (auto* node : aggregates_) node->ResetAggregate();
  int end = -1;  // -1: found while accumulating
  if (!grouped) {
    end = input_rows_;
  } else if (seek_) {
    end = SeekGroupEnd(start);
  }
  if (end >= 0 && count_only_) {
    for (auto* node : aggregates_) {
      // COUNT(*) needs no row data, so Accumulate is called end - start times without moving the
      // input.
      for (int pos = start; pos < end; ++pos) node->Accumulate();
    }
  } else if (end >= 0) {
    for (int pos = start; pos < end; ++pos) {
      left_->MoveTo(pos);
      for (auto* node : aggregates_) node->Accumulate();
    }
  } else {
    // SameGroupAt leaves the input on row pos, so the next Accumulate reads that row; the loop
    // stops at the first row of another group or at the input end.
    int pos = start;
    left_->MoveTo(pos);
    do {
      for (auto* node : aggregates_) node->Accumulate();
      ++pos;
    } while (pos < input_rows_ && SameGroupAt(pos));
    end = pos;
  }
  next_start_ = end;
  producing_ = true;
  return true;
}

void TEasyAOGroupBy::DoFirst() {
  Prepare();
  input_rows_ = left_->RecordCount();
  // With GROUP BY and no input rows, eof is set at once.
  eof_ = !ReadGroup(0);
}

void TEasyAOGroupBy::DoNext() {
  if (eof_) return;
  // Without GROUP BY there is exactly one produced row, so the first Next ends the result.
  if (group_columns_.empty()) {
    eof_ = true;
    producing_ = false;
    return;
  }
  eof_ = !ReadGroup(next_start_);
}

bool TEasyAOGroupBy::DoEof() {
  return eof_;
}

int TEasyAOGroupBy::DoRecordCount() {
  int count = 0;
  // Counts by running through every group, which leaves the operator at its end.
  for (DoFirst(); !DoEof(); DoNext()) ++count;
  return count;
}

}  // namespace hv
