// The nodes of a parsed SQL expression.
//
// Every node has an operator code, its child nodes and its current value. Evaluate()
// computes the value for the current row of the bound field source and returns it.
// Conditions evaluate to a Boolean value or to NULL (a null value of type Boolean).
//
// Node classes:
//   TETblExprNodeConst            constants (NULL, integer, float, string, TRUE/FALSE)
//   TETblExprNodeField            a column reference: table name or alias, field name
//   TETblExprNodeComparison       = <> > < >= <= and the NOT prefix
//   TETblExprNodeBoolean          AND OR IN BETWEEN LIKE IS NULL, IS TRUE/FALSE/UNKNOWN
//   TETblExprNodeArithmetic       + - * / % & | SHL SHR XOR, unary - ~, numeric functions
//   TETblExprNodeStringFunction   || UPPER LOWER TRIM LTRIM RTRIM LENGTH POS SUBSTRING
//                                 TOSTRING
//   TETblExprNodeDateFunction     SYSDATE CURRENT_DATE CURRENT_TIME TODATE, date parts
//   TETblExprNodeSystem           USER and the other user names
//   TETblExprNodeIsNullFunction   ISNULL(value, replacement)
//   TETblExprNodeCast             CAST(value AS type)
//   TETblExprNodeAggregated       COUNT SUM AVG MIN MAX, fed row by row through Accumulate
//   TETblExprNodeSubQuery, TETblExprNodeSubQueryIN, TETblExprNodeSubQueryExists
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/date_formater.h"
#include "engine/sql/field_source.h"
#include "engine/sql/like_pattern.h"
#include "engine/table/table_value.h"

namespace hv {

enum TETblExprOperator : uint8_t {
  eoNone,
  eoConst,
  eoField,
  // comparisons and the NOT prefix
  eoEqual,
  eoNotEqual,
  eoGreater,
  eoLess,
  eoGreaterOrEqual,
  eoLessOrEqual,
  eoNot,
  // Boolean operators
  eoAnd,
  eoOr,
  eoIn,
  eoNotIn,
  eoBetween,
  eoNotBetween,
  eoLike,
  eoNotLike,
  eoIsNull,
  eoIsNotNull,
  eoIsTrue,
  eoIsNotTrue,
  eoIsFalse,
  eoIsNotFalse,
  eoIsUnknown,
  eoIsNotUnknown,
  // arithmetic and bitwise operators
  eoAdd,
  eoSubtract,
  eoMultiply,
  eoDivide,
  eoModulo,
  eoBitAnd,
  eoBitOr,
  eoShl,
  eoShr,
  eoXor,
  eoNegate,
  eoBitNot,
  // numeric functions
  eoAbs,
  eoCeil,
  eoFloor,
  eoPower,
  eoRandom,
  eoRound,
  eoSign,
  eoTrunc,
  eoHex,
  // string functions
  eoConcat,
  eoUpper,
  eoLower,
  eoTrim,
  eoLTrim,
  eoRTrim,
  eoLength,
  eoPos,
  eoSubstring,
  eoToString,
  // date functions
  eoSysDate,
  eoCurrentDate,
  eoCurrentTime,
  eoToDate,
  eoYear,
  eoQuarter,
  eoMonth,
  eoDay,
  eoHour,
  eoMinute,
  eoSecond,
  eoMSecond,
  eoWeekDay,
  eoDayOfWeek,
  eoDayName,
  eoMonthName,
  // system values, ISNULL, CAST
  eoUser,
  eoIsNullFunction,
  eoCast,
  // aggregates
  eoCountAll,
  eoCount,
  eoSum,
  eoAvg,
  eoMin,
  eoMax,
  // sub-queries
  eoSubQuery,
  eoSubQueryIn,
  eoSubQueryNotIn,
  eoExists,
};

// The operator's text in messages and composed conditions ("=", "AND", "UPPER", ...).
std::string_view ExprOperatorText(TETblExprOperator op);

class TETblExprNode {
 public:
  explicit TETblExprNode(TETblExprOperator op) : Operator(op) {}
  virtual ~TETblExprNode() = default;
  TETblExprNode(const TETblExprNode&) = delete;
  TETblExprNode& operator=(const TETblExprNode&) = delete;

