/*
 * Adds every input column hidden and makes only the positions in shown visible, in that order and
 * under the input's display names; cursor moves go straight to the input.
 */
#include "engine/sql/easy_ao_projection.h"

namespace hv {

TEasyAOProjection::TEasyAOProjection(std::unique_ptr<TEasyAO> input,
                                     const std::vector<int>& shown) {
  left_ = std::move(input);
  for (int i = 0; i < left_->ColumnCount(); ++i) AddInputColumn(left_.get(), i, true);
  for (const int pos : shown) {
    TETblFieldLink& column = columns_.at(static_cast<size_t>(pos));
    column.DisplayName = left_->ColumnName(pos, true);
    MakeVisible(pos);
    visible_.push_back(pos);
  }
}

}  // namespace hv
