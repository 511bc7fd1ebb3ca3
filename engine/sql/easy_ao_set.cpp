/*
 * Implements TEasyAOUnion: the constructor opens both inputs, pairs their result columns into
 * `pairs_` and `columns_` (kept index for index), and for INTERSECT and EXCEPT orders both inputs
 * by the paired columns. UNION streams the left input and then the right one, with ReadRight
 * pointing every column at the right input. INTERSECT and EXCEPT copy the paired values of both
 * inputs in BuildMatches, mark each left row in `wanted_` and walk the left input by position
 * through SkipToWanted. `reading_right_`, `wanted_` and `left_row_` are the cursor state that
 * DoFirst, DoNext and DoEof share.
 */
#include "engine/sql/easy_ao_set.h"

#include <algorithm>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Row order for INTERSECT and EXCEPT: NULL first, two NULLs equal.
int RowOrder(int compare_result) {
  // Maps a CompareKeys result to -1, 0 or 1 so that NULL sorts before any value: a NULL only on
  // the right counts as greater, and any result not listed counts as less.
  switch (compare_result) {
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

TEasyAOUnion::TEasyAOUnion(std::unique_ptr<TEasyAO> left, const TETblFields* corresponding_by,
                           bool distinct, bool corresponding, int operation,
                           std::unique_ptr<TEasyAO> right)
    : operation_(operation) {
  // Only the three constants 0 to 2 are accepted; anything else raises 40 before either input is
  // opened.
  if (operation < kSetUnion || operation > kSetExcept) throw ETblException(40, {operation});
  left_ = std::move(left);
  right_ = std::move(right);
  // First both inputs are opened.
  left_->Open(false);
  right_->Open(false);
  // Second, the column pairs.
  const std::vector<int> lcols = left_->ResultColumns();
  const std::vector<int> rcols = right_->ResultColumns();
  // Returns the first position in `cols` whose result name matches `name` ignoring case, or -1;
  // with duplicate names the first one wins.
  auto find = [](TEasyAO& input, const std::vector<int>& cols, std::string_view name) {
    for (int pos : cols) {
      if (AnsiSameText(input.ColumnName(pos, true), name)) return pos;
    }
    return -1;
  };
  std::vector<TPair> candidates;
  if (corresponding_by) {
    for (const TETblSelectListItem& item : *corresponding_by) {
      int l = find(*left_, lcols, item.FieldName);
      int r = find(*right_, rcols, item.FieldName);
      if (l >= 0 && r >= 0) candidates.push_back({l, r});
    }
  } else {
    // Without CORRESPONDING the pairing is by position, so the longer side's extra columns are
    // dropped: 3 left and 2 right columns give two pairs.
    for (size_t i = 0; i < lcols.size(); ++i) {
      int r = -1;
      if (corresponding) {
        r = find(*right_, rcols, left_->ColumnName(lcols[i], true));
      } else if (i < rcols.size()) {
        r = rcols[i];
      }
      if (r >= 0) candidates.push_back({lcols[i], r});
    }
  }
  // Only UNION without ALL keeps pairs of types that cannot be indexed; every other case skips
  // them.
  const bool keep_unindexable = operation_ == kSetUnion && distinct;
  std::vector<std::string> names;
  for (const TPair& pair : candidates) {
    const TETblFieldLink& lc = left_->Columns()[static_cast<size_t>(pair.left)];
    const TETblFieldLink& rc = right_->Columns()[static_cast<size_t>(pair.right)];
    // A pair without a common type is dropped silently; an error is raised only when no pair
    // remains.
    if (CommonType(lc.Type, rc.Type) == 0) continue;
    if (!keep_unindexable && (!IsIndexableType(lc.Type) || !IsIndexableType(rc.Type))) continue;
    pairs_.push_back(pair);
    TETblFieldLink column;
    column.Name = left_->ColumnName(pair.left, true);
    column.Type = lc.Type;
    column.Size = std::max(lc.Size, rc.Size);
    // Columns start on the left input; ReadRight later points them at the right one.
    column.Input = left_.get();
    column.Position = pair.left;
    column.Hidden = false;
    columns_.push_back(std::move(column));
    names.push_back(columns_.back().Name);
  }
  if (pairs_.empty()) {
    const int count = static_cast<int>(corresponding_by ? corresponding_by->size() : 0);
    throw ETblException(corresponding_by ? 37 : 36, {count});
  }
  // Third, INTERSECT and EXCEPT read both inputs in the order of the paired columns.
  if (operation_ != kSetUnion) {
    std::string lorder;
    std::string rorder;
    for (const TPair& pair : pairs_) {
      // The order lists use ColumnName(..., false), while the pairing above matched the names from
      // ColumnName(..., true).
      lorder += (lorder.empty() ? "" : ";") + left_->ColumnName(pair.left, false);
      rorder += (rorder.empty() ? "" : ";") + right_->ColumnName(pair.right, false);
    }
    left_->SetOrder(lorder, "", "");
    left_->ApplyOrder();
    right_->SetOrder(rorder, "", "");
    right_->ApplyOrder();
  }
  // Last, without ALL no duplicates.
  if (distinct) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ";") + name;
    distinct_fields_ = list;
  }
}

