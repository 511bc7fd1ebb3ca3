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
// Reading the groups: the input is read by row position. When every GROUP BY column is of
// an integer kind and the input's order is an index whose leading key fields are the
// GROUP BY columns, a group's end is found by a search (rows start + 1, + 2, + 4, ...,
// then halving), so a large group costs a few row reads; otherwise rows are compared one
// by one. When every aggregate is COUNT(*) the rows of a group are counted, not read. The
// produced row's other input columns are read from the group's first row when asked for.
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
  // Whether column `pos` shows a GROUP BY column (one value per group).
  bool IsGroupColumn(int pos) const;

 private:
  // Collects the aggregates and decides how groups are read (once, at the first row).
  void Prepare();
  // Reads the group starting at input row `start`; false when the input is at its end
  // (and there is a GROUP BY list).
  bool ReadGroup(int start);
  // Whether input row `pos` has the GROUP BY values of the current group.
  bool SameGroupAt(int pos);
  // The first input row after the group that begins at `start` (found by search).
  int SeekGroupEnd(int start);
  // Whether the input's order makes every group one contiguous run that a search can find.
  bool InputOrderAllowsSeek() const;
  // Reads input column `pos` of the group's first row into group_row_ when not read yet.
  void ReadGroupRowValue(size_t pos) const;

  std::vector<int> group_columns_;  // columns of the input
  std::vector<TETblExprNodeAggregated*> aggregates_;
  bool prepared_ = false;
  // Every aggregate is COUNT(*): a group is counted by its length, its rows are not read.
  bool count_only_ = false;
  // Group ends are found by a search over the input rows instead of row by row.
  bool seek_ = false;
  bool eof_ = true;
  int input_rows_ = 0;
  int group_start_ = 0;  // input row of the current group's first row
  int next_start_ = 0;   // input row of the next group's first row
  // While a produced row is current, the input columns show the group's first row; its
  // values are read when first asked for (the GROUP BY columns at once).
  bool producing_ = false;
  mutable std::vector<TETblValue> group_row_;
  mutable std::vector<uint8_t> group_row_read_;
};

}  // namespace hv
