// The program's query statements through TEasyQuery, against SQLite on the same data.
//
// Data, in a dfmNormal container (tables made with the automatic indexes, as the catalogue's):
//   cheat    N rows: ID (AutoInc), Titel String 100, Text Memo of about 2 KB, flag Integer
//            0..2, rate Integer 0..5, AponDate Float (a day number), Noteflag String 5
//   konsole  N rows: the same fields with a short body and System String 30 (13 systems,
//            among them "Wii" and "Wii U")
// SQLite gets the same tables in a file in the same folder with indexes on titel, rate and
// system, filled in one transaction.
//
// Statements, each timed as open + reading every field of every row (bodies included):
//   Select * from cheat order by titel
//   Select * from cheat where upper(titel) like upper('%age%') order by titel
//   Select * from konsole where system = 'Wii'
//   Select * from cheat where rate = 3 order by titel
//   Select rate, count(*) from cheat group by rate
//   Select c.ID, c.Titel, k.System from cheat c join konsole k on c.ID = k.ID
// The best of R runs is kept (wall and CPU milliseconds; the machine may be shared, so CPU
// time is the figure to trust) with the ratio to SQLite and the row count of each side.
//   bench_sql_queries [rows] [scratch folder] [runs] [statement number] [keep]
// With "keep" the data stays in the scratch folder itself and a later run with "keep" reuses
// it (for profiling one statement without filling again); a statement number runs only that
// statement (1-based, 0 = all).
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/locale_text.h"
#include "engine/sql/easy_query.h"
#include "engine/table/data_manager.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"

namespace {

using namespace hv;

using bench::Millis;
using bench::Time;

// The best (least CPU) of `runs` timings.
Time Best(int runs, const std::function<void()>& f) {
  Time best{1e300, 1e300};
  for (int i = 0; i < runs; ++i) {
    const Time t = Millis(f);
    if (t.cpu < best.cpu) best = t;
  }
  return best;
}

const char* const kWords[] = {"Doom",  "quake",   "Myst",   "Zelda",  "Garage", "Racer",
                              "Star",  "Legends", "Battle", "Knight", "Space",  "Village",
                              "Crypt", "Island",  "Rage",   "Sage",   "Half",   "Life"};
const char* const kSystems[] = {"Wii",      "Wii U", "PS2", "PS3", "PS4",    "Xbox", "Xbox 360",
                                "GameCube", "NDS",   "3DS", "PSP", "Switch", "wii"};

struct Entry {
  std::string titel;
  int flag, rate;
  double apon;
  const char* noteflag;
  const char* system;
};

std::vector<Entry> MakeEntries(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Entry> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Entry e;
    e.titel = std::string(kWords[rng() % 18]) + " " + kWords[rng() % 18] + " " +
              std::to_string(rng() % 50000);
    e.flag = static_cast<int>(rng() % 3);
    e.rate = static_cast<int>(rng() % 6);
    e.apon = 38000 + static_cast<double>(rng() % 8000);
    e.noteflag = rng() % 4 == 0 ? "Yes" : "No";
    e.system = kSystems[rng() % 13];
    out.push_back(std::move(e));
  }
  return out;
}

// A body of about 2 KB (1800 to 2299 bytes), or a short one, cut from a pool of words.
class Bodies {
 public:
  Bodies() {
    std::mt19937 rng(2);
    static const char* const kText[] = {"press",  "the",  "key",   "to",   "enter", "level",
                                        "cheat",  "code", "lives", "ammo", "all",   "weapons",
                                        "during", "game", "pause", "then", "type",  "secret"};
    while (pool_.size() < (1 << 16) + 4096) {
      pool_ += kText[rng() % 18];
      pool_ += rng() % 12 == 0 ? ".\r\n" : " ";
    }
  }
  std::string Body(int i, bool long_body) const {
    const size_t at = (static_cast<size_t>(i) * 7919u) % (1 << 16);
    return pool_.substr(
        at, long_body ? 1800 + static_cast<size_t>(i % 500) : 100 + static_cast<size_t>(i % 100));
  }

 private:
  std::string pool_;
};

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

struct Statement {
  const char* what;
  const char* ours;
  const char* sqlite;
};

