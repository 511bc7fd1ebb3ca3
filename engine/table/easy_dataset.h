// TEasyDataset: the cursor over one stored table (the storage behind TEasyTable and the
// query dataset).
//
// A TEasyDataset is a TDataSet (dataset.h: states, navigation, fields, events, bookmarks,
// Locate, master-detail, views) whose records live in a table of a database, reached
// through the table's shared storage manager (TEasyDataManager). Several datasets may be
// open on one table at once, each with its own order, filter, range, master link and
// cursor; a change posted through one shows in the others at their next call (each keeps
// a copy of the table's ChangeCounter and rebuilds its list lazily when it moved).
//
//   TEasyTable cheat;                     // easy_table.h
//   cheat.SetDatabaseStore(&database);    // or DatabaseName/DatabaseFileName + session
//   cheat.SetTableName("cheat");
//   cheat.SetIndexFieldNames("Titel");    // order by the automatic index "@Titel"
//   cheat.Open();
//   if (cheat.Locate("ID", 42)) { cheat.Edit(); cheat.FieldByName("wieoft").SetAsInteger(7);
//                                 cheat.Post(); }
//
// ---- Fields ----
// Opening fills FieldDefs() and IndexDefs() from the table's headers. The fields are the
// stored fields in header order; a table created with an AutoInc field also shows its
// record ID as the first field (type AutoInc, named after it: "ID"), readable and
// writable (a new record takes the written value as its RecordID, or LastAutoInc + 1).
// A table without one hides its record ID. String fields report their declared size
// (characters without terminator); writing cuts longer text. An empty String or
// WideString, a Date of day 0 or less and a DateTime of day part 0 are NULL. BLOB fields
// (Blob, Memo, Graphic, FmtMemo) are loaded only when read (TField::Value, AsString,
// CreateBlobStream, LoadFromFile/SaveToFile) and written on Post.
//
// ---- Order, visible list, positions ----
// The order is the index named by IndexName, else the first index whose leading key fields
// are IndexFieldNames (";"-separated; for text fields only case-sensitive indexes
// count), else the record-ID index (insertion order of IDs). The visible list holds the
// records of that index that pass the master condition, the range, and — with Filtered —
// the Filter text; RecordCount() is its length. Unknown names raise on Open
// ("TEasyDataSet.InternalOpen - Invalid index name '<name>'", "... Invalid index field
// names '<list>'"); on an open dataset "Error in TEasyDataSet.OpenIndex - index \"<name>\"
// not found!" / "Index for fields \"<list>\" does not exist." with the old order kept.
// Changing the order keeps the current record current.
//
// ---- Posting ----
// Post checks Required fields ("Field '<name>' must have a value"), then every unique or
// primary index: a record with an equal key and another RecordID raises EDatabaseError
// "TEasyDataSet.InternalPost - key violation.\r\nTable name = \"<table>\".\r\nUnique index
// name = \"<index>\"." (re-posting an unchanged record passes; a clash on the record-ID
// index while inserting gives the new record LastAutoInc + 1 instead). Edit writes only
// the fields assigned since Edit, so a concurrent change of other fields through another
// dataset survives. A failed post changes nothing (BLOB values written before the failure
// excepted).
//
// ---- Closed table ----
// On a closed dataset RecordCount, RecNo, SetRecNo and navigation raise std::runtime_error
// "Error in TEasyDataSet.GetRecordCount - no table was opened." (GetRecNo, SetRecNo,
// GetRecord likewise).
//
// ---- Locate ----
// Locate and Lookup use an index whose first key field is the searched field (for text
// with loCaseInsensitive a case-insensitive one, else a case-sensitive one); with several
// key fields the indexed field with the fewest matches is searched and the others are
// tested. Without such an index the visible list is scanned. The match chosen is the
// first in the current order among the visible records. Locate changes no state (see
// dataset.h): in edit state the edit buffer is re-read from the located record.
//
// ---- Ranges ----
// SetRangeStart()/SetRangeEnd() enter set-key state on the range buffers (assign the
// current index's key fields), ApplyRange() limits the visible list to the keys between
// them (over the leading assigned fields; KeyExclusive per buffer), CancelRange() drops
// it; both move to the first record. SetRange(start, end) does all of it at once.
//
// ---- Master-detail ----
// The detail key fields are the current index's leading key fields (one per master field);
// the link is active when the master is open and each master field's type equals the
// detail key field's type, or both are numeric. The visible list is then the index run
// whose key equals the master's values (NULL master value: NULL keys), found by key search.
//
// ---- Index-building progress ----
// OnBuildIndexesProgress(sender, percent, start, finish) hears every index sort of the
// open table (start with 0, finish with 100). The application shows its "Building
// indexes..." dialog from it; the engine shows nothing.
//
// ---- Locks ----
// Every storage step of an operation holds the engine lock of the dataset's session
// (easy_session.h), then the table manager's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/data_manager.h"
#include "engine/table/dataset.h"
#include "engine/table/easy_session.h"
#include "engine/table/record_condition.h"
#include "engine/table/search_parser.h"

