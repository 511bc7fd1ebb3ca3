// Table storage on a catalogue-shaped table: ID, a String 100 title, a dozen small fields
// and a Memo body of about 2 KB, in a dfmNormal container. Phases:
//   insert   N records with bodies (auto-flush as a dataset leaves it)
//   close    the table and the container (the index file is written here)
//   reopen   the container and the table (the index file matches: nothing is sorted)
//   read     every record in @Titel order: every small field and the body
//   search   10 000 exact key searches on Titel
//   index    building a new index on Titel
// SQLite does the same on the same data in the same process: a table with an index on the
// title, one transaction for the inserts, a file in the same folder. Prints milliseconds,
// the ratio to SQLite, the peak memory of each side and the file sizes.
//   bench_table_storage [records] [scratch folder]
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/locale_text.h"
#include "engine/container/page_file.h"
#include "engine/table/data_manager.h"
#include "engine/table/index_key.h"

namespace {

using namespace hv;

// The same probe list drives both sides' search phase, and main prints this count in its header;
// the row label "10 000 exact searches" is fixed text and does not follow a change here.
constexpr int kSearches = 10000;

using bench::Millis;
using bench::Time;

// Peak resident memory in KB since the last reset (VmHWM), and its reset.
long PeakKb() {
  // Scans /proc/self/status for the "VmHWM:" line and returns its number in kilobytes: the
  // 6-character prefix is skipped, atol skips the padding and stops at " kB". Without such a line,
  // as off Linux, the result is -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
// Same scan as PeakKb for the current resident size (VmRSS); main takes it once as the baseline
// before either side runs.
long CurrentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
// Writing "5" to clear_refs is the Linux request that resets the peak resident size to the current
// one, so each side's VmHWM covers only its own run.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The data of record i (0-based), the same for both sides.
struct Row {
  std::string titel, system, genre, hersteller, version;
  // jahr stays in 1980..2024, so the int16_t cast for the SmallInt field in RunOurs never
  // truncates.
  int32_t jahr, bewertung, groesse, downloads;
  bool favorit;
  double geaendert, preis;
};

// MakeRows picks from this list with rng() % 15, so the count is hard-wired there; a word added
// here is never chosen unless those moduli change too.
const char* const kWords[] = {"Doom",  "quake", "Myst",    "Zelda",  "Über",
                              "Racer", "Star",  "Legends", "Battle", "Knight",
                              "Space", "Ork",   "Crypt",   "Island", "Ärger"};
// Chosen with rng() % 6 in MakeRows, which must match the number of entries.
const char* const kSystems[] = {"PC", "PlayStation", "Xbox", "GameBoy", "Amiga", "C64"};

// A fixed seed of 1 makes the rows identical on every run and for both sides. A title is two words
// plus a number below 50000, e.g. "Star Ork 1234"; with 15 * 15 * 50000 combinations, titles can
// repeat, and the exact searches only count hits.
std::vector<Row> MakeRows(int count) {
  std::mt19937 rng(1);
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Row r;
    r.titel = std::string(kWords[rng() % 15]) + " " + kWords[rng() % 15] + " " +
              std::to_string(rng() % 50000);
    r.system = kSystems[rng() % 6];
    r.genre = kWords[rng() % 15];
    r.hersteller = std::string(kWords[rng() % 15]) + " Software";
    r.version = "1." + std::to_string(rng() % 20);
    r.jahr = 1980 + static_cast<int32_t>(rng() % 45);
    r.bewertung = static_cast<int32_t>(rng() % 11);
    r.groesse = static_cast<int32_t>(rng() % 100000);
    r.downloads = static_cast<int32_t>(rng() % 1000000);
    r.favorit = rng() % 2;
    // Ranges from 36000.000 to 44999.999 in steps of 0.001.
    r.geaendert = 36000.0 + (rng() % 9000000) / 1000.0;
    // Ranges from 0.00 to 99.99.
    r.preis = (rng() % 10000) / 100.0;
    rows.push_back(std::move(r));
  }
  return rows;
}

// A body of about 2 KB (1800 to 2299 bytes) cut from a pool of words.
class Bodies {
 public:
  // Seed 2 builds one shared text pool once; every body is a slice of it, so both sides get the
  // same bytes without holding N separate bodies.
  Bodies() {
    std::mt19937 rng(2);
    static const char* const kText[] = {"press",  "the",  "key",   "to",   "enter", "level",
                                        "cheat",  "code", "lives", "ammo", "all",   "weapons",
                                        "during", "game", "pause", "then", "type",  "secret"};
    // A body starts below 65536 and is at most 2299 bytes long, so the pool needs at least 67835
    // bytes; the 4096-byte margin covers that and substr never runs short.
    while (pool_.size() < (1 << 16) + 4096) {
      pool_ += kText[rng() % 18];
      // About one word in 12 ends a line with ".\r\n", so bodies contain line breaks.
      pool_ += rng() % 12 == 0 ? ".\r\n" : " ";
    }
  }
  std::string_view Body(int i) const {
    // The offset steps by 7919 around the first 64 KiB and the length by i % 500. Example: i = 3
    // gives offset 23757 and length 1803; i = 10 gives 79190 % 65536 = 13654 and length 1810.
    const size_t at = (static_cast<size_t>(i) * 7919u) % (1 << 16);
    return std::string_view(pool_).substr(at, 1800 + static_cast<size_t>(i % 500));
  }

