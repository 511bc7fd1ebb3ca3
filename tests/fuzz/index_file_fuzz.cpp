// Reads arbitrary bytes as a table's <table>.idx file. Must never crash or throw: a
// damaged file is rebuilt from the records. Whatever was loaded must then be usable:
// every index a permutation of the records in key order, searchable and maintainable,
// and written back in a form that loads again without sorting.
//
// Input: byte 0 picks the table version (bits 0-1: 4.5, 4.0, 2.0; bit 7: read-only),
// byte 1 the record count (mod 16), byte 2 the table's ChangeCounter; the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/table/index_key.h"
#include "engine/table/index_list.h"
#include "engine/table/table_header.h"

namespace {

using namespace hv;

struct Record {
  int32_t id;
  std::vector<TIndexKeyValue> values;  // per field
};

class FuzzTable : public TIndexRecordSource {
 public:
  FuzzTable(double version, int32_t records, int32_t counter) {
    const std::vector<TFieldDef> defs = {
        {"ID", kFtAutoInc, 0, false},     {"Titel", kFtString, 10, false},
        {"Nummer", kFtInteger, 0, false}, {"Datum", kFtDate, 0, false},
        {"Wert", kFtFloat, 0, false},     {"Text", kFtMemo, 0, false}};
    uint32_t seed = 1;
    headers = MakeTableHeaders(defs, [&seed] { return seed++; });
    headers.header.Version = version;
    headers.header.ChangeCounter = counter;
    for (int32_t i = 0; i < records; ++i) Add(i);
  }

  void Add(int32_t i) {
    static const char* const kTitles[] = {"Doom", "doom", "Abe", "Zork", ""};
    Record r{i * 3 + 1, {}};
    const std::string title = kTitles[i % 5];
    r.values.push_back(KeyValueFromField(
        kFtString, std::span(reinterpret_cast<const uint8_t*>(title.c_str()), title.size() + 1),
        title.empty()));
    const int32_t number = (i * 7) % 5 - 2;
    r.values.push_back(KeyValueFromField(
        kFtInteger, std::span(reinterpret_cast<const uint8_t*>(&number), 4), i % 4 == 3));
    const int32_t day = i % 3;
    r.values.push_back(
        KeyValueFromField(kFtDate, std::span(reinterpret_cast<const uint8_t*>(&day), 4), false));
    const double value = i * 0.5;
    r.values.push_back(
        KeyValueFromField(kFtFloat, std::span(reinterpret_cast<const uint8_t*>(&value), 8), false));
    r.values.push_back(TIndexKeyValue{});
    records.push_back(std::move(r));
    headers.header.RecordCount = static_cast<int32_t>(records.size());
  }

  const TTableHeaders& IndexTableHeaders() const override { return headers; }
  void ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) override {
    const Record& r = records.at(static_cast<size_t>(phys));
    key.RecordID = r.id;
    key.Values.assign(fields.size(), TIndexKeyValue{});
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k] >= 0) key.Values[k] = r.values.at(static_cast<size_t>(fields[k]));
  }

  TTableHeaders headers;
  std::vector<Record> records;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckIndexes(FuzzTable& table, TIndexList& list) {
  const size_t n = table.records.size();
  Require(list.Count() > 0);
  for (int32_t i = 0; i < list.Count(); ++i) {
    list.BuildIndex(i);
    const TaaIntArray& a = list.Array(i);
    Require(a.size() == n);
    std::vector<bool> seen(n);
    for (int32_t p : a) {
      Require(p >= 0 && static_cast<size_t>(p) < n && !seen[static_cast<size_t>(p)]);
      seen[static_cast<size_t>(p)] = true;
    }
    for (int32_t p = 0; p < static_cast<int32_t>(n); ++p) {
      const int32_t pos = list.RecordPosition(i, p);
      Require(pos >= 0 && a[static_cast<size_t>(pos)] == p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const double kVersions[] = {4.5, 4.0, 2.0, 4.5};
  const double version = kVersions[data[0] & 3];
  const bool read_only = (data[0] & 0x80) != 0;
  FuzzTable table(version, data[1] % 16, data[2]);
  const std::span<const uint8_t> file_bytes(data + 3, size - 3);

  TMemoryPlainFileSystem store("fuzz");
  TAbstractFile* file = store.OpenFile("t.idx", true, false, false);
  if (!file_bytes.empty()) file->WriteBuffer(file_bytes);

  TIndexList list(table);
  list.SetReadOnly(read_only);
  list.ReadIndexFile(*file);
  CheckIndexes(table, list);

  // Searches and maintenance work on whatever was loaded.
  for (int32_t i = 0; i < list.Count(); ++i) {
    TIndexKey key;
    if (!table.records.empty()) table.ReadIndexKey(0, list.Header(i).KeyFields, key);
    list.FindKey(key, i, true, false);
    list.FindKey(key, i, false, true, 1, true);
  }
  table.Add(static_cast<int32_t>(table.records.size()));
  list.RecordInserted(0);
  list.RecordDeleted(list.Count() - 1, 0);
  table.records[0] = table.records.back();
  table.records.pop_back();
  table.headers.header.RecordCount = static_cast<int32_t>(table.records.size());
  CheckIndexes(table, list);

  // Written back, the file loads again with the same arrays.
  list.WriteIndexFile(*file);
  TIndexList again(table);
  Require(again.ReadIndexFile(*file));
  Require(again.Count() <= list.Count());
  for (int32_t i = 0, j = 0; i < list.Count(); ++i) {
    if (list.Header(i).IsTemporary()) continue;
    Require(again.Array(j) == list.Array(i));
    ++j;
  }
  return 0;
}
