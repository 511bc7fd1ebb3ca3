// Table dataset on a catalogue-shaped table: ID (AutoInc), Titel String 100, art String 20,
// wieoft Integer, with indexes on ID, Titel and art (wieoft has none); a detail table
// lager (ID Integer, Note String 40) with two rows per master row. Phases:
//   fill      N master rows and 2N detail rows appended through datasets
//   open      the master ordered by Titel (index file present: nothing sorted)
//   locateID  10 000 Locate on ID         locateTitel  10 000 Locate on Titel
//   filterIdx Filter art = 'Cheats' (index)  filterScan  Filter wieoft >= 5 (no index)
//   master    1 000 master moves with the detail following by ID
//   read      every row of the Titel order through the view access (GetRowValues)
//   empty     EmptyTable of the open master (N rows, three indexes)
// SQLite does the counterparts on the same data in the same process (an index on titel,
// art and the detail's id; one transaction for the inserts; "delete from cheat" for empty).
// Prints wall and CPU milliseconds (CPU time of the process: the machine may be shared).
//   bench_dataset [rows] [scratch folder]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/data_source.h"
#include "engine/table/easy_table.h"

namespace {

using namespace hv;

using bench::Millis;
using Times = bench::Time;

// Depends on i alone, so both engines store the same titles and TitleOf(p) for p in 0..n-1 names a
// stored row; the word cycles through eight, the number through (i * 7919) mod 100003.
std::string TitleOf(int i) {
  static const char* words[] = {"Doom", "Myst", "Quake", "Blood", "Axe", "Zork", "Halo", "Fable"};
  return std::string(words[i % 8]) + " " + std::to_string((i * 7919) % 100003);
}

// Any SQLite error prints SQLite's message and ends the program with status 1.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
    std::exit(1);
  }
}

