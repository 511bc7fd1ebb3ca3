// Query statements run through the query dataset: the single-table statements the program
// sends (the table itself, no copy), order indexes, TOP, errors at execution, RequestLive,
// joins, grouping, set operations, DISTINCT, sub-queries and INSERT ... SELECT.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/easy_table.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

using Strings = std::vector<std::string>;

class SqlSelectTest : public testing::EasyTableTest {
 protected:
  void SetUp() override {
    EasyTableTest::SetUp();
    // konsole: the program's table of platforms, with the automatic indexes.
    TEasyTable& k = Table("konsole");
    k.FieldDefs().Add("ID", kFtAutoInc);
    k.FieldDefs().Add("Titel", kFtString, 60);
    k.FieldDefs().Add("system", kFtString, 20);
    k.FieldDefs().Add("rate", kFtInteger);
    k.CreateTable();
    k.Open();
    const struct {
      const char* titel;
      const char* system;
      int rate;
    } rows[] = {{"Mario Kart", "Wii", 3}, {"Zelda", "Wii U", 1}, {"Sports", "wii", 3},
                {"Half-Life 2", "PC", 3}, {"HALF", "PC", 2},     {"Doom", nullptr, -1}};
    for (const auto& r : rows) {
      k.Append();
      k.FieldByName("Titel").SetAsString(r.titel);
      if (r.system) k.FieldByName("system").SetAsString(r.system);
      if (r.rate >= 0) k.FieldByName("rate").SetAsInteger(r.rate);
      k.Post();
    }
    k.Close();
  }

  // The join tables l (ID, K, Name) and r (ID, K, Val), and the empty table e.
  void JoinTables() {
    Exec("create table l (ID autoinc, K integer, Name string(20))");
    Exec("create table r (ID autoinc, K integer, Val string(20))");
    Exec("create table e (ID autoinc, K integer, Val string(20))");
    Exec("insert into l (K, Name) values (1, 'a')");
    Exec("insert into l (K, Name) values (2, 'b')");
    Exec("insert into l (Name) values ('n')");
    Exec("insert into r (K, Val) values (1, 'x')");
    Exec("insert into r (K, Val) values (1, 'y')");
    Exec("insert into r (Val) values ('z')");
  }

  void Exec(const std::string& sql) { ExecSQL(*db_, sql); }

  // Opens `sql` on `q`.
  void Open(TEasyQuery& q, const std::string& sql) {
    q.SetDatabaseStore(db_.get());
    q.SetSQLText(sql);
    q.Open();
  }

