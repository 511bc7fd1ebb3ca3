// The key ranges a one-table condition promises (record_condition.h), so that the table
// tests only the records of an index's key range.
//
// Each top-level AND part (nested ANDs included) of the form column = constant, column <,
// <=, >, >= constant (either side), or column BETWEEN constant AND constant, where the
// column is a field of the table and no constant is NULL, gives one range on that field; so
// does column LIKE 'text...' on a String field, for the values beginning with the text before
// the pattern's first wildcard (when AnsiPrefixBounded holds for it). A
// column of an enclosing query (in a correlated sub-query, which is opened again for every
// outer row) counts as a constant: its value in that query's current row.
// Parts under OR or NOT and other forms give none; the condition is still tested on every
// record kept, so a range only has to hold every record the condition can pass.
//
//   std::vector<TRecordKeyRange> ranges = ConditionKeyRanges(table_op, *condition);
#pragma once

#include <vector>

#include "engine/sql/easy_ao_table.h"
#include "engine/sql/expression.h"
#include "engine/table/record_condition.h"

namespace hv {

// `condition` is bound to `table`; the ranges name fields by their position in the table's
// row set (in StoredField; TEasyAOEasyTableRows::ShapeTable turns them into stored numbers).
std::vector<TRecordKeyRange> ConditionKeyRanges(const TEasyAOTable& table,
                                                const TETblExpression& condition);

}  // namespace hv
