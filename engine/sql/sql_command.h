// The base of every SQL statement: TEasyParser (the lexer and its read position, with the
// helpers that raise the parse errors) and TEasySQLCommand (a parsed statement that can
// run for a query).
//
// A command is parsed when it is created; the lexer must stand on the statement's first
// token. Errors are ETblException codes whose messages name the token found and its line
// and column; at the end of the statement the message names the line of its last token.
//
//   TEasyLexer lexer("drop table t");
//   lexer.NextCommand();
//   TEasyDDLDropTable drop(lexer);       // parses; raises on a syntax error
//   drop.Execute(query, true);           // runs it for the query's database
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/sql/lexer.h"
#include "engine/sql/sql_query_context.h"

namespace hv {

class TEasyTable;

class TEasyParser {
 public:
  explicit TEasyParser(TEasyLexer& lexer) : lexer_(lexer) {}
  virtual ~TEasyParser() = default;
  TEasyParser(const TEasyParser&) = delete;
  TEasyParser& operator=(const TEasyParser&) = delete;

  TEasyLexer& Lexer() const { return lexer_; }

 protected:
  const TToken& Tok() const { return lexer_.CurrentToken(); }
  const TToken& Peek(int n = 1) const { return lexer_.NextToken(n); }
  void Next() { lexer_.Advance(); }
  bool AtEnd() const { return Tok().TokenType == tktNone; }
  bool At(TTokenType type) const { return Tok().TokenType == type; }
  bool AtWord(TReservedWord word) const { return Tok().Is(word); }
  bool AtKeyword() const { return At(tktReservedWord); }

  // Token kinds that may stand for a name.
  static bool IsPlainName(const TToken& t);  // a name that is not an operator
  // Plain, quoted or bracketed name, or a reserved word.
  static bool IsAnyName(const TToken& t);
  // Plain or bracketed name, or a reserved word.
  static bool IsPlainOrBracketedOrWord(const TToken& t);
  // Plain, quoted or bracketed name (no reserved word).
  static bool IsAliasName(const TToken& t);

  // Whether the current token is the MEMORY keyword of a statement's table: MEMORY
  // followed by something that can be the table name rather than what follows a table
  // (the end, a bracket, ",", ".", or VALUES, SELECT, PASSWORD, SET, WHERE, ADD, DROP,
  // MODIFY), so that a table may still be named "memory".
  bool AtMemoryKeyword() const;

  // Raises `code` naming the current token; at the end of the statement raises
  // `end_code` (1008 unless given) naming the line of the statement's last token.
  [[noreturn]] void Error(int code, int end_code = 1008) const;
  // Same with the expected token's text before the token found ("Token 'BY' expected...").
  [[noreturn]] void ErrorExpecting(int code, std::string_view expected, int end_code = 1008) const;
  // Raises `code` as an end-of-statement error (whatever the current token is).
  [[noreturn]] void EndError(int code) const;
  // Raises `code` when a token is still left in the statement.
  void CheckTrailing(int code) const;

  // The quoted string of PASSWORD 'text'; the lexer stands after PASSWORD. `code` when
  // the token is not a quoted string (`end_code` at the end).
  std::string QuotedPassword(int code, int end_code = 1008);
  // An integer token's value; `code` when the token is not an integer or its value lies
  // outside [min, max].
  int64_t IntegerValue(int code, int end_code = 1008, int64_t min = INT64_MIN,
                       int64_t max = INT64_MAX);

 private:
  TEasyLexer& lexer_;
};

// The flags of a statement and its run for a query.
class TEasySQLCommand : public TEasyParser {
 public:
  using TEasyParser::TEasyParser;

  // Runs the statement for `query`; `open` is set when the query opens its cursor (or
  // runs ExecSQL).
  virtual void Execute(TSQLQueryContext& query, bool open) = 0;
  // The result table of a query statement; nullptr for other statements.
  virtual TEasyTable* ResultDataset() const { return nullptr; }
  // Whether the statement is a query statement (SELECT, set operations).
  virtual bool IsQuery() const { return false; }

  bool InMemory = false;  // MEMORY keyword of INTO or of the statement's table
};

}  // namespace hv