void TEasyAOUnion::ReadRight() {
  reading_right_ = true;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    // `columns_[i]` belongs to `pairs_[i]` because both were pushed together in the constructor.
    columns_[i].Input = right_.get();
    columns_[i].Position = pairs_[i].right;
  }
  right_->First();
}

void TEasyAOUnion::BuildMatches() {
  // Copies the paired values of every row of `input`, in that input's current order.
  auto read = [&](TEasyAO& input, bool left_side) {
    std::vector<std::vector<TETblValue>> rows;
    for (input.First(); !input.Eof(); input.Next()) {
      std::vector<TETblValue> row(pairs_.size());
      for (size_t k = 0; k < pairs_.size(); ++k) {
        input.ColumnValue(left_side ? pairs_[k].left : pairs_[k].right, true, row[k]);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  };
  const auto lrows = read(*left_, true);
  auto rrows = read(*right_, false);
  auto order = [&](const std::vector<TETblValue>& a, const std::vector<TETblValue>& b) {
    for (size_t k = 0; k < pairs_.size(); ++k) {
      const std::string& name = columns_[k].Name;
      int c = RowOrder(
          CompareKeys(a[k], b[k], 38, 39, name, right_->ColumnName(pairs_[k].right, false), true));
      if (c != 0) return c;
    }
    return 0;
  };
  // Only the right rows are sorted; the left rows keep the left order, so `wanted_[i]` is the flag
  // for left position i that SkipToWanted hands to MoveTo.
  std::sort(rrows.begin(), rrows.end(),
            [&](const auto& a, const auto& b) { return order(a, b) < 0; });
  wanted_.assign(lrows.size(), 0);
  for (size_t i = 0; i < lrows.size(); ++i) {
    auto it = std::lower_bound(rrows.begin(), rrows.end(), lrows[i],
                               [&](const auto& a, const auto& b) { return order(a, b) < 0; });
    const bool found = it != rrows.end() && order(*it, lrows[i]) == 0;
    // INTERSECT wants the found rows, EXCEPT the others. Left (1), (NULL), (2) against right
    // (NULL), (2) gives 0,1,1 for INTERSECT and 1,0,0 for EXCEPT.
    wanted_[i] = (found == (operation_ == kSetIntersect)) ? 1 : 0;
  }
}

void TEasyAOUnion::SkipToWanted() {
  // Stops at the next wanted row or at `wanted_.size()`, and moves the left input to that position
  // even when it lies past the last row.
  while (left_row_ < static_cast<int>(wanted_.size()) && !wanted_[static_cast<size_t>(left_row_)]) {
    ++left_row_;
  }
  left_->MoveTo(left_row_);
}

void TEasyAOUnion::DoFirst() {
  if (operation_ == kSetUnion) {
    reading_right_ = false;
    for (size_t i = 0; i < pairs_.size(); ++i) {
      columns_[i].Input = left_.get();
      columns_[i].Position = pairs_[i].left;
    }
    left_->First();
    // An empty left input switches straight to the right one.
    if (left_->Eof()) ReadRight();
    return;
  }
  // Each DoFirst rebuilds the matches, so both inputs are read in full again.
  BuildMatches();
  left_row_ = 0;
  SkipToWanted();
}

void TEasyAOUnion::DoNext() {
  if (operation_ == kSetUnion) {
    if (reading_right_) {
      right_->Next();
    } else {
      left_->Next();
      if (left_->Eof()) ReadRight();
    }
    return;
  }
  // The guard keeps `left_row_` from growing past `wanted_.size()`.
  if (left_row_ < static_cast<int>(wanted_.size())) ++left_row_;
  SkipToWanted();
}

bool TEasyAOUnion::DoEof() {
  // UNION ends only once the right input is exhausted.
  if (operation_ == kSetUnion) return reading_right_ && right_->Eof();
  return left_row_ >= static_cast<int>(wanted_.size());
}

int TEasyAOUnion::DoRecordCount() {
  if (operation_ == kSetUnion) return left_->RecordCount() + right_->RecordCount();
  // Builds the flags when DoFirst has not run yet.
  if (wanted_.empty()) BuildMatches();
  return static_cast<int>(std::count(wanted_.begin(), wanted_.end(), 1));
}

}  // namespace hv
