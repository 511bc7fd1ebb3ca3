// Statements parsed into command objects, and the parse error of every malformed form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/sql_data_commands.h"
#include "engine/sql/sql_ddl_commands.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/sql/sql_select.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Building the processor parses the whole script. Returns the ETblException native code and fills
// message when given, or 0 when the script parses. Other exception types propagate.
int ParseError(std::string_view sql, std::string* message = nullptr) {
  try {
    TSQLScriptProcessor processor(sql);
  } catch (const ETblException& e) {
    if (message) *message = e.what();
    return e.NativeError();
  }
  return 0;
}

// Fetches the single command as type T. A wrong count only records a failure, but a wrong class
// throws, so the caller never dereferences a null.
template <typename T>
T& Only(TSQLScriptProcessor& p) {
  EXPECT_EQ(p.CommandCount(), 1);
  auto* c = dynamic_cast<T*>(p.Command(0));
  if (c == nullptr) throw std::runtime_error("unexpected command class");
  return *c;
}

// A malformed statement paired with the native error code its parse must raise.
struct ErrorCase {
  const char* sql;
  int code;
};

// Every parse error the statement forms can reach, one statement each.
const ErrorCase kErrorCases[] = {
    {"-- nothing\n; /* here */ ;", 1001},
    {"foo bar", 1059},
    {"1 + 2", 1059},
    {"commit", 1003},
    {"select * from cheat x y", 1006},
    {"(select * from a x y)", 1006},
    {"select", 1008},
    {"select * from", 1008},
    {"select a as + from t", 1010},
    {"select * into , from t", 1012},
    {"select * into db.+ from t", 1012},
    {"select * t", 1014},
    {"delete cheat", 1014},
    {"select * from ,", 1015},
    {"select * from t, ,", 1016},
    {"select * from t as +", 1018},
    {"select * from db.+", 1019},
    {"select * from t, db.+", 1020},
    {"select * from (+)", 1022},
    {"select * from a cross where", 1024},
    {"select * from a left outer where", 1024},
    {"select * from a natural b", 1025},
    {"select * from a cross b", 1026},
    {"select * from a inner b", 1027},
    {"select * from a left b", 1028},
    {"select * from a right b", 1029},
    {"select * from a full b", 1030},
    {"select * from a left outer b", 1031},
    {"select * from a join +", 1032},
    {"select * from a join b using a", 1033},
    {"select * from a join b using (x, +)", 1034},
    {"select * from a join b using (+)", 1036},
    {"select * from t order x", 1045},
    {"select * from t order by a, 1", 1046},
    {"select a from t group by a, 1", 1046},
    {"select * from t order by 1", 1049},
    {"select * from t order by a.+", 1050},
    {"select * from t password x", 1058},
    {"select * from a union corresponding by x", 1060},
    {"select * from a union insert", 1061},
    {"select a from t group a", 1063},
    {"select a from t group by 1", 1066},
    {"select from t", 1090},
    {"select top x * from t", 1091},
    {"select top 1, x * from t", 1092},
    // definitions
    {"create", 2001},
    {"create view v", 2002},
    {"drop", 2036},
    {"alter", 2036},
    {"drop view v", 2035},
    {"alter index i", 2035},
    {"create table", 1004},
    {"create table 'x' (a integer)", 2003},
    {"create table memory + (a integer)", 2152},
    {"create table t a int", 2004},
    {"create table t (+)", 2005},
    {"create table t (a +)", 2006},
    {"create table t (a foo)", 2007},
    {"create table t (a string)", 2008},
    {"create table t (a string(x))", 2009},
    {"create table t (a string(10 x))", 2010},
    {"create table t (a integer not default)", 2011},
    {"create table t (a integer not x)", 2012},
    {"create table t (a integer 5)", 2044},
    {"create table t (a integer) x", 2015},
    {"create table t (a integer, password x)", 2016},
    {"create table t (a integer, password 'p' x)", 2017},
    {"create table t (a integer, blobcompressionlevel 5)", 2019},
    {"create table t (a integer, blobcompressionlevel best)", 2020},
    {"create table t (a integer, blobcompressionlevel max x)", 2021},
    {"create table t (a integer, blobblocksize x)", 2023},
    {"create table t (a integer, blobblocksize 512 x)", 2024},
    {"create table t (a integer, lastautoinc x)", 2026},
    {"create table t (a integer, lastautoinc 5 x)", 2027},
    {"create table t (a integer, primary key (+))", 2119},
    {"create table t (a integer, primary key (a x))", 2120},
    {"drop table", 2037},
    {"drop table t x", 2015},
    {"alter table", 2039},
    {"alter table t select (a integer)", 2040},
    {"alter table t foo (a integer)", 2041},
    {"alter table t add", 2042},
    {"alter table t add (a integer) x", 2043},
    {"alter table t modify (new x 'p')", 2016},
    {"alter table t add (a integer 5)", 2044},
    {"create unique x", 2052},
    {"create unique table t", 2052},
    {"create index + on t (a)", 2053},
    {"create index i t (a)", 2054},
    {"create index i on + (a)", 2055},
    {"create index i on memory + (a)", 2160},
    {"create index i on t a", 2056},
    {"create index i on t (+)", 2057},
    {"create index i on t (a, password x)", 2059},
    {"create index i on t (a 5)", 2050},
    {"create index i on t (a) x", 2050},
    {"alter table t add x", 2004},
    {"alter table t add (+)", 2005},
    {"alter table t modify (a, new password 'p' x)", 2017},
    {"drop index", 2060},
    {"drop index memory +", 2161},
    {"drop index t", 2063},
    {"drop index t x", 2064},
    {"drop index t.", 2065},
    {"drop index t.i password x", 2066},
    {"drop index t.i x", 2061},
    // rows
    {"insert", 2071},
    {"insert t values (1)", 2071},
    {"insert into + values (1)", 2072},
    {"insert into memory + values (1)", 2150},
    {"insert into t", 2075},
    {"insert into t password", 2079},
    {"insert into t password x values (1)", 2080},
    {"insert into t (+) values (1)", 2156},
    {"insert into t (a b) values (1)", 2074},
    {"insert into t values (1 2)", 2074},
    {"insert into t (a)", 2076},
    {"insert into t values 1", 2077},
    {"insert into t values (1) x", 2068},
    {"insert into t select * from u x y", 2068},
    {"update", 2082},
    {"update + set a = 1", 2083},
    {"update memory + set a = 1", 2151},
    {"update t password x set a = 1", 2084},
    {"update t a = 1", 2085},
    {"update t set a 1", 2086},
    {"update t set a = 1,", 2087},
    {"update t set a = 1 b = 2", 2088},
    {"update t set a = 1 where a = 2 x", 2069},
    {"delete from cheat where rate = 1 x", 2067},
};

