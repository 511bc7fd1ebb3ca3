// Running query statements: the operator tree of a SELECT and of a set operation, and the
// result table a query dataset opens its cursor on.
//
// Building a SELECT:
//   1. FROM: a single table reference is a table operator. Joins are built from their
//      references: USING columns and the column = column parts of ON (and, for inner joins,
//      of WHERE) that link the two sides are the key pairs; the rest of ON goes to WHERE for
//      an inner join and decides which pairs match for an outer join. Further references
//      of the FROM list are joined left-deep, by the WHERE parts that link them (inner), else
//      crosswise. Two references under one name (alias, else table name) raise 1093.
//   2. Grouping (GROUP BY, or an aggregate in the select list) puts a group operator on top
//      with HAVING as its condition. Without grouping, a single table whose select list is
//      not all of its columns (expressions, a subset, renamed columns) gets a computed-columns
//      operator on top, so the result is a table of its own.
//   3. WHERE is split at its top-level ANDs; every operator, inputs before the operator and
//      not below an outer join, takes the parts naming only its columns. Then the select list
//      and DISTINCT are applied to the root, the parts still left are placed the same way
//      (they may name select-list aliases now), and a part nobody takes raises 1069 (1052 for
//      an unknown column).
//   4. ORDER BY columns are found among the root's columns (1051) and become its order (over
//      one table with a computed list, columns of the table order the table itself; a column
//      a materialised result does not show is shown for the order and a projection on top
//      leaves it out); TOP the root's range.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/condition_key_ranges.h"
#include "engine/sql/easy_ao.h"
#include "engine/sql/easy_ao_easy_table.h"
#include "engine/sql/easy_ao_group.h"
#include "engine/sql/easy_ao_join.h"
#include "engine/sql/easy_ao_projection.h"
#include "engine/sql/easy_ao_set.h"
#include "engine/sql/easy_ao_table.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_select.h"
#include "engine/sql/sql_select_run.h"
#include "engine/table/easy_session.h"
#include "engine/table/easy_table.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

thread_local const TSQLQueryContext* running_context = nullptr;

// The query a statement runs for, while it is built and opened (sub-queries take it over
// when their expression is bound).
class TSQLRunningContext {
 public:
  explicit TSQLRunningContext(const TSQLQueryContext& query) : saved_(running_context) {
    running_context = &query;
  }
  ~TSQLRunningContext() { running_context = saved_; }
  TSQLRunningContext(const TSQLRunningContext&) = delete;
  TSQLRunningContext& operator=(const TSQLRunningContext&) = delete;

 private:
  const TSQLQueryContext* saved_;
};

// The database a statement's temporary result tables are created in.
TDatabaseStore& ResultStore(const TSQLQueryContext& query) {
  if (query.Store != nullptr) return *query.Store;
  TEasySession& session = TEasySession::Resolve(query.SessionName);
  TEasySessionLock lock(session);
  return session.OpenDatabase(query.DatabaseName, query.DatabaseFileName).Store();
}

bool IsOuterJoin(const TEasyAO& op) {
  const auto* join = dynamic_cast<const TEasyAOJoin*>(&op);
  return join != nullptr && (join->JoinType() == kJoinLeft || join->JoinType() == kJoinRight ||
                             join->JoinType() == kJoinFull);
}

// The name (alias, else table name) of the first table below `op` with a column `name`;
// empty when none has one.
std::string OwnerOf(const TEasyAO& op, std::string_view name) {
  if (const auto* table = dynamic_cast<const TEasyAOTable*>(&op)) {
    for (const TETblFieldLink& column : table->Columns()) {
      if (AnsiSameText(column.Name, name)) {
        return table->Alias().empty() ? table->TableName() : table->Alias();
      }
    }
    return {};
  }
  for (const TEasyAO* input : {op.LeftInput(), op.RightInput()}) {
    if (input == nullptr) continue;
    std::string owner = OwnerOf(*input, name);
    if (!owner.empty()) return owner;
  }
  return {};
}

