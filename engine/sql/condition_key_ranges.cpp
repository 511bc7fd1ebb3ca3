#include "engine/sql/condition_key_ranges.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/container/locale_text.h"

namespace hv {

namespace {

// A field of the table's row set that a column reference denotes.
struct TTableField {
  int position = -1;  // -1: the node is no reference to the table's own columns
  TFieldType type = kFtUnknown;
};

// A reference to an enclosing query's row is no field of this table.
TTableField TableField(const TEasyAOTable& table, const TETblExprNode& node) {
  const auto* field = dynamic_cast<const TETblExprNodeField*>(&node);
  if (field == nullptr || field->Source() != &table) return {};
  int count = 0;
  const int index = table.FindField(field->TableName(), field->FieldName(), count);
  if (count != 1 || index < 0 || index != field->FieldIndex()) return {};
  const TETblFieldLink& column = table.Columns()[static_cast<size_t>(index)];
  if (column.DataSet != &table.Table() || column.IsExpression || column.Position < 0) return {};
  return {column.Position, column.Type};
}

// The value of a constant operand that is not NULL, brought to the field's type when that is
// the type Compare() brings both to (`common`) anyway; otherwise as it is (the table then
// uses no index for it).
std::optional<TETblValue> ConstantValue(const TETblExprNode& node, TFieldType field_type,
                                        TFieldType common) {
  const auto* constant = dynamic_cast<const TETblExprNodeConst*>(&node);
  if (constant == nullptr || constant->Value.IsNull()) return std::nullopt;
  TETblValue value = constant->Value;
  if (value.Type() != field_type && common == field_type) {
    try {
      value.Convert(field_type);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (value.IsNull()) return std::nullopt;
  }
  return value;
}

// ConstantValue for a comparison of the field (left when `field_left`) with `node`. A column
// of an enclosing query (a correlated sub-query's link) is a constant while the sub-query
// runs: its value in the enclosing query's current row.
std::optional<TETblValue> Operand(const TEasyAOTable& table, const TETblExprNode& node,
                                  TFieldType field_type, bool field_left) {
  if (const auto* field = dynamic_cast<const TETblExprNodeField*>(&node)) {
    const TETblFieldSource* source = field->Source();
    if (source == nullptr || source == &table) return std::nullopt;
    TETblValue value;
    source->GetFieldValue(field->FieldIndex(), value);
    if (value.IsNull()) return std::nullopt;
    const TETblExprNodeConst current(std::move(value));
    return Operand(table, current, field_type, field_left);
  }
  const auto* constant = dynamic_cast<const TETblExprNodeConst*>(&node);
  if (constant == nullptr) return std::nullopt;
  const TFieldType other = constant->Value.Type();
  return ConstantValue(node, field_type,
                       field_left ? CommonType(field_type, other) : CommonType(other, field_type));
}

// The operator seen from the other side (c < f is f > c).
TETblExprOperator Mirrored(TETblExprOperator op) {
  switch (op) {
    case eoGreater:
      return eoLess;
    case eoLess:
      return eoGreater;
    case eoGreaterOrEqual:
      return eoLessOrEqual;
    case eoLessOrEqual:
      return eoGreaterOrEqual;
    default:
      return op;
  }
}

void Collect(const TEasyAOTable& table, const TETblExprNode& node,
             std::vector<TRecordKeyRange>& out) {
  if (node.Operator == eoAnd) {
    for (const auto& child : node.Children) Collect(table, *child, out);
    return;
  }
  TRecordKeyRange range;
  if (node.Operator == eoBetween && node.Children.size() == 3) {
    const TTableField field = TableField(table, node.Child(0));
    if (field.position < 0) return;
    range.StoredField = field.position;
    range.Low = Operand(table, node.Child(1), field.type, true);
    range.High = Operand(table, node.Child(2), field.type, true);
    if (range.Low && range.High) out.push_back(std::move(range));
    return;
  }
  if (node.Operator == eoLike && node.Children.size() == 2) {
    // column LIKE 'text%...': the values beginning with the text before the first wildcard.
    const TTableField field = TableField(table, node.Child(0));
    const auto* constant = dynamic_cast<const TETblExprNodeConst*>(&node.Child(1));
    if (field.position < 0 || field.type != kFtString || constant == nullptr ||
        constant->Value.IsNull() || constant->Value.Type() != kFtString)
      return;
    const std::string pattern = constant->Value.AnsiText();
    const std::string prefix = pattern.substr(0, pattern.find_first_of("%_"));
    if (prefix.empty() || !AnsiPrefixBounded(prefix)) return;
    TETblValue bound;
    bound.SetAnsiString(prefix);
    range.StoredField = field.position;
    range.Low = bound;
    range.High = std::move(bound);
    range.HighPrefix = true;
    out.push_back(std::move(range));
    return;
  }
  if (dynamic_cast<const TETblExprNodeComparison*>(&node) == nullptr || node.Children.size() != 2)
    return;
  TETblExprOperator op = node.Operator;
  TTableField field = TableField(table, node.Child(0));
  std::optional<TETblValue> value;
  if (field.position >= 0) value = Operand(table, node.Child(1), field.type, true);
  if (!value) {
    field = TableField(table, node.Child(1));
    if (field.position >= 0) value = Operand(table, node.Child(0), field.type, false);
    op = Mirrored(op);
  }
  if (!value) return;
  range.StoredField = field.position;
  switch (op) {
    case eoEqual:
      range.Low = *value;
      range.High = *value;
      break;
    case eoGreater:
      range.Low = *value;
      range.LowInclusive = false;
      break;
    case eoGreaterOrEqual:
      range.Low = *value;
      break;
    case eoLess:
      range.High = *value;
      range.HighInclusive = false;
      break;
    case eoLessOrEqual:
      range.High = *value;
      break;
    default:
      return;
  }
  out.push_back(std::move(range));
}

}  // namespace

std::vector<TRecordKeyRange> ConditionKeyRanges(const TEasyAOTable& table,
                                                const TETblExpression& condition) {
  std::vector<TRecordKeyRange> ranges;
  if (!condition.Empty()) Collect(table, condition.Root(), ranges);
  return ranges;
}

}  // namespace hv
