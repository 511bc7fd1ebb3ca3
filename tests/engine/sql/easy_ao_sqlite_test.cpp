// Differential tests: random integer tables, the same queries run through the operators and
// through SQLite, on the subset both define alike (integer columns, NULLs, equi-joins, set
// operations, grouping, DISTINCT, ORDER BY over every selected column with LIMIT/OFFSET).
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "easy_ao_memory_fixture.h"
#include "engine/sql/easy_ao_group.h"
#include "engine/sql/easy_ao_join.h"
#include "engine/sql/easy_ao_set.h"

namespace hv {
namespace {

using testing::Int;
using testing::Null;
using testing::Strings;

// Fixture that writes each random table both into a memory dataset and into an in-memory SQLite
// database, so every query can run in both engines and the results be compared.
class EasyAOSQLiteTest : public testing::EasyAOTest {
 protected:
  void SetUp() override {
    EasyAOTest::SetUp();
    // ":memory:" opens a fresh database for each test, so table names such as a0 are reused freely
    // across tests.
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(db_); }

  // Table `name` with integer columns, `count` random rows (values 0..4, about one in five
  // NULL), in both engines.
  TMemoryDataset& RandomTable(const std::string& name, const std::vector<std::string>& columns,
                              int count) {
    std::vector<testing::ColumnDef> defs;
    std::string create = "CREATE TABLE " + name + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
      defs.push_back({columns[i], kFtInteger});
      create += (i ? ", " : "") + columns[i] + " INTEGER";
    }
    Exec(create + ")");
    std::vector<std::vector<TETblValue>> rows;
    // -1 is stored as NULL in both engines; 0 to 4 are stored as drawn.
    std::uniform_int_distribution<int> value(-1, 4);
    for (int r = 0; r < count; ++r) {
      std::vector<TETblValue> row;
      std::string insert = "INSERT INTO " + name + " VALUES (";
      for (size_t i = 0; i < columns.size(); ++i) {
        // One draw per cell feeds both the SQL text and the memory row, so the two tables hold the
        // same values.
        const int v = value(random_);
        row.push_back(v < 0 ? Null(kFtInteger) : Int(v));
        insert += (i ? ", " : "") + (v < 0 ? std::string("NULL") : std::to_string(v));
      }
      Exec(insert + ")");
      rows.push_back(std::move(row));
    }
    return MakeTable(name, defs, rows);
  }