// On a mismatch, the statement and the message actually raised are printed.
TEST(SqlParseTest, EveryMalformedStatementRaisesItsCode) {
  for (const ErrorCase& c : kErrorCases) {
    std::string message;
    EXPECT_EQ(ParseError(c.sql, &message), c.code) << c.sql << "\n" << message;
  }
}

// The token is quoted and the line and column are 1-based at the token's first character. For
// example, 'y' in "select * from cheat x y" starts at column 23. At end of input only the line is
// given, and the native code prints as five digits, so 1006 shows as 01006.
TEST(SqlParseTest, MessagesNameTokenLineAndColumn) {
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from cheat x y",
       "Unexpected token 'y' found at line 1, column 23 - Native error: 01006"},
      {"select *\nfrom", "Unexpected end of SQL command found at line 2 - Native error: 01008"},
      {"select a from t\ngroup a",
       "Token 'BY' expected, but 'a' found at line 2, column 7 - Native error: 01063"},
      {"drop index t x",
       "Token '.' expected, but 'x' found at line 1, column 14 - Native error: 02064"},
      {"create table", "Blank SQL command - Native error: 01004"},
      {"insert into t", "Unexpected end of SQL command found at line 1 - Native error: 02075"},
      {"create table t (a integer not x)",
       "Unexpected end of SQL command found at line 1 - Native error: 02012"},
      {"select * from t password x",
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, "
       "column 26 - Native error: 01058"},
  };
  // Only the message is compared here; the returned code is ignored.
  for (const Case& c : cases) {
    std::string message;
    ParseError(c.sql, &message);
    EXPECT_EQ(message, c.message) << c.sql;
  }
}