// A key column item for a field reference, qualified by its table when written without one.
TETblSelectListItem KeyItem(const TETblExprNodeField& field, const TEasyAO& side) {
  std::string table = field.TableName();
  if (table.empty()) table = OwnerOf(side, field.FieldName());
  return ColumnItem(std::move(table), field.FieldName());
}

// When `node` is column = column linking `left` and `right`, appends the key pair.
bool TakeKeyPair(const TETblExprNode& node, const TEasyAO& left, const TEasyAO& right,
                 TETblFields& left_keys, TETblFields& right_keys) {
  int left_index = -1;
  int right_index = -1;
  if (!TETblExpression::MatchJoinKeyPair(node, left, right, left_index, right_index)) return false;
  const auto& a = static_cast<const TETblExprNodeField&>(*node.Children[0]);
  const auto& b = static_cast<const TETblExprNodeField&>(*node.Children[1]);
  int count = 0;
  left.FindField(a.TableName(), a.FieldName(), count);
  const bool a_left = count == 1;
  left_keys.push_back(KeyItem(a_left ? a : b, left));
  right_keys.push_back(KeyItem(a_left ? b : a, right));
  return true;
}

// Moves the parts of `conjuncts` that link `left` and `right` into the key lists.
void TakeKeyPairs(std::vector<TETblExprNodePtr>& conjuncts, const TEasyAO& left,
                  const TEasyAO& right, TETblFields& left_keys, TETblFields& right_keys) {
  for (TETblExprNodePtr& c : conjuncts) {
    if (c && TakeKeyPair(*c, left, right, left_keys, right_keys)) c.reset();
  }
  std::erase(conjuncts, nullptr);
}

std::unique_ptr<TETblExpression> Wrap(std::vector<TETblExprNodePtr> conjuncts) {
  TETblExprNodePtr joined = TETblExpression::JoinConjuncts(std::move(conjuncts));
  if (!joined) return nullptr;
  return std::make_unique<TETblExpression>(std::move(joined));
}

// The operators of a tree that take WHERE parts: inputs before the operator, nothing below
// an outer join.
void PlacementOrder(TEasyAO& op, std::vector<TEasyAO*>& out) {
  if (!IsOuterJoin(op)) {
    if (op.LeftInput() != nullptr) PlacementOrder(*op.LeftInput(), out);
    if (op.RightInput() != nullptr) PlacementOrder(*op.RightInput(), out);
  }
  out.push_back(&op);
}

// Gives every operator the parts of `conjuncts` that name only its columns.
void PlaceConditions(TEasyAO& root, std::vector<TETblExprNodePtr>& conjuncts) {
  if (conjuncts.empty()) return;
  std::vector<TEasyAO*> order;
  PlacementOrder(root, order);
  for (TEasyAO* op : order) {
    std::vector<TETblExprNodePtr> taken;
    for (TETblExprNodePtr& c : conjuncts) {
      if (c && c->RefersOnlyTo(*op)) taken.push_back(std::move(c));
    }
    std::erase(conjuncts, nullptr);
    if (!taken.empty()) op->AddCondition(Wrap(std::move(taken)));
  }
}

// Collects the names (alias, else table name) of every table reference.
void CollectNames(const TETblTableReference& ref, std::vector<std::string>& names) {
  if (ref.Kind == rkJoin) {
    if (ref.Left) CollectNames(*ref.Left, names);
    if (ref.Right) CollectNames(*ref.Right, names);
    return;
  }
  const std::string& name = ref.Alias.empty() ? ref.TableName : ref.Alias;
  for (const std::string& seen : names) {
    if (AnsiSameText(seen, name)) throw ETblException(1093, {name});
  }
  names.push_back(name);
}

class TSelectBuilder {
 public:
  TSelectBuilder(TSQLQueryContext& query, std::vector<TETblExprNodePtr>& where)
      : query_(query), where_(where) {}