const Statement kStatements[] = {
    {"all, by title", "Select * from cheat order by titel", "select * from cheat order by titel"},
    {"title search", "Select * from cheat where upper(titel) like upper('%age%') order by titel",
     "select * from cheat where upper(titel) like upper('%age%') order by titel"},
    {"one system", "Select * from konsole where system = 'Wii'",
     "select * from konsole where system = 'Wii'"},
    {"rate, by title", "Select * from cheat where rate = 3 order by titel",
     "select * from cheat where rate = 3 order by titel"},
    {"count by rate", "Select rate, count(*) from cheat group by rate",
     "select rate, count(*) from cheat group by rate"},
    {"join on ID", "Select c.ID, c.Titel, k.System from cheat c join konsole k on c.ID = k.ID",
     "select c.ID, c.Titel, k.System from cheat c join konsole k on c.ID = k.ID"},
};
constexpr int kStatementCount = static_cast<int>(std::size(kStatements));

struct Result {
  Time time;
  long rows = 0;
  long long bytes = 0;
};

// ------------------------------------------------------------------------------ ours

void DefineTable(TEasyTable& t, bool konsole) {
  t.FieldDefs().Clear();
  t.FieldDefs().Add("ID", kFtAutoInc);
  t.FieldDefs().Add("Titel", kFtString, 100);
  t.FieldDefs().Add("Text", kFtMemo);
  t.FieldDefs().Add("flag", kFtInteger);
  t.FieldDefs().Add("rate", kFtInteger);
  t.FieldDefs().Add("AponDate", kFtFloat);
  t.FieldDefs().Add("Noteflag", kFtString, 5);
  if (konsole) t.FieldDefs().Add("System", kFtString, 30);
}

void FillOurs(TSimpleDatabaseStore& store, const char* name, const std::vector<Entry>& entries,
              const Bodies& bodies, bool konsole) {
  TEasyTable t(name);
  t.SetDatabaseStore(&store);
  t.SetTableName(name);
  t.SetAutoIndexes(true);
  DefineTable(t, konsole);
  t.CreateTable();
  t.Open();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    t.Append();
    t.FieldByName("Titel").SetAsString(e.titel);
    t.FieldByName("Text").SetAsString(bodies.Body(static_cast<int>(i), !konsole));
    t.FieldByName("flag").SetAsInteger(e.flag);
    t.FieldByName("rate").SetAsInteger(e.rate);
    t.FieldByName("AponDate").SetAsFloat(e.apon);
    t.FieldByName("Noteflag").SetAsString(e.noteflag);
    if (konsole) t.FieldByName("System").SetAsString(e.system);
    t.Post();
  }
  t.Close();
}

Result RunOurs(TSimpleDatabaseStore& store, const Statement& s, int runs) {
  Result r;
  r.time = Best(runs, [&] {
    r.rows = 0;
    r.bytes = 0;
    TEasyQuery q;
    q.SetDatabaseStore(&store);
    q.SetSQLText(s.ours);
    q.Open();
    std::vector<TETblValue> values;
    const int count = q.RecordCount();
    for (int i = 0; i < count; ++i) {
      q.GetRowValues(i, values);
      for (const TETblValue& v : values) r.bytes += v.IsNull() ? 0 : v.Size();
      ++r.rows;
    }
    q.Close();
  });
  return r;
}

// ---------------------------------------------------------------------------- SQLite

