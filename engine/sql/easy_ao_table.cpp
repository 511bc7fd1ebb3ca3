#include "engine/sql/easy_ao_table.h"

#include "engine/container/locale_text.h"
#include "engine/sql/condition_key_ranges.h"
#include "engine/sql/easy_ao_easy_table.h"
#include "engine/table/table_exception.h"

namespace hv {

TEasyAOTable::TEasyAOTable(std::unique_ptr<TEasyAORowSet> table, std::string table_name,
                           std::string alias)
    : table_(std::move(table)) {
  table_name_ = table_name.empty() ? table_->TableName() : std::move(table_name);
  alias_ = std::move(alias);
  single_table_ = true;
  materialized_ = true;
  const TFieldDefs& fields = table_->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TETblFieldLink column;
    column.Name = fields[i].Name;
    column.Type = fields[i].Type;
    column.Size = fields[i].Size;
    column.DataSet = table_.get();
    column.Position = i;
    columns_.push_back(std::move(column));
  }
  SetResult(table_.get());
}

void TEasyAOTable::ApplySelectList(TETblFields items, bool distinct) {
  for (const TETblSelectListItem& item : items) {
    if (item.IsExpression || item.TableName.empty() || OwnsTableName(item.TableName)) continue;
    throw ETblException(
        14, {AnsiUpperCase(table_name_), AnsiUpperCase(alias_), AnsiUpperCase(item.TableName)});
  }
  ApplySelectListGeneric(items, distinct);
}

void TEasyAOTable::OpenInputs() {
  // The table shows exactly the rows wanted. As the root the query evaluates the condition
  // with its own error code for a non-Boolean result.
  if (condition_) {
    const int error_code = root_ ? 54 : 47;
    table_->SetCondition([this, error_code] { return condition_->IsTrue(error_code); });
  } else {
    table_->SetCondition({});
  }
  table_->SetRange(start_row_, limit_);
  table_->SetDistinctFields(distinct_fields_);
  // Below another operator (a select list, a join) a condition whose parts promise key ranges
  // is handed to the table itself, as the root's is (TEasySQLCursorCommand::OpenResult): it
  // then tests only the records of an index's key range instead of every record.
  if (condition_ && !root_) {
    auto* rows = dynamic_cast<TEasyAOEasyTableRows*>(table_.get());
    if (rows == nullptr) return;
    std::vector<TRecordKeyRange> ranges = ConditionKeyRanges(*this, *condition_);
    if (ranges.empty()) return;
    rows->ShapeTable([this] { return condition_->IsTrue(47); }, std::move(ranges));
  }
}

TEasyAOTableExpr::TEasyAOTableExpr(std::unique_ptr<TEasyAO> input) {
  left_ = std::move(input);
  for (int i = 0; i < left_->ColumnCount(); ++i) AddInputColumn(left_.get(), i, true);
}

}  // namespace hv