 private:
  std::string pool_;
};

// Any SQLite failure prints its message and ends the whole process; used for schema, transaction
// and index statements whose failure would make the timings meaningless.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

// One per engine: a wall/CPU time per phase, peak memory, container or database file size, and a
// checksum summed over the read and search phases that main prints for both sides.
struct Side {
  Time insert, close, reopen, read, search, index;
  long peak_kb = 0;
  int64_t file_bytes = 0;
  int64_t checksum = 0;
};

// ---------------------------------------------------------------------- our table

std::vector<TFieldDef> CatalogueFields() {
  // RunOurs writes Titel as field 0 through Preis as 11 and uses 12 (kBodyField) for Text, one
  // less than their place in this list; reordering fields must keep those numbers in step.
  return {{"ID", kFtAutoInc, 0, false},         {"Titel", kFtString, 100, false},
          {"System", kFtString, 30, false},     {"Genre", kFtString, 30, false},
          {"Hersteller", kFtString, 50, false}, {"Version", kFtString, 20, false},
          {"Jahr", kFtSmallInt, 0, false},      {"Bewertung", kFtInteger, 0, false},
          {"Groesse", kFtInteger, 0, false},    {"Downloads", kFtInteger, 0, false},
          {"Favorit", kFtBoolean, 0, false},    {"Geaendert", kFtDateTime, 0, false},
          {"Preis", kFtFloat, 0, false},        {"Text", kFtMemo, 0, false}};
}
constexpr int32_t kBodyField = 12;

class OurTable {
 public:
  // Calls go in the order OpenContainer, Create (only for a new container), Open, and back with
  // Close before CloseContainer; M() is usable only between Open and Close.
  explicit OurTable(std::string path) : path_(std::move(path)) {}