TEST(SqlParseTest, SelectDirectlyRequiresSelectKeyword) {
  // NextCommand must be called first to position the lexer on the statement the select parses.
  TEasyLexer lexer("insert into t values (1)");
  ASSERT_TRUE(lexer.NextCommand());
  try {
    // Building a select directly on an INSERT raises 1005 rather than parsing it.
    TEasySQLSelect select(lexer);
    // Reached only when the constructor returns without raising.
    FAIL() << "no error";
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1005);
  }
}

TEST(SqlParseTest, ProgramQueryForms) {
  // Each statement must parse to one TEasySQLUnion holding a single select with * and one plain
  // table in FROM.
  const char* program[] = {
      "Select * from cheat order by titel",
      "Select * from walk where rate = 3 order by titel",
      "Select * from walk where FileFlag = 'Yes' order by titel",
      "Select * from konsole where system = 'Wii U'",
      "Select * from konsole where AponDate >= 42339 and system = 'Wii'",
      "Select * from own where upper(titel) like upper('%half%')",
      "Select * from konsole",
  };
  for (const char* sql : program) {
    SCOPED_TRACE(sql);
    TSQLScriptProcessor p(sql);
    auto& query = Only<TEasySQLUnion>(p);
    // SingleSelect is non-null for a plain select; compound queries return null, as in
    // SetOperationsBindIntersectTighter.
    TEasySQLSelect* s = query.SingleSelect();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->SelectAll);
    ASSERT_EQ(s->FromList.size(), 1u);
    EXPECT_EQ(s->FromList[0]->Kind, rkTable);
  }
  TSQLScriptProcessor p("Select * from walk where rate = 3 order by titel");
  TEasySQLSelect& s = *Only<TEasySQLUnion>(p).SingleSelect();
  EXPECT_EQ(s.FromList[0]->TableName, "walk");
  ASSERT_TRUE(s.Where);
  // Text() gives back the condition as "rate = 3".
  EXPECT_EQ(s.Where->Text(), "rate = 3");
  ASSERT_EQ(s.OrderBy.size(), 1u);
  // The ORDER BY field name keeps the case written, and without ASC or DESC it is ascending.
  EXPECT_EQ(s.OrderBy[0].FieldName, "titel");
  EXPECT_FALSE(s.OrderBy[0].Descending);
}

TEST(SqlParseTest, SelectClauses) {
  // Puts every SELECT clause into one statement so each lands in its own member.
  TSQLScriptProcessor p(
      "select distinct top 2, 3 c.titel as t, rate r, rate * 2 'double', x.* "
      "into memory db.result from db.cheat c password 'pw', walk as x "
      "where c.id = x.id group by c.titel, rate having count(*) > 1 "
      "order by c.titel desc, rate asc");
  TEasySQLSelect& s = *Only<TEasySQLUnion>(p).SingleSelect();
  EXPECT_TRUE(s.Distinct);
  // In "top 2, 3", the first number is the count and the second the start.
  EXPECT_EQ(s.TopCount, 2);
  EXPECT_EQ(s.TopStart, 3);
  // Four items: a qualified field with AS, a field with a bare alias, an expression with a quoted
  // alias, and x.*.
  ASSERT_EQ(s.SelectList.size(), 4u);
  EXPECT_EQ(s.SelectList[0].TableName, "c");
  EXPECT_EQ(s.SelectList[0].FieldName, "titel");
  EXPECT_EQ(s.SelectList[0].Alias, "t");
  EXPECT_FALSE(s.SelectList[0].IsExpression);
  EXPECT_EQ(s.SelectList[1].Alias, "r");
  EXPECT_TRUE(s.SelectList[2].IsExpression);
  ASSERT_TRUE(s.SelectList[2].Expression);
  EXPECT_EQ(s.SelectList[2].Alias, "double");
  EXPECT_TRUE(s.SelectList[3].AllFields);
  EXPECT_EQ(s.SelectList[3].TableName, "x");
  // "into memory db.result" sets InMemory and splits the target into database and table.
  EXPECT_TRUE(s.InMemory);
  EXPECT_EQ(s.IntoDatabaseName, "db");
  EXPECT_EQ(s.IntoTableName, "result");
  ASSERT_EQ(s.FromList.size(), 2u);
  EXPECT_EQ(s.FromList[0]->DatabaseName, "db");
  EXPECT_EQ(s.FromList[0]->Alias, "c");
  EXPECT_EQ(s.FromList[0]->Password, "pw");
  EXPECT_EQ(s.FromList[1]->Alias, "x");
  ASSERT_EQ(s.GroupBy.size(), 2u);
  EXPECT_EQ(s.GroupBy[0].TableName, "c");
  EXPECT_TRUE(s.Having);
  ASSERT_EQ(s.OrderBy.size(), 2u);
  EXPECT_TRUE(s.OrderBy[0].Descending);
  EXPECT_EQ(s.OrderBy[0].TableName, "c");
}

