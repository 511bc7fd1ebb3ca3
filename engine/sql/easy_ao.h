// TEasyAO: the base of the relational operators that execute a query, and TETblFieldLink,
// one column of an operator.
//
// A query is a tree of operators. Leaves are tables (TEasyAOTable); inner operators compute
// columns (TEasyAOTableExpr), join (TEasyAOJoin), combine (TEasyAOUnion) or group
// (TEasyAOGroupBy). Every operator has a list of columns and a cursor over its rows. An
// inner operator writes its rows once, when opened, into a result table (it is then
// "materialised"); a table operator is materialised from the start: the table itself, seen
// through the condition, an index and the range, is its result.
//
// Building and running a SELECT (the command layer does this):
//
//   // OpenEasyAOTable and TEasyAOTableOpenParams: easy_ao_easy_table.h
//   auto cheats = std::make_unique<TEasyAOTable>(OpenEasyAOTable(p), "cheat", "c");
//   auto links = std::make_unique<TEasyAOTable>(OpenEasyAOTable(q), "gamelink", "l");
//   TETblFields left_keys, right_keys;                  // ON c.ID = l.ID
//   left_keys.push_back(ColumnItem("c", "ID"));
//   right_keys.push_back(ColumnItem("l", "ID"));
//   auto root = std::make_unique<TEasyAOJoin>(std::move(cheats), std::move(left_keys),
//                                             std::move(right_keys), false, kJoinLeft,
//                                             std::move(links));
//   root->SetResultFactory(InMemoryEasyTableResults(store));  // else TEasyAOMemoryTable
//   root->SetCondition(std::move(where));              // 11 (push-down)
//   root->ApplySelectList(std::move(items), distinct); // 13
//   root->SetOrder("Titel", "", "");                   // 18: column names, ";"-joined
//   root->SetRange(top_start, top_count);              // 12
//   root->Open(true);                                  // 10
//   for (root->First(); !root->Eof(); root->Next()) root->ColumnValue(col, false, v);
//
// The root's rows are exactly the statement's rows (condition, order, DISTINCT and TOP
// applied), whether read through its cursor or through ResultTable(); the result table's
// fields are ResultColumns() in order and show the columns' display names. For a table
// operator ResultTable() is the table itself (with the condition, index, distinct list and
// range set on it). Before a query dataset opens its own cursor on a TEasyTable result,
// the command layer hands these to the table itself (TEasyAOEasyTableRows::ShapeTable: the
// condition becomes the table's record condition on stored values, the range its skip count
// and limit, the distinct list its own), so the cursor sees exactly the root's rows with no
// row copied. A materialised result made by
// InMemoryEasyTableResults is a temporary in-memory TEasyTable of its own, ordered by its
// IndexName; a result cut while materialising (no order, no DISTINCT) already holds only
// the TOP rows, otherwise the range is set on the result table.
//
// Column names: a column's own name (set from its source when created, then made unique by
// a join), else its source's name. Expressions bound to an operator read every column,
// hidden or not; the columns they name become visible in the inputs too, so that they are
// kept when the inputs are materialised.
//
// Errors are ETblException with the engine's codes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/easy_ao_rows.h"
#include "engine/sql/expression.h"
#include "engine/sql/field_source.h"

namespace hv {

class TEasyAO;

// One item of a select list, or one column of a join key or GROUP BY list.
struct TETblSelectListItem {
  std::string TableName;   // table name or alias; empty when unqualified
  bool AllFields = false;  // "*" (empty TableName) or "t.*"
  std::string FieldName;
  bool IsExpression = false;
  std::unique_ptr<TETblExpression> Expression;  // expression items only
  std::string Alias;
};
using TETblFields = std::vector<TETblSelectListItem>;

// A column item `table`.`field` (helper for callers and tests).
TETblSelectListItem ColumnItem(std::string table, std::string field, std::string alias = {});
// An expression item.
TETblSelectListItem ExpressionItem(TETblExpression expression, std::string alias = {});

// One column of an operator.
struct TETblFieldLink {
  std::string Name;
  TFieldType Type = kFtUnknown;
  int32_t Size = 0;
  std::string DisplayName;
  // The source: an input operator's column, a table's field, or (for a computed column)
  // neither.
  TEasyAO* Input = nullptr;
  TEasyAORowSet* DataSet = nullptr;
  int Position = -1;
  bool Hidden = true;
  bool IsExpression = false;
  bool IsAggregate = false;
  std::unique_ptr<TETblExpression> Expression;
};

// Join types.
inline constexpr int kJoinCross = 0;
inline constexpr int kJoinInner = 1;
inline constexpr int kJoinLeft = 3;
inline constexpr int kJoinRight = 4;
inline constexpr int kJoinFull = 5;

class TEasyAO : public TETblFieldSource {
 public:
  TEasyAO();
  ~TEasyAO() override;
  TEasyAO(const TEasyAO&) = delete;
  TEasyAO& operator=(const TEasyAO&) = delete;

