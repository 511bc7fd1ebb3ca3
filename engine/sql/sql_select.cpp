/*
 * Parses query statements into trees. TEasySQLUnion reads UNION, EXCEPT and MINUS over INTERSECT
 * over primaries, each primary being a parenthesised query expression or a TEasySQLSelect.
 * TEasySQLSelect reads its clauses in a fixed order: select list, INTO, FROM with joins, WHERE,
 * GROUP BY, HAVING, ORDER BY. A thread-local depth counter, raised by QueryNestingGuard, caps
 * recursion across parenthesised references, parenthesised queries and sub-queries alike.
 * Sub-queries also keep SQL text rebuilt from their tokens.
 */
#include "engine/sql/sql_select.h"

#include "engine/sql/sql_select_run.h"

#include <stdexcept>
#include <utility>

#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Parenthesised references, parenthesised queries and sub-queries nest; deeper text than
// this raises 1006 so that parsing never exhausts the stack.
constexpr int kMaxQueryNesting = 64;
// Thread-local, so parses running on different threads each count their own depth.
thread_local int query_nesting = 0;

class QueryNestingGuard {
 public:
  explicit QueryNestingGuard(const TToken& at) {
    // The counter is lowered before throwing because a destructor does not run when its
    // constructor throws; at depth 64 the next guard goes to 65, drops back to 64 and raises 1006.
    if (++query_nesting > kMaxQueryNesting) {
      --query_nesting;
      throw ETblException(1006, {at.Text, at.LineNum, at.ColumnNum});
    }
  }
  ~QueryNestingGuard() { --query_nesting; }
  QueryNestingGuard(const QueryNestingGuard&) = delete;
  QueryNestingGuard& operator=(const QueryNestingGuard&) = delete;
};

// The token as SQL text (for the text of a sub-query).
std::string TokenSQL(const TToken& t) {
  // Quoted strings get their embedded quotes doubled (the text it's becomes 'it''s') and bracketed
  // names get their brackets back, so the rebuilt text parses to the same tokens.
  switch (t.TokenType) {
    case tktQuotedString: {
      std::string s = "'";
      for (const char c : t.Text) {
        if (c == '\'') s.push_back('\'');
        s.push_back(c);
      }
      return s + "'";
    }
    case tktBracketedString:
      return "[" + t.Text + "]";
    case tktLeftParenthesis:
      return "(";
    case tktRightParenthesis:
      return ")";
    case tktComma:
      return ",";
    case tktDot:
      return ".";
    default:
      return t.Text;
  }
}

}  // namespace

// --- TEasySQLSelect -------------------------------------------------------------------------

TEasySQLSelect::TEasySQLSelect(TEasyLexer& lexer) : TEasySQLCursorCommand(lexer) {
  ParseSelect();
}

TEasySQLSelect::TEasySQLSelect(TEasyLexer& lexer, SelectAllFromHere)
    : TEasySQLCursorCommand(lexer) {
  // This form starts at the INTO and FROM clauses, with no SELECT word or select list, and behaves
  // as if "*" had been written.
  SelectAll = true;
  ParseFromOn();
}

TEasySQLSelect::TEasySQLSelect(TEasyLexer& lexer, const std::vector<std::string>& columns,
                               std::unique_ptr<TETblTableReference> table)
    : TEasySQLCursorCommand(lexer) {
  for (const std::string& c : columns) {
    TETblSelectListItem item;
    item.FieldName = c;
    SelectList.push_back(std::move(item));
  }
  // InMemory is copied before the reference is moved into FromList; only a WHERE clause is read
  // after it.
  InMemory = table->InMemory;
  FromList.push_back(std::move(table));
  if (AtWord(rwWHERE)) {
    Next();
    Where = ParseCondition();
  }
}

TEasySQLSelect::~TEasySQLSelect() = default;

std::unique_ptr<TETblExpression> TEasySQLSelect::ParseCondition() {
  return std::make_unique<TETblExpression>(TETblExpression::ParseCondition(Lexer(), this));
}