  std::unique_ptr<TEasyAO> Reference(TETblTableReference& ref) {
    if (ref.Kind == rkTable) return Table(ref);
    auto left = Reference(*ref.Left);
    auto right = Reference(*ref.Right);
    const int type = ref.JoinType;
    if (type == jtCross) {
      return std::make_unique<TEasyAOJoin>(std::move(left), TETblFields{}, TETblFields{}, false,
                                           kJoinCross, std::move(right));
    }
    if (ref.Natural) {
      return std::make_unique<TEasyAOJoin>(std::move(left), TETblFields{}, TETblFields{}, true,
                                           type, std::move(right));
    }
    TETblFields left_keys;
    TETblFields right_keys;
    std::vector<TETblExprNodePtr> rest;
    if (!ref.UsingColumns.empty()) {
      for (const std::string& c : ref.UsingColumns) {
        left_keys.push_back(ColumnItem(OwnerOf(*left, c), c));
        right_keys.push_back(ColumnItem(OwnerOf(*right, c), c));
      }
    } else if (ref.OnCondition && !ref.OnCondition->Empty()) {
      rest = ref.OnCondition->TakeConjuncts();
      TakeKeyPairs(rest, *left, *right, left_keys, right_keys);
    }
    const bool inner = type == jtInner;
    if (inner) TakeKeyPairs(where_, *left, *right, left_keys, right_keys);
    if (inner) {
      // The rest of ON is placed like WHERE; without an equality of columns every pair of
      // rows is formed and the condition filters them.
      for (TETblExprNodePtr& c : rest) where_.push_back(std::move(c));
      const int join_type = left_keys.empty() ? kJoinCross : kJoinInner;
      return std::make_unique<TEasyAOJoin>(std::move(left), std::move(left_keys),
                                           std::move(right_keys), false, join_type,
                                           std::move(right));
    }
    // Outer joins: the rest of ON decides which pairs match; unmatched rows are kept with
    // NULLs on the other side.
    auto join = std::make_unique<TEasyAOJoin>(std::move(left), std::move(left_keys),
                                              std::move(right_keys), false, type, std::move(right));
    join->SetMatchCondition(Wrap(std::move(rest)));
    return join;
  }

  std::unique_ptr<TEasyAO> FromList(std::vector<std::unique_ptr<TETblTableReference>>& from) {
    std::unique_ptr<TEasyAO> tree = Reference(*from.at(0));
    for (size_t i = 1; i < from.size(); ++i) {
      auto right = Reference(*from[i]);
      TETblFields left_keys;
      TETblFields right_keys;
      TakeKeyPairs(where_, *tree, *right, left_keys, right_keys);
      const int type = left_keys.empty() ? kJoinCross : kJoinInner;
      tree = std::make_unique<TEasyAOJoin>(std::move(tree), std::move(left_keys),
                                           std::move(right_keys), false, type, std::move(right));
    }
    return tree;
  }

 private:
  std::unique_ptr<TEasyAO> Table(const TETblTableReference& ref) {
    TEasyAOTableOpenParams p;
    p.TableName = ref.TableName;
    p.Password = ref.Password;
    p.InMemory = ref.InMemory || query_.InMemory;
    p.SessionName = query_.SessionName;
    p.DatabaseName = ref.DatabaseName.empty() ? query_.DatabaseName : ref.DatabaseName;
    p.DatabaseFileName = query_.DatabaseFileName;
    if (ref.DatabaseName.empty()) p.Store = query_.Store;
    return std::make_unique<TEasyAOTable>(OpenEasyAOTable(p), ref.TableName, ref.Alias);
  }

  TSQLQueryContext& query_;
  std::vector<TETblExprNodePtr>& where_;
};

