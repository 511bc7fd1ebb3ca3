// TSQLScriptProcessor: the statements of an SQL text as command objects, run in order.
//
// Creating the processor tokenises the text and parses every statement (statements are
// separated by ";"); every syntax error is raised then, before anything runs. Execute runs
// the commands in text order; every command but the last is freed right after it ran, the
// last one keeps its result until the processor is freed.
//
//   TSQLQueryContext query;
//   query.Store = &database;                       // where the tables live
//   TSQLScriptProcessor sql("create table t (a integer, b string(20))");
//   sql.Execute(query);
//
// ExecSQL does both for a database and returns the count of affected rows (-1 when no
// statement changed rows).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/sql/lexer.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_query_context.h"

namespace hv {

class TDatabaseStore;

class TSQLScriptProcessor {
 public:
  // Parses `sql` (UTF-8). Raises 1001 when the text holds no statement, and the parse
  // errors of the statements.
  explicit TSQLScriptProcessor(std::string_view sql, const TSQLParams* params = nullptr);
  ~TSQLScriptProcessor();
  TSQLScriptProcessor(const TSQLScriptProcessor&) = delete;
  TSQLScriptProcessor& operator=(const TSQLScriptProcessor&) = delete;

  // Runs the statements for `query` in text order. An error ends the run at that
  // statement; the statements before it keep their effect.
  void Execute(TSQLQueryContext& query);

  int CommandCount() const { return static_cast<int>(commands_.size()); }
  // Command `index` (nullptr once it ran and was freed).
  TEasySQLCommand* Command(int index) const { return commands_.at(index).get(); }
  // The last command.
  TEasySQLCommand& LastCommand() const { return *commands_.back(); }
  // The result table of the last command; nullptr when it is not a query statement.
  TEasyTable* ResultDataset() const;

 private:
  std::unique_ptr<TEasyLexer> lexer_;
  std::vector<std::unique_ptr<TEasySQLCommand>> commands_;
};

// Parses and runs `sql` over `database` with `params`; returns the count of affected rows
// (-1 when no statement changed rows).
int ExecSQL(TDatabaseStore& database, std::string_view sql, const TSQLParams* params = nullptr);

// Parses one statement at the lexer's read position (the first token of a command) and
// checks that nothing is left after it.
std::unique_ptr<TEasySQLCommand> ParseSQLStatement(TEasyLexer& lexer);

}  // namespace hv