std::unique_ptr<TETblSubQuery> TEasySQLSelect::ParseSubQuery(TEasyLexer& lexer) {
  const QueryNestingGuard guard(lexer.CurrentToken());
  // The sub-query's text is every token from this position to where the parse stopped, joined by
  // single spaces, so the source spacing is not kept.
  const int start = lexer.Position();
  auto query = std::make_unique<TEasySQLUnion>(lexer);
  std::string text;
  for (int i = start; i < lexer.Position(); ++i) {
    if (!text.empty()) text.push_back(' ');
    text += TokenSQL(lexer.TokenAt(i));
  }
  return MakeSQLSubQuery(std::move(query), std::move(text));
}

void TEasySQLSelect::ParseSelect() {
  if (!AtWord(rwSELECT)) Error(1005);
  Next();
  // ALL is accepted and has no effect; only DISTINCT sets a flag.
  if (AtWord(rwALL)) {
    Next();
  } else if (AtWord(rwDISTINCT)) {
    Distinct = true;
    Next();
  }
  // TOP n [, m]: n is the row count (1091 when it is not an integer), m the start (1092).
  if (AtWord(rwTOP)) {
    Next();
    TopCount = IntegerValue(1091);
    if (At(tktComma)) {
      Next();
      TopStart = IntegerValue(1092);
    }
  }
  ParseSelectList();
  ParseFromOn();
}

void TEasySQLSelect::ParseSelectList() {
  if (Tok().IsSymbol("*")) {
    SelectAll = true;
    Next();
    return;
  }
  ParseSelectItem();
  while (At(tktComma)) {
    Next();
    ParseSelectItem();
  }
}

void TEasySQLSelect::ParseSelectItem() {
  TETblSelectListItem item;
  // "t.*" is recognised by looking two tokens ahead; the three Next calls consume the name, the
  // dot and the star.
  if (IsAnyName(Tok()) && Peek().TokenType == tktDot && Peek(2).IsSymbol("*")) {
    item.TableName = Tok().Text;
    item.AllFields = true;
    Next();
    Next();
    Next();
    SelectList.push_back(std::move(item));
    return;
  }
  auto expression = std::make_unique<TETblExpression>(TETblExpression::ParseValue(Lexer(), this));
  // A bare field reference is stored as table and field names; any other expression keeps its
  // tree.
  if (const TETblExprNodeField* field = expression->AsFieldReference()) {
    item.TableName = field->TableName();
    item.FieldName = field->FieldName();
  } else {
    item.IsExpression = true;
    item.Expression = std::move(expression);
  }
  // After AS an alias is required (1010); without AS, a token that IsAliasName accepts is taken as
  // the alias.
  if (AtWord(rwAS)) {
    Next();
    if (!IsAliasName(Tok())) Error(1010);
    item.Alias = Tok().Text;
    Next();
  } else if (IsAliasName(Tok())) {
    item.Alias = Tok().Text;
    Next();
  }
  SelectList.push_back(std::move(item));
}

void TEasySQLSelect::ParseFromOn() {
  // Each clause is consumed only in this order; a clause out of order is left unread for the
  // caller, which at statement level raises 1006 on it.
  ParseInto();
  ParseFrom();
  if (AtWord(rwWHERE)) {
    Next();
    Where = ParseCondition();
  }
  if (AtWord(rwGROUP)) ParseGroupBy();
  if (AtWord(rwHAVING)) {
    Next();
    Having = ParseCondition();
  }
  if (AtWord(rwORDER)) ParseOrderBy();
}

