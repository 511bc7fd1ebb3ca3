// TEasyDataManager: the storage manager of one table.
//
// A table is four files in a database's file store: <table>.dat (table header, field
// headers, records), <table>.idx (indexes), and for tables with BLOB fields <table>.bif
// and <table>.bdf (BLOB headers and data). One manager exists per table name (ignoring
// case) and database path (exact); every dataset of the process that opens the table
// shares it:
//
//   TEasyDataManager* m = aaGetDataManager("cheat", &database);
//   if (int rc = m->ConnectDataset(dataset); rc != 0) { aaReleaseDataManager(m); ... }
//   ...
//   aaDisconnectDataset(m, dataset);  // the last one closes the table and frees m
//
// Records are stored back to back after the headers (TRecordLayout); PhysRecNo runs from 0
// to RecordCount - 1 at all times: a deletion moves the last record into the freed slot.
// Records are cached in pages (TaaRecordsArray, kept decrypted) and written through the
// write-behind log (TaaBufferLogArray, encrypted copies), which is flushed when due: after
// each change while auto-flush is on, and by FlushDueDataManagers, which the application
// calls from a timer so that a change reaches the files within two seconds even when no
// further change follows.
//
// Open results: 0 success, 255 the table does not exist, 252 files missing or locked, 251
// BLOB headers corrupted, 253 invalid password, 254 no password. Other failures raise
// std::runtime_error with the engine's messages; files that are there but cannot be read
// whole (a damaged page, a file cut short) raise the table's read error (ETableReadError,
// table_read_error.h), as every later read of a record or BLOB value does: a record is
// never made up of zeros.
//
// Locks: each manager has a re-entrant lock that every public operation holds; the
// process-wide list of managers has its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/cipher.h"
#include "engine/table/blob_store.h"
#include "engine/table/buffer_log.h"
#include "engine/table/index_list.h"
#include "engine/table/record_file_cache.h"
#include "engine/table/record_layout.h"
#include "engine/table/records_array.h"
#include "engine/table/table_header.h"

namespace hv {

class TAbstractFile;
class TAbstractPlainFileSystem;
class TMemoryPlainFileSystem;
class TTemporaryPlainFileSystem;

// File store modes of a table.
inline constexpr uint8_t kFileStoreDatabase = 0;   // the database's own store
inline constexpr uint8_t kFileStoreMemory = 3;     // memory files (saved on request)
inline constexpr uint8_t kFileStoreTemporary = 4;  // temporary files

// Results of OpenTable and ConnectDataset.
inline constexpr int kOpenTableOK = 0;
inline constexpr int kOpenBLOBHeadersCorrupted = 251;
inline constexpr int kOpenFilesMissing = 252;
inline constexpr int kOpenInvalidPassword = 253;
inline constexpr int kOpenNoPassword = 254;
inline constexpr int kOpenTableMissing = 255;

// What a table manager needs of its database (the database manager provides it).
class TDatabaseStore {
 public:
  virtual ~TDatabaseStore() = default;
  // The path managers are shared by (compared exactly).
  virtual const std::string& DatabasePath() const = 0;
  // The store of a file store mode (kFileStoreDatabase, kFileStoreMemory,
  // kFileStoreTemporary); nullptr when there is none.
  virtual TAbstractPlainFileSystem* GetFileStore(uint8_t mode) = 0;
};

// A database over a store the caller owns (a directory, a container or memory), with a
// memory store and a temporary directory made when first asked for.
class TSimpleDatabaseStore : public TDatabaseStore {
 public:
  TSimpleDatabaseStore(std::string path, TAbstractPlainFileSystem* own);
  ~TSimpleDatabaseStore() override;
  const std::string& DatabasePath() const override { return path_; }
  TAbstractPlainFileSystem* GetFileStore(uint8_t mode) override;

 private:
  std::string path_;
  TAbstractPlainFileSystem* own_;
  std::unique_ptr<TMemoryPlainFileSystem> memory_;
  std::string temp_dir_;
  std::unique_ptr<TTemporaryPlainFileSystem> temporary_;
};

// What a table manager needs of a dataset connected to it (the dataset provides it).
class TDataManagerClient {
 public:
  virtual ~TDataManagerClient() = default;
  virtual bool InMemory() const = 0;
  virtual bool Temporary() const = 0;
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool read_only) = 0;
  virtual std::string Password() const = 0;         // UTF-8
  virtual int32_t CacheSize() const { return -1; }  // -1: the default (1000)
  virtual bool CacheEnabled() const { return true; }
  virtual int32_t BLOBBlockSize() const { return kDefaultBLOBBlockSize; }
  // Index sorting progress (TBuildIndexesProgressEvent).
  virtual void BuildIndexesProgress(int32_t /*percent*/, bool /*start*/, bool /*finish*/) {}
  // Whether the per-field automatic indexes are made again when the index file holds no
  // index at all (lost or unreadable), so a table keeps the orders its programs open it by.
  virtual bool WantsAutomaticIndexes() const { return false; }
};

