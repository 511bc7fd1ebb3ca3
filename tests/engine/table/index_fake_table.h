// An in-memory table for the index tests: records as typed values, kept dense the way the
// storage manager keeps them (a deletion moves the last record into the hole), with the
// index maintenance called at the points the storage manager calls it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/table/index_key.h"
#include "engine/table/index_list.h"
#include "engine/table/table_header.h"
#include "engine/table/table_value.h"

namespace hv::testing {

// The fields the index tests use: ID AutoInc (the record ID), Titel String of the given size,
// Nummer Integer, Text Memo.
inline std::vector<TFieldDef> IndexTestFields(int32_t title_size) {
  return {{"ID", kFtAutoInc, 0, false},
          {"Titel", kFtString, title_size, false},
          {"Nummer", kFtInteger, 0, false},
          {"Text", kFtMemo, 0, false}};
}

struct FakeRecord {
  int32_t id = 0;
  std::vector<TETblValue> values;  // one per stored field
};

class FakeIndexTable : public TIndexRecordSource {
 public:
  explicit FakeIndexTable(std::vector<TFieldDef> defs) {
    uint32_t seed = 7;
    headers = MakeTableHeaders(defs, [&seed] { return seed++; });
  }

  const TTableHeaders& IndexTableHeaders() const override { return headers; }

  void ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) override {
    ++key_reads;
    Fill(records.at(static_cast<size_t>(phys)), fields, key);
  }

  void Fill(const FakeRecord& record, std::span<const int32_t> fields, TIndexKey& key) const {
    key.RecordID = record.id;
    key.Values.assign(fields.size(), TIndexKeyValue{});
    for (size_t k = 0; k < fields.size(); ++k) {
      const int32_t f = fields[k];
      if (f < 0) continue;
      const TETblValue& v = record.values.at(static_cast<size_t>(f));
      key.Values[k] =
          KeyValueFromField(headers.fields[static_cast<size_t>(f)].FieldType, v.Data(), v.IsNull());
    }
  }

  // A search key from values of the index's key fields, in key order.
  TIndexKey SearchKey(const TIndexList& list, int32_t index_no,
                      const std::vector<TETblValue>& values, int32_t id = 0) const {
    const IndexHeaderType& h = list.Header(index_no);
    TIndexKey key;
    key.RecordID = id;
    for (size_t k = 0; k < values.size() && k < h.KeyFields.size(); ++k) {
      const int32_t f = h.KeyFields[k];
      key.Values.push_back(
          f < 0 ? TIndexKeyValue{}
                : KeyValueFromValue(headers.fields[static_cast<size_t>(f)].FieldType, values[k]));
    }
    return key;
  }

  // Only appends the record (the table the indexes are then built from).
  void Append(FakeRecord record) {
    records.push_back(std::move(record));
    headers.header.RecordCount = static_cast<int32_t>(records.size());
  }

  // The storage manager's record operations with their index maintenance.
  int32_t Insert(TIndexList& list, int32_t current, FakeRecord record) {
    ++headers.header.ChangeCounter;
    Append(std::move(record));
    return list.RecordInserted(current);
  }
  int32_t Update(TIndexList& list, int32_t current, int32_t phys, FakeRecord record) {
    ++headers.header.ChangeCounter;
    const int32_t pos = list.RecordUpdated(
        current, phys,
        [&](std::span<const int32_t> fields, TIndexKey& key) { Fill(record, fields, key); });
    records.at(static_cast<size_t>(phys)) = std::move(record);
    return pos;
  }
  int32_t Delete(TIndexList& list, int32_t current, int32_t phys) {
    ++headers.header.ChangeCounter;
    const int32_t pos = list.RecordDeleted(current, phys);
    records.at(static_cast<size_t>(phys)) = records.back();
    records.pop_back();
    headers.header.RecordCount = static_cast<int32_t>(records.size());
    return pos;
  }

  TTableHeaders headers;
  std::vector<FakeRecord> records;
  int64_t key_reads = 0;
};

inline TETblValue Str(std::string_view utf8) {
  TETblValue v;
  v.SetString(utf8);
  if (utf8.empty()) v.SetNull(kFtString);
  return v;
}
inline TETblValue Int(int32_t n) {
  TETblValue v;
  v.SetInteger(n);
  return v;
}
inline TETblValue Null(TFieldType type) {
  TETblValue v;
  v.SetNull(type);
  return v;
}

}  // namespace hv::testing