void TEasySQLSelect::ParseInto() {
  if (!AtWord(rwINTO)) return;
  Next();
  // MEMORY is the keyword only when a name follows it, so "INTO memory" names a table called
  // memory while "INTO MEMORY t" names the in-memory table t.
  if (AtWord(rwMEMORY) && IsAnyName(Peek())) {
    InMemory = true;
    Next();
  }
  if (!IsAnyName(Tok())) Error(1012);
  std::string name = Tok().Text;
  Next();
  // With a dot the first name becomes the database name and the second the table name.
  if (At(tktDot)) {
    Next();
    if (!IsAnyName(Tok())) Error(1012);
    IntoDatabaseName = std::move(name);
    name = Tok().Text;
    Next();
  }
  IntoTableName = std::move(name);
}

void TEasySQLSelect::ParseFrom() {
  if (!AtWord(rwFROM)) Error(1014);
  Next();
  // The first reference raises 1015 or 1019, each later one after a comma 1016 or 1020.
  if (!IsAnyName(Tok()) && !At(tktLeftParenthesis)) Error(1015);
  FromList.push_back(ParseReferenceWithJoins(1019));
  while (At(tktComma)) {
    Next();
    if (!IsAnyName(Tok()) && !At(tktLeftParenthesis)) Error(1016);
    FromList.push_back(ParseReferenceWithJoins(1020));
  }
}

std::unique_ptr<TETblTableReference> TEasySQLSelect::ParseReferenceWithJoins(int code) {
  return ParseJoin(ParseReference(code));
}

std::unique_ptr<TETblTableReference> TEasySQLSelect::ParseReference(int code) {
  if (At(tktLeftParenthesis)) {
    // The guard counts parenthesised references toward the nesting limit; a missing closing
    // parenthesis is not raised here.
    const QueryNestingGuard guard(Tok());
    Next();
    if (!IsAnyName(Tok()) && !At(tktLeftParenthesis)) Error(1022);
    auto inner = ParseReferenceWithJoins(1022);
    if (At(tktRightParenthesis)) Next();
    return inner;
  }
  if (!IsAnyName(Tok())) Error(code);
  auto ref = std::make_unique<TETblTableReference>();
  if (AtWord(rwMEMORY) && IsAnyName(Peek())) {
    ref->InMemory = true;
    Next();
  }
  std::string name = Tok().Text;
  Next();
  if (At(tktDot)) {
    Next();
    if (!IsAnyName(Tok())) Error(code);
    ref->DatabaseName = std::move(name);
    name = Tok().Text;
    Next();
  }
  ref->TableName = std::move(name);
  // After AS an alias is required (1018); without AS only a plain or bracketed name is taken as
  // one.
  if (AtWord(rwAS)) {
    Next();
    if (!IsAliasName(Tok())) Error(1018);
    ref->Alias = Tok().Text;
    Next();
  } else if (IsPlainName(Tok()) || At(tktBracketedString)) {
    ref->Alias = Tok().Text;
    Next();
  }
  if (AtWord(rwPASSWORD)) {
    Next();
    ref->Password = QuotedPassword(1058);
  }
  return ref;
}

