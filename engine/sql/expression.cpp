/*
 * Builds and runs parsed SQL expressions. The two Parse functions run a TETblExprParser from the
 * lexer's position and wrap the node tree it returns. Bind first folds constant sub-trees and then
 * resolves field references against a row source; Evaluate and IsTrue then read the root's value
 * for that source's current row. The other helpers reshape or inspect the tree: they split and
 * rejoin a top-level AND, collect aggregate nodes, spot a bare column, and match an equality
 * between columns of two join inputs. Bind must run before any evaluation.
 */
#include "engine/sql/expression.h"

#include "engine/sql/expression_parser.h"
#include "engine/sql/expression_values.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Walks depth-first with the parent before its children, so aggregates are listed in pre-order,
// and an aggregate nested inside another's argument is collected too.
void CollectAggregates(TETblExprNode& node, std::vector<TETblExprNodeAggregated*>& out) {
  if (auto* aggregate = dynamic_cast<TETblExprNodeAggregated*>(&node)) out.push_back(aggregate);
  for (auto& child : node.Children) CollectAggregates(*child, out);
}

// Nodes whose value depends on nothing but their constant children are evaluated once,
// when the expression is bound: upper('%half%') in a title search is not upper-cased again
// for every row. Current date and time, RANDOM, user names, aggregates and sub-queries stay.
bool IsFoldable(const TETblExprNode& node) {
  // Leaves, constants and field references are never replaced, so folding touches only operator
  // and function nodes that have children.
  if (node.Children.empty() || node.Operator == eoConst || node.Operator == eoField) return false;
  switch (node.Operator) {
    case eoRandom:
    case eoSysDate:
    case eoCurrentDate:
    case eoCurrentTime:
    case eoUser:
    case eoCountAll:
    case eoCount:
    case eoSum:
    case eoAvg:
    case eoMin:
    case eoMax:
    case eoSubQuery:
    case eoSubQueryIn:
    case eoSubQueryNotIn:
    case eoExists:
      return false;
    default:
      break;
  }
  // Every child must already be a constant. Because FoldConstants folds children first, a chain
  // such as upper(trim(' x ')) collapses bottom-up into one constant.
  for (const auto& child : node.Children) {
    if (child->Operator != eoConst) return false;
  }
  return true;
}

// Takes the owning pointer by reference so that a folded node can be swapped for a
// TETblExprNodeConst in place, in its parent's Children slot or in root_.
void FoldConstants(TETblExprNodePtr& node) {
  for (auto& child : node->Children) FoldConstants(child);
  if (!IsFoldable(*node)) return;
  // Evaluate runs here before Bind. That works because a foldable node reads nothing but its
  // constant children.
  try {
    TETblValue value = node->Evaluate();
    node = std::make_unique<TETblExprNodeConst>(std::move(value));
  } catch (const std::exception&) {
    // left to fail (or not) when a row is evaluated
  }
}

}  // namespace

TETblExpression TETblExpression::ParseCondition(TEasyLexer& lexer,
                                                TETblSubQueryParser* sub_queries) {
  TETblExprParser parser(lexer, sub_queries);
  TETblExprNodePtr root = parser.Condition();
  if (!root) parser.Expected(1041);
  return TETblExpression(std::move(root));
}

TETblExpression TETblExpression::ParseValue(TEasyLexer& lexer, TETblSubQueryParser* sub_queries) {
  TETblExprParser parser(lexer, sub_queries);
  TETblExprNodePtr root = parser.Value();
  if (!root) parser.Expected(1090);
  return TETblExpression(std::move(root));
}

TETblExpression::TETblExpression(TETblExprNodePtr root) : root_(std::move(root)) {}

void TETblExpression::Bind(const TETblFieldSource& source) {
  // Folding comes first so that binding walks the reduced tree; a folded constant has no field
  // references left to resolve.
  FoldConstants(root_);
  root_->Bind(source);
}

const TETblValue& TETblExpression::Evaluate() {
  return root_->Evaluate();
}

void TETblExpression::CheckBoolean(int error_code) const {
  const TFieldType type = root_->ResultType();
  // An unknown result type passes. Only a type that is known and not Boolean is rejected, with the
  // type number as the error argument.
  if (type != kFtUnknown && type != kFtBoolean) {
    throw ETblException(error_code, {static_cast<int>(type)});
  }
}