  // create = true makes a new container at path_, false opens the existing one. fs_ is built first
  // because the store is given its raw pointer.
  void OpenContainer(bool create) {
    fs_ = std::make_unique<TESFSPlainFileSystem>(path_, create, false, false, dfmNormal,
                                                 kStoreKindContainer, "");
    db_ = std::make_unique<TSimpleDatabaseStore>(path_, fs_.get());
  }
  // The store goes first because it holds a pointer to fs_.
  void CloseContainer() {
    db_.reset();
    fs_.reset();
  }
  // The manager used to create the table is released at once; the dataset the benchmark works on
  // is connected separately by Open.
  void Create() {
    TEasyDataManager* m = aaGetDataManager("cheat", db_.get());
    const std::vector<TFieldDef> fields = CatalogueFields();
    TCreateTableOptions options;
    m->CreateTable(fields, {}, options);
    aaReleaseDataManager(m);
  }
  // The manager stays in m_ until Close; a nonzero result from connecting ends the process with
  // the code printed.
  void Open() {
    m_ = aaGetDataManager("cheat", db_.get());
    if (const int rc = m_->ConnectDataset(client_); rc != 0) {
      std::fprintf(stderr, "open: %d\n", rc);
      std::exit(1);
    }
  }
  void Close() {
    aaDisconnectDataset(m_, client_);
    m_ = nullptr;
  }
  TEasyDataManager& M() { return *m_; }

  // Opens a file inside the container by name, so fs_ must still be open; RunOurs calls it after
  // Close and before CloseContainer.
  int64_t FileSize(const std::string& name) {
    TAbstractFile* f = fs_->OpenFile(name, false, true, false);
    const int64_t size = f->GetSize();
    fs_->CloseFile(f);
    return size;
  }

