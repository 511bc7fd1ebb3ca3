// Random insert, update and delete sequences on an encrypted table with a Memo field inside
// a password-protected container, compared with a model after every step, across flushes
// and across close and reopen (with the container released in between): no row, BLOB value
// or index entry is lost or duplicated.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "data_manager_fixture.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"

namespace hv::testing {
namespace {

// Drives one encrypted table with a Memo field through 600 random steps of adds, edits, deletes,
// flushes and reopens, and mirrors every change in model_, keyed by RecordID. The manager reads
// its time from now_, which the loop advances, so the write-behind log falls due by the test's own
// clock. A reopen closes all datasets, drops the store and releases the container handle before
// taking a new one. ExpectMatchesModel runs every 50 steps, after each reopen and at the end,
// checking rows, Memo values, index arrays and BLOB consistency.
struct ModelRow {
  std::string titel;
  int32_t zahl = 0;
  std::string text;  // the Memo value; empty = none
};

class PropertyTest : public DataManagerTest {
 protected:
  static constexpr const char* kPassword = "tabelle";

  void OpenContainerTable() {
    bool read_only = false;
    store_ = TPFSManager::Instance().GetPFSHandle(container_, "haupt", dfmCompact, false, read_only,
                                                  kStoreKindContainer);
    ASSERT_NE(store_, nullptr);
    cdb_ = std::make_unique<TSimpleDatabaseStore>(container_, store_);
    TDataManagerClientSettings client;
    client.password = kPassword;
    client.cache_size = 9;  // pages of 4 records: the cache evicts and reloads
    ASSERT_EQ(Open("prop", client, cdb_.get()), 0);
    // Set again on every open, so whichever manager Open hands back reads the test clock now_.
    manager_->SetTickSource([this] { return now_; });
  }

  void CloseContainerTable() {
    // Datasets are disconnected before the store and the container handle go, since a connected
    // manager still uses them.
    CloseAll();
    cdb_.reset();
    TPFSManager::Instance().ReleasePFSHandle(container_);
  }

