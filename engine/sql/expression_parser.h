// The recursive-descent parser behind TETblExpression (see expression.h for the grammar).
#pragma once

#include "engine/sql/expression_node.h"
#include "engine/sql/field_source.h"
#include "engine/sql/lexer.h"
#include "engine/table/table_exception.h"

namespace hv {

class TETblExprParser {
 public:
  TETblExprParser(TEasyLexer& lexer, TETblSubQueryParser* sub_queries)
      : lx_(lexer), sub_queries_(sub_queries) {}

  // Each returns nullptr, with the lexer position unchanged, when the construct does not
  // start at the read position; a construct that starts but is malformed raises.
  TETblExprNodePtr Condition();
  TETblExprNodePtr Value();

  // Raises `code` for the current token: "... but '<token>' found at line l, column c"
  // with `prefix` as the leading arguments; at the end of the command 1008 instead.
  [[noreturn]] void Expected(int code, std::initializer_list<TTblArg> prefix = {}) const;
  // Raises "Argument expected for function '<function>' at line l, column c" (or 1008).
  [[noreturn]] void ArgumentExpected(int code, std::string_view function) const;

 private:
  const TToken& Tok() const { return lx_.CurrentToken(); }
  const TToken& Peek(int n = 1) const { return lx_.NextToken(n); }
  void Next() { lx_.Advance(); }
  bool At(TTokenType type) const { return Tok().TokenType == type; }
  bool AtSymbol(std::string_view symbol) const { return Tok().IsSymbol(symbol); }
  bool AtWord(TReservedWord word) const { return Tok().Is(word); }
  void Expect(TTokenType type, int code);
  void ExpectLeft(int code) { Expect(tktLeftParenthesis, code); }
  void ExpectRight(int code) { Expect(tktRightParenthesis, code); }
  void ExpectToken(bool ok, std::string_view expected, int code);

  TETblExprNodePtr AndTerm();
  TETblExprNodePtr NotTerm();
  TETblExprNodePtr NotTermBody();
  TETblExprNodePtr Test();
  TETblExprNodePtr Primary();
  TETblExprNodePtr Predicate();
  TETblExprNodePtr Sum();
  TETblExprNodePtr Term();
  TETblExprNodePtr Factor();
  TETblExprNodePtr Operand();
  TETblExprNodePtr FieldReference();
  TETblExprNodePtr Function(TReservedWord word);
  TETblExprNodePtr RequiredValue(int code);
  std::unique_ptr<TETblSubQuery> SubQuery();
  bool StartsSubQuery() const;
  bool ContinuesValue() const;

  TETblExprNodePtr StringFunction(TETblExprOperator op, int left, int missing, int right);
  TETblExprNodePtr NumericFunction(TETblExprOperator op, int min_args, int max_args,
                                   bool parentheses_optional);
  TETblExprNodePtr DatePart(TETblExprOperator op);
  TETblExprNodePtr Extract();
  TETblExprNodePtr Substring();
  TETblExprNodePtr Pos();
  TETblExprNodePtr DateFormatFunction(TETblExprOperator op);
  TETblExprNodePtr Aggregate(TETblExprOperator op);
  TETblExprNodePtr Cast();
  TETblExprNodePtr IsNullFunction();

  // Nesting (parentheses, function arguments) and tree depth are bounded so that parsing,
  // evaluating and freeing a tree never exhaust the stack; deeper text raises 1006.
  class NestingGuard;
  void CheckDepth(const TETblExprNode& node) const;

  TEasyLexer& lx_;
  TETblSubQueryParser* sub_queries_;
  int nesting_ = 0;
};

}  // namespace hv
