// Sub-queries and grouped orders through TEasyQuery, against SQLite on the same data.
//
// Data: a directory database with two tables of N rows each (SQLite in memory, the same
// rows, indexes on the linking columns in both):
//   cheat    ID Integer (1..N), rate Integer 0..5, titel String 40
//   konsole  ID Integer (1..N, shuffled), rate Integer 0..5, sys String 10 (8 systems)
// Statements, each timed as open + reading every row:
//   uncorrelated IN, uncorrelated scalar comparison (run once per statement),
//   correlated EXISTS, correlated scalar comparison, correlated scalar in the select list
//   (run once per outer row), and a grouped result ordered by a column it does not show.
// The best of R runs is kept (CPU milliseconds; the machine may be shared) with the ratio to
// SQLite and the row count of each side.
//   bench_sql_subqueries [rows] [runs]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"

namespace {

using namespace hv;

struct Statement {
  const char* name;
  const char* sql;
};

const Statement kStatements[] = {
    {"uncorrelated IN",
     "SELECT ID FROM cheat WHERE rate IN (SELECT rate FROM konsole WHERE sys = 'Wii')"},
    {"uncorrelated scalar",
     "SELECT ID FROM cheat WHERE rate = (SELECT MAX(rate) FROM konsole WHERE ID < 50)"},
    {"correlated EXISTS",
     "SELECT ID FROM cheat c WHERE EXISTS (SELECT * FROM konsole k WHERE k.ID = c.ID AND "
     "k.sys = 'Wii')"},
    {"correlated scalar",
     "SELECT ID FROM cheat c WHERE rate = (SELECT MAX(k.rate) FROM konsole k WHERE k.ID = c.ID)"},
    {"correlated select list",
     "SELECT ID, (SELECT COUNT(*) FROM konsole k WHERE k.ID = c.ID) AS n FROM cheat c"},
    {"group ordered by hidden column",
     "SELECT COUNT(*) FROM cheat GROUP BY rate ORDER BY rate DESC"},
};

int OurRows(TDatabaseStore& store, const char* sql) {
  TEasyQuery query;
  query.SetDatabaseStore(&store);
  query.SetSQLText(sql);
  query.Open();
  int rows = 0;
  for (query.First(); !query.Eof(); query.Next()) ++rows;
  query.Close();
  return rows;
}

int LiteRows(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return -1;
  int rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
  sqlite3_finalize(stmt);
  return rows;
}

double BestCpu(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, bench::Millis(f).cpu);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_sql_subqueries_" + std::to_string(n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TDiskPlainFileSystem files(dir.string());
  TSimpleDatabaseStore store(dir.string(), &files);
  sqlite3* lite = nullptr;
  sqlite3_open(":memory:", &lite);

  std::mt19937 random(20261213u);
  std::vector<int> ids(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), random);
  static const char* const kSystems[] = {"Wii", "Wii U", "PS2", "PS3", "Xbox", "GBA", "DS", "N64"};
  std::string script =
      "create table cheat (ID integer, rate integer, titel string(40));\n"
      "create table konsole (ID integer, rate integer, sys string(10));\n";
  for (int i = 0; i < n; ++i) {
    script += "insert into cheat (ID, rate, titel) values (" + std::to_string(i + 1) + ", " +
              std::to_string(random() % 6) + ", 'Title " + std::to_string(i) + "');\n";
    script += "insert into konsole (ID, rate, sys) values (" +
              std::to_string(ids[static_cast<size_t>(i)]) + ", " + std::to_string(random() % 6) +
              ", '" + kSystems[random() % 8] + "');\n";
  }
  ExecSQL(store, script);
  ExecSQL(store, "create index ci on cheat (ID); create index ki on konsole (ID)");
  sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(lite, script.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(lite, "COMMIT; CREATE INDEX ci ON cheat (ID); CREATE INDEX ki ON konsole (ID);",
               nullptr, nullptr, nullptr);

  std::printf("%d rows per table, best of %d runs, CPU ms\n", n, runs);
  std::printf("%-32s %10s %10s %8s %8s %8s\n", "statement", "ours", "SQLite", "ratio", "rows",
              "SQLite");
  for (const Statement& s : kStatements) {
    int ours_rows = 0;
    int lite_rows = 0;
    const double ours = BestCpu(runs, [&] { ours_rows = OurRows(store, s.sql); });
    const double theirs = BestCpu(runs, [&] { lite_rows = LiteRows(lite, s.sql); });
    std::printf("%-32s %10.1f %10.1f %8.1f %8d %8d\n", s.name, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0, ours_rows, lite_rows);
  }
  sqlite3_close(lite);
  std::filesystem::remove_all(dir);
  return 0;
}
