/*
 * Implements TEasyAO, a query operator whose columns_ are field links. Each link reads an
 * expression, a position in a data set, or a column of one of up to two inputs (left_ and right_).
 * Open binds the condition, opens the inputs recursively and materializes: the rows that pass the
 * condition are copied into a result table, and from then on navigation and column reads go to
 * that table while the inputs are released. FindColumns and FindField map names, optionally
 * qualified by a table, to column positions through the inputs. ApplyOrder reuses or builds an
 * index on the result table for the requested sort.
 */
#include "engine/sql/easy_ao.h"

#include <algorithm>
#include <chrono>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Reads milliseconds from the steady clock, cut to 32 bits; it is used only to vary generated
// names.
uint32_t MillisecondsSinceStart() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Separates names with ';' and puts no separator before the first, so {"A","B"} gives "A;B".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ';';
    text += name;
  }
  return text;
}

// A column the select list computed (not one read from an input).
bool IsComputed(const TETblFieldLink& column) {
  return column.IsExpression && column.Input == nullptr;
}

}  // namespace

// A field name of "*" selects every column; the name itself is kept as given.
TETblSelectListItem ColumnItem(std::string table, std::string field, std::string alias) {
  TETblSelectListItem item;
  item.TableName = std::move(table);
  item.AllFields = field == "*";
  item.FieldName = std::move(field);
  item.Alias = std::move(alias);
  return item;
}

// The expression is moved into a new heap object that the item owns.
TETblSelectListItem ExpressionItem(TETblExpression expression, std::string alias) {
  TETblSelectListItem item;
  item.IsExpression = true;
  item.Expression = std::make_unique<TETblExpression>(std::move(expression));
  item.Alias = std::move(alias);
  return item;
}

TEasyAO::TEasyAO() = default;
TEasyAO::~TEasyAO() = default;

// ---- 4-7 ----

void TEasyAO::First() {
  // Before materializing, navigation uses the operator's own Do* methods; afterwards it goes to
  // the result table.
  if (materialized_ && result_) {
    result_->First();
  } else {
    DoFirst();
  }
}

void TEasyAO::Next() {
  if (materialized_ && result_) {
    result_->Next();
  } else {
    DoNext();
  }
}

bool TEasyAO::Eof() {
  return materialized_ && result_ ? result_->Eof() : DoEof();
}

int TEasyAO::RecordCount() {
  return materialized_ && result_ ? result_->RecordCount() : DoRecordCount();
}

// Positioning needs a result table; an operator that is not materialized has no random access.
void TEasyAO::MoveTo(int pos) {
  if (!materialized_ || !result_) {
    throw std::runtime_error("Error in TEasyAO.MoveTo - the operator is not materialised.");
  }
  result_->MoveTo(pos);
}

// ---- 8 ----

void TEasyAO::MakeUniqueNames() {
  // Each column takes its resolved name. A column without one gets "EXPR" plus a number below
  // 100000 made from a random value and the clock.
  for (auto& column : columns_) {
    column.Name = ColumnName(static_cast<int>(&column - columns_.data()), false);
    if (column.Name.empty()) {
      column.Name =
          "EXPR" + std::to_string(
                       (static_cast<uint64_t>(EasyAORandom()) + MillisecondsSinceStart()) % 100000);
    }
  }
  // Each later name that equals an earlier one (ignoring case) is renamed until it is unique. The
  // first try appends "_1" and later tries append the bare number, so "A" becomes "A_1" and, if
  // that is also taken, "A_12".
  for (size_t i = 1; i < columns_.size(); ++i) {
    int suffix = 0;
    auto repeats = [&] {
      for (size_t j = 0; j < i; ++j) {
        if (AnsiSameText(columns_[j].Name, columns_[i].Name)) return true;
      }
      return false;
    };
    while (repeats()) {
      ++suffix;
      columns_[i].Name += (suffix == 1 ? "_1" : std::to_string(suffix));
    }
  }
}