std::unique_ptr<TETblTableReference> TEasySQLSelect::ParseJoin(
    std::unique_ptr<TETblTableReference> left) {
  // Builds a left-deep tree: "a JOIN b ON ... LEFT JOIN c ON ..." becomes join(join(a, b), c). A
  // node is allocated each pass and dropped unused when no join word follows.
  for (;;) {
    auto join = std::make_unique<TETblTableReference>();
    join->Kind = rkJoin;
    // CROSS must be followed by a keyword (1026) that is JOIN (1024); a cross join takes no ON or
    // USING.
    if (AtWord(rwCROSS)) {
      Next();
      if (!AtKeyword()) Error(1026);
      if (!AtWord(rwJOIN)) ErrorExpecting(1024, "JOIN");
      Next();
      if (!IsAnyName(Tok()) && !At(tktLeftParenthesis)) Error(1032);
      join->JoinType = jtCross;
      join->Left = std::move(left);
      join->Right = ParseReference(1032);
      left = std::move(join);
      continue;
    }
    if (!AtWord(rwNATURAL) && !AtWord(rwINNER) && !AtWord(rwLEFT) && !AtWord(rwRIGHT) &&
        !AtWord(rwFULL) && !AtWord(rwJOIN)) {
      return left;
    }
    // Inner is the default, so plain JOIN and NATURAL JOIN without a kind word are inner joins.
    join->JoinType = jtInner;
    if (AtWord(rwNATURAL)) {
      join->Natural = true;
      Next();
      if (!AtKeyword()) Error(1025);
    }
    struct Kind {
      TReservedWord word;
      TETblJoinType type;
      int code;
    };
    // Each kind word maps to its join type and to the error raised when no keyword follows it.
    // OUTER is accepted only after LEFT, RIGHT or FULL, so "INNER OUTER JOIN" raises 1024
    // expecting JOIN.
    static constexpr Kind kKinds[] = {{rwINNER, jtInner, 1027},
                                      {rwLEFT, jtLeft, 1028},
                                      {rwRIGHT, jtRight, 1029},
                                      {rwFULL, jtFull, 1030}};
    for (const Kind& k : kKinds) {
      if (!AtWord(k.word)) continue;
      join->JoinType = k.type;
      Next();
      if (!AtKeyword()) Error(k.code);
      if (k.type != jtInner && AtWord(rwOUTER)) {
        Next();
        if (!AtKeyword()) Error(1031);
      }
      break;
    }
    if (!AtWord(rwJOIN)) ErrorExpecting(1024, "JOIN");
    Next();
    if (!IsAnyName(Tok()) && !At(tktLeftParenthesis)) Error(1032);
    join->Left = std::move(left);
    join->Right = ParseReference(1032);
    // ON or USING is optional; with neither, both the condition and the column list stay empty.
    if (AtWord(rwON)) {
      Next();
      join->OnCondition = ParseCondition();
    } else if (AtWord(rwUSING)) {
      Next();
      if (!At(tktLeftParenthesis)) ErrorExpecting(1033, "(");
      Next();
      if (!IsAnyName(Tok())) Error(1036);
      join->UsingColumns.push_back(Tok().Text);
      Next();
      while (At(tktComma)) {
        Next();
        if (!IsAnyName(Tok())) Error(1034);
        join->UsingColumns.push_back(Tok().Text);
        Next();
      }
      if (!At(tktRightParenthesis)) Error(1034);
      Next();
    }
    left = std::move(join);
  }
}

void TEasySQLSelect::ParseGroupBy() {
  Next();
  if (!AtWord(rwBY)) ErrorExpecting(1063, "BY");
  Next();
  // Called at GROUP; the first item raises 1066 when it is not a name, each item after a comma
  // 1046. In "t.c" the first name moves to TableName.
  int code = 1066;
  for (;;) {
    if (!IsAnyName(Tok())) Error(code);
    TETblSelectListItem item;
    item.FieldName = Tok().Text;
    Next();
    if (At(tktDot)) {
      Next();
      if (!IsAnyName(Tok())) Error(1066);
      item.TableName = std::move(item.FieldName);
      item.FieldName = Tok().Text;
      Next();
    }
    GroupBy.push_back(std::move(item));
    if (!At(tktComma)) return;
    Next();
    code = 1046;
  }
}

void TEasySQLSelect::ParseOrderBy() {
  Next();
  if (!AtWord(rwBY)) ErrorExpecting(1045, "BY");
  Next();
  // The first key raises 1049 when it is not a name, each key after a comma 1046; ASC and the
  // default are both ascending, and only DESC sets Descending.
  int code = 1049;
  for (;;) {
    if (!IsAnyName(Tok())) Error(code);
    TETblSortSpecification sort;
    sort.FieldName = Tok().Text;
    Next();
    if (At(tktDot)) {
      Next();
      if (!IsAnyName(Tok())) Error(1050);
      sort.TableName = std::move(sort.FieldName);
      sort.FieldName = Tok().Text;
      Next();
    }
    if (AtWord(rwASC)) {
      Next();
    } else if (AtWord(rwDESC)) {
      sort.Descending = true;
      Next();
    }
    OrderBy.push_back(std::move(sort));
    if (!At(tktComma)) return;
    Next();
    code = 1046;
  }
}