  void ExpectMatchesModel(const std::string& when) {
    TEasyDataManager& m = *manager_;
    ASSERT_EQ(m.RecordCount(), static_cast<int32_t>(model_.size())) << when;
    std::map<int32_t, int> seen;
    for (int32_t p = 0; p < m.RecordCount(); ++p) {
      const SampleRow row = ReadSample(m, p);
      // seen counts each RecordID over all physical slots; a count other than one below means a
      // row was duplicated.
      ++seen[row.id];
      const auto it = model_.find(row.id);
      ASSERT_NE(it, model_.end()) << when << ": unknown id " << row.id;
      EXPECT_EQ(row.titel, it->second.titel) << when;
      EXPECT_EQ(row.zahl, it->second.zahl) << when;
      std::vector<uint8_t> text;
      // Field 2 is the Memo: Titel is 0 and Zahl is 1. A row whose model text is empty must read
      // back no bytes.
      m.ReadBLOBValue(text, 2, p);
      EXPECT_EQ(std::string(text.begin(), text.end()), it->second.text) << when << " id " << row.id;
    }
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << when << ": id " << id;
    // Index arrays are brought up to date before being checked; sorted, each must be exactly
    // 0..n-1, so with three records {2, 0, 1} passes while {2, 2, 1} fails.
    m.Indexes().UpdateAllIndexes();
    for (int32_t i = 0; i < m.Indexes().Count(); ++i) {
      std::vector<int32_t> a = m.Indexes().Array(i);
      std::sort(a.begin(), a.end());
      for (size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ(a[k], static_cast<int32_t>(k)) << when << " index " << i;
    }
    // The record-ID index is in RecordID order.
    const std::vector<int32_t>& by_id = m.Indexes().Array(0);
    // A strict less-than also catches two slots carrying the same RecordID.
    for (size_t k = 1; k < by_id.size(); ++k)
      EXPECT_LT(ReadSample(m, by_id[k - 1]).id, ReadSample(m, by_id[k]).id) << when;
    EXPECT_TRUE(m.BLOBs()->CheckConsistency().empty()) << when;
  }

  int32_t PhysOf(int32_t id) {
    // A linear scan, because deletes move the last record into the freed slot and a row's slot
    // changes; -1 when no slot carries the id.
    for (int32_t p = 0; p < manager_->RecordCount(); ++p)
      if (ReadSample(*manager_, p).id == id) return p;
    return -1;
  }

  std::string container_;
  TAbstractPlainFileSystem* store_ = nullptr;
  std::unique_ptr<TSimpleDatabaseStore> cdb_;
  std::map<int32_t, ModelRow> model_;
  // The test clock's starting value; only the loop advances it.
  uint64_t now_ = 5000000;
};

TEST_F(PropertyTest, RandomChangesMatchTheModel) {
  container_ = dir_ + "/prop.edb";
  // The container is created once, the encrypted and compressed table is made inside it, and the
  // handle is released before OpenContainerTable takes a new one.
  ASSERT_TRUE(TPFSManager::Instance().CreateDatabase(container_, "haupt", dfmCompact, false));
  {
    bool read_only = false;
    TAbstractPlainFileSystem* store = TPFSManager::Instance().GetPFSHandle(
        container_, "haupt", dfmCompact, false, read_only, kStoreKindContainer);
    ASSERT_NE(store, nullptr);
    TSimpleDatabaseStore db(container_, store);
    TCreateTableOptions options;
    options.encrypted = true;
    options.password = kPassword;
    options.blob_compression = 1;
    Create("prop", options, true, &db);
    TPFSManager::Instance().ReleasePFSHandle(container_);
  }
  OpenContainerTable();

  std::mt19937 rng(20261212);
  auto random_text = [&rng](size_t max_len) {
    std::string s(rng() % (max_len + 1), ' ');
    for (char& c : s) c = static_cast<char>('a' + rng() % 26);
    return s;
  };
  // IDs only count up, so a deleted ID never comes back and model keys stay unique.
  int32_t next_id = 1;
  for (int step = 0; step < 600; ++step) {
    const uint32_t op = rng() % 100;
    now_ += rng() % 400;  // the log becomes due now and then
    // op 0 to 44 adds, 45 to 69 updates, 70 to 94 deletes, 95 and 96 flush, 97 to 99 reopen; an
    // empty model forces an add, so the other branches always find a row to pick.
    if (op < 45 || model_.empty()) {
      ModelRow row{random_text(12), static_cast<int32_t>(rng() % 1000), random_text(700)};
      const int32_t id = next_id++;
      // The second argument picks, by rng() % 3, the index in whose order the returned position is
      // counted; the test ignores that position.
      manager_->AddRecord(SampleRecord(*manager_, id, row.titel, row.zahl),
                          static_cast<int32_t>(rng() % 3));
      // An empty text writes no BLOB value; a new record always takes the last slot, RecordCount()
      // - 1.
      if (!row.text.empty()) {
        const std::string& t = row.text;
        manager_->WriteBLOBValue(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size()), 2,
            manager_->RecordCount() - 1);
      }
      model_[id] = row;
    } else if (op < 70) {
      auto it = std::next(model_.begin(), static_cast<long>(rng() % model_.size()));
      const int32_t phys = PhysOf(it->first);
      ASSERT_GE(phys, 0);
      it->second.titel = random_text(12);
      it->second.zahl = static_cast<int32_t>(rng() % 1000);
      manager_->UpdateRecord(SampleRecord(*manager_, it->first, it->second.titel, it->second.zahl),
                             static_cast<int32_t>(rng() % 3), phys);
      if (rng() % 2 == 0) {
        // Only every other update replaces the Memo, so updates with and without a new BLOB value
        // both occur.
        it->second.text = random_text(1500);
        const std::string& t = it->second.text;
        manager_->WriteBLOBValue(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size()), 2,
            phys);
      }
    } else if (op < 95) {
      auto it = std::next(model_.begin(), static_cast<long>(rng() % model_.size()));
      const int32_t phys = PhysOf(it->first);
      ASSERT_GE(phys, 0);
      // The slot is looked up again each time since an earlier delete may have moved this row.
      manager_->aaDeleteRecord(static_cast<int32_t>(rng() % 3), phys);
      model_.erase(it);
    } else if (op < 97) {
      // Writes only the logs that are due by now_; a log not yet due stays pending.
      FlushDueDataManagers();
    } else {
      CloseContainerTable();
      OpenContainerTable();
      ExpectMatchesModel("reopen at step " + std::to_string(step));
    }
    if (step % 50 == 0) ExpectMatchesModel("step " + std::to_string(step));
    // A failed ASSERT inside a helper only leaves the helper, so the loop stops here instead of
    // running on against a broken table.
    if (HasFatalFailure()) return;
  }
  // A last close and reopen makes sure the final state is read from the container and not from the
  // open manager.
  CloseContainerTable();
  OpenContainerTable();
  ExpectMatchesModel("final reopen");
  CloseContainerTable();
}

}  // namespace
}  // namespace hv::testing