// ---- 9 ----

bool TEasyAO::RangeCutWhileMaterializing() const {
  // Start row and limit can be applied while copying only when no sort or DISTINCT will reorder or
  // drop rows afterwards; otherwise the result table is given the range.
  return sort_fields_.empty() && distinct_fields_.empty();
}

void TEasyAO::Materialize() {
  if (materialized_) return;
  // First the result fields.
  std::vector<int> fields;
  // An explicit select list must not name a hidden column; error 24 reports the column and its
  // place in the list.
  if (!visible_.empty()) {
    for (size_t j = 0; j < visible_.size(); ++j) {
      const TETblFieldLink& column = columns_.at(static_cast<size_t>(visible_[j]));
      if (column.Hidden) {
        throw ETblException(24, {column.Name, column.DisplayName, static_cast<int>(j)});
      }
      fields.push_back(visible_[j]);
    }
  } else {
    fields = ResultColumns();
  }
  TFieldDefs defs;
  for (int pos : fields) {
    const TETblFieldLink& column = columns_[static_cast<size_t>(pos)];
    std::string name = ColumnName(pos, false);
    // A column listed twice gets a name of its own in the result.
    int suffix = 0;
    while (defs.IndexOf(name) >= 0) {
      ++suffix;
      name += (suffix == 1 ? "_1" : std::to_string(suffix));
    }
    // A computed column whose type is known only from its values (NULL, a scalar
    // sub-query) is kept as text.
    if (column.Type == kFtUnknown) {
      defs.Add(name, kFtString, 255);
      continue;
    }
    defs.Add(name, column.Type == kFtAutoInc ? kFtInteger : column.Type, column.Size);
  }
  // Second, the temporary in-memory result table.
  if (result_factory_) {
    // A factory, when set, supplies the result table; otherwise an in-memory table with a random
    // name is made.
    own_result_ = result_factory_(defs);
  } else {
    own_result_ =
        std::make_unique<TEasyAOMemoryTable>("@TABLE" + std::to_string(EasyAORandom()), defs);
  }
  // Third, the rows.
  const bool cut = RangeCutWhileMaterializing();
  // start_row_ counts from 1: a start row of 3 skips the first two passing rows, and 0 or 1 skips
  // none.
  const int skip = start_row_ > 1 ? start_row_ - 1 : 0;
  int passed = 0;
  int kept = 0;
  std::vector<TETblValue> values;
  // The rows go in as one bulk copy (the result table takes them into its indexes at the
  // end); an error leaves the table as the rows written so far make it.
  struct TAppendScope {
    TEasyAORowSet& table;
    bool ended = false;
    ~TAppendScope() {
      if (ended) return;
      try {
        table.EndAppend();
      } catch (...) {
        // Only reached while the error of the copy is on its way out; it is the one to
        // report.
      }
    }
  } append{*own_result_};
  own_result_->BeginAppend();
  for (DoFirst(); !DoEof(); DoNext()) {
    // With the cut, a limit of 5 stops the loop once five rows are kept; a negative limit sets no
    // bound.
    if (cut && limit_ >= 0 && kept >= limit_) break;
    // Rows that fail the condition count towards neither the skip nor the limit.
    if (condition_ && !condition_->IsTrue()) continue;
    ++passed;
    if (cut && passed <= skip) continue;
    // The values vector is reused for every row: each slot is reset before reading, and columns
    // are read with read_hidden set so no visibility check applies.
    values.assign(fields.size(), TETblValue());
    for (size_t f = 0; f < fields.size(); ++f) ColumnValue(fields[f], true, values[f]);
    own_result_->AppendRowFrom(values);
    ++kept;
  }
  // The scope is marked done before the explicit EndAppend, so an error raised by that call is not
  // followed by a second EndAppend.
  append.ended = true;
  own_result_->EndAppend();
  // Fourth, the display names.
  for (size_t f = 0; f < fields.size(); ++f) {
    own_result_->SetDisplayName(static_cast<int>(f), ColumnName(fields[f], true));
  }
  // Without the cut, the range is handed to the result table.
  if (!cut) own_result_->SetRange(start_row_, limit_);
  if (!distinct_fields_.empty()) {
    // The distinct list names columns; the result knows them by position. A name listed
    // twice (a column selected twice) stands for the next result field of that name, so
    // every listed column takes part in the comparison.
    std::vector<std::string> names;
    std::vector<bool> taken(fields.size(), false);
    for (const std::string& name : SplitFieldNames(distinct_fields_)) {
      for (size_t f = 0; f < fields.size(); ++f) {
        if (!taken[f] && AnsiSameText(columns_[static_cast<size_t>(fields[f])].Name, name)) {
          names.push_back(defs[static_cast<int>(f)].Name);
          taken[f] = true;
          break;
        }
      }
    }
    own_result_->SetDistinctFields(JoinNames(names));
  }
  // Last, the columns read the result table and the inputs go.
  for (auto& column : columns_) {
    column.Input = nullptr;
    column.DataSet = nullptr;
    column.Expression.reset();
  }
  for (size_t f = 0; f < fields.size(); ++f) {
    TETblFieldLink& column = columns_[static_cast<size_t>(fields[f])];
    column.DataSet = own_result_.get();
    column.Position = static_cast<int>(f);
  }
  result_ = own_result_.get();
  materialized_ = true;
  // The inputs are released only after no column refers to them.
  left_.reset();
  right_.reset();
}