namespace hv {

class TEasyDataset;

// Index-building progress: percent done, first report, last report.
using TBuildIndexesProgressEvent =
    std::function<void(TEasyDataset& sender, int percent, bool start, bool finish)>;

class TEasyDataset : public TDataSet, public TDataManagerClient, public TEasyDatabaseClient {
 public:
  explicit TEasyDataset(std::string name = {});
  ~TEasyDataset() override;

  // ---- Where the table lives ----
  // Normally the dataset's TEasySession (SessionName, "" = Default) finds its database by
  // DatabaseName (or, without one, an unnamed database with the same DatabaseFileName),
  // making a temporary one when none exists (easy_session.h); the database is counted
  // while the dataset is open and closing the database closes the dataset. Changing these
  // closes the dataset.
  // SetDatabaseStore instead names a store directly (tools and tests; the caller keeps it
  // alive while the dataset is open); the Default session's lock is used then.
  void SetDatabaseStore(TDatabaseStore* store);
  TDatabaseStore* DatabaseStore() const { return store_; }
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string name);
  const std::string& DatabaseFileName() const { return database_file_name_; }
  void SetDatabaseFileName(std::string name);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(std::string name);

  // ---- Settings (TDataManagerClient) ----
  bool InMemory() const override { return in_memory_; }
  // On an open dataset leaving memory mode saves the in-memory table first; the dataset
  // is reopened.
  void SetInMemory(bool in_memory);
  bool Temporary() const override { return temporary_; }
  void SetTemporary(bool temporary);
  bool ReadOnly() const override { return TDataSet::ReadOnly(); }
  // Closes an open dataset (as TDataSet::SetReadOnly); while opening, the storage manager
  // reports a table that can only be read through it.
  void SetReadOnly(bool read_only) override;
  std::string Password() const override { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  bool CacheEnabled() const override { return cache_enabled_; }
  void SetCacheEnabled(bool enabled) { cache_enabled_ = enabled; }
  // While open: the table's stored values; assignments are ignored then.
  int32_t BLOBBlockSize() const override;
  void SetBLOBBlockSize(int32_t size);
  uint8_t BLOBCompression() const;
  void SetBLOBCompression(uint8_t level);
  bool Encrypted() const;
  void SetEncrypted(bool encrypted);
  bool AutoIndexes() const { return auto_indexes_; }
  bool WantsAutomaticIndexes() const override { return auto_indexes_; }
  void SetAutoIndexes(bool on) { auto_indexes_ = on; }
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool on) { exclusive_ = on; }
  bool BDELikeFilter() const { return bde_like_filter_; }
  void SetBDELikeFilter(bool on) { bde_like_filter_ = on; }
  // "6.40 " (with the trailing blank).
  static std::string CurrentVersion() { return "6.40 "; }