// Joins nest to the left: the last join written is the root, and each earlier join is the Left of
// the next. A plain "join ... on" is jtInner, and the parenthesized (e) is still a table named e.
TEST(SqlParseTest, JoinsAttachLeftDeep) {
  TSQLScriptProcessor p(
      "select * from a natural left outer join b join c on a.x = c.x "
      "cross join d full join (e) using (k, l)");
  TEasySQLSelect& s = *Only<TEasySQLUnion>(p).SingleSelect();
  ASSERT_EQ(s.FromList.size(), 1u);
  const TETblTableReference* full = s.FromList[0].get();
  ASSERT_EQ(full->Kind, rkJoin);
  EXPECT_EQ(full->JoinType, jtFull);
  EXPECT_EQ(full->Right->TableName, "e");
  EXPECT_EQ(full->UsingColumns, (std::vector<std::string>{"k", "l"}));
  const TETblTableReference* cross = full->Left.get();
  EXPECT_EQ(cross->JoinType, jtCross);
  EXPECT_EQ(cross->Right->TableName, "d");
  const TETblTableReference* inner = cross->Left.get();
  EXPECT_EQ(inner->JoinType, jtInner);
  ASSERT_TRUE(inner->OnCondition);
  const TETblTableReference* natural = inner->Left.get();
  EXPECT_TRUE(natural->Natural);
  EXPECT_EQ(natural->JoinType, jtLeft);
  EXPECT_EQ(natural->Left->TableName, "a");
  EXPECT_EQ(natural->Right->TableName, "b");
}

// INTERSECT binds tighter than UNION and MINUS. The statement groups as (t UNION ALL (u INTERSECT
// v)) MINUS (w), and MINUS is stored as qoExcept.
TEST(SqlParseTest, SetOperationsBindIntersectTighter) {
  TSQLScriptProcessor p(
      "select a from t union all select a from u intersect corresponding by (a, b) "
      "select a from v minus (select a from w)");
  auto& q = Only<TEasySQLUnion>(p);
  // A compound query has no single select.
  EXPECT_EQ(q.SingleSelect(), nullptr);
  const TETblQueryExprNode& root = *q.Root;
  EXPECT_EQ(root.Operation, qoExcept);
  EXPECT_EQ(root.Right->Operation, qoSelect);
  const TETblQueryExprNode& uni = *root.Left;
  EXPECT_EQ(uni.Operation, qoUnion);
  EXPECT_TRUE(uni.All);
  const TETblQueryExprNode& inter = *uni.Right;
  EXPECT_EQ(inter.Operation, qoIntersect);
  EXPECT_TRUE(inter.Corresponding);
  EXPECT_EQ(inter.CorrespondingBy, (std::vector<std::string>{"a", "b"}));
}

