// hvdb sql over a directory database: statements that change tables and rows print their
// counts, errors print the engine's message and exit with 1, queries print a result table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_run.h"

namespace {

namespace fs = std::filesystem;

using hv::test::RunResult;
using hv::test::ShellQuoted;

// Each test gets a fresh folder named after the process id and the test name, holding an empty
// "db" folder that is the database; TearDown ignores removal errors.
class HvdbSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // hvdb is built into the same folder as this test program.
    hvdb_ = fs::read_symlink("/proc/self/exe").parent_path() / "hvdb";
    ASSERT_TRUE(fs::exists(hvdb_)) << "hvdb is not built next to the test: " << hvdb_;
    dir_ = fs::temp_directory_path() /
           ("hvdb_sql_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left from an earlier run that had the same pid and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "db");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs one hvdb process per statement, so state carries over only through the db folder; quoting
  // keeps a statement with quotes, semicolons or newlines as a single argument, and stderr goes to
  // a file in the test folder.
  RunResult Sql(const std::string& statement) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = ShellQuoted(hvdb_.string()) + " sql " +
                                ShellQuoted((dir_ / "db").string()) + " " + ShellQuoted(statement);
    return hv::test::RunCommand(command, err);
  }

  fs::path hvdb_;
  fs::path dir_;
};

TEST_F(HvdbSqlTest, StatementsPrintTheirCounts) {
  struct Case {
    std::string sql;
    std::string out;
  };
  // The three inserts joined by semicolons print a single OK; rate goes 1 to 11 for Doom and
  // Quake, giving 2 rows, and the delete of rate 11 removes those same 2.
  const std::vector<Case> cases = {
      {"create table cheat (ID autoinc, Titel string(40), rate integer)", "OK\n"},
      {"insert into cheat (Titel, rate) values ('Doom', 1); "
       "insert into cheat (Titel, rate) values ('Quake', 1); "
       "insert into cheat (Titel, rate) values ('Myst', 2)",
       "OK\n"},
      {"update cheat set rate = rate + 10 where rate = 1", "2 row(s) affected\n"},
      {"update cheat set rate = 0 where rate = 99", "0 row(s) affected\n"},
      {"alter table cheat add (Devel string(20))", "OK\n"},
      {"delete from cheat where rate = 11", "2 row(s) affected\n"},
      {"drop table CHEAT", "OK\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Sql(c.sql);
    EXPECT_EQ(r.exit_code, 0) << c.sql << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.sql;
    EXPECT_EQ(r.err, "") << c.sql;
  }
  // The table lives in cheat.dat, so its absence shows that "drop table CHEAT" matched the
  // lower-case name.
  EXPECT_FALSE(fs::exists(dir_ / "db" / "cheat.dat"));
}

TEST_F(HvdbSqlTest, ErrorsPrintTheEngineMessage) {
  // Creating t first makes the first case hit an existing table.
  ASSERT_EQ(Sql("create table t (a integer)").exit_code, 0);
  struct Case {
    std::string sql;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"create table t (b integer)",
       "Cannot create table. Table 't' already exists - Native error: 02117\n"},
      {"delete from t where a = 1 x",
       "Unexpected token 'x' found at line 1, column 27 - Native error: 02067\n"},
      {"drop table nosuch",
       "Error dropping table: 'Error in TEasyTable.DeleteTable - table \"nosuch\" does not "
       "exist.' - Native error: 02033\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Sql(c.sql);
    // A failing statement exits with 1, prints nothing to stdout, and puts the whole engine
    // message on stderr.
    EXPECT_EQ(r.exit_code, 1) << c.sql;
    EXPECT_EQ(r.out, "") << c.sql;
    EXPECT_EQ(r.err, c.err) << c.sql;
  }
}

TEST_F(HvdbSqlTest, QueryPrintsAResultTable) {
  ASSERT_EQ(Sql("create table cheat (ID autoinc, Titel string(40), rate integer, note memo); "
                "insert into cheat (Titel, rate, note) values ('Doom', 1, 'two\nlines'); "
                "insert into cheat (Titel) values ('Quake')")
                .exit_code,
            0);
  const RunResult r = Sql("select Titel, rate, note from cheat order by Titel desc");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Quake was inserted without rate or note, so both print NULL; the newline in the memo prints as
  // backslash-n, so each row stays on one line.
  EXPECT_EQ(r.out,
            "Titel\trate\tnote\n"
            "Quake\tNULL\tNULL\n"
            "Doom\t1\ttwo\\nlines\n"
            "2 row(s)\n");
  const RunResult empty = Sql("select * from cheat where rate = 5");
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  // An empty result still prints the header with every column of "select *", then "0 row(s)".
  EXPECT_EQ(empty.out, "ID\tTitel\trate\tnote\n0 row(s)\n");
}

// Text a String field cannot hold is stored narrowed, with a warning on stderr and the exit
// status of success; a WideString field keeps it without a word.
TEST_F(HvdbSqlTest, NarrowingThatLosesCharactersWarns) {
  ASSERT_EQ(Sql("create table t (a integer, w widestring(20), s string(20))").exit_code, 0);
  const std::string warning =
      "warning: 1 value(s) lost characters outside Windows-1252 (stored as '?'); WideString "
      "fields keep them\n";
  struct Case {
    std::string sql;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"insert into t (a, w) values (1, '漢字')", "OK\n", ""},
      {"insert into t (a, s) values (2, '漢字é')", "OK\n", warning},
      {"update t set s = 'Ωmega' where a = 1", "1 row(s) affected\n", warning},
      {"update t set s = 'café' where a = 2", "1 row(s) affected\n", ""},
      {"select a, w, s from t where w = '漢字' or s = '??é'", "a\tw\ts\n1\t漢字\t?mega\n1 row(s)\n",
       ""},
  };
  for (const Case& c : cases) {
    const RunResult r = Sql(c.sql);
    EXPECT_EQ(r.exit_code, 0) << c.sql << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.sql;
    EXPECT_EQ(r.err, c.err) << c.sql;
  }
  // A statement that fails after a value lost characters warns too, before the error.
  const RunResult r =
      Sql("insert into t (a, s) values (3, '漢'); insert into nosuch (a) values (1)");
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 matches only at the start, so the warning must come before the engine
  // error.
  EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
}

}  // namespace