  // ASSERT_EQ in this helper returns from Exec only; the error text from SQLite is appended to the
  // message.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
  }
  // Renders each row as its columns joined by "|", with "NULL" where sqlite3_column_text returns a
  // null pointer, the same shape Rows produces for the operators.
  Strings Query(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    Strings rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += "|";
        const auto* text = sqlite3_column_text(stmt, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    // sqlite3_finalize accepts a null statement, so this also runs when prepare failed.
    sqlite3_finalize(stmt);
    return rows;
  }
  static Strings Sorted(Strings rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // A fixed seed makes every run draw the same tables, so a failing query can be repeated.
  std::mt19937 random_{20261212};
  sqlite3* db_ = nullptr;
};

TEST_F(EasyAOSQLiteTest, JoinsAgreeWithSQLite) {
  const std::pair<int, const char*> types[] = {{kJoinInner, "INNER JOIN"},
                                               {kJoinLeft, "LEFT JOIN"},
                                               {kJoinRight, "RIGHT JOIN"},
                                               {kJoinFull, "FULL JOIN"},
                                               {kJoinCross, "CROSS JOIN"}};
  // Table sizes vary by round: a is empty in rounds 0, 4 and 8, b in rounds 1, 6 and 11; in round
  // 3, for example, a has 11 rows and b 9.
  for (int round = 0; round < 12; ++round) {
    const std::string a = "a" + std::to_string(round);
    const std::string b = "b" + std::to_string(round);
    TMemoryDataset& ta = RandomTable(a, {"k", "v"}, round % 4 == 0 ? 0 : 8 + round);
    TMemoryDataset& tb = RandomTable(b, {"k", "j", "w"}, round % 5 == 1 ? 0 : 6 + round);
    for (const auto& [type, words] : types) {
      // Rounds 2, 5, 8 and 11 join on two key pairs; a cross join takes no keys at all.
      const bool two_keys = round % 3 == 2 && type != kJoinCross;
      TETblFields left_keys = Keys({{"x", "k"}});
      TETblFields right_keys = Keys({{"y", "k"}});
      if (two_keys) {
        left_keys.push_back(ColumnItem("x", "v"));
        right_keys.push_back(ColumnItem("y", "j"));
      }
      TEasyAOJoin join(Leaf(ta, "x"), std::move(left_keys), std::move(right_keys), false, type,
                       Leaf(tb, "y"));
      join.ApplySelectList(Items(ColumnItem("x", "k"), ColumnItem("x", "v"), ColumnItem("y", "j"),
                                 ColumnItem("y", "w")),
                           false);
      join.Open(true);
      std::string sql = "SELECT x.k, x.v, y.j, y.w FROM " + a + " x " + words + " " + b + " y";
      // The ON clause mirrors the key lists: x.k with y.k, plus x.v with y.j on two-key rounds.
      if (type != kJoinCross) sql += " ON x.k = y.k";
      if (two_keys) sql += " AND x.v = y.j";
      // Both sides are sorted since no query here fixes a row order.
      EXPECT_EQ(Sorted(Rows(join)), Sorted(Query(sql))) << sql;
    }
  }
}

TEST_F(EasyAOSQLiteTest, SetOperationsDistinctAndOrderAgreeWithSQLite) {
  const std::pair<int, const char*> operations[] = {
      {kSetUnion, "UNION"}, {kSetIntersect, "INTERSECT"}, {kSetExcept, "EXCEPT"}};
  for (int round = 0; round < 10; ++round) {
    const std::string a = "a" + std::to_string(round);
    const std::string b = "b" + std::to_string(round);
    // a is empty in round 0 and otherwise has 5 + 2 * round rows.
    TMemoryDataset& ta = RandomTable(a, {"k", "v"}, round == 0 ? 0 : 5 + 2 * round);
    TMemoryDataset& tb = RandomTable(b, {"k", "v"}, 4 + round);
    for (const auto& [operation, word] : operations) {
      for (bool all : {false, true}) {
        if (all && operation != kSetUnion) continue;  // SQLite has UNION ALL only
        auto left = Leaf(ta);
        left->ApplySelectList({}, false);
        auto right = Leaf(tb);
        right->ApplySelectList({}, false);
        // The distinct flag is the negation of ALL, matching UNION against UNION ALL.
        TEasyAOUnion set(std::move(left), nullptr, !all, false, operation, std::move(right));
        set.Open(true);
        const std::string sql =
            "SELECT k, v FROM " + a + " " + word + (all ? " ALL " : " ") + "SELECT k, v FROM " + b;
        EXPECT_EQ(Sorted(Rows(set)), Sorted(Query(sql))) << sql;
      }
    }
    // DISTINCT with ORDER BY every column and a range.
    for (int start : {-1, 1, 2, 4}) {
      // -1 means no limit, which SQLite's LIMIT -1 also means; limit 0 must yield no rows in both.
      for (int limit : {-1, 0, 1, 3}) {
        auto op = Leaf(ta);
        op->ApplySelectList(Items(ColumnItem("", "v"), ColumnItem("", "k")), true);
        // The second argument names the descending fields: v descending, then k ascending, as in
        // the SQL below.
        op->SetOrder("v;k", "v", "");
        op->SetRange(start, limit);
        op->Open(true);
        const int offset = start > 1 ? start - 1 : 0;
        const std::string sql = "SELECT DISTINCT v, k FROM " + a + " ORDER BY v DESC, k LIMIT " +
                                std::to_string(limit) + " OFFSET " + std::to_string(offset);
        // Compared without sorting, because the order is part of the result; ordering DISTINCT
        // rows by every selected column leaves only one possible order, and SQLite puts NULL v
        // last in descending order.
        EXPECT_EQ(Rows(*op), Query(sql)) << sql;
      }
    }
  }
}

TEST_F(EasyAOSQLiteTest, GroupingAgreesWithSQLite) {
  for (int round = 0; round < 10; ++round) {
    const std::string a = "a" + std::to_string(round);
    // a is empty in round 0, which checks the ungrouped aggregates over no rows.
    TMemoryDataset& ta = RandomTable(a, {"k", "v"}, round == 0 ? 0 : 3 * round);
    for (bool grouped : {false, true}) {
      auto input = Leaf(ta);
      // A condition on the input acts as WHERE; the one set on the group below acts as HAVING.
      input->SetCondition(Condition("v IS NULL OR v <> 3"));
      TETblFields by;
      if (grouped) by.push_back(ColumnItem("", "k"));
      // An empty BY list puts all rows in one group, so the ungrouped query gives one row even for
      // an empty table.
      TEasyAOGroupBy group(std::move(input), std::move(by));
      TETblFields items;
      if (grouped) items.push_back(ColumnItem("", "k"));
      // COUNT(*) counts rows while COUNT(v) skips NULL v, so the two differ whenever v holds
      // NULLs.
      items.push_back(ExpressionItem(Value("COUNT(*)")));
      items.push_back(ExpressionItem(Value("COUNT(v)")));
      items.push_back(ExpressionItem(Value("MIN(v)")));
      items.push_back(ExpressionItem(Value("MAX(v)")));
      group.ApplySelectList(std::move(items), false);
      if (grouped) group.SetCondition(Condition("COUNT(*) > 1"));
      group.Open(true);
      std::string sql = std::string("SELECT ") + (grouped ? "k, " : "") +
                        "COUNT(*), COUNT(v), MIN(v), MAX(v) FROM " + a +
                        " WHERE v IS NULL OR v <> 3";
      if (grouped) sql += " GROUP BY k HAVING COUNT(*) > 1";
      EXPECT_EQ(Sorted(Rows(group)), Sorted(Query(sql))) << sql;
    }
  }
}

}  // namespace
}  // namespace hv