TEST(SqlParseTest, TwoStatementsAndSubQueries) {
  // The semicolon separates two commands, while the IN subquery stays inside the second one.
  TSQLScriptProcessor p("select * from a; select * from b where x in (select y from c)");
  ASSERT_EQ(p.CommandCount(), 2);
  EXPECT_TRUE(p.Command(0)->IsQuery());
  EXPECT_TRUE(p.LastCommand().IsQuery());
}

TEST(SqlParseTest, InsertForms) {
  {
    // The concatenation 'x' || 'y' counts as one value, so two values match the two columns.
    TSQLScriptProcessor p("insert into memory t password 'p' (a, b) values (1, 'x' || 'y')");
    auto& c = Only<TEasySQLInsert>(p);
    EXPECT_TRUE(c.InMemory);
    EXPECT_EQ(c.TableName, "t");
    EXPECT_EQ(c.Password, "p");
    EXPECT_EQ(c.Columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.Values.size(), 2u);
    // The VALUES form leaves Select empty.
    EXPECT_FALSE(c.Select);
  }
  {
    // The INSERT ... SELECT form keeps the parsed select in Select.
    TSQLScriptProcessor p("insert into t select a, b from u where a > 1");
    auto& c = Only<TEasySQLInsert>(p);
    ASSERT_TRUE(c.Select);
    EXPECT_EQ(c.Select->FromList[0]->TableName, "u");
  }
}