  // Every visible row: the fields joined with "|", NULL as "NULL".
  static Strings Rows(TEasyQuery& q) {
    Strings out;
    for (int i = 0; i < q.RecordCount(); ++i) {
      std::string row;
      for (int f = 0; f < q.FieldCount(); ++f) {
        const TETblValue v = q.ReadRow(i, f);
        row += (f > 0 ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
      }
      out.push_back(row);
    }
    return out;
  }

  Strings RowsOf(const std::string& sql, bool sorted = false) {
    TEasyQuery q;
    Open(q, sql);
    Strings rows = Rows(q);
    if (sorted) std::sort(rows.begin(), rows.end());
    return rows;
  }

  int CodeOf(const std::string& sql) {
    TEasyQuery q;
    q.SetDatabaseStore(db_.get());
    q.SetSQLText(sql);
    try {
      q.Open();
    } catch (const ETblException& e) {
      EXPECT_FALSE(q.Active());
      return e.NativeError();
    }
    return 0;
  }
};

TEST_F(SqlSelectTest, ProgramStatementsOpenTheTableItself) {
  const struct {
    const char* sql;
    Strings titles;
  } cases[] = {
      {"Select * from konsole", {"Mario Kart", "Zelda", "Sports", "Half-Life 2", "HALF", "Doom"}},
      // Equality is exact: neither "Wii U" nor "wii".
      {"Select * from konsole where system = 'Wii'", {"Mario Kart"}},
      {"Select * from konsole where system = 'Wii U'", {"Zelda"}},
      {"Select * from konsole where rate = 3 order by titel",
       {"Half-Life 2", "Mario Kart", "Sports"}},
      {"Select * from konsole where rate >= 2 and system = 'PC'", {"Half-Life 2", "HALF"}},
      // The title search of the program ignores case through UPPER; LIKE itself does not,
      // and matches the whole value.
      {"Select * from konsole where upper(titel) like upper('%half%')", {"Half-Life 2", "HALF"}},
      {"Select * from konsole where titel like '%Half%'", {"Half-Life 2"}},
      {"Select * from konsole where titel like 'HAL_'", {"HALF"}},
      {"Select * from konsole where titel like 'Half'", {}},
      // NULL never passes a comparison.
      {"Select * from konsole where rate < 100 and system <> 'x' order by titel desc",
       {"Zelda", "Sports", "Mario Kart", "Half-Life 2", "HALF"}},
      // TOP n, m: n rows from the m-th on; TOP counts after the condition.
      {"select top 2, 3 * from konsole order by ID", {"Sports", "Half-Life 2"}},
      {"select top 3 * from konsole order by ID", {"Mario Kart", "Zelda", "Sports"}},
      {"select top 0 * from konsole", {}},
      {"select top 2 * from konsole where rate = 3", {"Mario Kart", "Sports"}},
      {"select k.* from konsole k where k.rate = 1", {"Zelda"}},
  };
  for (const auto& c : cases) {
    TEasyQuery q;
    Open(q, c.sql);
    EXPECT_EQ(q.TableNameValue(), "konsole") << c.sql;  // no copy
    EXPECT_EQ(Titles(q), c.titles) << c.sql;
  }
}

TEST_F(SqlSelectTest, OrderByUsesTheAutomaticIndexElseATemporaryOne) {
  for (const char* sql :
       {"Select * from konsole order by titel", "Select * from konsole order by Titel"}) {
    TEasyQuery q;
    Open(q, sql);
    EXPECT_EQ(q.TEasyDataset::IndexName(), "@Titel") << sql;
  }
  TEasyTable& plain = Table("plain");
  plain.SetAutoIndexes(false);
  plain.FieldDefs().Add("Titel", kFtString, 30);
  plain.CreateTable();
  plain.Open();
  for (const char* t : {"b", "C", "a"}) {
    plain.Append();
    plain.FieldByName("Titel").SetAsString(t);
    plain.Post();
  }
  plain.Close();
  TEasyQuery q;
  Open(q, "select * from plain order by titel");
  EXPECT_EQ(q.TEasyDataset::IndexName().rfind("$_IDX_", 0), 0u) << q.TEasyDataset::IndexName();
  EXPECT_EQ(Rows(q), (Strings{"a", "b", "C"}));
  EXPECT_EQ(q.TableNameValue(), "plain");
}

TEST_F(SqlSelectTest, DescendingOrders) {
  // Each through a temporary index on the table itself; NULL sorts last in a descending
  // field and first in an ascending one.
  const struct {
    const char* sql;
    Strings titles;
  } cases[] = {
      {"select * from konsole order by ID desc",
       {"Doom", "HALF", "Half-Life 2", "Sports", "Zelda", "Mario Kart"}},
      {"select * from konsole order by ID",
       {"Mario Kart", "Zelda", "Sports", "Half-Life 2", "HALF", "Doom"}},
      {"select * from konsole order by rate desc, ID desc",
       {"Half-Life 2", "Sports", "Mario Kart", "HALF", "Zelda", "Doom"}},
      {"select * from konsole order by rate desc, ID",
       {"Mario Kart", "Sports", "Half-Life 2", "HALF", "Zelda", "Doom"}},
      {"select * from konsole order by rate, ID desc",
       {"Doom", "Zelda", "HALF", "Half-Life 2", "Sports", "Mario Kart"}},
      {"select * from konsole order by titel desc",
       {"Zelda", "Sports", "Mario Kart", "Half-Life 2", "HALF", "Doom"}},
      {"select * from konsole order by system desc, titel",
       {"Zelda", "Mario Kart", "Sports", "HALF", "Half-Life 2", "Doom"}},
      {"select * from konsole where rate = 3 order by ID desc",
       {"Half-Life 2", "Sports", "Mario Kart"}},
  };
  for (const auto& c : cases) {
    TEasyQuery q;
    Open(q, c.sql);
    EXPECT_EQ(q.TableNameValue(), "konsole") << c.sql;
    EXPECT_EQ(Titles(q), c.titles) << c.sql;
  }
}

TEST_F(SqlSelectTest, ErrorsRaisedWhenTheStatementRuns) {
  // The same table under two aliases is allowed.
  EXPECT_EQ(RowsOf("select a.Titel from konsole a, konsole b where a.ID = b.ID and a.rate = 1"),
            Strings{"Zelda"});
  Cheat().Close();
  const struct {
    const char* sql;
    int code;
  } cases[] = {
      {"select * from konsole order by nosuch", 1051},
      {"select * from konsole where nosuch = 1", 1052},
      {"select * from konsole x y", 1006},
      {"select * from konsole k, cheat K", 1093},
      {"select * from konsole join cheat konsole on konsole.ID = konsole.ID", 1093},
      {"select x.* from konsole t", 14},
      {"select * from konsole where titel", 54},
      {"select * from konsole where rate + 1", 54},
      {"select * from nosuchtable", 4},
      {"-- nothing\n;", 1001},
      {"update konsole set rate = 1", 1088},  // runs, but gives no cursor
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.sql), c.code) << c.sql;
}

