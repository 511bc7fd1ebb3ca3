// Index operations on a catalogue-sized table (100 000 records with a String 100 title and
// an Integer), records held as stored buffers and keys read from them as the storage
// manager does: sorting a new index, loading a matching index file, exact key searches and
// insert maintenance. Each is set against SQLite doing the same on the same data (an
// in-memory database; its index on the title compares bytes, ours by the locale).
// Prints milliseconds (best of three) and the ratio to SQLite.
//   bench_index_sort [records]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/index_key.h"
#include "engine/table/index_list.h"
#include "engine/table/record_layout.h"
#include "engine/table/table_header.h"

namespace {

using namespace hv;

// Runs f three times and returns the fastest wall-clock time in milliseconds; best starts at 1e300
// so the first run always replaces it. Because f really runs three times, the timed lambdas below
// undo their own effect first.
double Millis(const std::function<void()>& f) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  return best;
}

// The same seed always gives the same titles, so seed 1 fills the table and seed 2 gives a
// separate set for the inserts. Each title is two of 15 words plus a number 0..4999, 15 * 15 *
// 5000 = 1 125 000 combinations, so repeated titles are possible among 100 000 records.
std::vector<std::string> Titles(int count, uint32_t seed) {
  static const char* const kWords[] = {"Doom",  "quake", "Myst",    "Zelda",  "Über",
                                       "Racer", "Star",  "Legends", "Battle", "Knight",
                                       "Space", "Ork",   "Crypt",   "Island", "Ärger"};
  std::mt19937 rng(seed);
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) {
    std::string t = kWords[rng() % 15];
    t += " ";
    t += kWords[rng() % 15];
    t += " " + std::to_string(rng() % 5000);
    titles.push_back(t);
  }
  return titles;
}

// Holds each record as a zero-filled buffer of RecSize bytes, indexed by physical record number;
// TIndexList reads its keys back through ReadIndexKey and the headers.
class BenchTable : public TIndexRecordSource {
 public:
  BenchTable()
      : headers_(MakeTableHeaders(std::vector<TFieldDef>{{"ID", kFtAutoInc, 0, false},
                                                         {"Titel", kFtString, 100, false},
                                                         {"Zahl", kFtInteger, 0, false}},
                                  [] { return 1u; })),
        layout_(headers_) {}

  // WriteField index 0 takes the title and 1 the integer, while the ID goes in through
  // SetRecordID. Zahl is id % 977, e.g. id 1000 gives 23. RecordCount follows records_.size() so
  // the headers the index list reads match the stored records.
  void Add(const std::string& title, int32_t id) {
    std::vector<uint8_t> r(static_cast<size_t>(layout_.RecSize()), 0);
    TETblValue t, z;
    t.SetString(title);
    z.SetInteger(id % 977);
    layout_.WriteField(r, 0, t);
    layout_.WriteField(r, 1, z);
    layout_.SetRecordID(r, id);
    records_.push_back(std::move(r));
    headers_.header.RecordCount = static_cast<int32_t>(records_.size());
  }
  // Removes the newest count records, keeping RecordCount in step with the buffer list.
  void DropLast(size_t count) {
    records_.resize(records_.size() - count);
    headers_.header.RecordCount = static_cast<int32_t>(records_.size());
  }
  // Builds the key that index index_no would store for record phys, so every probe searches for a
  // key that exists.
  TIndexKey Key(const TIndexList& list, int32_t index_no, int32_t phys) const {
    TIndexKey key;
    ReadIndexKeyFromRecord(layout_, records_[static_cast<size_t>(phys)],
                           list.Header(index_no).KeyFields, key);
    return key;
  }

  const TTableHeaders& IndexTableHeaders() const override { return headers_; }
  // Uses at(), so a physical number past the stored records throws std::out_of_range.
  void ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) override {
    ReadIndexKeyFromRecord(layout_, records_.at(static_cast<size_t>(phys)), fields, key);
  }

 private:
  TTableHeaders headers_;
  TRecordLayout layout_;
  std::vector<std::vector<uint8_t>> records_;
};

// Ends the process on any SQLite error, after printing its message.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

// A ratio above 1 means our side took longer than SQLite.
void Row(const char* what, double ours, double sqlite) {
  std::printf("%-40s %10.1f ms   SQLite %10.1f ms   ratio %5.2f\n", what, ours, sqlite,
              ours / sqlite);
}

}  // namespace