TEST(SqlParseTest, UpdateAndDeleteGenerateTheirSelect) {
  {
    // UPDATE builds a select on its table: one list item per SET column, the password copied to
    // the table reference, and the WHERE copied.
    TSQLScriptProcessor p("update t password 'p' set a = a + 1, b = 'x' where c = 2");
    auto& c = Only<TEasySQLUpdate>(p);
    EXPECT_EQ(c.Columns, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(c.Select);
    ASSERT_EQ(c.Select->SelectList.size(), 2u);
    EXPECT_EQ(c.Select->SelectList[1].FieldName, "b");
    EXPECT_EQ(c.Select->FromList[0]->TableName, "t");
    EXPECT_EQ(c.Select->FromList[0]->Password, "p");
    ASSERT_TRUE(c.Select->Where);
    EXPECT_EQ(c.Select->Where->Text(), "c = 2");
  }
  {
    // DELETE builds a select * on its table with the WHERE copied.
    TSQLScriptProcessor p("delete from cheat where rate = 1");
    auto& c = Only<TEasySQLDelete>(p);
    ASSERT_TRUE(c.Select);
    EXPECT_TRUE(c.Select->SelectAll);
    EXPECT_EQ(c.Select->FromList[0]->TableName, "cheat");
    EXPECT_TRUE(c.Select->Where);
  }
}

TEST(SqlParseTest, CreateTableElements) {
  // The bracketed name may hold a space. varchar maps to kFtString, "default" with no value is
  // accepted, and the table options follow the fields in the same list.
  TSQLScriptProcessor p(
      "create table memory [my table] (ID autoinc, Titel varchar(100) not null, "
      "Note memo null, Pic blob, rate integer default, password 'secret', "
      "blobcompressionlevel Max, blobblocksize 1024, lastautoinc 7, "
      "primary key (ID, Titel), autoindexes)");
  auto& c = Only<TEasyDDLCreateTable>(p);
  EXPECT_TRUE(c.InMemory);
  EXPECT_EQ(c.TableName, "my table");
  ASSERT_EQ(c.Fields.size(), 5u);
  EXPECT_EQ(c.Fields[0].DataType, kFtAutoInc);
  EXPECT_EQ(c.Fields[1].DataType, kFtString);
  EXPECT_EQ(c.Fields[1].Size, 100);
  EXPECT_FALSE(c.Fields[1].Nullable);
  EXPECT_TRUE(c.Fields[2].Nullable);
  EXPECT_EQ(c.Fields[2].DataType, kFtMemo);
  // blob takes no size, so Size stays 0.
  EXPECT_EQ(c.Fields[3].Size, 0);
  EXPECT_EQ(c.Password, "secret");
  // The word Max is stored as 4.
  EXPECT_EQ(c.Compression, 4);
  EXPECT_EQ(c.BLOBBlockSize, 1024);
  EXPECT_TRUE(c.LastAutoIncGiven);
  EXPECT_EQ(c.LastAutoInc, 7);
  EXPECT_EQ(c.PrimaryKey, (std::vector<std::string>{"ID", "Titel"}));
  EXPECT_TRUE(c.AutoIndexes);
}

TEST(SqlParseTest, PrimaryWithoutKeyIsAColumn) {
  // "primary" not followed by "key" is read as a column name.
  TSQLScriptProcessor p("create table t (primary integer)");
  auto& c = Only<TEasyDDLCreateTable>(p);
  ASSERT_EQ(c.Fields.size(), 1u);
  EXPECT_EQ(c.Fields[0].Name, "primary");
  EXPECT_TRUE(c.PrimaryKey.empty());
}

TEST(SqlParseTest, AlterAndIndexForms) {
  {
    // In MODIFY a type may follow "not null", and "b null" with no type leaves kFtUnknown with
    // NullGiven set. PASSWORD and NEW PASSWORD are kept apart.
    TSQLScriptProcessor p(
        "alter table t modify (a not null string(5), b null, password 'old', new password "
        "'new')");
    auto& c = Only<TEasyDDLAlterTable>(p);
    EXPECT_EQ(c.Action, aaModify);
    ASSERT_EQ(c.Fields.size(), 2u);
    EXPECT_EQ(c.Fields[0].DataType, kFtString);
    EXPECT_EQ(c.Fields[0].Size, 5);
    EXPECT_FALSE(c.Fields[0].Nullable);
    EXPECT_EQ(c.Fields[1].DataType, kFtUnknown);
    EXPECT_TRUE(c.Fields[1].NullGiven);
    EXPECT_EQ(c.Password, "old");
    EXPECT_TRUE(c.NewPasswordGiven());
    EXPECT_EQ(c.NewPassword(), "new");
  }
  {
    TSQLScriptProcessor p(
        "create unique index ix on memory t (a desc nocase, b nocase case asc, password 'p')");
    auto& c = Only<TEasyDDLCreateIndex>(p);
    EXPECT_TRUE(c.Unique);
    EXPECT_TRUE(c.InMemory);
    EXPECT_EQ(c.IndexName, "ix");
    EXPECT_EQ(c.Password, "p");
    ASSERT_EQ(c.Fields.size(), 2u);
    EXPECT_TRUE(c.Fields[0].Descending);
    EXPECT_TRUE(c.Fields[0].CaseInsensitive);
    EXPECT_FALSE(c.Fields[1].Descending);
    EXPECT_FALSE(c.Fields[1].CaseInsensitive);
  }
  {
    // The table and index names are joined by a dot, and "memory" comes before them.
    TSQLScriptProcessor p("drop index memory t.ix password 'p'");
    auto& c = Only<TEasyDDLDropIndex>(p);
    EXPECT_TRUE(c.InMemory);
    EXPECT_EQ(c.TableName, "t");
    EXPECT_EQ(c.IndexName, "ix");
    EXPECT_EQ(c.Password, "p");
  }
}

// 5000 parentheses around a table name or around a whole query must end in ETblException 1006; a
// crash would end the test binary instead.
TEST(SqlParseTest, DeepNestingRaisesInsteadOfOverflowing) {
  std::string sql = "select * from ";
  for (int i = 0; i < 5000; ++i) sql += "(";
  sql += "t";
  for (int i = 0; i < 5000; ++i) sql += ")";
  EXPECT_EQ(ParseError(sql), 1006);
  std::string q;
  for (int i = 0; i < 5000; ++i) q += "(";
  q += "select * from t";
  for (int i = 0; i < 5000; ++i) q += ")";
  EXPECT_EQ(ParseError(q), 1006);
  std::string sub = "select * from t where a in ";
  for (int i = 0; i < 2000; ++i) sub += "(select a from t where a in ";
  sub += "(1)";
  for (int i = 0; i < 2000; ++i) sub += ")";
  // For 2000 nested IN subqueries only some nonzero code is required.
  EXPECT_NE(ParseError(sub), 0);
}

}  // namespace
}  // namespace hv