TEST_F(SqlSelectTest, RequestLiveMakesASingleTableEditable) {
  JoinTables();
  TEasyQuery q;
  Open(q, "select * from konsole where rate = 1");
  EXPECT_TRUE(q.ReadOnly());
  EXPECT_ANY_THROW(q.Edit());
  q.Close();

  q.SetRequestLive(true);
  q.Open();
  EXPECT_FALSE(q.ReadOnly());
  q.Edit();
  q.FieldByName("rate").SetAsInteger(5);
  q.Post();
  q.Close();
  EXPECT_EQ(RowsOf("select Titel from konsole where rate = 5"), Strings{"Zelda"});

  q.SetSQLText("select * from l join r on l.K = r.K");
  q.Open();
  EXPECT_TRUE(q.ReadOnly());
  q.Close();
  q.SetRequestLive(false);
  EXPECT_FALSE(q.ReadOnly());
}

TEST_F(SqlSelectTest, TwoStatementsShowTheRowsOfTheSecond) {
  TEasyQuery q;
  Open(q, "select * from konsole; select Titel from konsole where rate = 1");
  EXPECT_EQ(Rows(q), Strings{"Zelda"});
}

TEST_F(SqlSelectTest, Joins) {
  JoinTables();
  const struct {
    const char* sql;
    Strings rows;
  } cases[] = {
      // NULL keys never join.
      {"select l.Name, r.Val from l join r on l.K = r.K", {"a|x", "a|y"}},
      {"select l.Name, r.Val from l inner join r on r.K = l.K", {"a|x", "a|y"}},
      {"select l.Name, r.Val from l, r where l.K = r.K", {"a|x", "a|y"}},
      {"select l.Name, r.Val from l join r using (K)", {"a|x", "a|y"}},
      {"select Name, Val from l natural join r", {"a|x"}},
      {"select l.Name, r.Val from l left join r on l.K = r.K", {"a|x", "a|y", "b|NULL", "n|NULL"}},
      {"select l.Name, r.Val from l right join r on l.K = r.K", {"NULL|z", "a|x", "a|y"}},
      {"select l.Name, r.Val from l full outer join r on l.K = r.K",
       {"NULL|z", "a|x", "a|y", "b|NULL", "n|NULL"}},
      {"select l.Name, r.Val from l join r on l.K = r.K where r.Val = 'y'", {"a|y"}},
      {"select l.Name, r.Val from l left join r on l.K = r.K where r.Val is null",
       {"b|NULL", "n|NULL"}},
      {"select l.Name, r.Val from l join r on l.K < r.ID", {"a|y", "a|z", "b|z"}},
      // The rest of an outer join's ON decides the matches; it does not drop rows.
      {"select l.Name, r.Val from l left join r on l.K = r.K and r.Val = 'y'",
       {"a|y", "b|NULL", "n|NULL"}},
      {"select l.Name, r.Val from l left join r on l.K < r.ID", {"a|y", "a|z", "b|z", "n|NULL"}},
      {"select l.Name, r.Val from l full join r on l.K = r.K and r.Val = 'x'",
       {"NULL|y", "NULL|z", "a|x", "b|NULL", "n|NULL"}},
      {"select l.Name, r.Val from l right join r on l.K = r.K and l.Name = 'zz'",
       {"NULL|x", "NULL|y", "NULL|z"}},
      {"select count(*) from l cross join r", {"9"}},
      {"select x.Name, y.Name from l x, l y where x.K = y.K", {"a|a", "b|b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RowsOf(c.sql, true), c.rows) << c.sql;

  // Repeated column names become unique: ID, ID_1, ID_12.
  TEasyQuery q;
  Open(q, "select * from l a cross join r cross join l c");
  ASSERT_EQ(q.FieldCount(), 9);
  EXPECT_EQ(q.FieldDefs()[0].Name, "ID");
  EXPECT_EQ(q.FieldDefs()[3].Name, "ID_1");
  EXPECT_EQ(q.FieldDefs()[6].Name, "ID_12");
  EXPECT_EQ(q.RecordCount(), 27);
  EXPECT_NE(q.TableNameValue(), "l");  // a result table of its own
}

TEST_F(SqlSelectTest, GroupingSetOperationsDistinctAndSubQueries) {
  JoinTables();
  const struct {
    const char* sql;
    Strings rows;
  } cases[] = {
      {"select count(*) from e", {"0"}},
      {"select K, count(*) from e group by K", {}},
      {"select K, count(*) as n from r group by K", {"1|2", "NULL|1"}},
      {"select K, count(*) as n from r group by K having count(*) > 1", {"1|2"}},
      {"select max(K), min(Name) from l", {"2|a"}},
      {"select K from l union select K from r", {"1", "2", "NULL"}},
      {"select K from l union all select K from r", {"1", "1", "1", "2", "NULL", "NULL"}},
      {"select K from l intersect select K from r", {"1", "NULL"}},
      {"select K from l except select K from r", {"2"}},
      {"select distinct K from r", {"1", "NULL"}},
      {"select distinct * from l", {"1|1|a", "2|2|b", "3|NULL|n"}},
      {"select distinct K, Val from r where K = 1", {"1|x", "1|y"}},
      {"select Name from l where K in (select K from r)", {"a"}},
      {"select Name from l where K = (select max(K) from l)", {"b"}},
      {"select Name, (select max(Val) from r) as m from l", {"a|z", "b|z", "n|z"}},
      {"select null as x from l where K = 1", {"NULL"}},
      {"select Name, K * 10 as t from l where K is not null", {"a|10", "b|20"}},
      {"select Name as N from l where N = 'b'", {"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RowsOf(c.sql, true), c.rows) << c.sql;

  // A computed or renamed list is a table of its own, ordered by its own index.
  EXPECT_EQ(RowsOf("select Name as N, K from l order by N desc"),
            (Strings{"n|NULL", "b|2", "a|1"}));
  EXPECT_EQ(RowsOf("select top 1 Name from l order by Name desc"), Strings{"n"});
  // A column that is not selected orders too.
  EXPECT_EQ(RowsOf("select Name from l order by K desc"), (Strings{"b", "a", "n"}));
  EXPECT_EQ(RowsOf("select top 2 Name, K * 2 as d from l order by K desc"),
            (Strings{"b|4", "a|2"}));
  EXPECT_EQ(RowsOf("select Name, K * 2 as d from l order by d desc"),
            (Strings{"b|4", "a|2", "n|NULL"}));
}

TEST_F(SqlSelectTest, CorrelatedSubQueriesReadTheOuterRow) {
  JoinTables();
  const struct {
    const char* sql;
    Strings rows;
  } cases[] = {
      {"select Name from l where exists (select * from r where r.K = l.K)", {"a"}},
      {"select Name from l where not exists (select * from r where r.K = l.K)", {"b", "n"}},
      {"select Name, (select count(*) from r where r.K = l.K) as c from l",
       {"a|2", "b|0", "n|0"}},
      // The inner table has the same name as the outer one: the alias decides.
      {"select Name from l x where K = (select max(K) from l y where y.Name = x.Name)",
       {"a", "b"}},
      {"select Name from l where 'y' in (select Val from r where r.K = l.K)", {"a"}},
      // An unqualified name that the sub-query's tables do not have is the outer column.
      {"select Name from l where exists (select * from r where Val = 'x' and Name = 'a')",
       {"a"}},
      // Over a join: a sub-query naming both tables is tested on the joined rows, one naming
      // only l on l's rows.
      {"select l.Name, x.Val from l join r x on l.K = x.K where exists "
       "(select * from r y where y.Val = x.Val and y.K = l.K)",
       {"a|x", "a|y"}},
      {"select l.Name, x.Val from l join r x on l.K = x.K where "
       "(select count(*) from r z where z.K = l.K) = 2",
       {"a|x", "a|y"}},
      // Nested: the innermost query reads the outermost row.
      {"select Name from l where exists (select * from r where r.K = l.K and exists "
       "(select * from r s where s.Val = 'y' and s.K = l.K))",
       {"a"}},
      // Uncorrelated sub-queries still run once and give the same rows.
      {"select Name from l where K in (select K from r)", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RowsOf(c.sql, true), c.rows) << c.sql;

  // A name neither the sub-query nor the outer query has stays an error: a qualified one
  // leaves the condition without a table to go to (1069), an unqualified one is unknown
  // inside the sub-query (1052).
  const struct {
    const char* sql;
    int code;
  } errors[] = {
      {"select Name from l where exists (select * from r where r.K = l.nosuch)", 1069},
      {"select Name from l where exists (select * from r where nosuch = 1)", 1052},
  };
  for (const auto& c : errors) EXPECT_EQ(CodeOf(c.sql), c.code) << c.sql;
}

TEST_F(SqlSelectTest, IntoCreatesATableWithTheRows) {
  JoinTables();
  TEasyQuery q;
  Open(q, "select Name, K into z from l where K is not null order by Name desc");
  EXPECT_EQ(Rows(q), (Strings{"b|2", "a|1"}));
  EXPECT_EQ(RowsOf("select * from z", true), (Strings{"a|1", "b|2"}));
  Exec("select l.Name, r.Val into memory j from l join r on l.K = r.K");
  EXPECT_EQ(RowsOf("select * from memory j", true), (Strings{"a|x", "a|y"}));
  Exec("select * into z from konsole where rate = 1");
  EXPECT_EQ(RowsOf("select Titel, system from z"), (Strings{"Zelda|Wii U"}));
}

TEST_F(SqlSelectTest, InsertSelectCopiesTheRows) {
  JoinTables();
  Exec("insert into e (K, Val) select K, Name from l where K is not null");
  EXPECT_EQ(RowsOf("select K, Val from e", true), (Strings{"1|a", "2|b"}));
  Exec("insert into e (K, Val) select K, Val from r where K = 1");
  EXPECT_EQ(RowsOf("select Val from e", true), (Strings{"a", "b", "x", "y"}));
}

}  // namespace
}  // namespace hv