bool TETblExpression::IsTrue(int error_code) {
  const TETblValue& value = root_->Evaluate();
  if (value.Type() != kFtBoolean) {
    // A NULL with no type at all rejects the row; a NULL typed as something other than Boolean
    // still raises.
    if (value.IsNull() && value.Type() == kFtUnknown) return false;  // a bare NULL
    throw ETblException(error_code, {static_cast<int>(value.Type())});
  }
  // A Boolean NULL rejects the row just like false.
  return !value.IsNull() && value.AsBoolean();
}

std::vector<TETblExprNodePtr> TETblExpression::TakeConjuncts() {
  std::vector<TETblExprNodePtr> conjuncts;
  if (!root_) return conjuncts;
  // Only the root's own children are split off, one level deep; an AND sitting under an AND child
  // stays one conjunct.
  if (root_->Operator == eoAnd) {
    conjuncts = std::move(root_->Children);
  } else {
    conjuncts.push_back(std::move(root_));
  }
  // root_ is reset in both branches, so the expression is left empty and must not be bound or
  // evaluated again.
  root_.reset();
  return conjuncts;
}

TETblExprNodePtr TETblExpression::JoinConjuncts(std::vector<TETblExprNodePtr> conjuncts) {
  if (conjuncts.empty()) return nullptr;
  if (conjuncts.size() == 1) return std::move(conjuncts.front());
  // Two or more conjuncts go under a fresh AND node in their given order, so {a, b} becomes a AND
  // b.
  auto node = std::make_unique<TETblExprNodeBoolean>(eoAnd);
  for (auto& c : conjuncts) node->AddChild(std::move(c));
  return node;
}

std::vector<TETblExprNodeAggregated*> TETblExpression::Aggregates() const {
  std::vector<TETblExprNodeAggregated*> out;
  if (root_) CollectAggregates(*root_, out);
  return out;
}

const TETblExprNodeField* TETblExpression::AsFieldReference() const {
  // Only a root that is itself a field node counts; col + 0 gives nullptr.
  return root_ ? dynamic_cast<const TETblExprNodeField*>(root_.get()) : nullptr;
}

bool TETblExpression::MatchJoinKeyPair(const TETblExprNode& node, const TETblFieldSource& left,
                                       const TETblFieldSource& right, int& left_index,
                                       int& right_index) {
  // Only an equality with exactly two operands, both plain field nodes, can be a join key; a = 5
  // or t.a = t.b + 1 returns false.
  if (node.Operator != eoEqual || node.Children.size() != 2) return false;
  const auto* a = dynamic_cast<const TETblExprNodeField*>(node.Children[0].get());
  const auto* b = dynamic_cast<const TETblExprNodeField*>(node.Children[1].get());
  if (!a || !b) return false;
  struct Found {
    int left_count = 0;
    int right_count = 0;
    int left_index = -1;
    int right_index = -1;
  };
  // FindField reports how many columns of each input match the optional table qualifier and the
  // name. An unqualified name found on both sides raises that operand's ambiguity code before any
  // pairing is tried.
  auto find = [&](const TETblExprNodeField& f, int ambiguous_code) {
    Found r;
    r.left_index = left.FindField(f.TableName(), f.FieldName(), r.left_count);
    r.right_index = right.FindField(f.TableName(), f.FieldName(), r.right_count);
    if (f.TableName().empty() && r.left_count > 0 && r.right_count > 0) {
      throw ETblException(ambiguous_code, {f.FieldName()});
    }
    return r;
  };
  const Found fa = find(*a, 1054);
  const Found fb = find(*b, 1055);
  // First case, as in l.id = r.id: a names exactly one left column and nothing on the right, and b
  // exactly one right column and nothing on the left.
  if (fa.left_count == 1 && fa.right_count == 0 && fb.right_count == 1 && fb.left_count == 0) {
    left_index = fa.left_index;
    right_index = fb.right_index;
    return true;
  }
  // Second case, the mirror r.id = l.id: the indices are swapped so that left_index always refers
  // to `left`. Any other count, such as both operands on one side or a name that matches two
  // columns, gives false.
  if (fa.right_count == 1 && fa.left_count == 0 && fb.left_count == 1 && fb.right_count == 0) {
    left_index = fb.left_index;
    right_index = fa.right_index;
    return true;
  }
  return false;
}

}  // namespace hv
