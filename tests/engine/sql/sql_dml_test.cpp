// Row statements over a table directory: INSERT with VALUES (column list rules, BLOB
// parameters, AutoInc conflicts), UPDATE and DELETE with their affected-row counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/data_manager_fixture.h"

namespace hv {
namespace {

// Each test starts from a new temporary directory holding only table t (ID autoinc, a integer, b
// string(20), m blob). The expected rows below therefore rely on AutoInc values beginning at 1 in
// every test.
class SqlDmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    // The store gets disk_.get() while disk_ keeps ownership, which is why TearDown releases db_
    // before disk_.
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
    Exec("create table t (ID autoinc, a integer, b string(20), m blob)");
  }
  void TearDown() override {
    // Release order: the store first, then the file system, and both before the directory is
    // removed.
    db_.reset();
    disk_.reset();
    // The error_code overload of remove_all does not throw, so a directory that cannot be removed
    // does not turn TearDown into a failure.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Returns what ExecSQL returns. The tests read it as the affected-row count for UPDATE and
  // DELETE. Pass params only when the statement names parameters such as :p.
  int Exec(std::string_view sql, const TSQLParams* params = nullptr) {
    return ExecSQL(*db_, sql, params);
  }
  // Returns the native code of an ETblException, or 0 when the statement runs. Any other exception
  // type, such as std::runtime_error, is not caught and passes to the caller.
  int ErrorOf(std::string_view sql) {
    try {
      Exec(sql);
    } catch (const ETblException& e) {
      return e.NativeError();
    }
    return 0;
  }

  // Rows as "ID:a:b" in record order.
  std::vector<std::string> Rows() {
    // A new TEasyTable is opened on every call, so the rows show what the statements left in the
    // store. Field m is not included.
    TEasyTable table;
    table.SetDatabaseStore(db_.get());
    table.SetTableName("t");
    table.Open();
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      // A null field prints as an empty string, so a row with only ID 40 set reads "40::".
      rows.push_back(table.FieldByName("ID").Value().ToString() + ":" +
                     table.FieldByName("a").Value().ToString() + ":" +
                     table.FieldByName("b").Value().ToString());
    }
    table.Close();
    return rows;
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

// When the name count matches the value count, values go to the named fields in any order. With
// one value for two names, the value lands in the table's first field instead.
TEST_F(SqlDmlTest, InsertUsesColumnNamesOnlyWhenCountsMatch) {
  Exec("insert into t (a, b) values (5, 'five')");
  Exec("insert into t (b, a) values ('six', 6)");
  // one value for two names: the table's first field (ID) takes it
  Exec("insert into t (a, b) values (40)");
  // The first two rows get AutoInc IDs 1 and 2; the third takes ID 40 with a and b null.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:5:five", "2:6:six", "40::"}));
}

TEST_F(SqlDmlTest, InsertConvertsValuesToTheFieldType) {
  // Each value is converted to its field's type: '12' is stored as integer 12, and 3.0 in string
  // field b prints as "3".
  Exec("insert into t (a, b) values ('12', 3.0)");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:12:3"}));
}

// Row 7 exists, so VALUES (7, 2) raises 2158. The SELECT form reads row 7 back and would insert it
// again, which raises 2159. Neither error adds a row.
TEST_F(SqlDmlTest, InsertOfAnExistingAutoIncValueRaises2158WithValuesAnd2159WithSelect) {
  Exec("insert into t (ID, a) values (7, 1)");
  EXPECT_EQ(ErrorOf("insert into t (ID, a) values (7, 2)"), 2158);
  EXPECT_EQ(ErrorOf("insert into t (ID, a) select ID, a from t"), 2159);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"7:1:"}));
}

TEST_F(SqlDmlTest, InsertStoresBlobParameterBytes) {
  TSQLParam p;
  p.Name = "p";
  p.DataType = TSQLParamType::Blob;
  p.IsNull = false;
  // The explicit length of 9 keeps the leading NUL and the trailing 0xff byte; a plain const char*
  // constructor would stop at the first "\0".
  p.Text = std::string("\0\1binary\xff", 9);
  const TSQLParams params{p};
  Exec("insert into t (a, m) values (1, :p)", &params);
  TEasyTable table;
  table.SetDatabaseStore(db_.get());
  table.SetTableName("t");
  table.Open();
  table.First();
  // Every byte must come back unchanged, including the NUL and 0xff.
  const std::vector<uint8_t> bytes = table.FieldByName("m").AsBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), p.Text);
  table.Close();
}

TEST_F(SqlDmlTest, UpdateAndDeleteCountTheirRows) {
  // Three statements are run by one Exec, separated by semicolons.
  Exec(
      "insert into t (a, b) values (1, 'x'); insert into t (a, b) values (2, 'y'); "
      "insert into t (a, b) values (1, 'z')");
  // Rows x and z have a = 1, so the count is 2. The || operator appends "!" to b.
  EXPECT_EQ(Exec("update t set a = a + 10, b = b || '!' where a = 1"), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:11:x!", "2:2:y", "3:11:z!"}));
  // A WHERE that matches nothing returns 0, not an error.
  EXPECT_EQ(Exec("update t set a = 0 where a = 99"), 0);
  // Moving row 1's ID to 2 collides with the existing row 2 and raises 2157; the rows stay as they
  // were.
  EXPECT_EQ(ErrorOf("update t set ID = 2 where ID = 1"), 2157);
  // rows that keep the condition are changed once each
  EXPECT_EQ(Exec("update t set a = a + 1 where a > 0"), 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:12:x!", "2:3:y", "3:12:z!"}));
  // The alias x qualifies a in the condition; rows 1 and 3 hold 12.
  EXPECT_EQ(Exec("delete from t x where x.a = 12"), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2:3:y"}));
  // With no WHERE, every remaining row goes, and here that is the single row 2.
  EXPECT_EQ(Exec("delete from t"), 1);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(SqlDmlTest, ConditionsMayHoldSubQueries) {
  // keep holds the single value 2, which the IN and NOT IN subqueries below match against.
  Exec(
      "create table keep (k integer); insert into keep values (2); "
      "insert into t (a, b) values (1, 'x'); insert into t (a, b) values (2, 'y'); "
      "insert into t (a, b) values (3, 'z')");
  // Only the row with a = 2 is in keep.
  EXPECT_EQ(Exec("update t set b = 'kept' where a in (select k from keep)"), 1);
  // Rows with a = 1 and a = 3 are not in keep, so 2 rows are deleted.
  EXPECT_EQ(Exec("delete from t where a not in (select k from keep)"), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2:2:kept"}));
  // the rows of a join are a copy: deleting them is refused, nothing is counted
  EXPECT_THROW(Exec("delete from t, keep where a = k"), std::runtime_error);
  // The refused join delete left the table unchanged.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2:2:kept"}));
}

TEST_F(SqlDmlTest, UnknownColumnsAreErrors) {
  // Both an unknown SET target and an unknown name in a WHERE condition are rejected before any
  // row changes.
  EXPECT_THROW(Exec("update t set nosuch = 1"), std::runtime_error);
  EXPECT_THROW(Exec("delete from t where nosuch = 1"), std::runtime_error);
}

}  // namespace
}  // namespace hv
