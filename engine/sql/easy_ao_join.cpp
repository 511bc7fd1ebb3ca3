/*
 * Joins two inputs by building a list of left/right row-number pairs once; the cursor then walks
 * that list. The constructor lays out the left columns, then the right ones, takes the key pairs
 * from equal names (NATURAL) or from the key lists, and orders both inputs by their keys.
 * BuildRows pairs rows either with a nested loop (CROSS, or no key pairs) or with a merge of the
 * two ordered inputs. The merge holds the keys as numbers when there is one Integer or AutoInc
 * key, and as generic values otherwise. Outer joins add unpartnered rows with -1 for the missing
 * side, and Position moves both inputs to the current pair and sets which side reads as NULL.
 */
#include "engine/sql/easy_ao_join.h"

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {

TEasyAOJoin::TEasyAOJoin(std::unique_ptr<TEasyAO> left, TETblFields left_keys,
                         TETblFields right_keys, bool natural, int join_type,
                         std::unique_ptr<TEasyAO> right)
    : join_type_(join_type), natural_(natural) {
  left_ = std::move(left);
  right_ = std::move(right);
  // First the columns.
  for (int i = 0; i < left_->ColumnCount(); ++i) AddInputColumn(left_.get(), i, true);
  // Join positions below right_start belong to the left input, which from_left relies on.
  const int right_start = ColumnCount();
  for (int i = 0; i < right_->ColumnCount(); ++i) AddInputColumn(right_.get(), i, true);
  auto from_left = [&](int pos) { return pos < right_start; };
  auto add_pair = [&](int a, int b) {
    const TETblFieldLink& la = columns_[static_cast<size_t>(a)];
    const TETblFieldLink& lb = columns_[static_cast<size_t>(b)];
    // Pairs hold input positions (Position), not join positions, because the merge reads the
    // inputs directly.
    keys_.push_back({la.Position, lb.Position, la.Name, lb.Name});
  };
  if (join_type_ != kJoinCross) {
    if (natural_) {
      // Second, the equally named columns.
      for (int r = right_start; r < ColumnCount(); ++r) {
        // Each right column pairs with the first left column of the same name, compared
        // case-insensitively; a right column without a namesake is no key.
        for (int l = 0; l < right_start; ++l) {
          if (AnsiSameText(columns_[static_cast<size_t>(l)].Name,
                           columns_[static_cast<size_t>(r)].Name)) {
            MakeVisible(l);
            MakeVisible(r);
            add_pair(l, r);
            break;
          }
        }
      }
    } else {
      // Third, the key lists.
      if (left_keys.size() != right_keys.size()) {
        throw ETblException(
            6, {static_cast<int>(left_keys.size()), static_cast<int>(right_keys.size())});
      }
      auto find_key = [&](const TETblSelectListItem& item, int code, int i) {
        std::vector<int> found;
        // Items are looked up among all the join's columns, so either list may name a column of
        // either input; the pair is then swapped so its first member is on the left.
        const int count = FindColumns(item.FieldName, item.TableName, found, true);
        if (count != 1) throw ETblException(code, {item.TableName, item.FieldName, i, count});
        return found[0];
      };
      for (size_t i = 0; i < left_keys.size(); ++i) {
        int a = find_key(left_keys[i], 20, static_cast<int>(i));
        int b = find_key(right_keys[i], 21, static_cast<int>(i));
        if (from_left(a) == from_left(b)) {
          throw ETblException(27, {columns_[static_cast<size_t>(a)].Name,
                                   columns_[static_cast<size_t>(b)].Name, a, b});
        }
        if (!from_left(a)) std::swap(a, b);
        add_pair(a, b);
      }
    }
    // An outer join on a condition without an equality of columns: every pair is tried.
    if (keys_.empty() && (natural_ || join_type_ == kJoinInner)) throw ETblException(22, {0});
    // Both inputs are ordered by their keys in pair order, which the merge in BuildRows depends
    // on.
    std::string left_order;
    std::string right_order;
    for (const TKeyPair& pair : keys_) {
      left_order += (left_order.empty() ? "" : ";") + left_->ColumnName(pair.left, false);
      right_order += (right_order.empty() ? "" : ";") + right_->ColumnName(pair.right, false);
    }
    left_->SetOrder(left_order, "", "");
    right_->SetOrder(right_order, "", "");
  }
  // Last, unique names.
  MakeUniqueNames();
}

void TEasyAOJoin::Open(bool root) {
  // Bound before the inputs open, so that the columns it names are kept in their results.
  if (match_) match_->Bind(*this);
  TEasyAO::Open(root);
}

bool TEasyAOJoin::Matches(int i, int k) {
  if (!match_) return true;
  left_->MoveTo(i);
  right_->MoveTo(k);
  // Both flags are cleared so the condition reads real values from both sides, even when the
  // current pair is NULL-extended; Position sets them again.
  left_side_null_ = right_side_null_ = false;
  return match_->IsTrue();
}

int TEasyAOJoin::TIntegerKeys::Compare(int row, const TIntegerKeys& other, int other_row) const {
  const bool a_null = nulls[static_cast<size_t>(row)] != 0;
  const bool b_null = other.nulls[static_cast<size_t>(other_row)] != 0;
  // NULL on either side gives its own code, never kCmpEqual, so NULL keys never match in the
  // merge.
  if (a_null && b_null) return kCmpBothNull;
  if (a_null) return kCmpLeftNull;
  if (b_null) return kCmpRightNull;
  const int32_t a = values[static_cast<size_t>(row)];
  const int32_t b = other.values[static_cast<size_t>(other_row)];
  return a == b ? kCmpEqual : (a > b ? kCmpGreater : kCmpLess);
}

bool TEasyAOJoin::ReadIntegerKeys(TEasyAO& input, int column, int count, TIntegerKeys& keys) {
  const TETblFieldLink& link = input.Columns().at(static_cast<size_t>(column));
  if (link.Type != kFtInteger && link.Type != kFtAutoInc) return false;
  keys.values.assign(static_cast<size_t>(count), 0);
  // If the input ends before count rows, the remaining rows stay NULL.
  keys.nulls.assign(static_cast<size_t>(count), 1);  // rows the input does not give: NULL
  TETblValue value;
  int r = 0;
  for (input.First(); !input.Eof() && r < count; input.Next(), ++r) {
    input.ColumnValue(column, true, value);
    if (value.IsNull()) continue;
    // A value of another type in an integer column abandons the fast path, and BuildRows then
    // reads the keys as generic values.
    if (value.Type() != kFtInteger && value.Type() != kFtAutoInc) return false;
    keys.values[static_cast<size_t>(r)] = value.AsInteger();
    keys.nulls[static_cast<size_t>(r)] = 0;
  }
  return true;
}

void TEasyAOJoin::BuildRows() {
  rows_.clear();
  TEasyAO& left = *left_;
  TEasyAO& right = *right_;
  const int left_count = left.RecordCount();
  const int right_count = right.RecordCount();
  const bool left_outer = join_type_ == kJoinLeft || join_type_ == kJoinFull;
  const bool right_outer = join_type_ == kJoinRight || join_type_ == kJoinFull;
  std::vector<uint8_t> right_matched(static_cast<size_t>(right_count), 0);
  // Nested loop in left order, each left row against every right row; unmatched right rows are
  // added after all left rows.
  if (join_type_ == kJoinCross || keys_.empty()) {
    for (int i = 0; i < left_count; ++i) {
      bool any = false;
      for (int j = 0; j < right_count; ++j) {
        if (!Matches(i, j)) continue;
        rows_.emplace_back(i, j);
        right_matched[static_cast<size_t>(j)] = 1;
        any = true;
      }
      if (left_outer && !any) rows_.emplace_back(i, -1);
    }
    for (int j = 0; right_outer && j < right_count; ++j) {
      if (right_matched[static_cast<size_t>(j)] == 0) rows_.emplace_back(-1, j);
    }
    built_ = true;
    return;
  }
  // Both inputs are ordered by their keys; the merge walks them with a comparison of left
  // row i with right row j (lr) and of two right rows (rr), either giving Compare's codes.
  int i = 0;
  int j = 0;
  auto merge = [&](auto&& lr, auto&& rr) {
    while (i < left_count && j < right_count) {
      const int c = lr(i, j);
      if (c == kCmpEqual) {
        // The run of right rows with this key; every left row of the key pairs with all.
        int j_end = j + 1;
        while (j_end < right_count && rr(j, j_end) == kCmpEqual) ++j_end;
        // Left rows advance while they equal right row j, the first of the run; each is tested
        // against the whole run.
        while (i < left_count && lr(i, j) == kCmpEqual) {
          bool any = false;
          for (int k = j; k < j_end; ++k) {
            if (!Matches(i, k)) continue;
            rows_.emplace_back(i, k);
            right_matched[static_cast<size_t>(k)] = 1;
            any = true;
          }
          if (left_outer && !any) rows_.emplace_back(i, -1);
          ++i;
        }
        // Right rows of the run that no left row matched are NULL-extended straight after the run.
        for (int k = j; right_outer && k < j_end; ++k) {
          if (right_matched[static_cast<size_t>(k)] == 0) rows_.emplace_back(-1, k);
        }
        j = j_end;
      } else if (c == kCmpLess || c == kCmpLeftNull) {
        if (left_outer) rows_.emplace_back(i, -1);
        ++i;
      } else {  // greater, right key NULL, both NULL
        // For both NULL the right side advances; the left NULL row then meets a non-NULL right key
        // as kCmpLeftNull and advances too.
        if (right_outer) rows_.emplace_back(-1, j);
        ++j;
      }
    }
  };
  const size_t width = keys_.size();
  // One Integer (or AutoInc) key on each side, the common case of a join on ID: the keys
  // are kept as numbers and compared as Compare compares them.
  TIntegerKeys left_ints;
  TIntegerKeys right_ints;
  // The && short-circuits: right keys are read as integers only if the left ones were; if either
  // fails, the generic path rereads both sides.
  if (width == 1 && ReadIntegerKeys(left, keys_[0].left, left_count, left_ints) &&
      ReadIntegerKeys(right, keys_[0].right, right_count, right_ints)) {
    merge([&](int a, int b) { return left_ints.Compare(a, right_ints, b); },
          [&](int a, int b) { return right_ints.Compare(a, right_ints, b); });
  } else {
    // The key values of both inputs, in their order: row r's keys at r * width.
    auto read_keys = [&](TEasyAO& input, int count, bool left_side) {
      std::vector<TETblValue> keys(static_cast<size_t>(count) * width);
      int r = 0;
      for (input.First(); !input.Eof() && r < count; input.Next(), ++r) {
        TETblValue* row = keys.data() + static_cast<size_t>(r) * width;
        for (size_t k = 0; k < width; ++k) {
          input.ColumnValue(left_side ? keys_[k].left : keys_[k].right, true, row[k]);
        }
      }
      return keys;
    };
    const std::vector<TETblValue> left_keys = read_keys(left, left_count, true);
    const std::vector<TETblValue> right_keys = read_keys(right, right_count, false);
    // First unequal pair decides.
    auto compare = [&](const TETblValue* a, const TETblValue* b, bool left_right) {
      for (size_t k = 0; k < width; ++k) {
        const std::string& name_a = left_right ? keys_[k].left_name : keys_[k].right_name;
        // b is always a right row, so name_b is always a right key name; only a names a left key
        // in a left/right comparison.
        const std::string& name_b = keys_[k].right_name;
        int c = CompareKeys(a[k], b[k], 26, 29, name_a, name_b, true);
        if (c != kCmpEqual) return c;
      }
      return kCmpEqual;
    };
    const auto lkeys = [&](int row) { return left_keys.data() + static_cast<size_t>(row) * width; };
    const auto rkeys = [&](int row) {
      return right_keys.data() + static_cast<size_t>(row) * width;
    };
    merge([&](int a, int b) { return compare(lkeys(a), rkeys(b), true); },
          [&](int a, int b) { return compare(rkeys(a), rkeys(b), false); });
  }
  // The merge stops when one side runs out, and the rows left on the other side have no partner.
  for (; left_outer && i < left_count; ++i) rows_.emplace_back(i, -1);
  for (; right_outer && j < right_count; ++j) rows_.emplace_back(-1, j);
  built_ = true;
}

void TEasyAOJoin::Position() {
  // Past the last pair both flags are cleared and the inputs stay where they are.
  if (row_ >= rows_.size()) {
    left_side_null_ = right_side_null_ = false;
    return;
  }
  const auto [l, r] = rows_[row_];
  left_side_null_ = l < 0;
  right_side_null_ = r < 0;
  if (l >= 0) left_->MoveTo(l);
  if (r >= 0) right_->MoveTo(r);
}

void TEasyAOJoin::DoFirst() {
  if (!built_) BuildRows();
  row_ = 0;
  Position();
}

void TEasyAOJoin::DoNext() {
  // row_ never passes rows_.size(), so repeated Next calls at the end stay at eof.
  if (row_ < rows_.size()) ++row_;
  Position();
}

bool TEasyAOJoin::DoEof() {
  // Before BuildRows has run, the join reports eof.
  return !built_ || row_ >= rows_.size();
}

int TEasyAOJoin::DoRecordCount() {
  // Built rows are kept, so a later DoFirst reuses the same pairs.
  if (!built_) BuildRows();
  return static_cast<int>(rows_.size());
}

}  // namespace hv