// ---- 10 ----

void TEasyAO::OpenInputs() {
  // Each input takes this operator's result factory unless it has its own, then opens as a
  // non-root operator.
  for (TEasyAO* input : {left_.get(), right_.get()}) {
    if (!input) continue;
    if (result_factory_ && !input->result_factory_) input->result_factory_ = result_factory_;
    input->Open(false);
  }
}

// The condition is bound before the inputs open and the rows are copied, and ApplyOrder needs the
// result table that Materialize creates. A second Open skips Materialize but applies the order
// again.
void TEasyAO::Open(bool root) {
  root_ = root;
  if (condition_) condition_->Bind(*this);
  OpenInputs();
  if (!materialized_) Materialize();
  ApplyOrder();
  opened_ = true;
}

// ---- 11, 12 ----

void TEasyAO::SetCondition(std::unique_ptr<TETblExpression> condition) {
  condition_ = std::move(condition);
}

void TEasyAO::AddCondition(std::unique_ptr<TETblExpression> condition) {
  // Both conditions are split into their AND parts and joined into one flat conjunction, with the
  // existing parts first: adding A AND B to C gives C AND A AND B.
  if (!condition || condition->Empty()) return;
  if (!condition_ || condition_->Empty()) {
    condition_ = std::move(condition);
    return;
  }
  std::vector<TETblExprNodePtr> conjuncts = condition_->TakeConjuncts();
  for (TETblExprNodePtr& c : condition->TakeConjuncts()) conjuncts.push_back(std::move(c));
  condition_ =
      std::make_unique<TETblExpression>(TETblExpression::JoinConjuncts(std::move(conjuncts)));
}

void TEasyAO::SetRange(int start_row, int limit) {
  start_row_ = start_row;
  limit_ = limit;
}

// ---- 13 ----

void TEasyAO::ApplySelectList(TETblFields items, bool distinct) {
  ApplySelectListGeneric(items, distinct);
}

