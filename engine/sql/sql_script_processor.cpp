/*
 * Turns SQL text into parsed command objects and runs them. The constructor drives the lexer
 * command by command through ParseSQLStatement, which picks the command class from the first one
 * or two tokens. Execute then runs the commands in order against one query context, and ExecSQL
 * wraps both steps for a database.
 */
#include "engine/sql/sql_script_processor.h"

#include "engine/sql/sql_data_commands.h"
#include "engine/sql/sql_ddl_commands.h"
#include "engine/sql/sql_select.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Raises `code` naming the token (line and column of where it starts).
[[noreturn]] void TokenError(int code, const TToken& t) {
  throw ETblException(code, {t.Text, t.LineNum, t.ColumnNum});
}

[[noreturn]] void EndOfStatement(int code, const TEasyLexer& lexer) {
  throw ETblException(code, {lexer.LastToken().LineNum});
}

}  // namespace

std::unique_ptr<TEasySQLCommand> ParseSQLStatement(TEasyLexer& lexer) {
  // The second token is read up front so that CREATE, DROP and ALTER can pick their command class
  // from it; when there is none (tktNone), the end-of-statement error names the last token's line.
  const TToken& first = lexer.CurrentToken();
  const TToken& second = lexer.NextToken();
  // A leading "(" is a parenthesised query, so it also goes to the union parser; any token left
  // after the query raises 1006 at that token.
  if (first.Is(rwSELECT) || first.TokenType == tktLeftParenthesis) {
    auto query = std::make_unique<TEasySQLUnion>(lexer);
    if (!lexer.AtEnd()) TokenError(1006, lexer.CurrentToken());
    return query;
  }
  if (first.Is(rwINSERT)) return std::make_unique<TEasySQLInsert>(lexer);
  if (first.Is(rwUPDATE)) return std::make_unique<TEasySQLUpdate>(lexer);
  if (first.Is(rwDELETE)) return std::make_unique<TEasySQLDelete>(lexer);
  if (first.Is(rwCREATE)) {
    if (second.TokenType == tktNone) EndOfStatement(2001, lexer);
    if (second.Is(rwTABLE)) return std::make_unique<TEasyDDLCreateTable>(lexer);
    if (second.Is(rwUNIQUE) || second.Is(rwINDEX))
      return std::make_unique<TEasyDDLCreateIndex>(lexer);
    TokenError(2002, second);
  }
  if (first.Is(rwDROP)) {
    if (second.TokenType == tktNone) EndOfStatement(2036, lexer);
    if (second.Is(rwTABLE)) return std::make_unique<TEasyDDLDropTable>(lexer);
    if (second.Is(rwINDEX)) return std::make_unique<TEasyDDLDropIndex>(lexer);
    TokenError(2035, second);
  }
  if (first.Is(rwALTER)) {
    if (second.TokenType == tktNone) EndOfStatement(2036, lexer);
    if (second.Is(rwTABLE)) return std::make_unique<TEasyDDLAlterTable>(lexer);
    TokenError(2035, second);
  }
  // Any other first token: 1003 when it is a reserved word that starts no statement, 1059
  // otherwise.
  TokenError(first.TokenType == tktReservedWord ? 1003 : 1059, first);
}

TSQLScriptProcessor::TSQLScriptProcessor(std::string_view sql, const TSQLParams* params)
    : lexer_(std::make_unique<TEasyLexer>(sql, params)) {
  // Every statement is parsed before any runs, so a syntax error anywhere in the text means
  // nothing executes.
  if (lexer_->CommandCount() == 0) throw ETblException(1001);
  while (lexer_->NextCommand()) commands_.push_back(ParseSQLStatement(*lexer_));
}

TSQLScriptProcessor::~TSQLScriptProcessor() {
  // Commands are cleared before the lexer they were built over is freed.
  commands_.clear();
  lexer_.reset();
}

void TSQLScriptProcessor::Execute(TSQLQueryContext& query) {
  for (size_t i = 0; i < commands_.size(); ++i) {
    // Freed commands are skipped, so a second Execute runs only the last command again.
    if (!commands_[i]) continue;
    commands_[i]->Execute(query, true);
    // The last command is kept so ResultDataset can still reach its result.
    if (i + 1 < commands_.size()) commands_[i].reset();
  }
}

TEasyTable* TSQLScriptProcessor::ResultDataset() const {
  if (commands_.empty() || !commands_.back()) return nullptr;
  return commands_.back()->ResultDataset();
}

// The context carries only the store and the parameters; RowsAffected stays -1 unless a statement
// sets it.
int ExecSQL(TDatabaseStore& database, std::string_view sql, const TSQLParams* params) {
  TSQLScriptProcessor processor(sql, params);
  TSQLQueryContext query;
  query.Store = &database;
  query.Params = params;
  processor.Execute(query);
  return query.RowsAffected;
}

}  // namespace hv
