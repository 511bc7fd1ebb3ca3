/*
 * Keeps a table in memory as field names plus one value vector per row, with a cursor and an edit
 * cycle in three states. Value reads by position without moving the cursor. Edit and Insert fill a
 * private buffer, SetFieldValue changes it, and Post writes it back or appends it, while Cancel
 * drops it. Moving the cursor or starting a new row first posts a pending new row.
 */
#include "app/main/row_source.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace hv {

void MemoryCatalogue::AppendRow(std::vector<QVariant> values) {
  // Pads a short row with nulls or drops extra values, so each row has one value per field: with 3
  // fields, {a, b} becomes {a, b, null}.
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
}

// Linear search without regard to case; the first matching name wins, and -1 means there is no
// such field.
int MemoryCatalogue::FieldIndex(std::string_view field) const {
  const QString name = QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

QVariant MemoryCatalogue::Value(int row, std::string_view field) const {
  // An out-of-range row and an unknown field both give a null QVariant, which FieldValue relies on
  // while the cursor is -1.
  if (row < 0 || row >= RowCount()) return {};
  const int column = FieldIndex(field);
  if (column < 0) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

bool MemoryCatalogue::Locate(int id) {
  return LocateBy("ID", id);
}

QVariant MemoryCatalogue::FieldValue(std::string_view field) const {
  // In edit or insert state the buffer is read, so callers see values that are not yet posted.
  if (state_ == State::Browse) return Value(cursor_, field);
  const int column = FieldIndex(field);
  return column < 0 ? QVariant() : buffer_[static_cast<size_t>(column)];
}

bool MemoryCatalogue::LocateBy(std::string_view field, int value) {
  const int column = FieldIndex(field);
  if (column < 0) return false;
  // A pending new row is stored first, so it can be found and the cursor never leaves an unposted
  // row behind.
  if (state_ == State::Insert) Post();
  for (int row = 0; row < RowCount(); ++row) {
    const QVariant& v = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    // Null values never match, not even for `value` 0.
    if (!v.isNull() && v.toInt() == value) {
      cursor_ = row;
      // Reloads the buffer from the located row, so a later Post writes to the row now under the
      // cursor.
      if (state_ == State::Edit) buffer_ = rows_[static_cast<size_t>(row)];
      return true;
    }
  }
  return false;
}

bool MemoryCatalogue::MoveToRow(int row) {
  if (row < 0 || row >= RowCount()) return false;
  // Posting before the cursor moves matters, because Post in edit state writes to rows_[cursor_].
  if (state_ != State::Browse) Post();
  cursor_ = row;
  return true;
}

void MemoryCatalogue::Edit() {
  if (state_ != State::Browse) return;
  // With no current row (cursor -1 or past the end) there is nothing to copy, so a new row is
  // started instead.
  if (cursor_ < 0 || cursor_ >= RowCount()) {
    Insert();
    return;
  }
  buffer_ = rows_[static_cast<size_t>(cursor_)];
  state_ = State::Edit;
}

void MemoryCatalogue::Insert() {
  if (state_ != State::Browse) Post();
  buffer_.assign(fields_.size(), QVariant());
  const int id = FieldIndex("ID");
  if (id >= 0) {
    int next = 1;
    // The new ID is one more than the largest stored ID. IDs 3 and 7 give 8; an empty table, or
    // only null IDs, gives 1.
    for (const auto& row : rows_) next = std::max(next, row[static_cast<size_t>(id)].toInt() + 1);
    buffer_[static_cast<size_t>(id)] = next;
  }
  state_ = State::Insert;
}

void MemoryCatalogue::SetFieldValue(std::string_view field, const QVariant& value) {
  if (state_ == State::Browse) throw std::logic_error("Dataset not in edit or insert mode");
  const int column = FieldIndex(field);
  if (column < 0) throw std::invalid_argument("Field '" + std::string(field) + "' not found");
  buffer_[static_cast<size_t>(column)] = value;
}

void MemoryCatalogue::Post() {
  if (state_ == State::Insert) {
    // The appended row becomes the current row.
    rows_.push_back(std::move(buffer_));
    cursor_ = RowCount() - 1;
  } else if (state_ == State::Edit) {
    rows_[static_cast<size_t>(cursor_)] = std::move(buffer_);
  }
  buffer_.clear();
  state_ = State::Browse;
}

void MemoryCatalogue::Cancel() {
  buffer_.clear();
  state_ = State::Browse;
}

void MemoryCatalogue::Delete() {
  // An unposted new row is only dropped, and no stored row is deleted.
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  Cancel();
  if (cursor_ < 0 || cursor_ >= RowCount()) return;
  rows_.erase(rows_.begin() + cursor_);
  // Deleting row 2 of 3 leaves the cursor on row 1, and deleting the only row leaves -1.
  if (cursor_ >= RowCount()) cursor_ = RowCount() - 1;
}

}  // namespace hv
