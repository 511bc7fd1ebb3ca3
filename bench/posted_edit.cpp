// One posted edit of the program, timed: a title and a body of about 2 KB changed in one
// record of a catalogue-shaped table in a dfmNormal container, then the write-behind flush
// that takes it to the disk (one change of the container). The table is built first with
// N records (one flush at the end). Prints the median and the slowest of the edits, the
// update alone and the flush alone.
//   bench_posted_edit [records (100000)] [edits (60)] [scratch folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/table/data_manager.h"
#include "engine/table/table_value.h"

namespace {

using namespace hv;
using Clock = std::chrono::steady_clock;

// Converts the span between two steady_clock points to milliseconds.
double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Appends words until the body reaches a target of 1800..2299 bytes; it can overrun by one word
// and a space. It draws from the caller's generator, so each call advances the shared sequence.
std::string Body(std::mt19937& rng) {
  static const char* const kText[] = {"press", "the",  "key",   "to",   "enter", "level",
                                      "cheat", "code", "lives", "ammo", "all",   "weapons"};
  std::string body;
  const size_t length = 1800 + rng() % 500;
  while (body.size() < length) body += std::string(kText[rng() % 12]) + " ";
  return body;
}

// A view of the string's bytes, valid only while s lives; the temporary from Body(rng) lasts until
// the end of the full expression, long enough for WriteBLOBValue.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Takes a copy so the caller's order is kept; for an even count it picks the upper middle, e.g.
// index 30 of 60 edits.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int edits = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::string dir = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
  // The process ID in the name keeps concurrent runs in one folder apart.
  const std::string path = dir + "/posted-edit-" + std::to_string(::getpid()) + ".edb";
  const std::vector<TFieldDef> fields = {{"ID", kFtAutoInc, 0, false},
                                         {"Titel", kFtString, 100, false},
                                         {"Jahr", kFtSmallInt, 0, false},
                                         {"Text", kFtMemo, 0, false}};
  // One generator seeded 1 drives both the build and the edits, so a given record count always
  // yields the same titles, bodies and edited records.
  std::mt19937 rng(1);
  TDataManagerClientSettings client;
  const auto built = Clock::now();
  {
    TESFSPlainFileSystem fs(path, true, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore db(path, &fs);
    TEasyDataManager* m = aaGetDataManager("cheat", &db);
    TCreateTableOptions options;
    m->CreateTable(fields, {}, options);
    if (m->ConnectDataset(client) != 0) return 1;
    m->SetAutoFlush(false);
    TETblValue v;
    for (int i = 0; i < records; ++i) {
      // WriteField indexes skip the ID: 0 is Titel, 1 is Jahr, and the memo is BLOB field 2.
      std::vector<uint8_t> rec = m->NewRecordBuffer(i + 1);
      v.SetString("Title " + std::to_string(rng() % 50000));
      m->Layout().WriteField(rec, 0, v);
      // Years cycle through 1980..2019.
      v.SetSmallInt(static_cast<int16_t>(1980 + i % 40));
      m->Layout().WriteField(rec, 1, v);
      m->AddRecord(rec, 0);
      // The body is written after AddRecord, addressing the new record by its physical number i.
      m->WriteBLOBValue(Bytes(Body(rng)), 2, i);
      m->FlushFullLog();
    }
    // Auto-flush is turned back on before disconnecting, so the edit phase starts with it on.
    m->SetAutoFlush(true);
    aaDisconnectDataset(m, client);
  }
  // The block has closed, destroying the store and file system before the file size is read.
  std::printf("%d records built in %.0f ms, %lld bytes\n", records, Ms(built, Clock::now()),
              static_cast<long long>(std::filesystem::file_size(path)));
  std::vector<double> total, update, flush;
  {
    TESFSPlainFileSystem fs(path, false, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore db(path, &fs);
    TEasyDataManager* m = aaGetDataManager("cheat", &db);
    if (m->ConnectDataset(client) != 0) return 1;
    TETblValue v;
    for (int e = 0; e < edits; ++e) {
      const int32_t phys = static_cast<int32_t>(rng() % static_cast<uint32_t>(records));
      const auto t0 = Clock::now();
      // Copies the stored record so the title can be changed in a separate buffer passed to
      // UpdateRecord.
      std::vector<uint8_t> rec(m->GetRecordPtr(phys).begin(), m->GetRecordPtr(phys).end());
      v.SetString("Edited " + std::to_string(e));
      m->Layout().WriteField(rec, 0, v);
      m->UpdateRecord(rec, 0, phys);
      m->WriteBLOBValue(Bytes(Body(rng)), 2, phys);
      // t1 splits the update (record and body) from the flush that writes it out.
      const auto t1 = Clock::now();
      m->FlushBuffers();
      const auto t2 = Clock::now();
      update.push_back(Ms(t0, t1));
      flush.push_back(Ms(t1, t2));
      total.push_back(Ms(t0, t2));
    }
    aaDisconnectDataset(m, client);
  }
  // The container file is removed so repeated runs leave no scratch files.
  std::filesystem::remove(path);
  std::printf(
      "posted edit at %d records: median %.2f ms, slowest %.2f ms "
      "(update median %.2f ms, flush median %.2f ms, slowest flush %.2f ms)\n",
      records, Median(total), *std::max_element(total.begin(), total.end()), Median(update),
      Median(flush), *std::max_element(flush.begin(), flush.end()));
  return 0;
}