  // Computes Value for the current row and returns it.
  virtual const TETblValue& Evaluate() = 0;
  // For a caller that reads the value as Windows-1252 text at once (LIKE): evaluates the
  // node; when the value is String, Memo or FmtMemo text or NULL (taken as ""), sets `text`
  // and `type` and returns nullptr. The text stays valid until the next evaluation; the node
  // need not store it in Value. Any other value is returned as Evaluate() returns it.
  virtual const TETblValue* EvaluateAnsi(std::string_view& text, TFieldType& type) {
    return AnsiOrValue(Evaluate(), text, type);
  }
  // The type of the node's value (valid once bound); 0 when it cannot be told (NULL).
  virtual TFieldType ResultType() const = 0;
  // Resolves field references against `source` (raises 2108); binds sub-queries.
  virtual void Bind(const TETblFieldSource& source);
  // Whether every field reference of the tree denotes exactly one column of `source`.
  virtual bool RefersOnlyTo(const TETblFieldSource& source) const;
  // The node as SQL text. With a source, field references must exist there (1052).
  virtual std::string Text(const TETblFieldSource* source) const = 0;

  void AddChild(std::unique_ptr<TETblExprNode> child) {
    Depth = std::max(Depth, child->Depth + 1);
    Children.push_back(std::move(child));
  }
  TETblExprNode& Child(size_t i) const { return *Children[i]; }

  TETblExprOperator Operator;
  std::vector<std::unique_ptr<TETblExprNode>> Children;
  TETblValue Value;
  int Depth = 1;  // levels of the tree below and including this node, as built

 protected:
  // EvaluateAnsi's answer for an evaluated value.
  static const TETblValue* AnsiOrValue(const TETblValue& value, std::string_view& text,
                                       TFieldType& type);
};

using TETblExprNodePtr = std::unique_ptr<TETblExprNode>;

class TETblExprNodeConst : public TETblExprNode {
 public:
  explicit TETblExprNodeConst(TETblValue value);
  const TETblValue& Evaluate() override { return Value; }
  TFieldType ResultType() const override { return Value.Type(); }
  std::string Text(const TETblFieldSource* source) const override;

  // The constant as parsed; Value may hold it converted to the type it is compared with.
  const TETblValue& Original() const { return original_; }
  void SetValue(TETblValue value) {
    original_ = value;
    Value = std::move(value);
  }

 private:
  TETblValue original_;
};

class TETblExprNodeField : public TETblExprNode {
 public:
  TETblExprNodeField(std::string table_name, std::string field_name);
  const TETblValue& Evaluate() override;
  // A String column's text is taken in place where the source can show it so.
  const TETblValue* EvaluateAnsi(std::string_view& text, TFieldType& type) override;
  TFieldType ResultType() const override { return field_type_; }
  void Bind(const TETblFieldSource& source) override;
  bool RefersOnlyTo(const TETblFieldSource& source) const override;
  std::string Text(const TETblFieldSource* source) const override;

  const std::string& TableName() const { return table_name_; }
  const std::string& FieldName() const { return field_name_; }
  // The reference as messages write it: table name, ".", field name.
  std::string Reference() const { return table_name_ + "." + field_name_; }
  int FieldIndex() const { return field_index_; }
  // The row source the reference is bound to (an enclosing query's for an outer column).
  const TETblFieldSource* Source() const { return source_; }
  // The reference is qualified by a name its own query does not give any of its tables (in
  // a sub-query over `t AS i`, `t.x` is the enclosing query's t): the enclosing queries'
  // rows are looked in first, the own columns only when none has the column.
  void SetOuterFirst() { outer_first_ = true; }

