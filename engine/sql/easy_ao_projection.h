// TEasyAOProjection: shows some columns of its input, in the input's row order.
//
// A query ordered by a column its select list does not show (a GROUP BY column, a column
// of a join) orders its root with that column shown, and this operator on top shows only
// the columns the select list asked for:
//
//   group->ShowColumn(b);                 // the sort key joins the group's result
//   group->SetOrder("b", "", "");
//   TEasyAOProjection top(std::move(group), {count_column});
//   top.Open(true);                       // rows in the order of b, without b
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/easy_ao.h"

namespace hv {

class TEasyAOProjection : public TEasyAO {
 public:
  // `shown`: positions of `input`'s columns, in the order the result shows them (display
  // names as the input shows them).
  TEasyAOProjection(std::unique_ptr<TEasyAO> input, const std::vector<int>& shown);

  void DoFirst() override { left_->First(); }
  void DoNext() override { left_->Next(); }
  bool DoEof() override { return left_->Eof(); }
  int DoRecordCount() override { return left_->RecordCount(); }
};

}  // namespace hv