 private:
  std::string path_;
  std::unique_ptr<TESFSPlainFileSystem> fs_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
  TDataManagerClientSettings client_;
  TEasyDataManager* m_ = nullptr;
};

// Phases run in this order on one table, each timed by Millis: insert, close, reopen, read,
// search, index. Memory is reset first, and the peak is read after the last phase.
Side RunOurs(const std::string& path, const std::vector<Row>& rows, const Bodies& bodies,
             const std::vector<int32_t>& probes, bool verbose_files) {
  Side s;
  ResetPeak();
  const int n = static_cast<int>(rows.size());
  OurTable t(path);
  t.OpenContainer(true);
  t.Create();
  t.Open();
  s.insert = Millis([&] {
    TEasyDataManager& m = t.M();
    const TRecordLayout& layout = m.Layout();
    TETblValue v;
    for (int i = 0; i < n; ++i) {
      const Row& r = rows[static_cast<size_t>(i)];
      // Record IDs are i + 1, matching the id SQLite gets, so both checksums add the same IDs.
      std::vector<uint8_t> rec = m.NewRecordBuffer(i + 1);
      v.SetString(r.titel);
      layout.WriteField(rec, 0, v);
      v.SetString(r.system);
      layout.WriteField(rec, 1, v);
      v.SetString(r.genre);
      layout.WriteField(rec, 2, v);
      v.SetString(r.hersteller);
      layout.WriteField(rec, 3, v);
      v.SetString(r.version);
      layout.WriteField(rec, 4, v);
      v.SetSmallInt(static_cast<int16_t>(r.jahr));
      layout.WriteField(rec, 5, v);
      v.SetInteger(r.bewertung);
      layout.WriteField(rec, 6, v);
      v.SetInteger(r.groesse);
      layout.WriteField(rec, 7, v);
      v.SetInteger(r.downloads);
      layout.WriteField(rec, 8, v);
      v.SetBoolean(r.favorit);
      layout.WriteField(rec, 9, v);
      v.SetDateTime(r.geaendert);
      layout.WriteField(rec, 10, v);
      v.SetFloat(r.preis);
      layout.WriteField(rec, 11, v);
      // WriteBLOBValue gets i, the 0-based position of the record just added, so it has to follow
      // AddRecord.
      m.AddRecord(rec, 0);
      const std::string_view body = bodies.Body(i);
      m.WriteBLOBValue(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()),
          kBodyField, i);
    }
  });
  // Closing the dataset and then the container; the file writes this causes are timed here.
  s.close = Millis([&] {
    t.Close();
    t.CloseContainer();
  });
  // Opens the existing container (create = false) and reconnects the table.
  s.reopen = Millis([&] {
    t.OpenContainer(false);
    t.Open();
  });
  // HV_BENCH_REOPEN_LOOPS=n repeats the reopen n times more (for a profiler).
  if (const char* loops = std::getenv("HV_BENCH_REOPEN_LOOPS")) {
    // Extra cycles are untimed; s.reopen keeps only the first measurement.
    for (int i = std::atoi(loops); i > 0; --i) {
      t.Close();
      t.CloseContainer();
      t.OpenContainer(false);
      t.Open();
    }
  }
  TEasyDataManager& m = t.M();
  // The read and search phases walk this index, so a missing or unbuilt @Titel after reopen ends
  // the run.
  const int32_t titel_index = m.Indexes().FindIndex("@Titel");
  if (titel_index < 0 || !m.Indexes().IsBuilt(titel_index)) {
    std::fprintf(stderr, "@Titel missing or not built after reopen\n");
    std::exit(1);
  }
  // With HV_BENCH_READ_LOOPS=k the read runs k + 1 times. s.read keeps only the last run's time,
  // but the checksum grows on every run, so it is not comparable with SQLite's then.
  const int read_runs =
      std::getenv("HV_BENCH_READ_LOOPS") ? std::atoi(std::getenv("HV_BENCH_READ_LOOPS")) : 0;
  for (int run = 0; run <= read_runs; ++run)
    s.read = Millis([&] {
      const TRecordLayout& layout = m.Layout();
      std::vector<uint8_t> body;
      // The array holds physical record numbers in Titel order, which GetRecordPtr and
      // ReadBLOBValue take directly.
      const TaaIntArray& order = m.Indexes().Array(titel_index);
      for (const int32_t phys : order) {
        const std::span<const uint8_t> rec = m.GetRecordPtr(phys);
        s.checksum += layout.GetRecordID(rec);
        // Fields 0 to 11 are the small fields; each adds 1 if not null. The body is read
        // separately below into one reused buffer.
        for (int32_t f = 0; f < 12; ++f) {
          const TETblValue v = layout.ReadField(rec, f);
          s.checksum += !v.IsNull();
        }
        m.ReadBLOBValue(body, kBodyField, phys);
        s.checksum += static_cast<int64_t>(body.size());
      }
    });
  s.search = Millis([&] {
    TETblValue v;
    TIndexKey key;
    for (const int32_t p : probes) {
      v.SetString(rows[static_cast<size_t>(p)].titel);
      // A one-value key from the probe's title; a hit (result >= 0) adds 1 to the checksum.
      key.Values.assign(1, KeyValueFromValue(kFtString, v));
      s.checksum += m.Indexes().FindKey(key, titel_index, true, false, 1) >= 0;
    }
  });
  // Builds a second index over the same field, timed on its own.
  s.index = Millis([&] { m.Indexes().AddIndex("TitelNeu", "Titel", "", "", 0); });
  t.Close();
  // Read after closing the table but while the container is still open, so FileSize can still open
  // the files below.
  s.peak_kb = PeakKb();
  if (verbose_files) {
    std::printf("our files:");
    for (const char* f : {"cheat.dat", "cheat.idx", "cheat.bif", "cheat.bdf"})
      std::printf("  %s %.1f MB", f, t.FileSize(f) / 1048576.0);
    std::printf("\n");
  }
  t.CloseContainer();
  // Size of the single container file after it is closed.
  s.file_bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  return s;
}

// -------------------------------------------------------------------------- SQLite

