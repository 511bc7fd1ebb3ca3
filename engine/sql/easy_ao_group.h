// TEasyAOGroupBy: grouping and aggregates.
//
// The operator has one column per input column (hidden until named) and the select list's
// computed columns. With GROUP BY columns the input is ordered by them and each run of
// input rows with equal GROUP BY values (NULLs equal) is a group; without, all input rows
// form one group and exactly one row is produced, also for no input rows (COUNT(*) gives
// 0). Per group every aggregate (of the select list and of HAVING) is reset and fed every
// row of the group; the produced row shows the GROUP BY columns of the group and the
// aggregates' results. HAVING is the operator's condition, tested on the produced rows.
//
//   TETblFields by;  by.push_back(ColumnItem("", "art"));
//   TEasyAOGroupBy group(std::move(table), std::move(by));
//   group.ApplySelectList(items, false);   // art, COUNT(*) AS n
//   group.SetCondition(having);
//   group.Open(true);
//
// Errors: 46 a GROUP BY column not found exactly once in the input, 48 a select-list
// column not found, 49 a select-list column not in GROUP BY, 51/52 GROUP BY values that
// cannot be compared.
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/easy_ao.h"

namespace hv {

class TEasyAOGroupBy : public TEasyAO {
 public:
  // `group_by` empty: no GROUP BY list.
  TEasyAOGroupBy(std::unique_ptr<TEasyAO> input, TETblFields group_by);

  void DoFirst() override;
  void DoNext() override;
  bool DoEof() override;
  int DoRecordCount() override;
  void ApplySelectList(TETblFields items, bool distinct) override;
  void ColumnValue(int pos, bool read_hidden, TETblValue& value) const override;

 private:
  // Reads the group starting at the input's current row; false when the input is at its end
  // (and there is a GROUP BY list).
  bool ReadGroup();
  bool SameGroup();

  std::vector<int> group_columns_;  // columns of the input
  std::vector<TETblExprNodeAggregated*> aggregates_;
  bool aggregates_known_ = false;
  bool eof_ = true;
  // While a produced row is current, the input columns show the group's first row.
  bool producing_ = false;
  std::vector<TETblValue> group_row_;
};

}  // namespace hv