  TBuildIndexesProgressEvent OnBuildIndexesProgress;
  void BuildIndexesProgress(int32_t percent, bool start, bool finish) override;
  // The database closes: the dataset closes (TEasyDatabaseClient).
  void CloseByDatabase() override { Close(); }
  // The session whose engine lock the dataset's operations take.
  TEasySession& EngineSession() const;
  // The database while open through a session (nullptr otherwise).
  TEasyDatabase* Database() const { return database_; }

  // ---- Order ----
  const std::string& IndexName() const { return index_name_; }
  // Clears IndexFieldNames. On an open dataset the list is reordered.
  void SetIndexName(std::string name);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // Clears IndexName. On an open dataset the list is reordered.
  void SetIndexFieldNames(std::string names);
  // Number of the current index in the table's index list (0: record-ID index).
  int CurrentIndexNo() const { return index_no_; }
  // Field names of the current index's key fields, in key order.
  std::vector<std::string> IndexKeyFieldNames() const;
  // Field of the current index's key field `index` (0-based); raises
  // "Error in TEasyDataSet.GetIndexField - invalid index, index = <i>." outside.
  TField& IndexFields(int index) const;
  int IndexFieldCount() const;

  // ---- Ranges ----
  void SetRangeStart() { EnterSetKey(kRangeStartKey, false); }
  void SetRangeEnd() { EnterSetKey(kRangeEndKey, false); }
  void EditRangeStart() { EnterSetKey(kRangeStartKey, true); }
  void EditRangeEnd() { EnterSetKey(kRangeEndKey, true); }
  // Exclusive flag of the key buffer set-key state edits now (search key, start, end).
  bool KeyExclusive() const { return key_exclusive_[CurrentKeyBuffer()]; }
  void SetKeyExclusive(bool on) { key_exclusive_[CurrentKeyBuffer()] = on; }
  void ApplyRange();
  void CancelRange();
  // Start and end values for the current index's leading key fields, then ApplyRange.
  void SetRange(const std::vector<TETblValue>& start, const std::vector<TETblValue>& end);
  bool RangeActive() const { return range_active_; }

  // ---- Filter language ----
  // With Filtered, the visible list holds the records that meet Filter (search_parser.h;
  // FilterOptions foCaseInsensitive / foNoPartialCompare). A condition on a field that
  // leads an ascending index (for text: one whose case rule fits the options) is answered
  // through the index, others (and text compared as a prefix) record by record. A text
  // that does not parse, or names an unknown field, raises from SetFilter / SetFiltered /
  // SetFilterOptions (the text stays set; the list shows every record until it is corrected).
  //
  // Navigation to the first / last / next / prior record that passes Filter (also when
  // Filtered is off); false when there is none.
  bool FindFirst();
  bool FindLast();
  bool FindNext();
  bool FindPrior();

