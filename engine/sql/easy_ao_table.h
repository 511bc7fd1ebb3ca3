// TEasyAOTable: the table operator, a leaf of the operator tree; TEasyAOTableExpr: the
// computed-columns operator over one input.
//
// A table operator never copies rows: its table, seen through the operator's condition
// (tested on every record), the index that gives the order, the distinct list and the range
// (skip count and limit), is its result. Its columns are the table's fields, in order.
//
//   TEasyAOTable cheats(std::make_unique<TEasyAODataSetRows>(dataset, "cheat"), "cheat", "c");
//   cheats.ApplySelectList({ColumnItem("c", "Titel")}, false);
//   cheats.SetOrder("Titel", "", "");   // "@Titel" when the table has it, else "$_IDX_..."
//   cheats.Open(true);
//
// A select-list item qualified by another name than the table name or alias raises 14.
//
// The computed-columns operator shows its input's columns (hidden until named) and the
// select list's expression columns; it is materialised when opened:
//
//   auto expr = std::make_unique<TEasyAOTableExpr>(std::move(cheats));
//   expr->ApplySelectList(items_with_expressions, false);
#pragma once

#include <memory>
#include <string>

#include "engine/sql/easy_ao.h"

namespace hv {

class TEasyAOTable : public TEasyAO {
 public:
  // `table` is open; `table_name` defaults to the row set's name.
  TEasyAOTable(std::unique_ptr<TEasyAORowSet> table, std::string table_name = {},
               std::string alias = {});

  void ApplySelectList(TETblFields items, bool distinct) override;

  const std::string& TableName() const { return table_name_; }
  const std::string& Alias() const { return alias_; }
  TEasyAORowSet& Table() const { return *table_; }

 protected:
  void OpenInputs() override;

 private:
  std::unique_ptr<TEasyAORowSet> table_;
};

class TEasyAOTableExpr : public TEasyAO {
 public:
  explicit TEasyAOTableExpr(std::unique_ptr<TEasyAO> input);

  void DoFirst() override { left_->First(); }
  void DoNext() override { left_->Next(); }
  bool DoEof() override { return left_->Eof(); }
  int DoRecordCount() override { return left_->RecordCount(); }
};

}  // namespace hv