int TEasyAO::AddExpressionColumn(std::unique_ptr<TETblExpression> expression, std::string alias) {
  // The expression is bound to this operator before its result type and aggregates are read.
  expression->Bind(*this);
  TETblFieldLink column;
  column.Name = alias.empty() ? "Expr" + std::to_string(EasyAORandom()) : std::move(alias);
  column.DisplayName = column.Name;
  column.Type = expression->ResultType();
  // Text columns hold 256 characters (a WideString's size counts its UTF-16 bytes).
  column.Size = column.Type == kFtString ? 256 : column.Type == kFtWideString ? 512 : 0;
  column.IsExpression = true;
  column.IsAggregate = expression->HasAggregates();
  column.Hidden = false;
  column.Expression = std::move(expression);
  columns_.push_back(std::move(column));
  has_expression_columns_ = true;
  const int pos = static_cast<int>(columns_.size()) - 1;
  // The new column joins the visible list, and its position in columns_ is returned.
  visible_.push_back(pos);
  return pos;
}

void TEasyAO::ApplySelectListGeneric(TETblFields& items, bool distinct) {
  // An empty select list finds every column as "*" with no table name and makes them visible.
  if (items.empty()) {
    FindColumns("*", "", visible_, true);
  } else {
    for (TETblSelectListItem& item : items) {
      if (item.IsExpression) {
        AddExpressionColumn(std::move(item.Expression), item.Alias);
        continue;
      }
      std::vector<int> found;
      const std::string name = item.AllFields ? "*" : item.FieldName;
      FindColumns(name, item.TableName, found, true);
      // Error 33 names the field as written, qualified by its table if one was given.
      if (found.empty()) {
        throw ETblException(33, {item.TableName.empty() ? name : item.TableName + "." + name});
      }
      if (item.AllFields) {
        visible_.insert(visible_.end(), found.begin(), found.end());
        continue;
      }
      // A named field uses only its first match, and the alias, if any, becomes that column's
      // display name.
      TETblFieldLink& column = columns_[static_cast<size_t>(found[0])];
      column.DisplayName = item.Alias.empty() ? item.FieldName : item.Alias;
      visible_.push_back(found[0]);
    }
  }
  // DISTINCT covers every visible column. The names are joined with ';' so that Materialize can
  // map them back to result fields.
  if (distinct) {
    std::vector<std::string> names;
    for (int pos : visible_) names.push_back(ColumnName(pos, false));
    distinct_fields_ = JoinNames(names);
  }
}

// ---- 14 ----

bool TEasyAO::OwnsTableName(std::string_view table) const {
  // Matches the table name or alias, ignoring case; an operator with no table name owns none.
  return !table_name_.empty() &&
         (AnsiSameText(table, table_name_) || (!alias_.empty() && AnsiSameText(table, alias_)));
}

void TEasyAO::MakeVisible(int pos) {
  TETblFieldLink& column = columns_.at(static_cast<size_t>(pos));
  column.Hidden = false;
  // Visibility is passed down to the input column this one reads, and from there to each level
  // below.
  if (column.Input && column.Position >= 0) column.Input->MakeVisible(column.Position);
}

int TEasyAO::FindColumns(std::string_view name, std::string_view table, std::vector<int>& found,
                         bool make_visible) {
  const size_t before = found.size();
  // Duplicates are checked only among the positions this call added, so entries already in `found`
  // are left alone.
  auto add = [&](int pos) {
    if (std::find(found.begin() + static_cast<ptrdiff_t>(before), found.end(), pos) !=
        found.end()) {
      return;
    }
    found.push_back(pos);
    if (make_visible) MakeVisible(pos);
  };
  const bool all = name == "*";
  // On a single table, a qualifier that is neither this table's name nor its alias finds nothing.
  // A named column matches by name or display name, and only the first match is taken.
  if (single_table_) {
    if (!table.empty() && !OwnsTableName(table)) return 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TETblFieldLink& column = columns_[i];
      if (all ? !IsComputed(column)
              : (AnsiSameText(column.Name, name) ||
                 (!column.DisplayName.empty() && AnsiSameText(column.DisplayName, name)))) {
        add(static_cast<int>(i));
        if (!all) break;
      }
    }
    // With "*" and no qualifier, computed columns follow the table's own columns; a qualified "*"
    // leaves them out.
    if (all && table.empty()) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (IsComputed(columns_[i])) add(static_cast<int>(i));
      }
    }
    return static_cast<int>(found.size() - before);
  }
  // The inputs first, each found column mapped to the column of this operator reading it.
  for (TEasyAO* input : {left_.get(), right_.get()}) {
    if (!input) continue;
    std::vector<int> in_input;
    input->FindColumns(name, table, in_input, false);
    for (int k : in_input) {
      for (size_t j = 0; j < columns_.size(); ++j) {
        if (columns_[j].Input == input && columns_[j].Position == k) {
          add(static_cast<int>(j));
          break;
        }
      }
    }
  }
  if (all) {
    if (table.empty()) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (IsComputed(columns_[i])) add(static_cast<int>(i));
      }
    }
  } else if (table.empty() || OwnsTableName(table)) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TETblFieldLink& column = columns_[i];
      if (AnsiSameText(column.Name, name) ||
          (!column.DisplayName.empty() && AnsiSameText(column.DisplayName, name))) {
        add(static_cast<int>(i));
        break;
      }
    }
  }
  return static_cast<int>(found.size() - before);
}