Side RunSqlite(const std::string& path, const std::vector<Row>& rows, const Bodies& bodies,
               const std::vector<int32_t>& probes) {
  Side s;
  ResetPeak();
  const int n = static_cast<int>(rows.size());
  sqlite3* db = nullptr;
  // The database file goes in the same folder as ours. The title index exists before the inserts,
  // so the insert phase also keeps it up to date.
  sqlite3_open(path.c_str(), &db);
  Exec(db,
       "CREATE TABLE cheat(id INTEGER PRIMARY KEY, titel VARCHAR(100), system VARCHAR(30), "
       "genre VARCHAR(30), hersteller VARCHAR(50), version VARCHAR(20), jahr SMALLINT, "
       "bewertung INTEGER, groesse INTEGER, downloads INTEGER, favorit BOOLEAN, geaendert "
       "DOUBLE, preis DOUBLE, text TEXT)");
  Exec(db, "CREATE INDEX cheat_titel ON cheat(titel)");
  // All inserts share one transaction and one prepared statement. SQLITE_STATIC holds because rows
  // and bodies outlive each step.
  s.insert = Millis([&] {
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cheat VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins,
                       nullptr);
    for (int i = 0; i < n; ++i) {
      const Row& r = rows[static_cast<size_t>(i)];
      sqlite3_bind_int(ins, 1, i + 1);
      sqlite3_bind_text(ins, 2, r.titel.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 3, r.system.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 4, r.genre.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 5, r.hersteller.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 6, r.version.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(ins, 7, r.jahr);
      sqlite3_bind_int(ins, 8, r.bewertung);
      sqlite3_bind_int(ins, 9, r.groesse);
      sqlite3_bind_int(ins, 10, r.downloads);
      sqlite3_bind_int(ins, 11, r.favorit);
      sqlite3_bind_double(ins, 12, r.geaendert);
      sqlite3_bind_double(ins, 13, r.preis);
      const std::string_view body = bodies.Body(i);
      // The length is passed explicitly because a substr view of the pool is not NUL-terminated.
      sqlite3_bind_text(ins, 14, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite insert: %s\n", sqlite3_errmsg(db));
        std::exit(1);
      }
      // Reset lets the statement run again; all 14 parameters are rebound before each step.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
  });
  s.close = Millis([&] { sqlite3_close(db); });
  s.reopen = Millis([&] {
    sqlite3_open(path.c_str(), &db);
    // A first statement makes SQLite read its schema.
    Exec(db, "SELECT count(*) FROM sqlite_master");
  });
  s.read = Millis([&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM cheat ORDER BY titel", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      s.checksum += sqlite3_column_int(st, 0);
      // Columns 1 to 12 are the same 12 small fields our side reads; id is column 0 and the body
      // is column 13. The comparisons are true for this data, so each typed field adds 1 after
      // being fetched.
      for (int c = 1; c < 13; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_TEXT:
            sqlite3_column_text(st, c);
            s.checksum += 1;
            break;
          case SQLITE_INTEGER:
            s.checksum += sqlite3_column_int(st, c) != INT32_MIN;
            break;
          case SQLITE_FLOAT:
            s.checksum += sqlite3_column_double(st, c) != -1;
            break;
          default:
            break;
        }
      }
      // sqlite3_column_text comes before sqlite3_column_bytes so the byte count is that of the
      // text form.
      sqlite3_column_text(st, 13);
      s.checksum += sqlite3_column_bytes(st, 13);
    }
    sqlite3_finalize(st);
  });
  s.search = Millis([&] {
    sqlite3_stmt* sel = nullptr;
    // LIMIT 1 stops at the first match, as titles can repeat; the statement is reset after each
    // probe.
    sqlite3_prepare_v2(db, "SELECT id FROM cheat WHERE titel = ? LIMIT 1", -1, &sel, nullptr);
    for (const int32_t p : probes) {
      sqlite3_bind_text(sel, 1, rows[static_cast<size_t>(p)].titel.c_str(), -1, SQLITE_STATIC);
      s.checksum += sqlite3_step(sel) == SQLITE_ROW;
      sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
  });
  // A second index on titel, matching our TitelNeu.
  s.index = Millis([&] { Exec(db, "CREATE INDEX cheat_titel_neu ON cheat(titel)"); });
  sqlite3_close(db);
  // Taken after close, so it includes SQLite's memory during the whole run.
  s.peak_kb = PeakKb();
  s.file_bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  return s;
}

