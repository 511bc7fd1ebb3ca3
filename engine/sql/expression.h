// TETblExpression: one parsed SQL expression (search condition or value) and its evaluation.
//
// Parsing starts at the lexer's read position and stops at the first token that cannot
// continue the expression, leaving the lexer there (the caller checks what follows). The
// grammar, from the loosest binding to the tightest:
//
//   condition = and-term { OR and-term }
//   and-term  = not-term { AND not-term }
//   not-term  = [NOT | "!"] test | [NOT] EXISTS ( sub-query )
//   test      = ISNULL ( value , value ) | primary [ IS [NOT] (TRUE | FALSE | UNKNOWN) ]
//   primary   = "(" condition ")" | predicate
//   predicate = value cmp value | value [NOT] LIKE value | value IS [NOT] NULL
//             | value [NOT] BETWEEN value AND value | value [NOT] IN ( sub-query | list )
//             | value
//   value     = NULL | sum { "||" value }
//   sum       = term { (+ | -) term }
//   term      = ! factor | ~ factor | factor { (* / % MOD & | SHL << SHR >> XOR ^) factor }
//   factor    = [+ | -] operand
//   operand   = constant | [table "."] name | function | ( sub-query ) | ( sum ) | CAST(...)
//
// Alternatives are tried in this order; a failed one restores the lexer position. Before
// evaluation the expression is bound to the columns of a row source (TETblFieldSource):
//
//   TETblExpression cond = TETblExpression::ParseCondition(lexer);
//   cond.Bind(rows);                      // 2108 for an unknown or ambiguous column
//   while (rows.Next()) if (cond.IsTrue()) ...
//
// A select-list item "*" or "t.*" is not an expression: the caller tests for it first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expression_node.h"
#include "engine/sql/field_source.h"
#include "engine/sql/lexer.h"

namespace hv {

class TETblExpression {
 public:
  // A search condition. Raises the syntax errors of the grammar; when no condition starts
  // at the read position: 1041 (1008 at the end of the command). `sub_queries` parses
  // sub-queries; without it a sub-query raises 55.
  static TETblExpression ParseCondition(TEasyLexer& lexer,
                                        TETblSubQueryParser* sub_queries = nullptr);
  // A value expression; when none starts at the read position: 1090 (1008 at the end).
  static TETblExpression ParseValue(TEasyLexer& lexer, TETblSubQueryParser* sub_queries = nullptr);

  // Wraps a node (for example a conjunct split off another expression).
  explicit TETblExpression(TETblExprNodePtr root);

  TETblExpression(TETblExpression&&) noexcept = default;
  TETblExpression& operator=(TETblExpression&&) noexcept = default;

  // Resolves every field reference against `source` (2108 when a reference matches no
  // column or several). The source must outlive the evaluations.
  void Bind(const TETblFieldSource& source);
  // The value for the source's current row.
  const TETblValue& Evaluate();
  // A condition for the current row: true only for a Boolean true; NULL and false reject
  // the row. A non-Boolean result raises 47 (`error_code` lets a caller raise 54 instead).
  bool IsTrue(int error_code = 47);
  // Raises 47 (or `error_code`) when the bound tree's result type is known and not Boolean.
  void CheckBoolean(int error_code = 47) const;

  TFieldType ResultType() const { return root_->ResultType(); }
  // Whether every field reference names exactly one column of `source` (push-down test).
  bool RefersOnlyTo(const TETblFieldSource& source) const { return root_->RefersOnlyTo(source); }
  // The expression as SQL text; with a source, an unknown field raises 1052.
  std::string Text(const TETblFieldSource* source = nullptr) const { return root_->Text(source); }

  // The operands of a top-level AND (or the whole expression), taken out of it; the
  // expression is empty afterwards.
  std::vector<TETblExprNodePtr> TakeConjuncts();
  // Joins conjuncts with AND (one conjunct stays as it is; none gives nullptr).
  static TETblExprNodePtr JoinConjuncts(std::vector<TETblExprNodePtr> conjuncts);

  // The aggregate nodes of the tree (for a group operator to feed).
  std::vector<TETblExprNodeAggregated*> Aggregates() const;
  bool HasAggregates() const { return !Aggregates().empty(); }
  // The field node when the whole expression is a plain column reference, else nullptr.
  const TETblExprNodeField* AsFieldReference() const;

  TETblExprNode& Root() const { return *root_; }
  bool Empty() const { return root_ == nullptr; }

  // For a join condition `a = b` whose operands are columns of `left` and `right` (in
  // either order): the column numbers in `left` and in `right`. An unqualified operand name
  // that matches columns in both inputs raises 1054 (left operand of "=") or 1055 (right
  // operand). False when the node is not such a condition.
  static bool MatchJoinKeyPair(const TETblExprNode& node, const TETblFieldSource& left,
                               const TETblFieldSource& right, int& left_index, int& right_index);

 private:
  TETblExprNodePtr root_;
};

}  // namespace hv