// The names (alias, else table name) of every table reference, without the duplicate
// check of the builder.
void ReferenceNames(const TETblTableReference& ref, std::vector<std::string>& names) {
  if (ref.Kind == rkJoin) {
    if (ref.Left) ReferenceNames(*ref.Left, names);
    if (ref.Right) ReferenceNames(*ref.Right, names);
    return;
  }
  names.push_back(ref.Alias.empty() ? ref.TableName : ref.Alias);
}

using TQualifiedNames = std::vector<std::pair<std::string, std::string>>;
using TForeignVisitor = std::function<void(TETblExprNodeField&)>;

bool NamesTable(const std::vector<std::string>& own, const std::string& table) {
  for (const std::string& name : own) {
    if (AnsiSameText(name, table)) return true;
  }
  return false;
}

// Visits the field references of `node` qualified by a table that is not one of `own`.
void ForeignReferences(TETblExprNode& node, const std::vector<std::string>& own,
                       const TForeignVisitor& visit) {
  if (auto* field = dynamic_cast<TETblExprNodeField*>(&node)) {
    if (!field->TableName().empty() && !NamesTable(own, field->TableName())) visit(*field);
    return;
  }
  for (const TETblExprNodePtr& child : node.Children) {
    if (child) ForeignReferences(*child, own, visit);
  }
}

void ForeignReferences(const TETblExpression* e, const std::vector<std::string>& own,
                       const TForeignVisitor& visit) {
  if (e != nullptr && !e->Empty()) ForeignReferences(e->Root(), own, visit);
}

void JoinConditionReferences(const TETblTableReference& ref, const std::vector<std::string>& own,
                             const TForeignVisitor& visit) {
  if (ref.Kind != rkJoin) return;
  ForeignReferences(ref.OnCondition.get(), own, visit);
  if (ref.Left) JoinConditionReferences(*ref.Left, own, visit);
  if (ref.Right) JoinConditionReferences(*ref.Right, own, visit);
}

// The qualified references of a query (not of the sub-queries in it) that name a table of
// an enclosing query: every one is marked to look in the enclosing queries first (a table
// of the query's own that carries that name under an alias does not hide it), and the
// names are added to `out`, with those of column items of the select lists.
void ForeignReferences(const TETblQueryExprNode& node, TQualifiedNames& out) {
  if (node.Left) ForeignReferences(*node.Left, out);
  if (node.Right) ForeignReferences(*node.Right, out);
  if (!node.Select) return;
  const TEasySQLSelect& select = *node.Select;
  std::vector<std::string> own;
  for (const auto& ref : select.FromList) ReferenceNames(*ref, own);
  const TForeignVisitor visit = [&out](TETblExprNodeField& field) {
    field.SetOuterFirst();
    out.emplace_back(field.TableName(), field.FieldName());
  };
  for (const TETblSelectListItem& item : select.SelectList) {
    ForeignReferences(item.Expression.get(), own, visit);
    if (!item.IsExpression && !item.AllFields && !item.TableName.empty() &&
        !NamesTable(own, item.TableName)) {
      out.emplace_back(item.TableName, item.FieldName);
    }
  }
  ForeignReferences(select.Where.get(), own, visit);
  ForeignReferences(select.Having.get(), own, visit);
  for (const auto& ref : select.FromList) JoinConditionReferences(*ref, own, visit);
}

// A sub-query of an expression: runs its statement and keeps the first column of its rows.
// A field reference naming no column of the sub-query's own tables reads the enclosing
// query's current row (a correlated sub-query); such a sub-query runs again for every
// evaluation, parsed again from its text (running a statement moves its parts into the
// operators). An uncorrelated one runs once.
class TEasySQLSubQuery : public TETblSubQuery {
 public:
  TEasySQLSubQuery(std::unique_ptr<TEasySQLUnion> query, std::string text)
      : query_(std::move(query)), text_(std::move(text)) {
    const TEasySQLSelect* s = query_->SingleSelect();
    column_count_ = s == nullptr || s->SelectAll ? 1 : static_cast<int>(s->SelectList.size());
    if (query_->Root) ForeignReferences(*query_->Root, foreign_);
  }