// A client with plain settings (tools and tests).
struct TDataManagerClientSettings : TDataManagerClient {
  bool in_memory = false;
  bool temporary = false;
  bool read_only = false;
  std::string password;
  int32_t cache_size = -1;
  bool cache_enabled = true;

  bool InMemory() const override { return in_memory; }
  bool Temporary() const override { return temporary; }
  bool ReadOnly() const override { return read_only; }
  void SetReadOnly(bool value) override { read_only = value; }
  std::string Password() const override { return password; }
  int32_t CacheSize() const override { return cache_size; }
  bool CacheEnabled() const override { return cache_enabled; }
};

// Table properties given when a table is created.
struct TCreateTableOptions {
  int32_t cache_size = -1;
  bool auto_indexes = true;
  uint8_t blob_compression = 0;  // TCompressionLevel
  int32_t blob_block_size = kDefaultBLOBBlockSize;
  bool encrypted = false;
  std::string password;                     // UTF-8
  uint8_t store_mode = kFileStoreDatabase;  // when no dataset is connected
};

class TEasyDataManager : public TIndexRecordSource, private TBLOBWriteLog {
 public:
  // Use aaGetDataManager; public for std::make_unique.
  TEasyDataManager(std::string table_name, TDatabaseStore& database);
  ~TEasyDataManager() override;
  TEasyDataManager(const TEasyDataManager&) = delete;
  TEasyDataManager& operator=(const TEasyDataManager&) = delete;

  // ---- the re-entrant lock
  void Lock();
  void Unlock();
  // Takes the lock when no other thread holds it.
  bool TryLock();
  // BasicLockable, for std::lock_guard.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  int LockDepth() const { return lock_depth_; }

  // ---- datasets
  // 0 or an open result; raises the mode and password messages.
  int ConnectDataset(TDataManagerClient& dataset);
  // Removes the dataset; the last one closes the table. True when none is left.
  bool DisconnectDataset(TDataManagerClient& dataset);
  size_t DatasetCount() const { return datasets_.size(); }
  // 0 (the database's store), 3 (memory) or 4 (temporary) for the connected datasets.
  uint8_t DetectFileStoreMode() const;

  // ---- the table
  // Opens the files; false when <table>.dat does not exist (not creating).
  bool OpenFiles(bool create);
  void CloseFiles();
  int OpenTable();
  void CloseTable();
  // Creates the four files (headers, empty BLOB image, automatic and defined indexes) and
  // closes the table again.
  void CreateTable(std::span<const TFieldDef> fields, std::span<const TIndexDef> indexes,
                   const TCreateTableOptions& options);
  void DeleteTable();
  void RenameTable(std::string_view new_name);
  // Copies an in-memory table to the database's own store.
  void SaveTable();
  bool TableExists();

  void SaveTableHeaders();
  // Sets the table's last AutoInc value (the next new record gets value + 1) and counts a
  // change; written with the header at the next flush.
  void SetLastAutoInc(int32_t value);
  // Writes the table out: log, BLOB image, header, file length, file flushes.
  //
  // A write that fails raises the file layer's message and leaves the change pending: the
  // log keeps the entries not written and the header stays dirty, so that a later flush,
  // once writing works again, still stores it (the close of the table is the last try).
  void FlushBuffers();
  // The same without the files' own flushes: what a statement writes before it reports
  // success. Does nothing when no change is pending.
  void WriteChanges();
  // The flush-if-due rule (see TaaBufferLogArray), extended: a header change that wrote
  // nothing to the log (the deletion of the last record) is due after 1000 ms as well.
  // True when it flushed.
  bool FlushIfDue();
  // FlushIfDue and then the files' own flushes, when anything was due; does nothing while
  // another thread holds the manager's lock.
  bool FlushIfDueToDisk();
  bool AutoFlush() const { return auto_flush_; }
  // Multi-record operations switch auto-flush off; switching it on runs a flush-if-due.
  void SetAutoFlush(bool on);
  // For a batch with auto-flush off: writes the log's entries out once it holds as many as
  // a flush-if-due allows, so that a long batch does not keep every record in memory. The
  // headers are saved when auto-flush is switched on again.
  void FlushFullLog();

