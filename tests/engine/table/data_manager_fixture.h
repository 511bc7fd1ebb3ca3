// Shared helpers of the storage manager tests: a table (ID AutoInc, Titel String 20, Zahl
// Integer[, Text Memo]) in a directory, in memory or in a container, opened through a
// client with plain settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/table/data_manager.h"
#include "pinned_locale.h"

namespace hv::testing {

// Gives each storage manager test a fresh temporary directory with a disk store over it, a sample
// table of three or four fields, and helpers to build and read its records. Create connects
// nothing: it releases its manager at once, so only a successful Open leaves a manager connected.
// Open records each connected manager with its settings in open_, and CloseAll disconnects them
// newest first before the settings they point to are freed. TearDown closes everything before
// dropping the stores, so no connected manager outlives the store under it.
inline std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hvmgrXXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the string must end in exactly those six
  // characters and its buffer must be writable; a failure throws instead of handing back a path
  // that was never created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline std::vector<TFieldDef> SampleFields(bool with_memo) {
  std::vector<TFieldDef> fields = {{"ID", kFtAutoInc, 0, false},
                                   {"Titel", kFtString, 20, false},
                                   {"Zahl", kFtInteger, 0, false}};
  if (with_memo) fields.push_back({"Text", kFtMemo, 0, false});
  return fields;
}

// A record of the sample table: Titel and Zahl (Titel NULL when empty).
inline std::vector<uint8_t> SampleRecord(const TEasyDataManager& m, int32_t id,
                                         const std::string& titel, int32_t zahl) {
  // Field numbers for WriteField count the data fields only, so Titel is 0 and Zahl is 1; the ID
  // goes into the record through NewRecordBuffer.
  std::vector<uint8_t> r = m.NewRecordBuffer(id);
  TETblValue t;
  // An empty title leaves t unset, so the field is written as NULL and reads back as an empty
  // string.
  if (!titel.empty()) t.SetString(titel);
  m.Layout().WriteField(r, 0, t);
  TETblValue z;
  z.SetInteger(zahl);
  m.Layout().WriteField(r, 1, z);
  return r;
}

struct SampleRow {
  int32_t id;
  std::string titel;
  int32_t zahl;
  bool operator==(const SampleRow&) const = default;
};

inline SampleRow ReadSample(TEasyDataManager& m, int32_t phys) {
  // phys is a physical slot from 0 to RecordCount() - 1, not a RecordID; deletes move records
  // between slots.
  const std::span<const uint8_t> r = m.GetRecordPtr(phys);
  return {m.Layout().GetRecordID(r), m.Layout().ReadField(r, 0).ToString(),
          m.Layout().ReadField(r, 1).AsInteger()};
}

inline std::vector<SampleRow> AllRows(TEasyDataManager& m) {
  std::vector<SampleRow> rows;
  for (int32_t i = 0; i < m.RecordCount(); ++i) rows.push_back(ReadSample(m, i));
  return rows;
}

class DataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinLocale();
    dir_ = MakeTempDir();
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  void TearDown() override {
    CloseAll();
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Create(const std::string& table, const TCreateTableOptions& options = {},
              bool with_memo = false, TDatabaseStore* db = nullptr) {
    TEasyDataManager* m = aaGetDataManager(table, db ? db : db_.get());
    const std::vector<TFieldDef> fields = SampleFields(with_memo);
    m->CreateTable(fields, {}, options);
    aaReleaseDataManager(m);
  }

  // Opens through a new client; returns the open result.
  int Open(const std::string& table, TDataManagerClientSettings settings = {},
           TDatabaseStore* db = nullptr) {
    // Each settings object is owned through a unique_ptr, so the reference given to ConnectDataset
    // stays valid while clients_ grows.
    clients_.push_back(std::make_unique<TDataManagerClientSettings>(settings));
    TEasyDataManager* m = aaGetDataManager(table, db ? db : db_.get());
    const int rc = m->ConnectDataset(*clients_.back());
    // A failed open releases its manager and drops its settings, so nothing is left for CloseAll
    // and the test sees only the result code.
    if (rc != 0) {
      aaReleaseDataManager(m);
      clients_.pop_back();
      return rc;
    }
    open_.push_back({m, clients_.back().get()});
    // manager_ always names the manager of the latest successful open.
    manager_ = m;
    return rc;
  }

  void CloseAll() {
    while (!open_.empty()) {
      // Disconnects newest first; clients_ is cleared only afterwards, so every settings object
      // outlives its connection.
      aaDisconnectDataset(open_.back().first, *open_.back().second);
      open_.pop_back();
    }
    clients_.clear();
    manager_ = nullptr;
  }

  int64_t DiskFileSize(const std::string& name) {
    return static_cast<int64_t>(std::filesystem::file_size(std::filesystem::path(dir_) / name));
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
  std::vector<std::unique_ptr<TDataManagerClientSettings>> clients_;
  std::vector<std::pair<TEasyDataManager*, TDataManagerClient*>> open_;
  TEasyDataManager* manager_ = nullptr;
};

}  // namespace hv::testing
