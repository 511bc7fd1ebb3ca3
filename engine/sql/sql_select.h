// Query statements: one SELECT (TEasySQLSelect) and the query statement combining SELECTs
// with UNION, EXCEPT (MINUS) and INTERSECT (TEasySQLUnion), with the pieces they are
// parsed into.
//
//   SELECT [ALL | DISTINCT] [TOP n [, m]] (* | item {, item})
//     [INTO [MEMORY] [database .] table]
//     FROM reference {, reference}
//     [WHERE condition] [GROUP BY column {, column}] [HAVING condition]
//     [ORDER BY sort {, sort}]
//
//   reference = [MEMORY] [database .] table [[AS] alias] [PASSWORD 'password']
//             | ( reference )
//     followed by joins: CROSS JOIN reference
//             | [NATURAL] [INNER | LEFT [OUTER] | RIGHT [OUTER] | FULL [OUTER]] JOIN reference
//               [ON condition | USING (column {, column})]
//
//   query expression = term {(UNION | EXCEPT | MINUS) [ALL] [CORRESPONDING [BY (cols)]] term}
//   term             = primary {INTERSECT [ALL] [CORRESPONDING [BY (cols)]] primary}
//   primary          = ( query expression ) | SELECT ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expression.h"
#include "engine/sql/sql_command.h"

namespace hv {

class TEasyAO;

// One entry of a select list (also of GROUP BY and of join key lists).
struct TETblSelectListItem {
  std::string TableName;   // table name or alias; empty when unqualified
  bool AllFields = false;  // t.*
  std::string FieldName;
  bool IsExpression = false;
  std::unique_ptr<TETblExpression> Expression;  // kept for expressions only
  std::string Alias;
};

using TETblFields = std::vector<TETblSelectListItem>;

enum TETblReferenceKind : uint8_t { rkTable = 0, rkJoin = 1 };
enum TETblJoinType : uint8_t { jtCross = 0, jtInner = 1, jtLeft = 3, jtRight = 4, jtFull = 5 };

struct TETblTableReference {
  TETblReferenceKind Kind = rkTable;
  std::string DatabaseName;
  std::string TableName;
  std::string Alias;
  std::string Password;
  bool InMemory = false;
  bool Natural = false;
  TETblJoinType JoinType = jtCross;
  std::unique_ptr<TETblTableReference> Left;  // joins own both sides
  std::unique_ptr<TETblTableReference> Right;
  std::vector<std::string> UsingColumns;
  std::unique_ptr<TETblExpression> OnCondition;
};

struct TETblSortSpecification {
  std::string TableName;  // table name or alias; empty when unqualified
  std::string FieldName;
  bool Descending = false;
};

// Runs and holds the operator tree of a query.
class TEasySQLCursorCommand : public TEasySQLCommand {
 public:
  using TEasySQLCommand::TEasySQLCommand;

  bool IsQuery() const override { return true; }

  std::string IntoTableName;
  std::string IntoDatabaseName;
};

class TEasySQLSelect : public TEasySQLCursorCommand, private TETblSubQueryParser {
 public:
  // Parses a SELECT starting at the lexer's read position (which must be SELECT, else
  // 1005).
  explicit TEasySQLSelect(TEasyLexer& lexer);

  // The SELECT of a DELETE: "select *" followed by the statement's tokens from the read
  // position on (INTO, FROM, WHERE, ...).
  struct SelectAllFromHere {};
  TEasySQLSelect(TEasyLexer& lexer, SelectAllFromHere);

  // The SELECT of an UPDATE: the listed columns from one table, with the condition parsed
  // at the read position when it stands on WHERE.
  TEasySQLSelect(TEasyLexer& lexer, const std::vector<std::string>& columns,
                 std::unique_ptr<TETblTableReference> table);

  ~TEasySQLSelect() override;

  void Execute(TSQLQueryContext& query, bool open) override;

  bool Distinct = false;
  int64_t TopCount = -1;  // -1: not given
  int64_t TopStart = -1;
  bool SelectAll = false;
  TETblFields SelectList;
  std::vector<std::unique_ptr<TETblTableReference>> FromList;
  std::unique_ptr<TETblExpression> Where;
  TETblFields GroupBy;
  std::unique_ptr<TETblExpression> Having;
  std::vector<TETblSortSpecification> OrderBy;

 private:
  void ParseSelect();
  void ParseSelectList();
  void ParseSelectItem();
  void ParseFromOn();  // INTO, FROM and what follows
  void ParseInto();
  void ParseFrom();
  void ParseGroupBy();
  void ParseOrderBy();
  std::unique_ptr<TETblTableReference> ParseReferenceWithJoins(int code);
  std::unique_ptr<TETblTableReference> ParseReference(int code);
  std::unique_ptr<TETblTableReference> ParseJoin(std::unique_ptr<TETblTableReference> left);
  std::unique_ptr<TETblExpression> ParseCondition();

  std::unique_ptr<TETblSubQuery> ParseSubQuery(TEasyLexer& lexer) override;
};

enum TETblQueryOperation : uint8_t { qoSelect = 0, qoUnion = 1, qoExcept = 2, qoIntersect = 3 };

struct TETblQueryExprNode {
  TETblQueryOperation Operation = qoSelect;
  std::unique_ptr<TETblQueryExprNode> Left;
  std::unique_ptr<TETblQueryExprNode> Right;
  std::vector<std::string> CorrespondingBy;
  bool All = false;
  bool Corresponding = false;
  std::unique_ptr<TEasySQLSelect> Select;  // of a single SELECT
};

// The query statement. Parses up to the first token that cannot continue the query; the
// script processor and sub-queries check what follows.
class TEasySQLUnion : public TEasySQLCursorCommand {
 public:
  explicit TEasySQLUnion(TEasyLexer& lexer);
  ~TEasySQLUnion() override;

  void Execute(TSQLQueryContext& query, bool open) override;

  // The single SELECT when the statement is one, else nullptr.
  TEasySQLSelect* SingleSelect() const;

  std::unique_ptr<TETblQueryExprNode> Root;

 private:
  std::unique_ptr<TETblQueryExprNode> QueryExpression();
  std::unique_ptr<TETblQueryExprNode> QueryTerm();
  std::unique_ptr<TETblQueryExprNode> QueryPrimary();
  void SetOptions(TETblQueryExprNode& node);

  int nesting_ = 0;
};

}  // namespace hv
