// The statements that change rows: INSERT, UPDATE and DELETE.
//
//   INSERT INTO [MEMORY] table [PASSWORD 'password'] [(column {, column})]
//     (VALUES (value {, value}) | SELECT ...)
//   UPDATE [MEMORY] table [PASSWORD 'password'] SET column = value {, column = value}
//     [WHERE condition]
//   DELETE FROM ... (everything a SELECT allows after its select list)
//
// UPDATE and DELETE find their rows through a generated SELECT: UPDATE selects the SET
// columns from its table with its WHERE condition, DELETE is "select *" followed by the
// statement's tokens after DELETE. Running that select gives the table itself seen through
// the condition (sub-queries included); UPDATE changes the rows it shows at the start (each
// once, also when a change takes a row out of the condition), DELETE deletes them, both
// holding the engine lock for the whole loop, and the count of rows becomes the query's
// RowsAffected. A DELETE over a join or several tables is refused (its rows would be a
// copy).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expression.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_select.h"

namespace hv {

class TEasySQLInsert : public TEasySQLCommand {
 public:
  explicit TEasySQLInsert(TEasyLexer& lexer);
  ~TEasySQLInsert() override;
  void Execute(TSQLQueryContext& query, bool open) override;

  std::string TableName;
  std::string Password;
  std::vector<std::string> Columns;
  std::vector<TETblExpression> Values;     // VALUES (...)
  std::unique_ptr<TEasySQLSelect> Select;  // INSERT ... SELECT

 private:
  void Parse();
  // INSERT ... SELECT: the query's rows, column by column into the listed fields (or the
  // table's fields in order).
  void ExecuteSelect(TSQLQueryContext& query);
};

class TEasySQLUpdate : public TEasySQLCommand {
 public:
  explicit TEasySQLUpdate(TEasyLexer& lexer);
  ~TEasySQLUpdate() override;
  void Execute(TSQLQueryContext& query, bool open) override;

  std::string TableName;
  std::string Password;
  std::vector<std::string> Columns;
  std::vector<TETblExpression> Values;
  std::unique_ptr<TEasySQLSelect> Select;

 private:
  void Parse();
};

class TEasySQLDelete : public TEasySQLCommand {
 public:
  explicit TEasySQLDelete(TEasyLexer& lexer);
  ~TEasySQLDelete() override;
  void Execute(TSQLQueryContext& query, bool open) override;

  std::unique_ptr<TEasySQLSelect> Select;
};

// The marker that the lexer puts in place of a BLOB parameter's value: the marker
// followed by the parameter's name.
inline constexpr std::string_view kBlobMarker = "$Blob$Marker$";

}  // namespace hv