// One line of the final table; ours is filled in the first block, sqlite later through the row's
// index.
struct Row {
  const char* phase;
  Times ours;
  Times sqlite;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::filesystem::path base =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const std::filesystem::path dir = base / ("bench_dataset_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  SetEngineLocale("en_US");
  std::vector<Row> rows;
  std::mt19937 random(42);
  // Drawn once from a fixed seed, so every run and both engines look up the same keys: ids in
  // 1..n, picks in 0..n-1.
  std::vector<int> ids(10000), picks(10000);
  for (int& id : ids) id = 1 + static_cast<int>(random() % static_cast<unsigned>(n));
  for (int& p : picks) p = static_cast<int>(random() % static_cast<unsigned>(n));
  {
    TDiskPlainFileSystem disk(dir.string());
    TSimpleDatabaseStore store(dir.string(), &disk);
    TEasyTable cheat("cheat"), lager("lager");
    cheat.SetDatabaseStore(&store);
    cheat.SetTableName("cheat");
    cheat.SetAutoIndexes(false);
    cheat.FieldDefs().Add("ID", kFtAutoInc);
    cheat.FieldDefs().Add("Titel", kFtString, 100);
    cheat.FieldDefs().Add("art", kFtString, 20);
    cheat.FieldDefs().Add("wieoft", kFtInteger);
    cheat.IndexDefs().Add("ByTitel", "Titel");
    cheat.IndexDefs().Add("ByArt", "art");
    cheat.CreateTable();
    lager.SetDatabaseStore(&store);
    lager.SetTableName("lager");
    lager.SetAutoIndexes(false);
    lager.FieldDefs().Add("ID", kFtInteger);
    lager.FieldDefs().Add("Note", kFtString, 40);
    lager.IndexDefs().Add("ByID", "ID");
    lager.CreateTable();

    Times fill = Millis([&] {
      cheat.Open();
      lager.Open();
      for (int i = 0; i < n; ++i) {
        cheat.Append();
        // Fields are addressed by position in FieldDefs order: 1 Titel, 2 art, 3 wieoft; field 0,
        // the AutoInc ID, is not set.
        cheat.Fields(1).SetAsString(TitleOf(i));
        // Every row with i divisible by 3 is 'Cheats', which the two filter phases count against.
        cheat.Fields(2).SetAsString(i % 3 == 0 ? "Cheats" : "Tips");
        cheat.Fields(3).SetAsInteger(i % 10);
        cheat.Post();
        for (int k = 0; k < 2; ++k) {
          lager.Append();
          // i + 1 matches the id SQLite's integer primary key gives the i-th insert, so both
          // detail tables carry the same links.
          lager.Fields(0).SetAsInteger(i + 1);
          lager.Fields(1).SetAsString("note " + std::to_string(k));
          lager.Post();
        }
      }
      // Both tables are closed here so the open phase measures a fresh open.
      cheat.Close();
      lager.Close();
    });
    // Rows are pushed in a fixed order, indexes 0 to 8, which the SQLite block fills by number.
    rows.push_back({"fill", fill, {}});
    rows.push_back({"open",
                    Millis([&] {
                      // The index is chosen before Open, so the table opens in Titel order.
                      cheat.SetIndexName("ByTitel");
                      cheat.Open();
                    }),
                    {}});
    int found = 0;
    rows.push_back({"locateID",
                    Millis([&] {
                      // found and count are printed at the end, so every result of these phases is
                      // used.
                      for (int id : ids) found += cheat.Locate("ID", id) ? 1 : 0;
                    }),
                    {}});
    rows.push_back({"locateTitel",
                    Millis([&] {
                      for (int p : picks) found += cheat.Locate("Titel", TitleOf(p)) ? 1 : 0;
                    }),
                    {}});
    int count = 0;
    rows.push_back({"filterIdx",
                    Millis([&] {
                      cheat.SetFilter("art = 'Cheats'");
                      cheat.SetFiltered(true);
                      count += cheat.RecordCount();
                    }),
                    {}});
    rows.push_back({"filterScan",
                    Millis([&] {
                      // Filtering is still on from filterIdx, so only the expression changes;
                      // filtering is switched off at the end of this phase.
                      cheat.SetFilter("wieoft >= 5");
                      count += cheat.RecordCount();
                      cheat.SetFiltered(false);
                    }),
                    {}});
    TDataSource source;
    source.SetDataSet(&cheat);
    // Through source, its ByID index and master field ID, lager shows only the detail rows of
    // cheat's current row.
    lager.SetIndexName("ByID");
    lager.SetMasterSource(&source);
    lager.SetMasterFields("ID");
    lager.Open();
    cheat.SetIndexName("");
    rows.push_back({"master",
                    Millis([&] {
                      cheat.First();
                      // After First, each of the 1000 Next calls moves the master, and RecordCount
                      // counts the detail rows then shown.
                      for (int i = 0; i < 1000; ++i) {
                        cheat.Next();
                        count += lager.RecordCount();
                      }
                    }),
                    {}});
    lager.Close();
    // Titel order again for the read phase, matching SQLite's order by titel.
    cheat.SetIndexName("ByTitel");
    std::vector<TETblValue> values;
    size_t bytes = 0;
    rows.push_back({"read",
                    Millis([&] {
                      const int total = cheat.RecordCount();
                      for (int i = 0; i < total; ++i) {
                        cheat.GetRowValues(i, values);
                        // values[1], the field set as Titel in the fill, has its byte size summed
                        // so the read has a printed result.
                        bytes += values[1].Data().size();
                      }
                    }),
                    {}});
    rows.push_back({"empty",
                    Millis([&] {
                      // EmptyTable runs on the open master in its ByTitel order; count takes the
                      // RecordCount after it.
                      cheat.EmptyTable();
                      count += cheat.RecordCount();
                    }),
                    {}});
    std::printf("(found %d, counted %d, read %zu bytes)\n", found, count, bytes);
  }
  // SQLite counterparts.
  {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "bench.sqlite").string().c_str(), &db);
    // id integer primary key makes SQLite number the inserted rows from 1 on.
    Exec(db, "create table cheat(id integer primary key, titel text, art text, wieoft integer)");
    Exec(db, "create table lager(id integer, note text)");
    Exec(db, "create index bytitel on cheat(titel)");
    Exec(db, "create index byart on cheat(art)");
    Exec(db, "create index lagerid on lager(id)");
    auto prepare = [&](const char* sql) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
      return s;
    };
    rows[0].sqlite = Millis([&] {
      // All 3n inserts run in one transaction with two prepared statements, reset and rebound for
      // each row.
      Exec(db, "begin");
      sqlite3_stmt* c = prepare("insert into cheat(titel, art, wieoft) values(?, ?, ?)");
      sqlite3_stmt* l = prepare("insert into lager(id, note) values(?, ?)");
      for (int i = 0; i < n; ++i) {
        const std::string t = TitleOf(i);
        // SQLITE_TRANSIENT makes SQLite copy t, which dies with the iteration; the literal on the
        // next line lives on and is bound with SQLITE_STATIC.
        sqlite3_bind_text(c, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(c, 2, i % 3 == 0 ? "Cheats" : "Tips", -1, SQLITE_STATIC);
        sqlite3_bind_int(c, 3, i % 10);
        sqlite3_step(c);
        sqlite3_reset(c);
        for (int k = 0; k < 2; ++k) {
          const std::string note = "note " + std::to_string(k);
          sqlite3_bind_int(l, 1, i + 1);
          sqlite3_bind_text(l, 2, note.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_step(l);
          sqlite3_reset(l);
        }
      }
      sqlite3_finalize(c);
      sqlite3_finalize(l);
      Exec(db, "commit");
    });
    // Prepares, steps once and returns the first column of the first row.
    auto count_of = [&](const char* sql) {
      sqlite3_stmt* s = prepare(sql);
      sqlite3_step(s);
      const int v = sqlite3_column_int(s, 0);
      sqlite3_finalize(s);
      return v;
    };
    // Indexes 2 to 8 line up with the phases pushed above; index 1, open, has no SQLite
    // counterpart and keeps zeros.
    rows[2].sqlite = Millis([&] {
      sqlite3_stmt* s = prepare("select titel from cheat where id = ?");
      for (int id : ids) {
        sqlite3_bind_int(s, 1, id);
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    });
    rows[3].sqlite = Millis([&] {
      // limit 1 stops at the first match, as Locate stops at one row.
      sqlite3_stmt* s = prepare("select id from cheat where titel = ? order by titel limit 1");
      for (int p : picks) {
        const std::string t = TitleOf(p);
        sqlite3_bind_text(s, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    });
    rows[4].sqlite = Millis(
        [&] { count_of("select count(*) from cheat where art >= 'Cheats' and art < 'Cheatt'"); });
    rows[5].sqlite = Millis([&] { count_of("select count(*) from cheat where wieoft >= 5"); });
    rows[6].sqlite = Millis([&] {
      sqlite3_stmt* s = prepare("select count(*) from lager where id = ?");
      // Ids 2 to 1001 give 1000 detail lookups, as many as the master moves.
      for (int i = 2; i <= 1001; ++i) {
        sqlite3_bind_int(s, 1, i);
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    });
    rows[7].sqlite = Millis([&] {
      // Reads every row in titel order, summing titel's bytes like the read phase.
      sqlite3_stmt* s = prepare("select id, titel, art, wieoft from cheat order by titel");
      size_t bytes = 0;
      while (sqlite3_step(s) == SQLITE_ROW)
        bytes += static_cast<size_t>(sqlite3_column_bytes(s, 1));
      sqlite3_finalize(s);
    });
    // Deletes every cheat row; lager keeps its rows, as the EmptyTable phase empties only the
    // master.
    rows[8].sqlite = Millis([&] { Exec(db, "delete from cheat"); });
    sqlite3_close(db);
  }
  std::printf("%-12s %12s %12s %12s %12s\n", "phase", "dataset ms", "cpu ms", "sqlite ms",
              "cpu ms");
  for (const Row& r : rows) {
    std::printf("%-12s %12.1f %12.1f %12.1f %12.1f\n", r.phase, r.ours.wall, r.ours.cpu,
                r.sqlite.wall, r.sqlite.cpu);
  }
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing after the results are printed.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
