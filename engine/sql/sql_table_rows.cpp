/*
 * Binds expression field references to the current record of a dataset: a match returns the
 * field's index with count 1, and a miss returns -1 with count 0.
 */
#include "engine/sql/sql_table_rows.h"

#include "engine/container/locale_text.h"
#include "engine/table/dataset.h"
#include "engine/table/field.h"

namespace hv {

int TSQLTableRows::FindField(std::string_view table, std::string_view name, int& count) const {
  count = 0;
  // An unqualified reference may match any field. A qualifier must equal the table name or, when
  // one is set, the alias.
  if (!table.empty() && AnsiCompareText(table, table_name_) != 0 &&
      (alias_.empty() || AnsiCompareText(table, alias_) != 0)) {
    return -1;
  }
  const TField* field = dataset_.FindField(name);
  if (field == nullptr) return -1;
  count = 1;
  return field->Index();
}

TFieldType TSQLTableRows::FieldType(int index) const {
  return dataset_.Fields(index).DataType();
}

void TSQLTableRows::GetFieldValue(int index, TETblValue& value) const {
  value = dataset_.Fields(index).Value();
}

}  // namespace hv