  void Bind(const TETblFieldSource& outer) override {
    outer_ = &outer;
    if (running_context != nullptr) {
      context_ = *running_context;
      context_.RowsAffected = -1;
      have_context_ = true;
    }
  }
  // The references qualified by a table of the enclosing query must all be columns of
  // `source` (or of a query further out); unqualified ones are looked for when the sub-query
  // runs.
  bool RefersOnlyTo(const TETblFieldSource& source) const override {
    for (const auto& [table, name] : foreign_) {
      int count = 0;
      source.FindField(table, name, count);
      if (count == 1) continue;
      int index = -1;
      if (count == 0 && TETblOuterRows::Find(table, name, index) != nullptr) continue;
      return false;
    }
    return true;
  }
  int ColumnCount() const override { return column_count_; }
  // Builds the query once more (not run) and reads its first column's type.
  TFieldType ColumnType() override {
    if (column_type_ != kFtUnknown || !have_context_ || outer_ == nullptr) return column_type_;
    const std::unique_ptr<TEasySQLUnion> query = Reparse();
    TETblQueryExprNode* node = query->Root.get();
    while (node->Operation != qoSelect) node = node->Left.get();
    TETblOuterRows outer(*outer_);
    TSQLQueryContext context = context_;
    const std::unique_ptr<TEasyAO> root = node->Select->BuildOperator(context);
    const std::vector<int> columns = root->ResultColumns();
    if (!columns.empty()) column_type_ = root->Columns()[static_cast<size_t>(columns[0])].Type;
    return column_type_;
  }
  int Run(std::vector<TETblValue>& values, int max_rows) override {
    if (!ran_ || correlated_) {
      if (!have_context_) {
        throw std::runtime_error("Error in TEasySQLSubQuery.Run - the sub-query is not bound.");
      }
      if (outer_ == nullptr) throw ETblException(64);
      std::unique_ptr<TEasySQLUnion> query = std::move(query_);
      if (!query) query = Reparse();
      rows_.clear();
      {
        TETblOuterRows outer(*outer_);
        query->Execute(context_, true);
        TEasyAO& root = *query->ResultOperator();
        const std::vector<int> columns = root.ResultColumns();
        if (!columns.empty()) {
          TETblValue value;
          for (root.First(); !root.Eof(); root.Next()) {
            root.ColumnValue(columns[0], true, value);
            rows_.emplace_back(value);
          }
        }
        correlated_ = outer.Used();
      }
      ran_query_ = std::move(query);  // the rows may borrow from its tables
      ran_ = true;
    }
    const size_t n =
        max_rows > 0 ? std::min(rows_.size(), static_cast<size_t>(max_rows)) : rows_.size();
    values.assign(rows_.begin(), rows_.begin() + static_cast<ptrdiff_t>(n));
    return static_cast<int>(n);
  }
  std::string Text() const override { return text_; }

 private:
  // The query parsed again from its text, its references to enclosing queries marked.
  std::unique_ptr<TEasySQLUnion> Reparse() const {
    TEasyLexer lexer(text_);
    lexer.NextCommand();
    auto query = std::make_unique<TEasySQLUnion>(lexer);
    TQualifiedNames names;
    ForeignReferences(*query->Root, names);
    return query;
  }

  std::unique_ptr<TEasySQLUnion> query_;      // as parsed, until it first runs
  std::unique_ptr<TEasySQLUnion> ran_query_;  // the last run
  std::string text_;
  TQualifiedNames foreign_;
  int column_count_ = 1;  // counted when parsed (running moves the select list away)
  TFieldType column_type_ = kFtUnknown;
  const TETblFieldSource* outer_ = nullptr;
  TSQLQueryContext context_;
  bool have_context_ = false;
  bool ran_ = false;
  bool correlated_ = false;
  std::vector<TETblValue> rows_;
};

}  // namespace