// ---- 15, 16 ----

std::string TEasyAO::ColumnName(int pos, bool display_names) const {
  // Returns the display name when asked for it, otherwise the column's own name, otherwise the
  // name held by the data set or input it reads.
  const TETblFieldLink& column = columns_.at(static_cast<size_t>(pos));
  if (display_names && !column.DisplayName.empty()) return column.DisplayName;
  if (!column.Name.empty()) return column.Name;
  if (column.DataSet && column.Position >= 0) {
    return column.DataSet->Fields()[column.Position].Name;
  }
  if (column.Input && column.Position >= 0) return column.Input->ColumnName(column.Position, false);
  return column.Name;
}

void TEasyAO::ColumnValue(int pos, bool read_hidden, TETblValue& value) const {
  if (pos < 0 || pos >= static_cast<int>(columns_.size())) {
    throw ETblException(41, {table_name_, pos});
  }
  const TETblFieldLink& column = columns_[static_cast<size_t>(pos)];
  if (column.Hidden && !read_hidden) throw ETblException(16, {table_name_, pos});
  // Sources are tried in this order: expression, data set, input. After Materialize only the data
  // set is set.
  if (column.Expression) {
    value = column.Expression->Evaluate();
    return;
  }
  if (column.DataSet) {
    column.DataSet->GetValue(column.Position, value);
    return;
  }
  if (column.Input) {
    // While the null flag for a side is set, that side's columns read as NULL of the column's
    // type, without asking the input.
    if ((left_side_null_ && column.Input == left_.get()) ||
        (right_side_null_ && column.Input == right_.get())) {
      value.SetNull(column.Type);
      return;
    }
    column.Input->ColumnValue(column.Position, true, value);
    return;
  }
  throw ETblException(15, {table_name_, pos});
}

// ---- 17, 18 ----

void TEasyAO::ApplyOrder() {
  // There is nothing to do without a sort list, and an index already set on the result table is
  // kept.
  if (sort_fields_.empty()) return;
  if (!result_) throw ETblException(17);
  if (!result_->IndexName().empty()) return;
  // Column names to the result's field names.
  auto to_fields = [&](const std::string& list) {
    // On an operator with inputs, column names are translated to result field names through the
    // columns that read the result table; names not found pass unchanged.
    if (single_table_) return list;
    std::vector<std::string> names;
    for (const std::string& name : SplitFieldNames(list)) {
      std::string field = name;
      for (const TETblFieldLink& column : columns_) {
        if (column.DataSet == result_ && AnsiSameText(column.Name, name)) {
          field = result_->Fields()[column.Position].Name;
          break;
        }
      }
      names.push_back(field);
    }
    return JoinNames(names);
  };
  const std::string fields = to_fields(sort_fields_);
  const std::string desc = to_fields(desc_fields_);
  const std::string case_ins = to_fields(case_ins_fields_);
  // An existing index with the same field, descending and case-insensitive lists (compared
  // ignoring case) is reused before a temporary one is built.
  for (const TIndexDef& def : result_->Indexes()) {
    if (AnsiSameText(def.Fields, fields) && AnsiSameText(def.CaseInsFields, case_ins) &&
        AnsiSameText(def.DescFields, desc)) {
      result_->SetIndexName(def.Name);
      return;
    }
  }
  result_->SetIndexName(result_->AddTemporaryIndex(fields, desc, case_ins));
}

