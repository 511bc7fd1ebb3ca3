// TEasyAOJoin: the join of two inputs.
//
// Columns: every column of the left input, then every column of the right input, renamed
// where a name repeats (ID, ID_1, ID_12 for three inputs that all have ID). Join types are
// kJoinCross, kJoinInner, kJoinLeft, kJoinRight and kJoinFull (easy_ao.h).
//
// A CROSS join pairs every left row with every right row. The other joins merge the two
// inputs, each ordered ascending by its key columns: key pairs are compared with Compare()
// (whole values, letter case significant; the first unequal pair decides), so NULL keys
// never match. Every left row pairs with every right row of equal keys; LEFT and FULL also
// give each left row without a match once with NULL right columns, RIGHT and FULL each
// right row without a match once with NULL left columns. The join's condition (WHERE parts
// spanning both inputs) is tested on the joined rows, the NULL-extended ones included. The
// match condition (the rest of ON of an outer join) decides which key-equal pairs match:
// a row none of whose pairs passes it is NULL-extended like a row without an equal key.
// An outer join without key pairs pairs every row of one side with every row of the other
// through the match condition.
//
//   TEasyAOJoin join(std::move(cheats), {ColumnItem("c", "ID")}, {ColumnItem("l", "ID")},
//                    false, kJoinLeft, std::move(links));   // ON c.ID = l.ID
//   TEasyAOJoin natural(std::move(a), {}, {}, true, kJoinInner, std::move(b));
//
// USING (c) is given as the key lists {ColumnItem(left table, c)} and {ColumnItem(right
// table, c)}. Errors: 6 key lists of unequal length, 20/21 a left/right key column not found
// exactly once, 22 no key pair, 27 both columns of a pair from one input, 26/29 keys that
// cannot be compared.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sql/easy_ao.h"

namespace hv {

class TEasyAOJoin : public TEasyAO {
 public:
  TEasyAOJoin(std::unique_ptr<TEasyAO> left, TETblFields left_keys, TETblFields right_keys,
              bool natural, int join_type, std::unique_ptr<TEasyAO> right);

  void DoFirst() override;
  void DoNext() override;
  bool DoEof() override;
  int DoRecordCount() override;

  int JoinType() const { return join_type_; }
  // The rest of an outer join's ON (bound when the join opens).
  void SetMatchCondition(std::unique_ptr<TETblExpression> condition) {
    match_ = std::move(condition);
  }
  void Open(bool root) override;

 private:
  struct TKeyPair {
    int left;   // column of the left input
    int right;  // column of the right input
    std::string left_name;
    std::string right_name;
  };
  // The keys of one input when they are all Integer or AutoInc values (or NULL).
  struct TIntegerKeys {
    std::vector<int32_t> values;
    std::vector<uint8_t> nulls;
    // Compare's code for row `row` against `other_row` of `other`.
    int Compare(int row, const TIntegerKeys& other, int other_row) const;
  };
  // Reads the key column of every row; false (keys undefined) when the column or a value is
  // of another type.
  static bool ReadIntegerKeys(TEasyAO& input, int column, int count, TIntegerKeys& keys);
  void BuildRows();
  void Position();
  // Whether left row `i` and right row `k` pass the match condition.
  bool Matches(int i, int k);

  int join_type_;
  bool natural_;
  std::unique_ptr<TETblExpression> match_;
  std::vector<TKeyPair> keys_;
  bool built_ = false;
  std::vector<std::pair<int, int>> rows_;  // left and right row numbers, -1 for NULL side
  size_t row_ = 0;
};

}  // namespace hv