// Prints wall and CPU milliseconds of both sides, then ours divided by SQLite's for each; a ratio
// above 1 means ours is slower.
void Line(const char* what, Time ours, Time sqlite) {
  std::printf("%-32s %9.1f %9.1f   %9.1f %9.1f   %6.2f %6.2f\n", what, ours.wall, ours.cpu,
              sqlite.wall, sqlite.cpu, ours.wall / sqlite.wall, ours.cpu / sqlite.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // 100000 records by default; the second argument picks the folder for the scratch directory.
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string pattern =
      ((argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path()) /
       "hv-tbench-XXXXXX")
          .string();
  // mkdtemp replaces the XXXXXX in place in pattern's buffer, which main later prints as the
  // folder used.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  SetEngineLocale("en_US");
  const std::vector<Row> rows = MakeRows(n);
  const Bodies bodies;
  std::mt19937 rng(3);
  std::vector<int32_t> probes;
  // Seed 3 gives probe indices into rows, the same list for both sides.
  for (int i = 0; i < kSearches; ++i) probes.push_back(static_cast<int32_t>(rng() % n));
  // Taken after the rows and bodies exist, so the printed "peak memory above start" excludes the
  // shared data.
  const long base_kb = CurrentKb();

  // Ours runs first, with its file listing printed; SQLite then runs in the same process with its
  // own peak reset.
  const Side ours = RunOurs((dir / "bench.edb").string(), rows, bodies, probes, true);
  const Side lite = RunSqlite((dir / "bench.sqlite").string(), rows, bodies, probes);
  // The folder is removed before the results are printed, so the printed path no longer exists.
  std::filesystem::remove_all(dir);

  double load[3] = {};
  // The load average is printed with the results as a hint whether the machine was busy.
  getloadavg(load, 3);
  std::printf("%d records with ~2 KB bodies, %d searches, folder %s, load average %.2f %.2f %.2f\n",
              n, kSearches, pattern.c_str(), load[0], load[1], load[2]);
  std::printf("%-32s %9s %9s   %9s %9s   %6s %6s\n", "milliseconds", "ours", "ours CPU", "SQLite",
              "CPU", "ratio", "CPU");
  Line("insert (one batch)", ours.insert, lite.insert);
  Line("close", ours.close, lite.close);
  Line("reopen", ours.reopen, lite.reopen);
  Line("read all in @Titel order", ours.read, lite.read);
  Line("10 000 exact searches on Titel", ours.search, lite.search);
  Line("build a new index on Titel", ours.index, lite.index);
  // Sums all six phases, wall and CPU separately, for the "all phases" line.
  auto total = [](const Side& s) {
    return Time{
        s.insert.wall + s.close.wall + s.reopen.wall + s.read.wall + s.search.wall + s.index.wall,
        s.insert.cpu + s.close.cpu + s.reopen.cpu + s.read.cpu + s.search.cpu + s.index.cpu};
  };
  Line("all phases", total(ours), total(lite));
  std::printf(
      "%-34s %10.1f MB   SQLite %10.1f MB   ratio %6.2f\n", "peak memory above start",
      (ours.peak_kb - base_kb) / 1024.0, (lite.peak_kb - base_kb) / 1024.0,
      static_cast<double>(ours.peak_kb - base_kb) / static_cast<double>(lite.peak_kb - base_kb));
  std::printf("%-34s %10.1f MB   SQLite %10.1f MB   ratio %6.2f\n", "file size",
              ours.file_bytes / 1048576.0, lite.file_bytes / 1048576.0,
              static_cast<double>(ours.file_bytes) / static_cast<double>(lite.file_bytes));
  std::printf("(checksums %lld / %lld)\n", static_cast<long long>(ours.checksum),
              static_cast<long long>(lite.checksum));
  return 0;
}
