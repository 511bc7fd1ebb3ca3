// What an expression needs of the rows it is evaluated on.
//
// A relational operator (or any other row producer) implements TETblFieldSource: it finds a
// column by optional table name or alias and field name, tells the column's type and hands
// out the column's value in the current row. Expressions resolve their field references
// once (TETblExpression::Bind) and then read values row by row.
//
// Sub-queries are parsed and run by the command layer; the expression parser reaches it
// through TETblSubQueryParser and evaluates the result through TETblSubQuery.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/table/field_types.h"
#include "engine/table/table_value.h"

namespace hv {

class TEasyLexer;

class TETblFieldSource {
 public:
  virtual ~TETblFieldSource() = default;

  // The columns that `table`.`name` denotes: names compared ignoring case, `table` (empty
  // when the reference is unqualified) matched against each column's table name or alias.
  // Returns the index of the first matching column (-1 when none) and sets `count` to the
  // number of matching columns.
  virtual int FindField(std::string_view table, std::string_view name, int& count) const = 0;
  virtual TFieldType FieldType(int index) const = 0;
  // The value of column `index` in the current row. The value may borrow the row's bytes;
  // it stays valid until the source moves to another row.
  virtual void GetFieldValue(int index, TETblValue& value) const = 0;
  // For a String column: the current row's value as Windows-1252 bytes up to the first NUL
  // (empty for NULL), without building a value, valid as GetFieldValue's. False when the
  // source cannot show it so: GetFieldValue then reads it.
  virtual bool GetAnsiText(int /*index*/, std::string_view& /*text*/) const { return false; }
};

// A parsed sub-query, run once per evaluation (for every outer row when correlated).
class TETblSubQuery {
 public:
  virtual ~TETblSubQuery() = default;

  // The outer row that correlated columns come from (called by the expression's Bind).
  virtual void Bind(const TETblFieldSource& outer) = 0;
  // Whether the sub-query needs no column of any source but `source` (and its own tables).
  virtual bool RefersOnlyTo(const TETblFieldSource& source) const = 0;
  // Number of result columns.
  virtual int ColumnCount() const = 0;
  // The type of the first result column, known without running the query (once bound);
  // kFtUnknown when it cannot be told.
  virtual TFieldType ColumnType() { return kFtUnknown; }
  // Runs the query and stores the first column of at most `max_rows` rows (all rows when
  // `max_rows` is 0) in `values`. Returns the number of rows stored.
  virtual int Run(std::vector<TETblValue>& values, int max_rows) = 0;
  // The query's text for messages.
  virtual std::string Text() const = 0;
};

// The rows of the queries around a correlated sub-query. While a sub-query is built and
// run, the row source of the expression it stands in is pushed here (innermost last); a
// field reference that names no column of its own query takes the column of the innermost
// enclosing source that has exactly one such column, read in that source's current row.
class TETblOuterRows {
 public:
  explicit TETblOuterRows(const TETblFieldSource& outer);
  ~TETblOuterRows();
  TETblOuterRows(const TETblOuterRows&) = delete;
  TETblOuterRows& operator=(const TETblOuterRows&) = delete;

  // The enclosing source and its column for `table`.`name` (nullptr when none has exactly
  // one); marks the scope that supplied it as used.
  static const TETblFieldSource* Find(std::string_view table, std::string_view name, int& index);
  // Whether a reference of the sub-query was resolved through this scope (the sub-query is
  // correlated and must run again for every outer row).
  bool Used() const { return used_; }

 private:
  const TETblFieldSource& outer_;
  TETblOuterRows* enclosing_;
  bool used_ = false;
};

class TETblSubQueryParser {
 public:
  virtual ~TETblSubQueryParser() = default;
  // The lexer stands on SELECT (or on the "(" of a parenthesised query) inside the
  // sub-query's parentheses; parses the query up to, not including, the closing ")".
  virtual std::unique_ptr<TETblSubQuery> ParseSubQuery(TEasyLexer& lexer) = 0;
};

}  // namespace hv