  // ---- The virtual operations, in slot order ----
  // 0-3: the operator's own way of producing rows (the base produces none).
  virtual void DoFirst() {}
  virtual void DoNext() {}
  virtual bool DoEof() { return true; }
  virtual int DoRecordCount() { return 0; }
  // 4-7: the result table's cursor when materialised, else 0-3.
  virtual void First();
  virtual void Next();
  virtual bool Eof();
  virtual int RecordCount();
  // 8: renames columns whose names repeat an earlier one (A, A_1, A_12, ...); an empty
  // name becomes "EXPR" + a number.
  virtual void MakeUniqueNames();
  // 9: writes the rows into a temporary result table; frees the inputs.
  virtual void Materialize();
  // 10: binds the condition, opens the inputs, materialises, applies the order.
  virtual void Open(bool root);
  // 11: the operator's condition (a WHERE part, ON rest or HAVING), or nullptr.
  virtual void SetCondition(std::unique_ptr<TETblExpression> condition);
  // Adds `condition` to the operator's condition (joined by AND).
  void AddCondition(std::unique_ptr<TETblExpression> condition);
  // 12: TOP: `start_row` 1-based or -1, `limit` -1 for none.
  virtual void SetRange(int start_row, int limit);
  // 13: the select list (empty: "*"); expressions are taken over by their columns.
  virtual void ApplySelectList(TETblFields items, bool distinct);
  // 14: the columns `table`.`name` (name "*" for every column) denotes, appended to
  // `found`; made visible when asked. Returns the number found.
  virtual int FindColumns(std::string_view name, std::string_view table, std::vector<int>& found,
                          bool make_visible);
  // 15
  virtual std::string ColumnName(int pos, bool display_names) const;
  // 16: raises 41 (no such column), 16 (hidden without `read_hidden`), 15 (no source).
  virtual void ColumnValue(int pos, bool read_hidden, TETblValue& value) const;
  // 17: makes the stored order the result table's index (an existing index with exactly
  // these lists, else a temporary one). 17 "Cannot set index ..." without a result table.
  virtual void ApplyOrder();
  // 18: column names joined with ";" (sort list, descending ones, case-insensitive ones).
  virtual void SetOrder(std::string sort_fields, std::string desc_fields,
                        std::string case_ins_fields);

  // ---- TETblFieldSource (expressions read the columns; found columns become visible) ----
  int FindField(std::string_view table, std::string_view name, int& count) const override;
  TFieldType FieldType(int index) const override;
  void GetFieldValue(int index, TETblValue& value) const override;
  bool GetAnsiText(int index, std::string_view& text) const override;

  // ---- State ----
  bool Materialized() const { return materialized_; }
  bool IsRoot() const { return root_; }
  bool SingleTable() const { return single_table_; }
  TETblExpression* Condition() const { return condition_.get(); }
  int StartRow() const { return start_row_; }
  int Limit() const { return limit_; }
  const std::string& DistinctFields() const { return distinct_fields_; }
  const std::string& SortFields() const { return sort_fields_; }
  const std::vector<TETblFieldLink>& Columns() const { return columns_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const std::vector<int>& VisibleColumns() const { return visible_; }
  // The columns the result shows: the visible list, else every column not hidden.
  std::vector<int> ResultColumns() const;
  // Adds column `pos` to the shown columns after the select list's (a sort key the select
  // list does not show; a TEasyAOProjection on top leaves it out again).
  void ShowColumn(int pos) {
    MakeVisible(pos);
    visible_.push_back(pos);
  }
  // The result table (nullptr before materialising an inner operator).
  TEasyAORowSet* ResultTable() const { return result_; }
  // Moves the cursor of a materialised operator to row `pos` (0-based).
  void MoveTo(int pos);
  TEasyAO* LeftInput() const { return left_.get(); }
  // Where materialised rows go: without a factory a TEasyAOMemoryTable. Handed on to the
  // inputs when they are opened.
  void SetResultFactory(TEasyAOResultFactory factory) { result_factory_ = std::move(factory); }
  TEasyAO* RightInput() const { return right_.get(); }

 protected:
  // Adds a computed column for an expression item (bound to this operator) and makes it
  // visible. Returns its position.
  int AddExpressionColumn(std::unique_ptr<TETblExpression> expression, std::string alias);
  // The generic select list (steps shared by every operator).
  void ApplySelectListGeneric(TETblFields& items, bool distinct);
  // Adds one column reading column `pos` of `input`.
  void AddInputColumn(TEasyAO* input, int pos, bool copy_flags);
  // A table name or alias that `table` (not empty) must equal for this operator's own
  // columns to match (table operator).
  virtual bool OwnsTableName(std::string_view table) const;
  // Applies condition and range to a table's row set (table operator) or leaves them to
  // materialising (others).
  virtual void OpenInputs();
  // Whether the range is cut while materialising (no order, no distinct list).
  bool RangeCutWhileMaterializing() const;
  void SetResult(TEasyAORowSet* result) { result_ = result; }
  void MakeVisible(int pos);
  // Compare() for key comparisons, with `type_cast_code` / `compare_code` raised for the
  // failures ETblException 25 / 28 (names of the two columns as arguments when
  // `with_names`).
  static int CompareKeys(const TETblValue& a, const TETblValue& b, int type_cast_code,
                         int compare_code, const std::string& name_a, const std::string& name_b,
                         bool with_names);

  bool materialized_ = false;
  bool root_ = false;
  bool single_table_ = false;
  bool second_cursor_ = false;
  bool opened_ = false;
  std::unique_ptr<TETblExpression> condition_;
  int start_row_ = -1;
  int limit_ = -1;
  std::string table_name_;
  std::string alias_;
  std::vector<int> visible_;
  std::vector<TETblFieldLink> columns_;
  bool left_side_null_ = false;
  bool right_side_null_ = false;
  std::string sort_fields_;
  std::string desc_fields_;
  std::string case_ins_fields_;
  std::string distinct_fields_;
  bool has_expression_columns_ = false;
  std::unique_ptr<TEasyAO> left_;
  std::unique_ptr<TEasyAO> right_;

 private:
  TEasyAORowSet* result_ = nullptr;
  std::unique_ptr<TEasyAORowSet> own_result_;
  TEasyAOResultFactory result_factory_;
};

}  // namespace hv