  // ---- Storage access (SQL engine, benchmarks) ----
  // The storage manager while open (nullptr when closed).
  TEasyDataManager* DataManager() const { return manager_; }
  // PhysRecNo of the record at visible position `pos`.
  int32_t PhysRecNoAt(int pos);
  // The visible list (PhysRecNo values in order), rebuilt first when stale.
  const std::vector<int32_t>& VisibleList();
  // Query extras: skip the first `skip` matching records and stop after `limit` (-1 none).
  void SetSkipLimit(int32_t skip, int32_t limit);
  int32_t SkipCount() const { return skip_; }
  int32_t Limit() const { return limit_; }
  // Query extras: a record condition (record_condition.h; tested before skip and limit;
  // empty: none). The query dataset takes over a single-table statement's WHERE through it.
  // Of its key ranges the one whose index holds the fewest records limits the records
  // tested: over the current index the list is walked only there, over another index the
  // records of its range are marked and the current index walked for them.
  void SetRecordCondition(TRecordCondition condition);
  const TRecordCondition& RecordCondition() const { return record_condition_; }
  // While a record condition tests the record at `phys` (its stored bytes `record`),
  // ReadStoredValue(phys, ...) reads those bytes; an empty span ends it. For the reader of
  // a condition over another dataset on the same table.
  void SetProbeRecord(int32_t phys, std::span<const uint8_t> record) {
    scan_phys_ = record.empty() ? -1 : phys;
    scan_record_ = record;
  }
  int32_t ProbePhys() const { return scan_phys_; }
  std::span<const uint8_t> ProbeRecord() const { return scan_record_; }
  // Query extras: one visible record per distinct combination of these fields (";"-separated;
  // empty: every record), the first in the current order, tested after the conditions and
  // before skip and limit. The combinations are found through an index whose leading key
  // fields are exactly these (text fields case-sensitive), else a temporary index created
  // on them; when none can be had the list build raises ETblException 32 ("Distinct index
  // not created. FTableName = '<table>', FDistinctFields = '<fields>'."). A list holding the
  // record ID keeps every record.
  void SetDistinctFields(std::string fields);
  const std::string& DistinctFields() const { return distinct_fields_; }
  // Dataset field index of a stored field number (-1 = record ID), -1 when not shown.
  int FieldIndexOfStored(int32_t field_no) const;
  // Stored field number of a dataset field (-1 = record ID); -2 for calculated fields.
  int32_t StoredFieldNo(int field_index) const;
  // Value of field `field_index` of the record at PhysRecNo `phys` (BLOBs loaded).
  TETblValue ReadStoredValue(int32_t phys, int field_index);
  // A stored String field of `record` (a record of the table as stored, such as a record
  // condition is given): its bytes in place, as long as `record` lasts (empty for NULL).
  // False for any other field: ReadStoredValue reads it. For a condition's test, which runs
  // under the dataset's lock: takes none itself.
  bool StoredString(std::span<const uint8_t> record, int field_index, std::string_view& text) const;
  // The table name the dataset opens.
  const std::string& TableNameValue() const { return table_name_; }

 protected:
  void SetTableNameValue(std::string name);
  // The database store of an operation on a closed table (SetDatabaseStore, or the
  // session's database, opened but not counted).
  TDatabaseStore& ResolveStore();
  // The store for opening: the session's database counted for this dataset.
  TDatabaseStore& AcquireStore();
  void ReleaseStore();
  uint8_t StoreMode() const;
  // Runs `fn` with a manager for the table: this dataset's while open, else one connected
  // for the call only (its open result raised as on Open).
  void WithManager(const std::function<void(TEasyDataManager&)>& fn);
  // The OpenTable message of a connect result.
  std::string OpenErrorText(int result) const;
  // Marks the visible list stale (it is rebuilt at the next call).
  void InvalidateList() { list_stale_ = true; }
  // Refills IndexDefs from the open table and re-finds the current index by name.
  void ReloadIndexDefs();

  // TDataSet hooks.
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() override;
  int32_t InternalBookmarkAt(int pos) override;
  int InternalPositionOf(int32_t bookmark) override;
  void InternalFetch(int pos, TRecordBuffer& buf) override;
  TETblValue InternalReadField(int pos, int field_index) override;
  TETblValue InternalLoadBlob(const TRecordBuffer& buf, int field_index) override;
  void InternalLoadBlobInto(const TRecordBuffer& buf, int field_index, TETblValue& value) override;
  void InternalPrefetch(int far, int near) override;
  bool InternalReadRowField(int pos, int field_index, TETblValue& value) override;
  void InternalInitRecord(TRecordBuffer& buf) override;
  void InternalValidateWrite(const TField& field, TETblValue& value) override;
  int InternalPost(TRecordBuffer& buf, bool inserting) override;
  void InternalDelete(int pos) override;
  void InternalRefresh() override;
  void InternalMasterChanged() override;
  int InternalLocate(const std::vector<int>& fields, const std::vector<TETblValue>& values,
                     uint32_t options) override;
  std::vector<int> InternalKeyFields() override;
  std::vector<std::string> InternalDetailKeyFields() const override;
  void InternalFilterChanged() override;
  bool InternalMasterLinkValid() const override;
  [[noreturn]] void RaiseClosed(std::string_view operation) const override;

