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

#include "engine/sql/easy_ao.h"
#include "engine/sql/expression.h"
#include "engine/sql/sql_command.h"

namespace hv {

class TEasyAO;
class TEasyAOEasyTableRows;

// TETblSelectListItem and TETblFields (select lists, GROUP BY and join key lists) come
// from easy_ao.h.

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
//
// Running a query statement builds the tree (sql_select_run.cpp), opens its root and keeps
// both until the command is freed. The result is a TEasyTable that a query dataset opens
// its own cursor on:
//   - one table (the path of every statement the program sends): the table itself, no row
//     copied. The statement's WHERE is the table's record condition (tested on the stored
//     values of each record; a non-Boolean result raises 54), the ORDER BY index its
//     IndexName (an existing index with exactly the sort fields, else a temporary one),
//     DISTINCT its distinct field list and TOP its skip count and limit;
//   - anything else: a temporary in-memory table holding the rows, with its order index,
//     distinct list and (unless the rows were cut while copying) the TOP range.
class TEasySQLCursorCommand : public TEasySQLCommand {
 public:
  explicit TEasySQLCursorCommand(TEasyLexer& lexer);
  ~TEasySQLCursorCommand() override;

  bool IsQuery() const override { return true; }
  TEasyTable* ResultDataset() const override;
  // The root operator once the statement ran (nullptr before).
  TEasyAO* ResultOperator() const { return root_.get(); }
  // Whether the result is one table seen through the statement (editable by a query with
  // RequestLive).
  bool ResultIsSingleTable() const;

  std::string IntoTableName;
  std::string IntoDatabaseName;

 protected:
  // Opens `root` as the root of the query and makes its result table ready for a cursor.
  void OpenResult(std::unique_ptr<TEasyAO> root, TSQLQueryContext& query);
  // INTO: creates the table IntoTableName (replacing one of that name) in the INTO database,
  // the query's database, or in memory (MEMORY or an in-memory query), with the result's
  // columns, and copies the result's rows into it (for one table: the rows the statement
  // shows, in its order, TOP applied).
  void CopyInto(TSQLQueryContext& query);

 private:
  std::unique_ptr<TEasyAO> root_;
  TEasyAOEasyTableRows* result_rows_ = nullptr;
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
  // Builds the statement's operator tree, not yet opened: the tables open, the conditions
  // placed, the select list, order and range applied. Runs once (the select list's
  // expressions move into the operators).
  std::unique_ptr<TEasyAO> BuildOperator(TSQLQueryContext& query);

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
  // Column items of a sub-query that name a column of an enclosing query (no column of
  // `root`, or a table name that is none of `names`, the query's own) become expressions
  // reading it in the enclosing query's current row.
  void ReadOuterColumnItems(TEasyAO& root, const std::vector<std::string>& names);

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
  std::unique_ptr<TEasyAO> BuildNode(TETblQueryExprNode& node, TSQLQueryContext& query);

  int nesting_ = 0;
};

}  // namespace hv