  // ---- records (buffers of RecSize bytes in clear; the position results are positions in
  // index `current_index`)
  int32_t AddRecord(std::span<const uint8_t> record, int32_t current_index);
  // AddRecord for a bulk copy (a query result being written): the indexes may take the
  // record only when next used (TIndexList::RecordAppended), so no position is returned.
  // The caller checks unique keys itself.
  void AppendRecord(std::span<const uint8_t> record, int32_t current_index);
  int32_t UpdateRecord(std::span<const uint8_t> record, int32_t current_index, int32_t phys);
  int32_t aaDeleteRecord(int32_t current_index, int32_t phys);
  // Deletes every record (and its BLOB values) in one pass, linear in the table's size;
  // the indexes are left empty. One change of ChangeCounter.
  void DeleteAllRecords();
  // The cached record (decrypted); valid until the next record operation.
  std::span<uint8_t> GetRecordPtr(int32_t phys);
  // Whether GetRecordPtr(phys) finds the record in the record page cache as it is.
  bool HoldsRecord(int32_t phys);
  // Copies records first .. first + count - 1 (clamped to the table) into `out`, decrypted
  // and as GetRecordPtr gives them, reading the records area in one run without the record
  // page cache; for scans in record order. Returns the number of records copied.
  int32_t ReadRecords(int32_t first, int32_t count, std::vector<uint8_t>& out);
  // The same for a scan that only reads, from first on, as many as come at once: in place
  // in the records file cache when the records are stored as they read (no log entries, no
  // encryption), else copied into `out`. In place, they stay valid while a ScanPin is held
  // and nothing writes records. Empty past the last record.
  std::span<const uint8_t> ScanRecords(int32_t first, int32_t count, std::vector<uint8_t>& out);
  // Pins (true) or unpins the records file cache for ScanRecords (pins nest).
  void ScanPin(bool on);
  void LockRecordPage(int32_t phys);
  void UnlockRecordPage(int32_t phys);
  // A zeroed record with every field NULL and RecordID `id`.
  std::vector<uint8_t> NewRecordBuffer(int32_t id) const;

  // ---- BLOB values (tables with BLOB fields)
  void ReadBLOBValue(std::vector<uint8_t>& stream, int32_t field_no, int32_t phys);
  // Hints that the record or the BLOB value is read soon (see TDataSet::InternalPrefetch).
  void PrefetchRecord(int32_t phys);
  void PrefetchBLOBValue(int32_t field_no, int32_t phys, int step);  // see TBLOBStore
  void WriteBLOBValue(std::span<const uint8_t> stream, int32_t field_no, int32_t phys);
  void DeleteBLOBValue(int32_t field_no, int32_t phys);
  TBLOBStore* BLOBs() { return blobs_.get(); }

  // ---- fields, encryption
  // Field number of a name (ignoring case): -1 for the record ID; -2 when unknown (or the
  // "field not found" message when `raise`).
  int InternalGetFieldNo(std::string_view name, bool raise) const;
  // CRC32Text of the data part.
  std::string CountBufferCrc(std::span<const uint8_t> record) const;
  // Encrypts (CRC into RecordCRC, then the data part) or decrypts and checks a record.
  void ChangeBufferEncryption(std::span<uint8_t> record, bool encrypt) const;
  // The password test of an opening: 0, kOpenNoPassword or kOpenInvalidPassword.
  int CheckPassword();

  // ---- state
  const std::string& TableName() const { return table_name_; }
  TDatabaseStore& Database() const { return database_; }
  const TTableHeaders& Headers() const { return headers_; }
  const TableHeaderType& Header() const { return headers_.header; }
  const TRecordLayout& Layout() const { return *layout_; }
  int32_t RecordCount() const { return headers_.header.RecordCount; }
  bool Opened() const { return opened_; }
  bool ReadOnly() const { return read_only_; }
  bool Encrypted() const { return headers_.header.Encrypted != 0; }
  bool HasBLOBFields() const { return has_blobs_; }
  uint8_t FileStoreMode() const { return store_mode_; }
  TIndexList& Indexes() { return *indexes_; }
  size_t PendingWrites() const { return log_ ? log_->Count() : 0; }
  TAbstractFile* DatFile() const { return dat_; }
  TAbstractFile* IdxFile() const { return idx_; }
  // True when the log or the header holds changes not yet written.
  bool HasPendingChanges() const;

  // ---- settings for tests and tools
  void SetTickSource(std::function<uint64_t()> ticks);
  void SetAvailableMemory(uint64_t bytes) { available_memory_ = bytes; }