 private:
  struct TKeyBound;
  // Record `phys` as the table holds it: from the records read ahead when they hold it,
  // else from the record page cache.
  std::span<const uint8_t> RecordBytes(int32_t phys);
  // InternalReadField's work, under the lock and with the list current.
  TETblValue ReadVisibleField(int pos, int field_index);
  void EnsureList();
  // EnsureList and the PhysRecNo -> position table.
  void EnsurePositions();
  void RebuildList();
  void RebuildPositions();
  // Index number for IndexName / IndexFieldNames; raises the given messages.
  int ResolveIndex(bool opening) const;
  int IndexForFields(std::string_view list) const;
  void ReorderTo(int index_no);
  // Sets IndexName (or IndexFieldNames) and reorders an open dataset, keeping the current
  // record; on failure both keep their former values.
  void ChangeOrder(std::string value, bool by_field_names);
  // PhysRecNo of a RecordID, -1 when none.
  int32_t PhysOfRecordID(int32_t id);
  TETblValue ReadStoredField(std::span<const uint8_t> record, int field_index) const;
  void ReadStoredFieldInto(std::span<const uint8_t> record, int field_index,
                           TETblValue& value) const;  // reusing the value's buffer
  // The stored bytes of record `phys` read past the record page cache: in a block ahead when
  // rows are being read in record order, alone when the page cache does not hold it; empty
  // when it does (GetRecordPtr then).
  std::span<const uint8_t> ReadAheadRecord(int32_t phys);
  // Lower/upper bound of a key over the first `fields` key fields of index `index_no`.
  int32_t LowerBound(int32_t index_no, const TIndexKey& key, int32_t fields, bool partial);
  int32_t UpperBound(int32_t index_no, const TIndexKey& key, int32_t fields, bool partial);
  // Key of an index from dataset values of its leading key fields (nullopt: convert fails).
  bool MakeKey(int32_t index_no, const std::vector<TETblValue>& values, TIndexKey& key) const;
  bool RangeKey(int which, TIndexKey& key, int32_t& fields) const;
  bool PassesConditions(int32_t phys);
  // Per PhysRecNo the number of its distinct combination (distinct list set), and the count
  // of combinations.
  std::vector<int32_t> DistinctGroups(int32_t& group_count);
  // The index giving the distinct combinations (created when missing; raises 32).
  int32_t DistinctIndex();
  // Unique and primary indexes: raises the key violation; a clash on the record-ID index
  // of a new record (own_phys -1) gives it LastAutoInc + 1 in `writable` and `new_id`.
  void CheckUnique(std::span<const uint8_t> record, int32_t own_id, int32_t own_phys,
                   int32_t& new_id, std::span<uint8_t> writable);
  void WriteBlobs(const TRecordBuffer& buf, int32_t phys, bool inserting);
  // Switches the manager's auto-flush on after a change; the flush-if-due it runs may fail,
  // and that failure goes to store_error_ (the change stays pending).
  void RestoreAutoFlush();
  bool Find(bool forward, bool from_end);
  std::vector<uint8_t> FindMatchSet();
  // The record condition over the records in record order (1 = passes), the records read
  // in large blocks; only over those marked in `wanted` unless it is empty (blocks without
  // a marked record are not read).
  std::vector<uint8_t> ScanRecordCondition(const std::vector<uint8_t>& wanted);
  // The record condition for one record, read through the record page cache.
  bool TestRecordCondition(int32_t phys, std::vector<uint8_t>& copy);
  // Of the record condition's key ranges, the one whose index holds the fewest records:
  // the index and the positions [lo, hi) of the records the range admits; index -1: none.
  struct TKeyNarrowing {
    int32_t index_no = -1;
    int32_t lo = 0;
    int32_t hi = 0;
  };
  TKeyNarrowing NarrowestKeyRange();
  // Positions [lo, hi) of index `index_no` (first key field: stored field `field_no` of
  // type `type`) holding the records `range` admits; false when its values give no key.
  bool KeyRangePositions(int32_t index_no, int32_t field_no, TFieldType type,
                         const TRecordKeyRange& range, int32_t& lo, int32_t& hi);
  // Parses and binds `text` into `parser` (kept while text and options stay the same).
  void PrepareFilter(TSearchParser& parser, std::string& parsed_text, uint32_t& bound_options,
                     const std::string& text, uint32_t options);
  // One byte per PhysRecNo: 1 for the records meeting the bound expression.
  std::vector<uint8_t> EvaluateFilter(const TSearchParser& parser);
  // Records (ascending PhysRecNo) answering `use` through an index; false without one.
  bool IndexAnswer(const TSearchIndexUse& use, std::vector<int32_t>& out);