std::unique_ptr<TETblSubQuery> MakeSQLSubQuery(std::unique_ptr<TEasySQLUnion> query,
                                               std::string text) {
  return std::make_unique<TEasySQLSubQuery>(std::move(query), std::move(text));
}

// --- TEasySQLCursorCommand ------------------------------------------------------------------

TEasySQLCursorCommand::TEasySQLCursorCommand(TEasyLexer& lexer) : TEasySQLCommand(lexer) {}
TEasySQLCursorCommand::~TEasySQLCursorCommand() = default;

TEasyTable* TEasySQLCursorCommand::ResultDataset() const {
  return result_rows_ != nullptr ? &result_rows_->Table() : nullptr;
}

bool TEasySQLCursorCommand::ResultIsSingleTable() const {
  return root_ != nullptr && root_->SingleTable();
}

void TEasySQLCursorCommand::OpenResult(std::unique_ptr<TEasyAO> root, TSQLQueryContext& query) {
  const TSQLRunningContext running(query);
  root_ = std::move(root);
  result_rows_ = nullptr;
  root_->Open(true);
  if (root_->SingleTable()) {
    // The table itself is the result: the condition is tested on each stored record.
    auto& table = static_cast<TEasyAOTable&>(*root_);
    auto* rows = dynamic_cast<TEasyAOEasyTableRows*>(&table.Table());
    if (rows == nullptr)
      throw std::logic_error("Error in TEasySQL - the table is no table dataset.");
    std::function<bool()> test;
    std::vector<TRecordKeyRange> key_ranges;
    if (TETblExpression* condition = root_->Condition()) {
      condition->CheckBoolean(54);
      test = [condition] { return condition->IsTrue(54); };
      // Parts like column = constant let the table test only an index's key range.
      key_ranges = ConditionKeyRanges(table, *condition);
    }
    rows->ShapeTable(std::move(test), std::move(key_ranges));
    result_rows_ = rows;
  } else {
    auto* rows = dynamic_cast<TEasyAOEasyTableRows*>(root_->ResultTable());
    if (rows == nullptr) throw std::logic_error("Error in TEasySQL - no result table.");
    rows->ShapeTable({});
    result_rows_ = rows;
  }
}

void TEasySQLCursorCommand::CopyInto(TSQLQueryContext& query) {
  TEasyAO& root = *root_;
  const std::vector<int> columns = root.ResultColumns();
  TEasyTable into;
  const bool in_memory = InMemory || query.InMemory;
  if (!IntoDatabaseName.empty()) {
    into.SetDatabaseName(IntoDatabaseName);
    into.SetSessionName(query.SessionName);
  } else if (query.Store != nullptr) {
    into.SetDatabaseStore(query.Store);
  } else {
    into.SetDatabaseName(in_memory ? std::string("MEMORY") : query.DatabaseName);
    into.SetDatabaseFileName(query.DatabaseFileName);
    into.SetSessionName(query.SessionName);
  }
  into.SetInMemory(in_memory);
  into.SetTableName(IntoTableName);
  std::vector<int> fields;
  for (int pos : columns) {
    const TETblFieldLink& column = root.Columns()[static_cast<size_t>(pos)];
    // A table's own columns keep their declared sizes; AutoInc becomes Integer.
    TFieldType type = column.Type == kFtAutoInc ? kFtInteger : column.Type;
    int32_t size = column.Size;
    if (column.DataSet != nullptr && column.Position >= 0) {
      const TFieldDef& def = column.DataSet->Fields()[column.Position];
      type = def.Type == kFtAutoInc ? kFtInteger : def.Type;
      size = def.Size;
    }
    std::string name = root.ColumnName(pos, true);
    for (int suffix = 1; into.FieldDefs().IndexOf(name) >= 0; ++suffix) {
      name += suffix == 1 ? "_1" : std::to_string(suffix);
    }
    into.FieldDefs().Add(name, type, size);
    fields.push_back(pos);
  }
  into.CreateTable();
  into.Open();
  TETblValue value;
  for (root.First(); !root.Eof(); root.Next()) {
    into.Append();
    for (size_t f = 0; f < fields.size(); ++f) {
      root.ColumnValue(fields[f], true, value);
      if (!value.IsNull()) into.Fields(static_cast<int>(f)).SetValue(value);
    }
    into.Post();
  }
  into.Close();
}