// --- TEasySQLUnion --------------------------------------------------------------------------

TEasySQLUnion::TEasySQLUnion(TEasyLexer& lexer) : TEasySQLCursorCommand(lexer) {
  Root = QueryExpression();
  // Only a lone SELECT hands its INTO target and MEMORY flag to the statement; with set operations
  // they keep their defaults.
  if (TEasySQLSelect* s = SingleSelect()) {
    InMemory = s->InMemory;
    IntoTableName = s->IntoTableName;
    IntoDatabaseName = s->IntoDatabaseName;
  }
}

TEasySQLUnion::~TEasySQLUnion() = default;

TEasySQLSelect* TEasySQLUnion::SingleSelect() const {
  return Root && Root->Operation == qoSelect ? Root->Select.get() : nullptr;
}

// INTERSECT binds tighter than UNION and EXCEPT/MINUS, which group to the left: "a UNION b
// INTERSECT c" becomes union(a, intersect(b, c)).
std::unique_ptr<TETblQueryExprNode> TEasySQLUnion::QueryExpression() {
  auto left = QueryTerm();
  for (;;) {
    TETblQueryOperation op;
    if (AtWord(rwUNION)) {
      op = qoUnion;
    } else if (AtWord(rwEXCEPT) || AtWord(rwMINUS)) {
      op = qoExcept;
    } else {
      return left;
    }
    Next();
    auto node = std::make_unique<TETblQueryExprNode>();
    node->Operation = op;
    SetOptions(*node);
    node->Left = std::move(left);
    node->Right = QueryTerm();
    left = std::move(node);
  }
}

std::unique_ptr<TETblQueryExprNode> TEasySQLUnion::QueryTerm() {
  auto left = QueryPrimary();
  while (AtWord(rwINTERSECT)) {
    Next();
    auto node = std::make_unique<TETblQueryExprNode>();
    node->Operation = qoIntersect;
    SetOptions(*node);
    node->Left = std::move(left);
    node->Right = QueryPrimary();
    left = std::move(node);
  }
  return left;
}

std::unique_ptr<TETblQueryExprNode> TEasySQLUnion::QueryPrimary() {
  // Each primary is guarded, so nested parentheses and sub-queries share one depth limit; a
  // missing ")" raises 1006.
  const QueryNestingGuard guard(Tok());
  if (At(tktLeftParenthesis)) {
    Next();
    auto inner = QueryExpression();
    if (!At(tktRightParenthesis)) Error(1006);
    Next();
    return inner;
  }
  if (!AtWord(rwSELECT)) ErrorExpecting(1061, "SELECT");
  auto node = std::make_unique<TETblQueryExprNode>();
  node->Select = std::make_unique<TEasySQLSelect>(Lexer());
  return node;
}

void TEasySQLUnion::SetOptions(TETblQueryExprNode& node) {
  // Read right after the set operator: an optional ALL, then CORRESPONDING with an optional BY
  // list; CORRESPONDING without BY leaves the list empty.
  if (AtWord(rwALL)) {
    node.All = true;
    Next();
  }
  if (!AtWord(rwCORRESPONDING)) return;
  node.Corresponding = true;
  Next();
  if (!AtWord(rwBY)) return;
  Next();
  if (!At(tktLeftParenthesis)) ErrorExpecting(1060, "(");
  Next();
  if (!IsAnyName(Tok())) Error(1036);
  node.CorrespondingBy.push_back(Tok().Text);
  Next();
  while (At(tktComma)) {
    Next();
    if (!IsAnyName(Tok())) Error(1034);
    node.CorrespondingBy.push_back(Tok().Text);
    Next();
  }
  if (!At(tktRightParenthesis)) Error(1034);
  Next();
}

}  // namespace hv