  // settings
  TDatabaseStore* store_ = nullptr;
  TEasyDatabase* database_ = nullptr;
  std::string table_name_;
  std::string database_name_;
  std::string database_file_name_;
  std::string session_name_;
  bool in_memory_ = false;
  bool temporary_ = false;
  std::string password_;
  bool cache_enabled_ = true;
  int32_t blob_block_size_ = kDefaultBLOBBlockSize;
  uint8_t blob_compression_ = 0;
  bool encrypted_ = false;
  bool auto_indexes_ = true;
  bool exclusive_ = false;
  bool bde_like_filter_ = false;
  std::string index_name_;
  std::string index_field_names_;
  bool opening_ = false;

  // cursor state
  TEasyDataManager* manager_ = nullptr;
  int index_no_ = 0;
  std::string current_index_name_;
  std::vector<int32_t> storage_field_;  // per dataset field: stored field number, -1 ID, -2 calc
  std::vector<int32_t> visible_;        // PhysRecNo in order
  std::vector<int32_t> position_of_;    // per PhysRecNo: position in visible_, -1
  bool positions_stale_ = true;
  bool list_stale_ = true;
  int32_t list_counter_ = 0;
  std::array<bool, 3> key_exclusive_{};
  bool range_active_ = false;
  std::vector<TETblValue> range_start_, range_end_;
  bool range_start_exclusive_ = false, range_end_exclusive_ = false;
  int32_t skip_ = 0;
  int32_t limit_ = -1;
  TRecordCondition record_condition_;
  // While the record condition runs over the table in record order: the record it looks
  // at, read in a block past the record page cache (ReadStoredValue takes its values here).
  int32_t scan_phys_ = -1;
  // The record ID and PhysRecNo of the record fetched last (a hint for PhysOfRecordID).
  int32_t fetched_id_ = 0;
  int32_t fetched_phys_ = -1;
  std::span<const uint8_t> scan_record_;
  // Records read ahead (see ReadAheadRecord): valid for this manager while its
  // ChangeCounter stays what it was when they were read.
  struct TReadAhead {
    const TEasyDataManager* manager = nullptr;
    int32_t counter = 0;
    int32_t first = 0;
    int32_t count = 0;
    int32_t last_phys = -2;  // the record asked for last
    int32_t run = 0;         // how many asks in a row took the next record
    int32_t rising = 0;      // how many asks in a row took a later record
    std::vector<uint8_t> bytes;
  } read_ahead_;
  std::string distinct_fields_;
  TSearchParser filter_parser_;
  std::string filter_text_;
  uint32_t filter_bound_options_ = 0;
  TSearchParser find_parser_;
  std::string find_text_;
  uint32_t find_bound_options_ = 0;
};

// Holds a dataset's engine lock (its session's) and its table lock (the storage
// manager's, when open) for a scope.
class TEasyDatasetLock {
 public:
  explicit TEasyDatasetLock(const TEasyDataset& dataset)
      : session_(dataset.EngineSession()), manager_(dataset.DataManager()) {
    if (manager_ != nullptr) manager_->Lock();
  }
  ~TEasyDatasetLock() {
    if (manager_ != nullptr) manager_->Unlock();
  }
  TEasyDatasetLock(const TEasyDatasetLock&) = delete;
  TEasyDatasetLock& operator=(const TEasyDatasetLock&) = delete;

 private:
  TEasySessionLock session_;
  TEasyDataManager* manager_;
};

}  // namespace hv