// --- TEasySQLSelect -------------------------------------------------------------------------

void TEasySQLSelect::Execute(TSQLQueryContext& query, bool /*open*/) {
  OpenResult(BuildOperator(query), query);
}

std::unique_ptr<TEasyAO> TEasySQLSelect::BuildOperator(TSQLQueryContext& query) {
  const TSQLRunningContext running(query);
  std::vector<std::string> names;
  for (const auto& ref : FromList) CollectNames(*ref, names);

  std::vector<TETblExprNodePtr> where;
  if (Where && !Where->Empty()) where = Where->TakeConjuncts();
  TSelectBuilder builder(query, where);
  std::unique_ptr<TEasyAO> root = builder.FromList(FromList);

  bool aggregates = false;
  bool only_all_columns = true;
  if (!SelectAll) {
    for (const TETblSelectListItem& item : SelectList) {
      if (item.IsExpression && item.Expression && item.Expression->HasAggregates()) {
        aggregates = true;
      }
      if (!item.AllFields) only_all_columns = false;
    }
  }
  const bool grouping = !GroupBy.empty() || aggregates;
  if (!grouping && root->SingleTable() && !SelectAll && !only_all_columns) {
    root = std::make_unique<TEasyAOTableExpr>(std::move(root));
  }
  // First placement of WHERE.
  PlaceConditions(*root, where);
  if (grouping) {
    root = std::make_unique<TEasyAOGroupBy>(std::move(root), std::move(GroupBy));
    if (Having && !Having->Empty()) root->AddCondition(std::move(Having));
  }
  root->SetResultFactory(InMemoryEasyTableResults(ResultStore(query)));
  if (!SelectAll) ReadOuterColumnItems(*root, names);
  TETblFields items;
  if (!SelectAll) items = std::move(SelectList);
  root->ApplySelectList(std::move(items), Distinct);
  // Second placement: what is left may name select-list aliases.
  PlaceConditions(*root, where);
  if (!where.empty()) {
    const TETblExpression rest(std::move(where.front()));
    throw ETblException(1069, {rest.Text(root.get())});
  }
  if (!OrderBy.empty()) {
    // Over one table with a computed or reduced select list, an order by the table's own
    // columns is the table's order: its rows are copied in it (so a column that is not
    // selected can give the order too).
    TEasyAO* target = root.get();
    if (dynamic_cast<TEasyAOTableExpr*>(root.get()) != nullptr) {
      TEasyAO& input = *root->LeftInput();
      bool by_input = true;
      for (const TETblSortSpecification& s : OrderBy) {
        std::vector<int> in_root;
        root->FindColumns(s.FieldName, s.TableName, in_root, false);
        const bool computed =
            !in_root.empty() && root->Columns()[static_cast<size_t>(in_root[0])].Input == nullptr;
        std::vector<int> in_input;
        if (computed || input.FindColumns(s.FieldName, s.TableName, in_input, false) != 1) {
          by_input = false;
        }
      }
      if (by_input) target = &input;
    }
    // A materialised result holds only the columns it shows. A sort column it does not show
    // (a GROUP BY column, a column of a join) is shown for the order, and a projection on
    // top leaves it out again. A grouped query orders only by what is one value per group;
    // DISTINCT only by what it shows (the rows it keeps are those of the shown columns).
    const std::vector<int> shown = target->ResultColumns();
    const auto* group = dynamic_cast<const TEasyAOGroupBy*>(target);
    bool sort_columns_added = false;
    std::string sort;
    std::string desc;
    for (const TETblSortSpecification& s : OrderBy) {
      const std::string reference =
          s.TableName.empty() ? s.FieldName : s.TableName + "." + s.FieldName;
      std::vector<int> found;
      target->FindColumns(s.FieldName, s.TableName, found, false);
      if (found.empty()) throw ETblException(1051, {reference});
      int pos = found[0];
      for (const int f : found) {
        if (std::find(shown.begin(), shown.end(), f) != shown.end()) {
          pos = f;
          break;
        }
      }
      const std::vector<int> now_shown = target->ResultColumns();
      if (target->SingleTable() ||
          std::find(now_shown.begin(), now_shown.end(), pos) != now_shown.end()) {
        found.clear();
        target->FindColumns(s.FieldName, s.TableName, found, true);
      } else {
        if (Distinct || (group != nullptr && !group->IsGroupColumn(pos))) {
          throw ETblException(1051, {reference});
        }
        target->ShowColumn(pos);
        sort_columns_added = true;
      }
      const std::string name = target->ColumnName(pos, false);
      sort += (sort.empty() ? "" : ";") + name;
      if (s.Descending) desc += (desc.empty() ? "" : ";") + name;
    }
    target->SetOrder(sort, desc, "");
    if (sort_columns_added) {
      root = std::make_unique<TEasyAOProjection>(std::move(root), shown);
      root->SetResultFactory(InMemoryEasyTableResults(ResultStore(query)));
    }
  }
  if (TopCount >= 0 || TopStart >= 0) {
    root->SetRange(static_cast<int>(TopStart), static_cast<int>(TopCount));
  }
  return root;
}