int main(int argc, char** argv) {
  // std::atoi gives 0 for a non-numeric argument.
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  constexpr int kSearches = 10000;
  constexpr int kInserts = 10000;
  SetEngineLocale("en_US");
  const std::vector<std::string> titles = Titles(n, 1);
  const std::vector<std::string> extra = Titles(kInserts, 2);

  BenchTable table;
  // Physical record i holds ID i + 1, matching the SQLite rows inserted below.
  for (int i = 0; i < n; ++i) table.Add(titles[static_cast<size_t>(i)], i + 1);
  TIndexList list(table);
  list.CreateAutomaticIndexes(true);  // @ID, @@Titel, @Titel, @Zahl

  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, titel VARCHAR(100), zahl INTEGER)");
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?)", -1, &ins, nullptr);
  // The same titles and the same Zahl values go in, all inside one transaction.
  for (int i = 0; i < n; ++i) {
    sqlite3_bind_int(ins, 1, i + 1);
    sqlite3_bind_text(ins, 2, titles[static_cast<size_t>(i)].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(ins, 3, (i + 1) % 977);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  Exec(db, "COMMIT");

  std::printf("%d records, %d searches, %d inserts\n", n, kSearches, kInserts);

  // Sorting a new index on the title.
  const double build = Millis([&] {
    // Deleting first makes each of the three runs sort a fresh index instead of finding one.
    if (list.IndexExists("T")) list.DeleteIndex("T", true);
    list.AddIndex("T", "Titel", "", "", 0, true);
  });
  const double sq_build = Millis([&] {
    Exec(db, "DROP INDEX IF EXISTS ti");
    Exec(db, "CREATE INDEX ti ON t(titel)");
  });
  Row("build index on Titel", build, sq_build);
  const double build_ci = Millis([&] {
    if (list.IndexExists("U")) list.DeleteIndex("U", true);
    list.AddIndex("U", "Titel", "", "", kIndexCaseInsensitive, true);
  });
  const double sq_build_ci = Millis([&] {
    Exec(db, "DROP INDEX IF EXISTS tu");
    Exec(db, "CREATE INDEX tu ON t(titel COLLATE NOCASE)");
  });
  Row("build case-insensitive index on Titel", build_ci, sq_build_ci);
  // Dropping both case-insensitive indexes leaves the four automatic ones plus T, the five indexes
  // the later phases load and maintain.
  list.DeleteIndex("U", true);
  Exec(db, "DROP INDEX tu");

  // Loading a matching index file (no sorting) against SQLite reading its index.
  TMemoryPlainFileSystem store("bench");
  // The index file lives in an in-memory file system, so loading it times no disk access.
  TAbstractFile* file = store.OpenFile("t.idx", true, false, false);
  list.WriteIndexFile(*file);
  const double load = Millis([&] {
    // A fresh list over the same table reads back the five indexes just written.
    TIndexList loaded(table);
    loaded.ReadIndexFile(*file);
  });
  // The SQLite side reads the IDs in title order, which lets it walk its index ti.
  const double sq_scan = Millis([&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM t ORDER BY titel", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  });
  std::printf("index file: %d bytes\n", file->GetSize());
  Row("load 5 indexes / SQLite ordered id scan", load, sq_scan);

  // Exact key searches on the title.
  const int32_t t_index = list.FindIndex("T");
  std::mt19937 rng(3);
  std::vector<int32_t> probes;
  // Probes are physical record numbers in 0..n-1; the same probes serve both sides.
  for (int i = 0; i < kSearches; ++i) probes.push_back(static_cast<int32_t>(rng() % n));
  int64_t found = 0;
  const double search = Millis([&] {
    for (int32_t p : probes)
      found += list.FindKey(table.Key(list, t_index, p), t_index, true, false) >= 0;
  });
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM t WHERE titel = ? LIMIT 1", -1, &sel, nullptr);
  const double sq_search = Millis([&] {
    for (int32_t p : probes) {
      // SQLITE_STATIC is enough because titles outlives every step of this statement.
      sqlite3_bind_text(sel, 1, titles[static_cast<size_t>(p)].c_str(), -1, SQLITE_STATIC);
      found += sqlite3_step(sel) == SQLITE_ROW;
      sqlite3_reset(sel);
    }
  });
  sqlite3_finalize(sel);
  Row("10 000 exact searches on Titel", search, sq_search);

  // Insert maintenance of five indexes.
  double insert = 1e300;
  // Timed by hand rather than with Millis, so that restoring the table after each run stays
  // outside the measured span.
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInserts; ++i) {
      table.Add(extra[static_cast<size_t>(i)], n + i + 1);
      list.RecordInserted(t_index);
    }
    insert = std::min(
        insert, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    // DropLast and RebuildAllIndexes bring the table and indexes back to n records, so each run
    // inserts the same IDs n + 1 onward into the same starting state.
    table.DropLast(kInserts);
    list.RebuildAllIndexes();
  }
  const double sq_insert = Millis([&] {
    Exec(db, "BEGIN");
    for (int i = 0; i < kInserts; ++i) {
      sqlite3_bind_int(ins, 1, n + i + 1);
      sqlite3_bind_text(ins, 2, extra[static_cast<size_t>(i)].c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(ins, 3, (n + i + 1) % 977);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    // Rolling back removes the inserted rows, so the next run's IDs do not collide with the
    // primary key.
    Exec(db, "ROLLBACK");
  });
  Row("10 000 inserts into 5 indexes", insert, sq_insert);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  std::printf("(%lld found)\n", static_cast<long long>(found));
  return 0;
}