void FillSqlite(sqlite3* db, const char* name, const std::vector<Entry>& entries,
                const Bodies& bodies, bool konsole) {
  const std::string create = std::string("create table ") + name +
                             " (ID integer primary key, Titel text, Text text, flag integer, "
                             "rate integer, AponDate real, Noteflag text" +
                             (konsole ? ", System text)" : ")");
  Exec(db, create.c_str());
  Exec(db, "begin");
  const std::string insert =
      std::string("insert into ") + name + " (Titel, Text, flag, rate, AponDate, Noteflag" +
      (konsole ? ", System) values (?, ?, ?, ?, ?, ?, ?)" : ") values (?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::string body = bodies.Body(static_cast<int>(i), !konsole);
    sqlite3_bind_text(s, 1, e.titel.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, body.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, e.flag);
    sqlite3_bind_int(s, 4, e.rate);
    sqlite3_bind_double(s, 5, e.apon);
    sqlite3_bind_text(s, 6, e.noteflag, -1, SQLITE_STATIC);
    if (konsole) sqlite3_bind_text(s, 7, e.system, -1, SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  Exec(db, "commit");
  const std::string titel = std::string("create index ") + name + "_titel on " + name + "(Titel)";
  const std::string rate = std::string("create index ") + name + "_rate on " + name + "(rate)";
  Exec(db, titel.c_str());
  Exec(db, rate.c_str());
  if (konsole) Exec(db, "create index konsole_system on konsole(System)");
}

Result RunSqlite(sqlite3* db, const Statement& st, int runs) {
  Result r;
  r.time = Best(runs, [&] {
    r.rows = 0;
    r.bytes = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, st.sqlite, -1, &s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_TEXT) sqlite3_column_text(s, c);
        r.bytes += sqlite3_column_bytes(s, c);
      }
      ++r.rows;
    }
    sqlite3_finalize(s);
  });
  return r;
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::filesystem::path base =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const int only = argc > 4 ? std::atoi(argv[4]) : 0;
  const bool keep = argc > 5 && std::strcmp(argv[5], "keep") == 0;
  const std::filesystem::path dir =
      keep ? base / ("bench_sql_queries_" + std::to_string(n))
           : base / ("bench_sql_queries_" + std::to_string(::getpid()));
  const bool reuse = keep && std::filesystem::exists(dir / "filled");
  std::filesystem::create_directories(dir);
  auto wanted = [&](int i) { return only <= 0 || only == i + 1; };
  SetEngineLocale("en_US");
  const Bodies bodies;
  const std::vector<Entry> cheat = MakeEntries(n, 1);
  const std::vector<Entry> konsole = MakeEntries(n, 3);
  const std::string container = (dir / "catalogue.hvdb").string();

  std::printf("%d rows per table, best of %d runs, load average %.2f at start\n", n, runs,
              LoadAverage());
  Result ours[kStatementCount];
  Result lite[kStatementCount];
  const Time fill_ours = Millis([&] {
    if (reuse) return;
    TESFSPlainFileSystem files(container, true, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore store(container, &files);
    FillOurs(store, "cheat", cheat, bodies, false);
    FillOurs(store, "konsole", konsole, bodies, true);
  });
  {
    TESFSPlainFileSystem files(container, false, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore store(container, &files);
    for (int i = 0; i < kStatementCount; ++i)
      if (wanted(i)) ours[i] = RunOurs(store, kStatements[i], runs);
  }
  sqlite3* db = nullptr;
  const Time fill_lite = Millis([&] {
    sqlite3_open((dir / "catalogue.sqlite").string().c_str(), &db);
    if (reuse) return;
    FillSqlite(db, "cheat", cheat, bodies, false);
    FillSqlite(db, "konsole", konsole, bodies, true);
  });
  for (int i = 0; i < kStatementCount; ++i)
    if (wanted(i)) lite[i] = RunSqlite(db, kStatements[i], runs);
  sqlite3_close(db);
  if (keep && !reuse) {
    if (std::FILE* marker = std::fopen((dir / "filled").string().c_str(), "w")) std::fclose(marker);
  }

  std::printf("fill (not compared): ours %.0f ms (CPU %.0f), SQLite %.0f ms (CPU %.0f)\n",
              fill_ours.wall, fill_ours.cpu, fill_lite.wall, fill_lite.cpu);
  std::printf("%-16s %9s %9s %9s %9s %7s %7s %8s %8s\n", "milliseconds", "ours", "ours CPU",
              "SQLite", "CPU", "ratio", "CPU", "rows", "SQLite");
  for (int i = 0; i < kStatementCount; ++i) {
    if (!wanted(i)) continue;
    const Result& o = ours[i];
    const Result& l = lite[i];
    std::printf("%-16s %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f %8ld %8ld\n", kStatements[i].what,
                o.time.wall, o.time.cpu, l.time.wall, l.time.cpu, o.time.wall / l.time.wall,
                o.time.cpu / l.time.cpu, o.rows, l.rows);
  }
  std::printf("load average %.2f at end\n", LoadAverage());
  if (!keep) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