void TEasyAO::SetOrder(std::string sort_fields, std::string desc_fields,
                       std::string case_ins_fields) {
  sort_fields_ = std::move(sort_fields);
  desc_fields_ = std::move(desc_fields);
  case_ins_fields_ = std::move(case_ins_fields);
}

// ---- Columns for expressions ----

int TEasyAO::FindField(std::string_view table, std::string_view name, int& count) const {
  std::vector<int> found;
  // Columns a condition names take part in the result of the operator's inputs.
  count = const_cast<TEasyAO*>(this)->FindColumns(name, table, found, true);
  return found.empty() ? -1 : found[0];
}

TFieldType TEasyAO::FieldType(int index) const {
  return columns_.at(static_cast<size_t>(index)).Type;
}

void TEasyAO::GetFieldValue(int index, TETblValue& value) const {
  ColumnValue(index, true, value);
}

bool TEasyAO::GetAnsiText(int index, std::string_view& text) const {
  // As ColumnValue finds the column; a computed one or a NULL side of a join goes the long way.
  if (index < 0 || index >= static_cast<int>(columns_.size())) return false;
  const TETblFieldLink& column = columns_[static_cast<size_t>(index)];
  // Only stored String columns give a direct view of their text; false sends the caller to
  // GetFieldValue.
  if (column.Expression || column.Type != kFtString) return false;
  if (column.DataSet) return column.DataSet->GetAnsiText(column.Position, text);
  if (column.Input) {
    if ((left_side_null_ && column.Input == left_.get()) ||
        (right_side_null_ && column.Input == right_.get())) {
      return false;
    }
    return column.Input->GetAnsiText(column.Position, text);
  }
  return false;
}

std::vector<int> TEasyAO::ResultColumns() const {
  // An explicit select list wins; otherwise the result is every non-hidden column, in order.
  if (!visible_.empty()) return visible_;
  std::vector<int> columns;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!columns_[i].Hidden) columns.push_back(static_cast<int>(i));
  }
  return columns;
}

// The new column reads column `pos` of `input`; with copy_flags it also keeps the source's
// expression and aggregate flags.
void TEasyAO::AddInputColumn(TEasyAO* input, int pos, bool copy_flags) {
  const TETblFieldLink& source = input->columns_.at(static_cast<size_t>(pos));
  TETblFieldLink column;
  column.Name = input->ColumnName(pos, false);
  column.Type = source.Type;
  column.Size = source.Size;
  column.Input = input;
  column.Position = pos;
  if (copy_flags) {
    column.IsExpression = source.IsExpression;
    column.IsAggregate = source.IsAggregate;
  }
  columns_.push_back(std::move(column));
}

int TEasyAO::CompareKeys(const TETblValue& a, const TETblValue& b, int type_cast_code,
                         int compare_code, const std::string& name_a, const std::string& name_b,
                         bool with_names) {
  // Compare errors 25 and 28 are raised again as type_cast_code and compare_code, carrying both
  // names when with_names is set; any other error passes through unchanged.
  try {
    return Compare(a, b);
  } catch (const ETblException& e) {
    if (e.NativeError() == 25) {
      if (with_names) throw ETblException(type_cast_code, {name_a, name_b});
      throw ETblException(type_cast_code);
    }
    if (e.NativeError() == 28) {
      if (with_names) throw ETblException(compare_code, {name_a, name_b});
      throw ETblException(compare_code);
    }
    throw;
  }
}

}  // namespace hv