  // ---- TIndexRecordSource
  const TTableHeaders& IndexTableHeaders() const override { return headers_; }
  void ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) override;
  // In blocks of records past the record page cache.
  void ReadIndexKeys(int32_t first, int32_t count, std::span<const int32_t> fields, TIndexKey& key,
                     const std::function<void(int32_t, TIndexKey&)>& each) override;

 private:
  // The stored bytes of record `phys` for reading an index key (valid until the next record
  // operation).
  std::span<const uint8_t> IndexKeyRecord(int32_t phys);
  // TBLOBWriteLog
  void AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<BLOBPartType> parts) override;
  bool HasPendingWrites() const override { return log_ && !log_->Empty(); }
  void FlushPendingWrites() override;

  TAbstractPlainFileSystem* Store() const;
  std::string FileName(std::string_view extension) const {
    return table_name_ + std::string(extension);
  }
  TAbstractFile* OpenOne(TAbstractPlainFileSystem& store, std::string_view extension, bool create);
  void ResetHeader();
  void DeriveLayout();
  void CreateCache();
  void CreateLog();
  void CreateBLOBStore();
  void LoadRecords(int32_t first, int32_t count, std::span<uint8_t> out);
  void LogRecord(int32_t phys, std::span<const uint8_t> record);
  int32_t InsertRecord(std::span<const uint8_t> record, int32_t current_index, bool bulk);
  void NoteChange();
  void CutDatFile();
  // The BLOB header image, the table header and the file length (after the log).
  void WriteHeaders();
  void WriteIndexFileIfDue();
  int32_t StoredChangeCounter();
  void ConvertToCurrentTable();
  void CopyMemoryTableFromStore();
  void ReportCloseError();
  void FreeTable();

  std::string table_name_;
  TDatabaseStore& database_;
  std::recursive_mutex mutex_;
  int lock_depth_ = 0;
  std::vector<TDataManagerClient*> datasets_;

  uint8_t store_mode_ = kFileStoreDatabase;
  bool read_only_ = false;
  bool has_blobs_ = false;
  bool opened_ = false;
  bool loaded_ = false;
  std::string password_;  // UTF-8, at most 255 characters
  std::optional<TRijndaelCipher> cipher_;

  TTableHeaders headers_;
  std::unique_ptr<TRecordLayout> layout_;

  TAbstractFile* dat_ = nullptr;
  TAbstractFile* idx_ = nullptr;
  TAbstractFile* bif_ = nullptr;
  TAbstractFile* bdf_ = nullptr;
  TAbstractPlainFileSystem* files_store_ = nullptr;

  std::unique_ptr<TaaRecordsArray> cache_;
  std::unique_ptr<TRecordFileCache> file_cache_;  // what the cache's loader reads through
  std::unique_ptr<TaaBufferLogArray> log_;
  std::unique_ptr<TIndexList> indexes_;
  std::unique_ptr<TBLOBStore> blobs_;

  int32_t cache_size_ = -1;
  bool force_small_cache_ = false;
  bool automatic_indexes_wanted_ = false;
  int32_t blob_block_size_ = kDefaultBLOBBlockSize;
  bool auto_flush_ = true;
  std::function<uint64_t()> ticks_;
  uint64_t available_memory_ = 0;  // 0: ask the system
  uint64_t dirty_since_ = 0;       // tick of the first change not in the file header; 0 none
  bool dirty_ = false;
};

// Holds a manager's lock for a scope.
class TDataManagerLock {
 public:
  explicit TDataManagerLock(TEasyDataManager& m) : m_(m) { m_.Lock(); }
  ~TDataManagerLock() { m_.Unlock(); }
  TDataManagerLock(const TDataManagerLock&) = delete;
  TDataManagerLock& operator=(const TDataManagerLock&) = delete;

 private:
  TEasyDataManager& m_;
};

// The shared manager of a table: one whose table name equals `table_name` ignoring case and
// whose database path equals `database`'s exactly, else a new one. Raises
// "aaGetDataManager - nil pointer to DatabaseManager." for no database.
TEasyDataManager* aaGetDataManager(std::string_view table_name, TDatabaseStore* database);
// Frees a manager that serves no dataset (after a failed connect, or a create or delete
// done without datasets).
void aaReleaseDataManager(TEasyDataManager* manager);
// Disconnects the dataset; the last one closes the table and frees the manager.
void aaDisconnectDataset(TEasyDataManager* manager, TDataManagerClient& dataset);
size_t DataManagerCount();

// Flushes every open table whose write-behind log (or header) is due, including the files'
// own flushes; returns how many were flushed. Cheap when nothing is pending. Meant for a
// timer of the application (every 500 ms keeps a change's way to the files under 2 s).
// A flush that fails goes to the error handler, once per table until a flush of that table
// succeeds again (the timer would otherwise repeat it twice a second).
size_t FlushDueDataManagers();

// Receives errors the engine cannot raise (a close that could not flush its changes); the
// application shows them in an error box. Without a handler they go to standard error.
void SetDataManagerErrorHandler(std::function<void(const std::string&)> handler);

}  // namespace hv