void TEasySQLSelect::ReadOuterColumnItems(TEasyAO& root, const std::vector<std::string>& names) {
  for (TETblSelectListItem& item : SelectList) {
    if (item.IsExpression || item.AllFields) continue;
    const bool own_name = item.TableName.empty() || NamesTable(names, item.TableName);
    std::vector<int> found;
    if (own_name && root.FindColumns(item.FieldName, item.TableName, found, false) > 0) continue;
    int index = -1;
    if (TETblOuterRows::Find(item.TableName, item.FieldName, index) == nullptr) continue;
    auto field = std::make_unique<TETblExprNodeField>(item.TableName, item.FieldName);
    field->SetOuterFirst();
    item.IsExpression = true;
    item.Expression = std::make_unique<TETblExpression>(std::move(field));
    if (item.Alias.empty()) item.Alias = item.FieldName;
  }
}

// --- TEasySQLUnion --------------------------------------------------------------------------

void TEasySQLUnion::Execute(TSQLQueryContext& query, bool /*open*/) {
  const TSQLRunningContext running(query);
  OpenResult(BuildNode(*Root, query), query);
  // Only a single SELECT honours INTO.
  if (SingleSelect() != nullptr && !IntoTableName.empty()) CopyInto(query);
}

std::unique_ptr<TEasyAO> TEasySQLUnion::BuildNode(TETblQueryExprNode& node,
                                                  TSQLQueryContext& query) {
  if (node.Operation == qoSelect) return node.Select->BuildOperator(query);
  auto left = BuildNode(*node.Left, query);
  auto right = BuildNode(*node.Right, query);
  int operation = kSetUnion;
  if (node.Operation == qoIntersect) operation = kSetIntersect;
  if (node.Operation == qoExcept) operation = kSetExcept;
  TETblFields by;
  for (const std::string& name : node.CorrespondingBy) by.push_back(ColumnItem("", name));
  auto set =
      std::make_unique<TEasyAOUnion>(std::move(left), node.CorrespondingBy.empty() ? nullptr : &by,
                                     !node.All, node.Corresponding, operation, std::move(right));
  set->SetResultFactory(InMemoryEasyTableResults(ResultStore(query)));
  return set;
}

}  // namespace hv