 private:
  std::string table_name_;
  std::string field_name_;
  bool outer_first_ = false;
  const TETblFieldSource* source_ = nullptr;
  int field_index_ = -1;
  TFieldType field_type_ = kFtUnknown;
};

class TETblExprNodeComparison : public TETblExprNode {
 public:
  explicit TETblExprNodeComparison(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override { return kFtBoolean; }
  void Bind(const TETblFieldSource& source) override;
  std::string Text(const TETblFieldSource* source) const override;

 private:
  // Compare() of two non-null values of one type, for the types compared most (Integer,
  // Float, String); false when the pair takes the general way.
  bool CompareSameType(const TETblValue& left, const TETblValue& right, int& result);

  std::string left_text_;  // UTF-8 forms of String operands, reused from row to row
  std::string right_text_;
};

class TETblExprNodeBoolean : public TETblExprNode {
 public:
  explicit TETblExprNodeBoolean(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override { return kFtBoolean; }
  std::string Text(const TETblFieldSource* source) const override;

 private:
  bool Like();

  TLikePattern like_;  // for Windows-1252 operands
  bool like_cached_ = false;
  std::string like_pattern_;
  std::vector<std::string_view> like_chars_;  // into like_pattern_
};

class TETblExprNodeArithmetic : public TETblExprNode {
 public:
  explicit TETblExprNodeArithmetic(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  std::string Text(const TETblFieldSource* source) const override;

 private:
  void Binary();
  void Function();
};

class TETblExprNodeStringFunction : public TETblExprNode {
 public:
  explicit TETblExprNodeStringFunction(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  std::string Text(const TETblFieldSource* source) const override;

  // TOSTRING's compiled format (set by the parser).
  std::unique_ptr<TDateFormater> Format;

  // UPPER and LOWER of Windows-1252 text hand out the cased text without storing it.
  const TETblValue* EvaluateAnsi(std::string_view& text, TFieldType& type) override;

 private:
  // UPPER, LOWER, TRIM, LTRIM, RTRIM of an evaluated argument.
  const TETblValue& Unary(const TETblValue& arg);
  // UPPER or LOWER of Windows-1252 text into cased_; false for any other case.
  bool CaseAnsi(const TETblValue& arg);
  // UPPER or LOWER of `ansi` into cased_.
  void CaseAnsiText(std::string_view ansi);

  std::string cased_;  // UPPER and LOWER of Windows-1252 text, reused from row to row
};

class TETblExprNodeDateFunction : public TETblExprNode {
 public:
  explicit TETblExprNodeDateFunction(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  std::string Text(const TETblFieldSource* source) const override;

  // TODATE's compiled format (set by the parser).
  std::unique_ptr<TDateFormater> Format;
};

class TETblExprNodeSystem : public TETblExprNode {
 public:
  TETblExprNodeSystem(TETblExprOperator op, std::string word)
      : TETblExprNode(op), word_(std::move(word)) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override { return kFtString; }
  std::string Text(const TETblFieldSource*) const override { return word_; }

 private:
  std::string word_;
};

class TETblExprNodeIsNullFunction : public TETblExprNode {
 public:
  TETblExprNodeIsNullFunction() : TETblExprNode(eoIsNullFunction) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  std::string Text(const TETblFieldSource* source) const override;
};

class TETblExprNodeCast : public TETblExprNode {
 public:
  TETblExprNodeCast(TFieldType type, std::string type_word, int size)
      : TETblExprNode(eoCast), type_(type), type_word_(std::move(type_word)), size_(size) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override { return type_; }
  std::string Text(const TETblFieldSource* source) const override;

 private:
  TFieldType type_;
  std::string type_word_;
  int size_;  // declared size of a String target, 0 when none
};

// Aggregates are computed over a group: ResetAggregate(), then Accumulate() for every row
// of the group (the argument is evaluated for the source's current row), then Evaluate()
// gives the result. Without a row COUNT gives 0 and the others NULL.
class TETblExprNodeAggregated : public TETblExprNode {
 public:
  explicit TETblExprNodeAggregated(TETblExprOperator op) : TETblExprNode(op) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  std::string Text(const TETblFieldSource* source) const override;

  void ResetAggregate();
  void Accumulate();

 private:
  int64_t count_ = 0;
  bool integer_sum_ = true;
  int64_t int_sum_ = 0;
  double float_sum_ = 0;
  TETblValue extreme_;  // MIN, MAX so far
};

class TETblExprNodeSubQuery : public TETblExprNode {
 public:
  // eoSubQuery (scalar; no child), eoSubQueryIn / eoSubQueryNotIn (child: the value),
  // eoExists (no child).
  TETblExprNodeSubQuery(TETblExprOperator op, std::unique_ptr<TETblSubQuery> query)
      : TETblExprNode(op), query_(std::move(query)) {}
  const TETblValue& Evaluate() override;
  TFieldType ResultType() const override;
  void Bind(const TETblFieldSource& source) override;
  bool RefersOnlyTo(const TETblFieldSource& source) const override;
  std::string Text(const TETblFieldSource* source) const override;

 private:
  std::unique_ptr<TETblSubQuery> query_;
  std::vector<TETblValue> rows_;
  TFieldType scalar_type_ = kFtUnknown;
};

// value [NOT] IN (sub-query). The rows compare as the elements of an IN list; with no row IN
// is false and NOT IN true, also for a NULL value.
class TETblExprNodeSubQueryIN : public TETblExprNodeSubQuery {
 public:
  TETblExprNodeSubQueryIN(bool negated, TETblExprNodePtr value,
                          std::unique_ptr<TETblSubQuery> query)
      : TETblExprNodeSubQuery(negated ? eoSubQueryNotIn : eoSubQueryIn, std::move(query)) {
    AddChild(std::move(value));
  }
};

// EXISTS (sub-query).
class TETblExprNodeSubQueryExists : public TETblExprNodeSubQuery {
 public:
  explicit TETblExprNodeSubQueryExists(std::unique_ptr<TETblSubQuery> query)
      : TETblExprNodeSubQuery(eoExists, std::move(query)) {}
};

}  // namespace hv
