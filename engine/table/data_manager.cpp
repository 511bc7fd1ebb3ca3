/*
 * Manages one table's files in a database store for all datasets connected to it. Opening reads
 * the headers, checks the password, and builds the records cache, the BLOB store, the write-behind
 * log and the index list. Record changes update the cache and the indexes and go to the log;
 * flushing writes the log, then the BLOB and table headers, inside one store change. A
 * process-wide list under a recursive lock shares one manager per table name and database path. A
 * timer entry point flushes the managers that are due and reports a failing one once. Most
 * operations take the manager's lock, nesting as one calls another.
 */
#include "engine/table/data_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/container/compression.h"
#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/table_file.h"
#include "engine/table/crc32_text.h"
#include "engine/table/naming.h"
#include "engine/table/table_exception.h"
#include "engine/table/table_read_error.h"

namespace hv {

namespace {

constexpr std::string_view kDat = ".dat";
constexpr std::string_view kIdx = ".idx";
constexpr std::string_view kBif = ".bif";
constexpr std::string_view kBdf = ".bdf";
// Passwords are cut to this many bytes both when the table opens and when a later dataset
// connects, so the comparison sees the same prefix.
constexpr size_t kMaxPasswordLength = 255;
// Longest record a table may have; a longer one marks a damaged header.
constexpr int32_t kMaxRecordSize = 4 << 20;
constexpr const char* kSupportMail = "support@hintvault-database.com";

// Formats a table version with two decimals for the unsupported-format message.
std::string TwoDecimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The process-wide list of managers and its lock.
std::recursive_mutex& ListLock() {
  // Function-local statics are built on first use, so the list and its lock exist before any
  // manager registers.
  static std::recursive_mutex lock;
  return lock;
}
std::vector<std::unique_ptr<TEasyDataManager>>& ManagerList() {
  static std::vector<std::unique_ptr<TEasyDataManager>> list;
  return list;
}

std::function<void(const std::string&)>& ErrorHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

// Managers whose last timer flush failed and was reported (under the list lock): a table
// that keeps failing is reported once, until a flush of it succeeds again.
std::set<const TEasyDataManager*>& FailingFlushes() {
  static std::set<const TEasyDataManager*> failing;
  return failing;
}

uint32_t RandomNumber() {
  // One engine for the process, seeded once from random_device; the mutex serialises the draws.
  static std::mt19937 engine{std::random_device{}()};
  static std::mutex lock;
  std::lock_guard guard(lock);
  return engine();
}

}  // namespace

// ------------------------------------------------------------------ TSimpleDatabaseStore

TSimpleDatabaseStore::TSimpleDatabaseStore(std::string path, TAbstractPlainFileSystem* own)
    : path_(std::move(path)), own_(own) {}

// The temporary store is destroyed before its directory is removed, and errors from the removal
// are ignored.
TSimpleDatabaseStore::~TSimpleDatabaseStore() {
  temporary_.reset();
  if (!temp_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temp_dir_, ec);
  }
}

// Memory and temporary stores are created on the first request and kept; any other mode gives
// nullptr.
TAbstractPlainFileSystem* TSimpleDatabaseStore::GetFileStore(uint8_t mode) {
  switch (mode) {
    case kFileStoreDatabase:
      return own_;
    case kFileStoreMemory:
      if (!memory_) memory_ = std::make_unique<TMemoryPlainFileSystem>(path_);
      return memory_.get();
    case kFileStoreTemporary:
      if (!temporary_) {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory; on
        // failure no store is made and nullptr is returned.
        std::string pattern = (std::filesystem::temp_directory_path() / "hvtmpXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return nullptr;
        temp_dir_ = pattern;
        temporary_ = std::make_unique<TTemporaryPlainFileSystem>(temp_dir_);
      }
      return temporary_.get();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------- TEasyDataManager

TEasyDataManager::TEasyDataManager(std::string table_name, TDatabaseStore& database)
    : table_name_(std::move(table_name)), database_(database), ticks_(SteadyTickMs) {
  // Starts from a blank current-version header, so a manager that never opens still has defaults.
  ResetHeader();
}

TEasyDataManager::~TEasyDataManager() {
  try {
    // CloseFiles runs even when no table is open, releasing any file still held.
    if (opened_) CloseTable();
    CloseFiles();
  } catch (...) {
    // A destructor must not raise. CloseTable has reported changes it could not store
    // through the error handler; what else fails here leaves nothing to keep.
  }
}

void TEasyDataManager::Lock() {
  // lock_depth_ counts nested holds and changes only while the mutex is held.
  mutex_.lock();
  ++lock_depth_;
}

void TEasyDataManager::Unlock() {
  --lock_depth_;
  mutex_.unlock();
}

void TEasyDataManager::SetTickSource(std::function<uint64_t()> ticks) {
  // Taken under the lock because the cache, log and index callbacks all read ticks_ through this
  // manager.
  TDataManagerLock lock(*this);
  ticks_ = std::move(ticks);
}

// ----------------------------------------------------------------------------- datasets

uint8_t TEasyDataManager::DetectFileStoreMode() const {
  // Needs at least one registered dataset; an empty list raises.
  if (datasets_.empty()) {
    throw std::runtime_error(
        "TEasyDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = " +
        std::to_string(datasets_.size()));
  }
  size_t temporary = 0, memory = 0;
  for (const TDataManagerClient* d : datasets_) {
    if (d->Temporary()) ++temporary;
    if (d->InMemory()) ++memory;
  }
  if (temporary > 1) {
    throw std::runtime_error(
        "TEasyDataManager.DetectFileStoreMode - more then one dataset was opened in temporary "
        "mode!");
  }
  // Example: three datasets with one temporary give the temporary store, two all in memory give
  // memory, and one of two in memory raises.
  if (temporary == 1) return kFileStoreTemporary;
  if (memory == datasets_.size()) return kFileStoreMemory;
  if (memory == 0) return kFileStoreDatabase;
  throw std::runtime_error(
      "TEasyDataManager.DetectFileStoreMode - Cannot open table in both InMemory and not "
      "InMemory modes.");
}

int TEasyDataManager::ConnectDataset(TDataManagerClient& dataset) {
  TDataManagerLock lock(*this);
  // Later datasets must match the mode, store and password fixed by the first; only the read-only
  // state can change.
  if (!datasets_.empty()) {
    if (dataset.InMemory() != (store_mode_ == kFileStoreMemory)) {
      throw std::runtime_error(
          "TEasyDataManager.ConnectDataset - Cannot open dataset in both InMemory and other "
          "modes.");
    }
    if (dataset.Temporary() && store_mode_ != kFileStoreTemporary) {
      throw std::runtime_error(
          "TEasyDataManager.ConnectDataset - Cannot open dataset in both Temporary and other "
          "modes.");
    }
    if (Encrypted() && dataset.Password().substr(0, kMaxPasswordLength) != password_) {
      throw std::runtime_error("TEasyDataManager.ConnectDataset - Inavlid password for table \"" +
                               table_name_ + "\"");
    }
    datasets_.push_back(&dataset);
    // A writable dataset joining a read-only table tries to make each open file writable; the
    // table becomes writable only if all of them now are.
    if (read_only_ && !dataset.ReadOnly()) {
      // The table becomes writable when its files can be.
      bool writable = true;
      for (TAbstractFile* f : {dat_, idx_, bif_, bdf_}) {
        if (f == nullptr || !f->ReadOnly()) continue;
        try {
          f->SetReadOnly(false);
        } catch (...) {
          // Translated: a file that stays read-only keeps the table read-only (below).
        }
        // The state is read back after the attempt rather than taken from the call.
        if (f->ReadOnly()) writable = false;
      }
      if (writable) {
        read_only_ = false;
        if (indexes_) indexes_->SetReadOnly(false);
      }
    }
    // A table that stays read-only makes the new dataset read-only too.
    if (read_only_) dataset.SetReadOnly(true);
    return kOpenTableOK;
  }

  // The first dataset's settings fix the cache size, password, BLOB block size and store mode
  // before the table opens.
  datasets_.push_back(&dataset);
  try {
    cache_size_ = dataset.CacheSize();
    password_ = dataset.Password().substr(0, kMaxPasswordLength);
    force_small_cache_ = !dataset.CacheEnabled();
    automatic_indexes_wanted_ = dataset.WantsAutomaticIndexes();
    blob_block_size_ = dataset.BLOBBlockSize();
    store_mode_ = DetectFileStoreMode();
    read_only_ = dataset.ReadOnly();
    const int result = OpenTable();
    if (result != kOpenTableOK) {
      // Unregistered again on a failed open, so the next connect is handled as the first.
      datasets_.clear();
      return result;
    }
  } catch (...) {
    datasets_.clear();
    throw;
  }
  if (read_only_) dataset.SetReadOnly(true);
  return kOpenTableOK;
}

bool TEasyDataManager::DisconnectDataset(TDataManagerClient& dataset) {
  TDataManagerLock lock(*this);
  const auto it = std::find(datasets_.begin(), datasets_.end(), &dataset);
  if (it != datasets_.end()) datasets_.erase(it);
  // The last dataset to leave closes the table; the return tells the caller the manager may be
  // released.
  if (datasets_.empty() && opened_) CloseTable();
  return datasets_.empty();
}

// ---------------------------------------------------------------------------- the files

TAbstractPlainFileSystem* TEasyDataManager::Store() const {
  // Follows store_mode_, which the first connect or CreateTable set.
  return database_.GetFileStore(store_mode_);
}

TAbstractFile* TEasyDataManager::OpenOne(TAbstractPlainFileSystem& store,
                                         std::string_view extension, bool create) {
  try {
    // Any failure from the store is replaced by one message naming the file and the create and
    // read-only flags.
    return store.OpenFile(FileName(extension), create, read_only_, false);
  } catch (...) {
    throw std::runtime_error("TEasyDataManager.OpenFiles - can not open file \"" +
                             FileName(extension) + "\", bCreated = " + (create ? "1" : "0") +
                             ", ReadOnly = " + (read_only_ ? "1" : "0"));
  }
}

void TEasyDataManager::CopyMemoryTableFromStore() {
  TAbstractPlainFileSystem* memory = Store();
  TAbstractPlainFileSystem* own = database_.GetFileStore(kFileStoreDatabase);
  if (memory == nullptr || own == nullptr || memory == own) return;
  // Copies only once: a memory store that already has the data file, or a database store without
  // one, is left as it is.
  if (memory->FileExists(FileName(kDat)) || !own->FileExists(FileName(kDat))) return;
  for (std::string_view ext : {kDat, kIdx, kBif, kBdf}) {
    if (!own->FileExists(FileName(ext))) continue;
    TAbstractFile* source = own->OpenFile(FileName(ext), false, true, false);
    try {
      TAbstractFile* target = memory->OpenFile(FileName(ext), true, false, false);
      // The memory copy is opened writable with create; the source is opened read-only and closed
      // on every path.
      target->CopyFrom(*source, 0);
      memory->CloseFile(target);
    } catch (...) {
      own->CloseFile(source);
      throw;
    }
    own->CloseFile(source);
  }
}

bool TEasyDataManager::OpenFiles(bool create) {
  TDataManagerLock lock(*this);
  TAbstractPlainFileSystem* store = Store();
  if (store == nullptr) {
    throw std::runtime_error("TEasyDataManager.OpenFiles - can not open file \"" + FileName(kDat) +
                             "\", bCreated = " + (create ? "1" : "0") +
                             ", ReadOnly = " + (read_only_ ? "1" : "0"));
  }
  // A memory table is filled from the database store before the existence check, so an existing
  // table opens in memory.
  if (!create && store_mode_ == kFileStoreMemory) CopyMemoryTableFromStore();
  // A missing data file returns false, which OpenTable reports as a missing table instead of
  // raising.
  if (!create && !store->FileExists(FileName(kDat))) return false;
  files_store_ = store;
  dat_ = OpenOne(*store, kDat, create);
  // A read-only data file makes the whole table read-only from here on, so later files also open
  // read-only.
  if (dat_->ReadOnly()) read_only_ = true;
  try {
    idx_ = store->OpenFile(FileName(kIdx), create, read_only_, false);
  } catch (...) {
    // Translated: an index file that cannot be opened is made anew (a writable table) or
    // the table opens with its automatic indexes only (a read-only one).
    idx_ = nullptr;
  }
  // A writable table then gets a new index file; a read-only one goes on with idx_ null.
  if (idx_ == nullptr && !read_only_) idx_ = OpenOne(*store, kIdx, true);
  if (idx_ != nullptr && idx_->ReadOnly()) read_only_ = true;

  if (!create) {
    const int64_t size = dat_->GetSize();
    TAbstractFile* dat = dat_;
    // The reader raises the table read error at the offset where the bytes ran out, e.g. 100 of
    // 128 bytes read at offset 0 report offset 100.
    headers_ = ReadTableHeaders(
        [dat](int64_t offset, std::span<uint8_t> out) {
          dat->Seek(static_cast<int32_t>(offset), 0);
          const int32_t got = dat->Read(out);
          if (got != static_cast<int32_t>(out.size()))
            RaiseTableReadError(dat->FileName(), offset + std::max(got, 0));
        },
        size, table_name_);
    DeriveLayout();
    // Records over 4 MB (4 << 20 bytes) raise before the cache sizes anything from RecSize.
    if (layout_->RecSize() > kMaxRecordSize) {
      throw std::runtime_error("TEasyDataManager.OpenFiles - record size " +
                               std::to_string(layout_->RecSize()) + " of table \"" + table_name_ +
                               "\" is too large.");
    }
    // Bytes beyond the last record are cut off.
    if (size > layout_->FileLength(headers_.header.RecordCount) && !read_only_) CutDatFile();
    // A file shorter than its header's record count is damaged; the error reports the file's size
    // as the offset.
    if (size < layout_->FileLength(headers_.header.RecordCount))
      RaiseTableReadError(dat_->FileName(), size);
  }
  // BLOB files open on create, where CreateTable deletes them again when there are no BLOB fields,
  // or when the header has BLOB fields; either one being read-only makes the table read-only.
  if (create || has_blobs_) {
    bif_ = OpenOne(*store, kBif, create);
    bdf_ = OpenOne(*store, kBdf, create);
    if (bif_->ReadOnly() || bdf_->ReadOnly()) read_only_ = true;
  }
  return true;
}

void TEasyDataManager::CloseFiles() {
  TDataManagerLock lock(*this);
  TAbstractPlainFileSystem* store = files_store_;
  // Closed in reverse order of opening; each pointer is cleared even when its close fails.
  for (TAbstractFile** f : {&bdf_, &bif_, &idx_, &dat_}) {
    if (*f != nullptr && store != nullptr) {
      try {
        store->CloseFile(*f);
      } catch (...) {
        // Closing goes on with the other files: the table's changes were flushed (or
        // reported) before, and a file that fails to close has nothing left to give.
      }
    }
    *f = nullptr;
  }
  files_store_ = nullptr;
}

// ---------------------------------------------------------------------------- the header

void TEasyDataManager::ResetHeader() {
  // Also drops the layout and the BLOB flag, but keeps a block size set earlier.
  headers_ = TTableHeaders{};
  headers_.header.Version = kCurrentTableVersion;
  headers_.header.TableFlags = kTableFlagsNoAutoInc;
  headers_.layout = TTableHeaderLayout::kCurrent;
  layout_.reset();
  has_blobs_ = false;
  // Only a non-positive block size falls back to kDefaultBLOBBlockSize.
  if (blob_block_size_ <= 0) blob_block_size_ = kDefaultBLOBBlockSize;
}

// FieldCount is taken from the field list, so the layout and the serialized header agree.
void TEasyDataManager::DeriveLayout() {
  headers_.header.FieldCount = static_cast<int32_t>(headers_.fields.size());
  layout_ = std::make_unique<TRecordLayout>(headers_);
  has_blobs_ = layout_->HasBLOBFields();
  // The cipher is built from the password after Utf8ToAnsi; without a cipher, encrypting or
  // decrypting a record raises.
  if (Encrypted() && !password_.empty())
    cipher_.emplace(Utf8ToAnsi(password_));
  else
    cipher_.reset();
}

void TEasyDataManager::SaveTableHeaders() {
  TDataManagerLock lock(*this);
  if (dat_ == nullptr) {
    throw std::runtime_error(
        "Error in TEasyDataManager.SaveTableHeaders - pFieldHeader 0 pointer!");
  }
  headers_.header.FieldCount = static_cast<int32_t>(headers_.fields.size());
  // The whole header is rewritten at offset 0 and the dirty state cleared, so NoteChange starts a
  // new age with the next change.
  const std::vector<uint8_t> bytes = headers_.Serialize();
  dat_->Seek(0, 0);
  dat_->WriteBuffer(bytes);
  dirty_ = false;
  dirty_since_ = 0;
}

void TEasyDataManager::SetLastAutoInc(int32_t value) {
  TDataManagerLock lock(*this);
  headers_.header.LastAutoInc = value;
  // Every header change bumps ChangeCounter, which StoredChangeCounter and the index file are
  // compared against.
  ++headers_.header.ChangeCounter;
  NoteChange();
}

int32_t TEasyDataManager::StoredChangeCounter() {
  // Reads only the counter from the file, at offset 280 or 52 depending on the header layout,
  // without parsing the header.
  const int32_t at = headers_.layout == TTableHeaderLayout::kCurrent ? 280 : 52;
  uint8_t b[4] = {};
  dat_->Seek(at, 0);
  // A short read returns a value that differs from the header's, so FlushBuffers then writes the
  // header.
  if (dat_->Read(b) != 4) return headers_.header.ChangeCounter - 1;
  return ReadLE<int32_t>(b);
}

void TEasyDataManager::CutDatFile() {
  // A file already of its length is left alone: setting it again would stamp the container's
  // directory, and the close of a table that was only read would then wait for the disk.
  const auto length = static_cast<int32_t>(layout_->FileLength(headers_.header.RecordCount));
  // The length follows the header's record count, so records removed since then drop off the end
  // of the file.
  if (dat_->GetSize() != length) dat_->SetSize(length);
}

// ---------------------------------------------------------------------- cache, log, BLOBs

void TEasyDataManager::CreateCache() {
  TRecordsCacheOptions options;
  options.cache_setting = cache_size_;
  options.force_small = force_small_cache_;
  // The large layout also needs its pages to fit in a third of the memory (a table of few
  // but very long records would otherwise ask for 50 pages of them).
  const int64_t setting = cache_size_ > 0 ? cache_size_ : 1000;
  // A set available_memory_ overrides the system figure; a result of 0 leaves the size rule out.
  const uint64_t memory = available_memory_ ? available_memory_ : AvailablePhysicalMemory();
  const uint64_t large_bytes = static_cast<uint64_t>(TaaRecordsArray::kLargeSlots) *
                               static_cast<uint64_t>(setting / 3 + 1) *
                               static_cast<uint64_t>(layout_->RecSize());
  if (memory > 0 && large_bytes > memory / 3) options.force_small = true;
  options.available_memory = available_memory_;
  // The records area read through memory: up to a tenth of the available memory.
  const uint64_t budget = std::clamp<uint64_t>(memory / 10, 1 << 20, uint64_t{512} << 20);
  // A file whose content stamp matches a cache kept by an earlier FreeTable takes that cache back
  // instead of reading again.
  if (const std::optional<TFileStamp> stamp = dat_->ContentStamp()) {
    file_cache_ = TRecordFileCache::TakeRetained(*stamp, layout_->HeaderSize(), layout_->RecSize());
  }
  if (!file_cache_) {
    file_cache_ =
        std::make_unique<TRecordFileCache>(layout_->HeaderSize(), layout_->RecSize(), budget);
  }
  cache_ = std::make_unique<TaaRecordsArray>(
      layout_->RecSize(), headers_.header.RecordCount, options,
      [this](int32_t first, int32_t count, std::span<uint8_t> out) {
        LoadRecords(first, count, out);
      },
      [this] { return ticks_(); });
}

void TEasyDataManager::CreateLog() {
  // The block size comes from the BLOB store when there is one, so the log writes parts at the
  // same block boundaries.
  log_ = std::make_unique<TaaBufferLogArray>(dat_, layout_->HeaderSize(), layout_->RecSize(), bdf_,
                                             blobs_ ? blobs_->BlockSize() : blob_block_size_,
                                             [this] { return ticks_(); });
  // Each record the log writes is passed on to the file cache, so its copy of the data file stays
  // current.
  log_->SetRecordWritten([this](int32_t rec_no, std::span<const uint8_t> stored) {
    if (file_cache_) file_cache_->Written(rec_no, stored);
  });
}

void TEasyDataManager::CreateBLOBStore() {
  TBLOBStoreSettings settings;
  settings.table_name = table_name_;
  settings.table_version = headers_.header.Version;
  // A non-positive block size falls back to the default here as well.
  settings.block_size = blob_block_size_ > 0 ? blob_block_size_ : kDefaultBLOBBlockSize;
  settings.compression_level = headers_.header.BLOBCompressionLevel;
  settings.encrypted = Encrypted();
  settings.password = Utf8ToAnsi(password_);
  for (const FieldHeaderType& f : headers_.fields) settings.field_types.push_back(f.FieldType);
  // The manager itself serves as the BLOB store's write log through its AddBLOBWrite.
  blobs_ = std::make_unique<TBLOBStore>(std::move(settings), *bif_, *bdf_,
                                        static_cast<TBLOBWriteLog&>(*this));
}

void TEasyDataManager::LoadRecords(int32_t first, int32_t count, std::span<uint8_t> out) {
  const int32_t rec_size = layout_->RecSize();
  // Records only in the log are beyond the end of the file and read as zeros there.
  // Bytes the file holds but cannot give (a damaged page, an I/O error) raise the table's
  // read error: a record is never made up of zeros.
  if (file_cache_) {
    // With a file cache the read goes through it; otherwise bytes past the end of the file are
    // zero-filled and only the rest is read.
    file_cache_->Read(*dat_, first, count, out);
  } else {
    const int64_t at = layout_->RecordPosition(first);
    // Example: in a 1000-byte file, with records starting at 900 and 300 bytes wanted, 100 bytes
    // are read and 200 zeroed.
    const auto want = static_cast<size_t>(
        std::clamp<int64_t>(dat_->GetSize() - at, 0, static_cast<int64_t>(out.size())));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(want), out.end(), uint8_t{0});
    if (want > 0) {
      dat_->Seek(static_cast<int32_t>(at), 0);
      const int32_t got = dat_->Read(out.first(want));
      if (got != static_cast<int32_t>(want))
        RaiseTableReadError(dat_->FileName(), at + std::max(got, 0));
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    std::span<uint8_t> record =
        out.subspan(static_cast<size_t>(i) * rec_size, static_cast<size_t>(rec_size));
    if (log_) {
      const std::span<const uint8_t> pending = log_->FindRecord(first + i);
      // Pending log bytes replace the file bytes record by record, so a read sees writes that are
      // not yet flushed.
      if (!pending.empty()) std::copy(pending.begin(), pending.end(), record.begin());
    }
    // Log entries are stored encrypted like the file, so decryption comes after the overlay for
    // both.
    if (Encrypted()) ChangeBufferEncryption(record, false);
  }
}

void TEasyDataManager::AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<BLOBPartType> parts) {
  std::vector<TBufferLogPart> runs;
  runs.reserve(parts.size());
  // Converts the BLOB store's parts one to one into the log's runs.
  for (const BLOBPartType& p : parts) runs.push_back({p.FirstBlock, p.BlockCount});
  log_->AddBLOBWrite(std::move(blocks), std::move(runs));
  NoteChange();
  // The log may flush right away when this write makes it due.
  FlushIfDue();
}

void TEasyDataManager::FlushPendingWrites() {
  if (log_) log_->FlushBuffers();
}

// ------------------------------------------------------------------------- open, close

int TEasyDataManager::CheckPassword() {
  if (!Encrypted()) return kOpenTableOK;
  // An encrypted table opened without a password reports that instead of trying to decrypt.
  if (password_.empty()) return kOpenNoPassword;
  // A table with no records has nothing to check against and opens with any password.
  if (headers_.header.RecordCount <= 0) return kOpenTableOK;
  std::vector<uint8_t> record(static_cast<size_t>(layout_->RecSize()));
  const int64_t at = layout_->RecordPosition(0);
  dat_->Seek(static_cast<int32_t>(at), 0);
  // A record that cannot be read is a damaged file, not a wrong password.
  if (const int32_t got = dat_->Read(record); got != static_cast<int32_t>(record.size()))
    RaiseTableReadError(dat_->FileName(), at + std::max(got, 0));
  // The first record's CRC decides: a mismatch after decryption raises inside
  // ChangeBufferEncryption and counts as a wrong password.
  try {
    ChangeBufferEncryption(record, false);
  } catch (const std::exception&) {
    return kOpenInvalidPassword;
  }
  return kOpenTableOK;
}

int TEasyDataManager::OpenTable() {
  TDataManagerLock lock(*this);
  // What opening writes (an access time, a repaired BLOB count) is committed by the open.
  TStoreChange change(Store());
  ResetHeader();
  try {
    // Missing files give kOpenTableMissing, unreadable ones pass their read error on, and other
    // failures give kOpenFilesMissing.
    if (!OpenFiles(false)) {
      CloseFiles();
      return kOpenTableMissing;
    }
  } catch (const ETableReadError&) {
    // Files that are there but cannot be read are not missing: their message says so.
    CloseFiles();
    throw;
  } catch (const std::exception&) {
    CloseFiles();
    return kOpenFilesMissing;
  }
  try {
    // The password is checked before the cache loads (and decrypts) any record.
    const int password = CheckPassword();
    if (password != kOpenTableOK) {
      FreeTable();
      return password;
    }
    CreateCache();
    if (has_blobs_) {
      try {
        CreateBLOBStore();
        // BLOB headers are loaded for the header's record count; any failure here is reported as
        // corrupted BLOB headers.
        blobs_->LoadBLOBHeaders(headers_.header.RecordCount);
      } catch (const std::exception&) {
        FreeTable();
        return kOpenBLOBHeadersCorrupted;
      }
    }
    // Created after the BLOB store, so its block size matches the store's.
    CreateLog();
    indexes_ = std::make_unique<TIndexList>(*this);
    indexes_->SetReadOnly(read_only_);
    indexes_->SetAutomaticIndexesWhenNoneRead(automatic_indexes_wanted_);
    indexes_->SetTickSource([this] { return static_cast<int64_t>(ticks_()); });
    indexes_->SetIndexFile(idx_);
    // Progress for a negative index number is dropped; 0 and 100 mark the start and the end for
    // every dataset.
    indexes_->SetProgress([this](int32_t index_no, int32_t percent) {
      if (index_no < 0) return;
      for (TDataManagerClient* d : datasets_)
        d->BuildIndexesProgress(percent, percent == 0, percent == 100);
    });
    if (idx_ != nullptr)
      indexes_->ReadIndexFile(*idx_);
    else
      indexes_->CreateAutomaticIndexes(automatic_indexes_wanted_);
    // Any flag value other than the two known ones is treated as auto-increment.
    if (headers_.header.TableFlags != kTableFlagsAutoInc &&
        headers_.header.TableFlags != kTableFlagsNoAutoInc)
      headers_.header.TableFlags = kTableFlagsAutoInc;
    // Versions below 2.199 are rewritten to the current layout, which needs a writable table.
    if (headers_.header.Version < 2.199) ConvertToCurrentTable();
    // A BLOB record count out of step with the table's is matched on a writable table and, when
    // that changed something, flushed with a new counter.
    if (blobs_ && blobs_->RecordCount() != headers_.header.RecordCount && !read_only_) {
      if (blobs_->MatchRecordCount(headers_.header.RecordCount)) {
        ++headers_.header.ChangeCounter;
        NoteChange();
        FlushBuffers();
      }
    }
    change.Commit();
  } catch (...) {
    FreeTable();
    throw;
  }
  // opened_ and loaded_ are set only after every step has succeeded.
  opened_ = true;
  loaded_ = true;
  return kOpenTableOK;
}

void TEasyDataManager::FreeTable() {
  // A table whose writes all reached its file leaves its records cache behind for the next
  // open of the unchanged file.
  if (file_cache_ && dat_ != nullptr && layout_ && (!log_ || log_->Empty())) {
    if (const std::optional<TFileStamp> stamp = dat_->ContentStamp()) {
      TRecordFileCache::Retain(*stamp, std::move(file_cache_));
    }
  }
  // Pending entries are dropped, not written; CloseTable flushes before it gets here.
  if (log_) log_->Clear();
  log_.reset();
  indexes_.reset();
  blobs_.reset();
  cache_.reset();
  file_cache_.reset();
  // Files close after the objects that refer to them are gone.
  CloseFiles();
  ResetHeader();
  cipher_.reset();
  opened_ = false;
  loaded_ = false;
  dirty_ = false;
  dirty_since_ = 0;
}

void TEasyDataManager::ReportCloseError() {
  const std::string message =
      "TEasyDataManager.CloseTable - Cannot flush changes. Probably the table is opened by other "
      "application.";
  // Without a handler the message goes to standard error.
  if (ErrorHandler())
    ErrorHandler()(message);
  else
    std::cerr << message << '\n';
}

void TEasyDataManager::WriteIndexFileIfDue() {
  if (idx_ == nullptr || !indexes_) return;
  int32_t stored = 0;
  // The index file is rewritten when its stored counter cannot be read or differs from the
  // header's.
  if (!TIndexList::StoredChangeCounter(*idx_, stored) || stored != headers_.header.ChangeCounter)
    indexes_->WriteIndexFile(*idx_);
}

void TEasyDataManager::CloseTable() {
  TDataManagerLock lock(*this);
  // Only a fully opened, writable table writes on close; any failure is reported rather than
  // raised, and the table is freed either way.
  if (opened_ && loaded_ && !read_only_) {
    try {
      TStoreChange change(files_store_);
      // A BLOB count out of step raises before anything is written, so the mismatch never reaches
      // the files.
      if (blobs_ && blobs_->RecordCount() != headers_.header.RecordCount) {
        throw std::runtime_error(
            "TEasyDataManager.CloseTable - tableHeader.RecordCount <> blobFileHeader.RecordCount");
      }
      // Order: log and headers, index file, length cut, then the data and index files are flushed
      // before the commit.
      FlushBuffers();
      WriteIndexFileIfDue();
      CutDatFile();
      dat_->Flush();
      if (idx_) idx_->Flush();
      change.Commit();
    } catch (const std::exception&) {
      ReportCloseError();
    }
  }
  FreeTable();
}

// ------------------------------------------------------------------------------ flushing

bool TEasyDataManager::HasPendingChanges() const {
  // Pending means log entries, or a header change not yet written.
  return (log_ && !log_->Empty()) || dirty_;
}

void TEasyDataManager::NoteChange() {
  // dirty_since_ keeps the tick of the first change since the last header write, so later changes
  // do not extend the wait.
  if (!dirty_) {
    dirty_ = true;
    dirty_since_ = ticks_();
  }
}

void TEasyDataManager::FlushBuffers() {
  TDataManagerLock lock(*this);
  // A read-only or closed table has nothing to flush.
  if (read_only_ || dat_ == nullptr || !layout_) return;
  // Records, header, BLOBs: one change of the container.
  TStoreChange change(files_store_);
  // The log goes first, so that no entry for a slot beyond the last record lengthens the
  // file after it was cut.
  if (log_) log_->FlushBuffers();
  // When the header is clean and its counter matches the file, the header write, the file flushes
  // and the commit are skipped.
  if (!dirty_ && StoredChangeCounter() == headers_.header.ChangeCounter) return;
  WriteHeaders();
  dat_->Flush();
  if (blobs_) {
    bif_->Flush();
    bdf_->Flush();
  }
  change.Commit();
}

void TEasyDataManager::WriteHeaders() {
  // The BLOB header image before the table header: a table header that cannot be written
  // then leaves a new record's BLOB slot beyond the records, where the next open drops it,
  // and never a record without its slot.
  if (blobs_) blobs_->SaveBLOBHeaders();
  // The cut follows the header, so the file length matches the record count just saved.
  SaveTableHeaders();
  CutDatFile();
}

void TEasyDataManager::WriteChanges() {
  TDataManagerLock lock(*this);
  // Writes the log and the headers without flushing files or committing, unlike FlushBuffers.
  if (read_only_ || dat_ == nullptr || !layout_ || !log_ || !HasPendingChanges()) return;
  log_->FlushBuffers();
  WriteHeaders();
}

bool TEasyDataManager::FlushIfDue() {
  TDataManagerLock lock(*this);
  // With auto_flush_ off, all flushing waits until SetAutoFlush(true).
  if (!auto_flush_ || read_only_ || !log_ || !layout_) return false;
  const bool log_due =
      log_->IsDue(available_memory_ ? available_memory_ : AvailablePhysicalMemory());
  // The header alone is due once the log is empty and the first unsaved change is more than 1000
  // ms old.
  const bool header_due =
      dirty_ && log_->Empty() && ticks_() - dirty_since_ > TaaBufferLogArray::kMaxAgeMs;
  if (!log_due && !header_due) return false;
  // No commit here: the writes join the container's change that the next flush to disk
  // (FlushIfDueToDisk, FlushBuffers, closing) commits; a crash before it rolls back to the
  // last one.
  log_->FlushBuffers();
  // WriteHeaders runs even when only the log was due, so the saved header carries the latest
  // counter.
  WriteHeaders();
  return true;
}

bool TEasyDataManager::TryLock() {
  // try_lock gives up instead of waiting, and lock_depth_ is kept as in Lock.
  if (!mutex_.try_lock()) return false;
  ++lock_depth_;
  return true;
}

bool TEasyDataManager::FlushIfDueToDisk() {
  // A manager busy on another thread is left alone: its own change ends with a flush-if-due.
  if (!TryLock()) return false;
  // The guard takes over the mutex already held and releases it on every return.
  std::lock_guard<TEasyDataManager> lock(*this, std::adopt_lock);
  if (!opened_ || read_only_ || !HasPendingChanges()) return false;
  TStoreChange change(files_store_);
  // A timer flush is independent of the auto-flush switch of a running batch only in that
  // it waits for the batch: nothing is written while auto-flush is off.
  if (!FlushIfDue()) return false;
  // Files are flushed only after a due write; the index file is not among them.
  for (TAbstractFile* f : {dat_, bdf_, bif_})
    if (f != nullptr) f->Flush();
  return true;
}

void TEasyDataManager::SetAutoFlush(bool on) {
  TDataManagerLock lock(*this);
  auto_flush_ = on;
  // Switching it on catches up at once with whatever became due while it was off.
  if (on) FlushIfDue();
}

void TEasyDataManager::FlushFullLog() {
  TDataManagerLock lock(*this);
  // Writes the log out at kMaxEntries (10 000) whatever the auto-flush setting.
  if (log_ && !read_only_ && log_->Count() >= TaaBufferLogArray::kMaxEntries) log_->FlushBuffers();
}

// ------------------------------------------------------------------------------- records

std::vector<uint8_t> TEasyDataManager::NewRecordBuffer(int32_t id) const {
  std::vector<uint8_t> record(static_cast<size_t>(layout_->RecSize()), 0);
  // A new record starts with every field null and the given ID.
  for (int32_t i = 0; i < layout_->FieldCount(); ++i) layout_->SetFieldNull(record, i, true);
  layout_->SetRecordID(record, id);
  return record;
}

void TEasyDataManager::LogRecord(int32_t phys, std::span<const uint8_t> record) {
  // An encrypted table logs an encrypted copy that carries its CRC, so the caller's record stays
  // plain.
  if (!Encrypted()) {
    log_->AddRecordWrite(phys, record);
    return;
  }
  std::vector<uint8_t> copy(record.begin(), record.end());
  ChangeBufferEncryption(copy, true);
  log_->AddRecordWrite(phys, copy);
}

int32_t TEasyDataManager::AddRecord(std::span<const uint8_t> record, int32_t current_index) {
  return InsertRecord(record, current_index, false);
}

void TEasyDataManager::AppendRecord(std::span<const uint8_t> record, int32_t current_index) {
  InsertRecord(record, current_index, true);
}

int32_t TEasyDataManager::InsertRecord(std::span<const uint8_t> record, int32_t current_index,
                                       bool bulk) {
  TDataManagerLock lock(*this);
  // A record of the wrong size raises table exception 8 with the table name.
  if (record.size() != static_cast<size_t>(layout_->RecSize()))
    throw ETblException(8, {table_name_});
  const int32_t id = layout_->GetRecordID(record);
  // LastAutoInc follows the highest ID seen, so an explicit ID at or above it moves it.
  if (id >= headers_.header.LastAutoInc) headers_.header.LastAutoInc = id;
  ++headers_.header.ChangeCounter;
  NoteChange();
  const int32_t n = headers_.header.RecordCount;
  // The BLOB slot, the cache and the count grow before indexing, so the indexes see the new record
  // as number n.
  if (blobs_) blobs_->aaAddBLOBRecord();
  cache_->AppendRecord(record);
  headers_.header.RecordCount = n + 1;
  int32_t pos = -1;
  // A bulk append only updates the indexes and returns -1; an insert returns the position from
  // RecordInserted.
  if (bulk)
    indexes_->RecordAppended(current_index);
  else
    pos = indexes_->RecordInserted(current_index);
  // Logged last, as physical record n, after every in-memory structure holds it.
  LogRecord(n, record);
  FlushIfDue();
  return pos;
}

int32_t TEasyDataManager::UpdateRecord(std::span<const uint8_t> record, int32_t current_index,
                                       int32_t phys) {
  TDataManagerLock lock(*this);
  if (record.size() != static_cast<size_t>(layout_->RecSize()))
    throw ETblException(8, {table_name_});
  // An out-of-range phys raises before any counter changes.
  if (phys < 0 || phys >= headers_.header.RecordCount)
    throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  const int32_t id = layout_->GetRecordID(record);
  if (id >= headers_.header.LastAutoInc) headers_.header.LastAutoInc = id;
  ++headers_.header.ChangeCounter;
  NoteChange();
  // The page is brought in and then locked, so it stays resident while the indexes read keys.
  cache_->GetRecordPtr(phys);
  cache_->LockRecordPage(phys);
  int32_t pos = -1;
  try {
    // A private copy keeps the new bytes stable while RecordUpdated reads keys from them; the old
    // record is still in the cache until the copy below.
    const std::vector<uint8_t> copy(record.begin(), record.end());
    pos = indexes_->RecordUpdated(
        current_index, phys, [&](std::span<const int32_t> fields, TIndexKey& key) {
          key.RecordID = layout_->GetRecordID(copy);
          key.Values.assign(fields.size(), TIndexKeyValue{});
          for (size_t k = 0; k < fields.size(); ++k) {
            const int32_t f = fields[k];
            // A negative field number leaves its key value empty.
            if (f < 0) continue;
            key.Values[k] = KeyValueFromField(layout_->Field(f).FieldType,
                                              std::span<const uint8_t>(copy).subspan(
                                                  static_cast<size_t>(layout_->FieldOffset(f)),
                                                  static_cast<size_t>(layout_->Field(f).FieldSize)),
                                              layout_->IsFieldNull(copy, f));
          }
        });
    std::span<uint8_t> cached = cache_->GetRecordPtr(phys);
    std::copy(copy.begin(), copy.end(), cached.begin());
    // The cache and the log get the same plain bytes; LogRecord encrypts its own copy.
    LogRecord(phys, copy);
  } catch (...) {
    // The page lock is released before the error passes on.
    cache_->UnlockRecordPage(phys);
    throw;
  }
  cache_->UnlockRecordPage(phys);
  FlushIfDue();
  return pos;
}

int32_t TEasyDataManager::aaDeleteRecord(int32_t current_index, int32_t phys) {
  TDataManagerLock lock(*this);
  // Deletion keeps the records dense: the last record moves into the freed slot.
  const int32_t last = headers_.header.RecordCount - 1;
  if (phys < 0 || phys > last) {
    throw std::runtime_error("TEasyDataManager.aaDeleteRecord - invalid record Number, recPos = " +
                             std::to_string(phys));
  }
  ++headers_.header.ChangeCounter;
  NoteChange();
  // The indexes learn of the deletion before the move, while phys still holds the deleted record.
  const int32_t pos = indexes_->RecordDeleted(current_index, phys);
  if (blobs_) blobs_->DeleteBLOBRecord(phys);
  headers_.header.RecordCount = last;
  // Example: deleting record 2 of 0..4 logs old record 4 as record 2 and drops the last slot;
  // deleting record 4 only drops it.
  if (phys < last) {
    const std::span<uint8_t> moved = cache_->GetRecordPtr(last);
    // Copied out before MoveLastInto changes the cache.
    const std::vector<uint8_t> copy(moved.begin(), moved.end());
    LogRecord(phys, copy);
    cache_->MoveLastInto(phys);
  } else {
    cache_->DropLastRecord();
  }
  FlushIfDue();
  return pos;
}

void TEasyDataManager::DeleteAllRecords() {
  TDataManagerLock lock(*this);
  // An empty table changes nothing, not even the counter.
  if (headers_.header.RecordCount <= 0) return;
  ++headers_.header.ChangeCounter;
  NoteChange();
  // From the last record down: nothing moves, each step is constant work (the record's
  // BLOB values); the cached records go in one step at the end. A failure on the way
  // leaves the cache with the records that are left.
  try {
    for (int32_t last = headers_.header.RecordCount - 1; last >= 0; --last) {
      // Each record's BLOB values go before the count drops, so after a failure the count still
      // covers that record.
      if (blobs_) blobs_->DeleteBLOBRecord(last);
      headers_.header.RecordCount = last;
    }
  } catch (...) {
    while (cache_->RecordCount() > headers_.header.RecordCount) cache_->DropLastRecord();
    throw;
  }
  cache_->DropAllRecords();
  indexes_->RecordsCleared();
  FlushIfDue();
}

std::span<uint8_t> TEasyDataManager::GetRecordPtr(int32_t phys) {
  TDataManagerLock lock(*this);
  // Out of range, or no cache yet, raises with the cache's message.
  if (!cache_ || phys < 0 || phys >= headers_.header.RecordCount)
    throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  return cache_->GetRecordPtr(phys);
}

std::span<const uint8_t> TEasyDataManager::ScanRecords(int32_t first, int32_t count,
                                                       std::vector<uint8_t>& out) {
  TDataManagerLock lock(*this);
  // A view straight into the file cache serves plain tables with nothing pending; otherwise
  // records are copied into out.
  if (file_cache_ && first >= 0 && !Encrypted() && (!log_ || log_->Empty())) {
    // Example: with 10 records, first 8 and count 5 give 2, and a first of 12 gives 0.
    const int32_t n = std::clamp(count, 0, std::max(headers_.header.RecordCount - first, 0));
    return n > 0 ? file_cache_->View(*dat_, first, n) : std::span<const uint8_t>();
  }
  const int32_t n = ReadRecords(first, count, out);
  return std::span<const uint8_t>(out).first(static_cast<size_t>(n) *
                                             static_cast<size_t>(layout_->RecSize()));
}

void TEasyDataManager::ScanPin(bool on) {
  TDataManagerLock lock(*this);
  if (!file_cache_) return;
  // Pin and Unpin are passed on as a pair; with no file cache both are ignored.
  if (on) {
    file_cache_->Pin();
  } else {
    file_cache_->Unpin();
  }
}

bool TEasyDataManager::HoldsRecord(int32_t phys) {
  TDataManagerLock lock(*this);
  return cache_ && cache_->HoldsRecord(phys);
}

int32_t TEasyDataManager::ReadRecords(int32_t first, int32_t count, std::vector<uint8_t>& out) {
  TDataManagerLock lock(*this);
  if (!cache_ || first < 0)
    throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  const int32_t n = std::clamp(count, 0, std::max(headers_.header.RecordCount - first, 0));
  out.resize(static_cast<size_t>(n) * static_cast<size_t>(layout_->RecSize()));
  // Records beyond the end are not loaded, and out is sized for n records only.
  if (n > 0) LoadRecords(first, n, out);
  return n;
}

void TEasyDataManager::LockRecordPage(int32_t phys) {
  TDataManagerLock lock(*this);
  cache_->LockRecordPage(phys);
}

void TEasyDataManager::UnlockRecordPage(int32_t phys) {
  TDataManagerLock lock(*this);
  cache_->UnlockRecordPage(phys);
}

void TEasyDataManager::ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) {
  // The key's buffers are reused from its last use.
  ReadIndexKeyFromRecord(*layout_, IndexKeyRecord(phys), fields, key);
}

std::span<const uint8_t> TEasyDataManager::IndexKeyRecord(int32_t phys) {
  // Index searches read records all over the table: one that the record pages do not hold
  // is read where it lies, from the write-behind log or the records file cache, as loading
  // it would read it, without taking a page slot (and so pushing out another record) for it.
  if (!Encrypted() && file_cache_ && log_ && !cache_->HoldsRecord(phys) && phys >= 0 &&
      phys < headers_.header.RecordCount) {
    const std::span<const uint8_t> pending = log_->FindRecord(phys);
    if (!pending.empty()) return pending;
    const int64_t end = layout_->RecordPosition(phys) + layout_->RecSize();
    // The file is used only when the whole record lies in it; otherwise the cache loads it.
    if (end <= dat_->GetSize()) return file_cache_->View(*dat_, phys, 1);
  }
  return cache_->GetRecordPtr(phys);
}

void TEasyDataManager::ReadIndexKeys(int32_t first, int32_t count, std::span<const int32_t> fields,
                                     TIndexKey& key,
                                     const std::function<void(int32_t, TIndexKey&)>& each) {
  TDataManagerLock lock(*this);
  constexpr int32_t kBlockRecords = 1024;
  const auto rec = static_cast<size_t>(layout_->RecSize());
  // A negative count is taken as 0.
  const int32_t end = first + std::max(count, 0);
  std::vector<uint8_t> block;
  int32_t p = first;
  while (p < end) {
    // Blocks of 1024 records; a negative first reads nothing here and leaves every record to the
    // loop below.
    const int32_t got = first < 0 ? 0 : ReadRecords(p, std::min(kBlockRecords, end - p), block);
    if (got <= 0) break;
    for (int32_t i = 0; i < got; ++i, ++p) {
      ReadIndexKeyFromRecord(*layout_, std::span<const uint8_t>(block).subspan(i * rec, rec),
                             fields, key);
      each(p, key);
    }
  }
  // Records the table does not have fail as they do one by one.
  for (; p < end; ++p) {
    ReadIndexKey(p, fields, key);
    each(p, key);
  }
}

// --------------------------------------------------------------------------- BLOB values

void TEasyDataManager::ReadBLOBValue(std::vector<uint8_t>& stream, int32_t field_no, int32_t phys) {
  TDataManagerLock lock(*this);
  // The stream is emptied first, so a table without BLOBs returns an empty value.
  stream.clear();
  if (!blobs_) return;
  blobs_->ReadBLOBValue(stream, field_no, phys);
}

void TEasyDataManager::PrefetchRecord(int32_t phys) {
  TDataManagerLock lock(*this);
  // Out-of-range records are ignored instead of raising.
  if (file_cache_ && phys >= 0 && phys < headers_.header.RecordCount) file_cache_->Prefetch(phys);
}

void TEasyDataManager::PrefetchBLOBValue(int32_t field_no, int32_t phys, int step) {
  TDataManagerLock lock(*this);
  if (blobs_) blobs_->PrefetchValue(field_no, phys, step);
}

void TEasyDataManager::WriteBLOBValue(std::span<const uint8_t> stream, int32_t field_no,
                                      int32_t phys) {
  TDataManagerLock lock(*this);
  if (!blobs_) {
    throw std::runtime_error(
        "Error in TEasyDataManager.WriteBLOBValue - 0 pointer to pFieldHeader, fieldNum = ." +
        std::to_string(field_no));
  }
  blobs_->WriteBLOBValue(stream, field_no, phys);
  // Marks the header change for the next header write.
  NoteChange();
}

void TEasyDataManager::DeleteBLOBValue(int32_t field_no, int32_t phys) {
  TDataManagerLock lock(*this);
  if (!blobs_) {
    throw std::runtime_error(
        "Error in TEasyDataManager.DeleteBLOBValue - 0 pointer to pFieldHeader, fieldNum = ." +
        std::to_string(field_no));
  }
  blobs_->DeleteBLOBValue(field_no, phys);
  NoteChange();
}

// --------------------------------------------------------------------- fields, encryption

int TEasyDataManager::InternalGetFieldNo(std::string_view name, bool raise) const {
  // FindFieldNo gives -2 for an unknown name; only that value raises, and only when raise is set.
  const int no = FindFieldNo(headers_, name);
  if (no == -2 && raise) {
    throw std::runtime_error("Error in TEasyDataManager.InternalGetFieldNo - field \"" +
                             std::string(name) + "\" not found!");
  }
  return no;
}

std::string TEasyDataManager::CountBufferCrc(std::span<const uint8_t> record) const {
  // The record must hold at least the data part the CRC covers.
  if (record.size() < static_cast<size_t>(layout_->DataSize()))
    throw std::runtime_error("Error in TEasyDataManager.CountBufferCrc - crc calc error, encoding");
  return CRC32Text(layout_->DataPart(record));
}

void TEasyDataManager::ChangeBufferEncryption(std::span<uint8_t> record, bool encrypt) const {
  if (record.data() == nullptr)
    throw std::runtime_error(
        "Error in TEasyDataManager.ChangeBufferEncryption - buffer 0 pointer.");
  if (!cipher_) {
    throw std::runtime_error(
        encrypt ? "Error in TEasyDataManager.ChangeBufferEncryption - encoding error."
                : "Error in TEasyDataManager.ChangeBufferEncryption - decoding error.");
  }
  if (encrypt) {
    // Encrypting stores the CRC of the plain data first, then encrypts the data part in place.
    layout_->SetRecordCRC(record, CountBufferCrc(record));
    cipher_->EncryptBuffer(layout_->DataPart(record));
    return;
  }
  cipher_->DecryptBuffer(layout_->DataPart(record));
  std::string computed;
  try {
    computed = CRC32Text(layout_->DataPart(std::span<const uint8_t>(record)));
  } catch (...) {
    throw std::runtime_error(
        "Error in TEasyDataManager.ChangeBufferEncryption - crc calc error, decoding 2");
  }
  const std::string stored = layout_->GetRecordCRC(record);
  // The stored text must be non-empty and a prefix of the computed one; e.g. a stored 6-character
  // prefix of an 8-character CRC passes.
  if (stored.empty() || computed.compare(0, stored.size(), stored) != 0 ||
      stored.size() > computed.size())
    throw std::runtime_error(
        "Error in TEasyDataManager.ChangeBufferEncryption - crc error, decoding");
}

// ---------------------------------------------------------------------- create, delete

void TEasyDataManager::CreateTable(std::span<const TFieldDef> fields,
                                   std::span<const TIndexDef> indexes,
                                   const TCreateTableOptions& options) {
  TDataManagerLock lock(*this);
  // Names that start with @ skip the name check.
  for (const TIndexDef& d : indexes)
    if (d.Name.empty() || d.Name[0] != '@') CheckIndexName(d.Name);
  ResetHeader();
  headers_ = MakeTableHeaders(fields, RandomNumber);
  headers_.header.Version = kCurrentTableVersion;
  headers_.layout = TTableHeaderLayout::kCurrent;
  headers_.header.BLOBCompressionLevel = options.blob_compression;
  headers_.header.Encrypted = options.encrypted ? 1 : 0;
  // With datasets connected, the store follows their modes; otherwise the options choose it.
  store_mode_ = datasets_.empty() ? options.store_mode : DetectFileStoreMode();
  cache_size_ = options.cache_size;
  blob_block_size_ = options.blob_block_size > 0 ? options.blob_block_size : kDefaultBLOBBlockSize;
  if (options.encrypted) password_ = options.password.substr(0, kMaxPasswordLength);
  const bool keep_read_only = read_only_;
  read_only_ = false;
  // Put back after OpenFiles, so what is saved is exactly the header built here.
  const TTableHeaders created = headers_;
  TStoreChange change(Store());
  try {
    DeriveLayout();
    OpenFiles(true);
    headers_ = created;
    DeriveLayout();
    SaveTableHeaders();
    CutDatFile();
    TAbstractPlainFileSystem* store = files_store_;
    // A table without BLOB fields loses the BLOB files that OpenFiles(true) created.
    if (!has_blobs_) {
      store->CloseFile(bdf_);
      bdf_ = nullptr;
      store->CloseFile(bif_);
      bif_ = nullptr;
      store->DeleteFile(FileName(kBdf));
      store->DeleteFile(FileName(kBif));
    } else {
      CreateBLOBStore();
      blobs_->SaveBLOBHeaders();
    }
    CreateCache();
    // A temporary index list writes the new index file; the table is then closed again, and a
    // dataset has to open it.
    TIndexList list(*this);
    list.CreateIndexesForNewTable(options.auto_indexes, indexes);
    list.WriteIndexFile(*idx_);
  } catch (...) {
    // The failure and success paths release the same objects and give read_only_ back its value
    // from before the create.
    blobs_.reset();
    cache_.reset();
    file_cache_.reset();
    CloseFiles();
    ResetHeader();
    read_only_ = keep_read_only;
    throw;
  }
  blobs_.reset();
  cache_.reset();
  file_cache_.reset();
  CloseFiles();
  ResetHeader();
  read_only_ = keep_read_only;
  change.Commit();
}

bool TEasyDataManager::TableExists() {
  TDataManagerLock lock(*this);
  TAbstractPlainFileSystem* store = Store();
  return store != nullptr && store->FileExists(FileName(kDat));
}

void TEasyDataManager::DeleteTable() {
  TDataManagerLock lock(*this);
  TAbstractPlainFileSystem* store = Store();
  if (store == nullptr) return;
  TStoreChange change(store);
  for (std::string_view ext : {kBdf, kBif, kIdx, kDat}) {
    const std::string name = FileName(ext);
    // Existing files are deleted BLOB files first and the data file last; a failure raises and
    // leaves the later files in place.
    if (store->FileExists(name) && !store->DeleteFile(name)) {
      throw std::runtime_error("Error in TEasyDataManager.DeleteTable - " + name +
                               " file cannot be deleted.");
    }
  }
}

void TEasyDataManager::RenameTable(std::string_view new_name) {
  TDataManagerLock lock(*this);
  TAbstractPlainFileSystem* store = Store();
  if (store == nullptr) return;
  TStoreChange change(store);
  for (std::string_view ext : {kBdf, kBif, kIdx, kDat}) {
    const std::string old_file = FileName(ext);
    const std::string new_file = std::string(new_name) + std::string(ext);
    if (!store->FileExists(old_file)) continue;
    // An existing target is deleted unless it names the same file by SameName's rule.
    if (store->FileExists(new_file) && !SameName(old_file, new_file) &&
        !store->DeleteFile(new_file)) {
      throw std::runtime_error("Error in TEasyDataManager.RenameTable - " + old_file +
                               " file cannot be overwritten");
    }
    if (!store->RenameFile(old_file, new_file)) {
      throw std::runtime_error("Error in TEasyDataManager.RenameTable - " + old_file +
                               " file cannot be renamed.");
    }
  }
  // The manager takes the new name only after every rename has succeeded.
  table_name_ = std::string(new_name);
}

void TEasyDataManager::SaveTable() {
  TDataManagerLock lock(*this);
  // Only an open memory table with a separate database store is saved.
  if (store_mode_ != kFileStoreMemory || !opened_) return;
  TAbstractPlainFileSystem* own = database_.GetFileStore(kFileStoreDatabase);
  if (own == nullptr || own == files_store_) return;
  // Flushed first, so the copies carry the current log, header and index file.
  FlushBuffers();
  WriteIndexFileIfDue();
  std::vector<std::pair<std::string_view, TAbstractFile*>> files;
  if (has_blobs_) {
    files.emplace_back(kBdf, bdf_);
    files.emplace_back(kBif, bif_);
  }
  files.emplace_back(kIdx, idx_);
  files.emplace_back(kDat, dat_);
  for (auto [ext, source] : files) {
    if (source == nullptr) continue;
    TAbstractFile* target = own->OpenFile(FileName(ext), true, false, false);
    try {
      target->CopyFrom(*source, 0);
      // Each copy is flushed and closed; a failing one is closed before the error passes on.
      target->Flush();
    } catch (...) {
      own->CloseFile(target);
      throw;
    }
    own->CloseFile(target);
  }
}

// ------------------------------------------------------------------------------ convert

void TEasyDataManager::ConvertToCurrentTable() {
  if (read_only_)
    throw std::runtime_error(
        "Error in TEasyDataManager.ConvertToCurrentTable - table is in ReadOnly mode!");
  const double version = headers_.header.Version;
  // BLOB tables below 1.249 cannot be converted; below 2.099 string fields get @@ indexes; BLOB
  // compression 1 with any stored value raises.
  if (has_blobs_ && version < 1.249) {
    throw std::runtime_error(
        "Error in TEasyDataManager.ConvertToCurrentTable - this table format is not supported, "
        "version = " +
        TwoDecimals(version) + "\nPlease, contact us - mailto:" + kSupportMail +
        " to solve this problem.");
  }
  if (version < 2.099) {
    for (const FieldHeaderType& f : headers_.fields) {
      if (!IsStringType(f.FieldType)) continue;
      const std::string name = "@@" + f.FieldName;
      // One case-insensitive @@ index per string field, added only when missing, after which every
      // index is rebuilt.
      if (!indexes_->IndexExists(name))
        indexes_->AddIndex(name, f.FieldName, "", "", kIndexCaseInsensitive, true);
    }
    indexes_->RebuildAllIndexes();
  }
  if (has_blobs_ && headers_.header.BLOBCompressionLevel == 1) {
    // Every value has to be read again; values of this old format cannot be read.
    for (int32_t r = 0; r < blobs_->RecordCount(); ++r)
      for (int32_t f = 0; f < static_cast<int32_t>(headers_.fields.size()); ++f)
        if (IsBLOBType(headers_.fields[static_cast<size_t>(f)].FieldType) &&
            blobs_->Header(f, r).StoredSize > 0)
          throw std::runtime_error(
              "Error in TEasyDataManager.aaReadBLOBValue - table version too old. Try to open it "
              "by EasyTable version 2.20");
  }
  // The records move to the current layout: a new header size and, for tables older than
  // 1.24, narrower null flags. Every record is rewritten in its new place.
  const int32_t count = headers_.header.RecordCount;
  // The old layout is copied so records can still be read with it after DeriveLayout replaces
  // layout_.
  const TRecordLayout old_layout = *layout_;
  std::vector<std::vector<uint8_t>> records;
  records.reserve(static_cast<size_t>(count));
  // Every record is read through the cache first, decrypted as it loads.
  for (int32_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> r = cache_->GetRecordPtr(i);
    records.emplace_back(r.begin(), r.end());
  }
  headers_.header.Version = kCurrentTableVersion;
  headers_.layout = TTableHeaderLayout::kCurrent;
  DeriveLayout();
  const TRecordLayout& now = *layout_;
  // The new image is zero-filled, so bytes with no counterpart in the old layout stay 0.
  std::vector<uint8_t> out(static_cast<size_t>(now.RecSize()) * static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& r = records[static_cast<size_t>(i)];
    std::span<uint8_t> n(out.data() + static_cast<size_t>(i) * now.RecSize(),
                         static_cast<size_t>(now.RecSize()));
    // The data part is copied as it is; the ID and the null flags are placed anew.
    std::copy_n(r.begin(), now.DataSize(), n.begin());
    now.SetRecordID(n, old_layout.GetRecordID(r));
    for (int32_t f = 0; f < now.FieldCount(); ++f)
      now.SetFieldNull(n, f, old_layout.IsFieldNull(r, f));
    // Encrypted tables encrypt each converted record again with its CRC.
    if (Encrypted()) ChangeBufferEncryption(n, true);
  }
  // The log is cleared because its entries use the old layout; the new records go straight to the
  // file.
  if (log_) log_->Clear();
  ++headers_.header.ChangeCounter;
  SaveTableHeaders();
  dat_->Seek(static_cast<int32_t>(now.HeaderSize()), 0);
  dat_->WriteBuffer(out);
  CutDatFile();
  // The cache and the log are rebuilt for the new record size.
  CreateCache();
  CreateLog();
  if (blobs_) blobs_->SetTableVersion(kCurrentTableVersion);
  FlushBuffers();
  if (idx_) indexes_->WriteIndexFile(*idx_);
  if (blobs_) blobs_->SaveBLOBHeaders();
}

// -------------------------------------------------------------------- the manager list

TEasyDataManager* aaGetDataManager(std::string_view table_name, TDatabaseStore* database) {
  if (database == nullptr)
    throw std::runtime_error("aaGetDataManager - nil pointer to DatabaseManager.");
  // Lookup and creation happen under the list lock, so two callers for one table get the same
  // manager.
  std::lock_guard guard(ListLock());
  for (const auto& m : ManagerList()) {
    // A match needs the same name by SameName and the same database path.
    if (SameName(m->TableName(), table_name) &&
        m->Database().DatabasePath() == database->DatabasePath())
      return m.get();
  }
  // Managers are owned by the list and live until aaReleaseDataManager removes them.
  ManagerList().push_back(std::make_unique<TEasyDataManager>(std::string(table_name), *database));
  return ManagerList().back().get();
}

void aaReleaseDataManager(TEasyDataManager* manager) {
  if (manager == nullptr) return;
  std::lock_guard guard(ListLock());
  auto& list = ManagerList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != manager) continue;
    // A manager with datasets still connected stays in the list.
    if (manager->DatasetCount() != 0) return;
    // Moved out of the list before destruction, so the close runs with the entry already gone.
    std::unique_ptr<TEasyDataManager> owned = std::move(*it);
    list.erase(it);
    FailingFlushes().erase(manager);
    owned.reset();  // closes the table when it is open
    return;
  }
}

void aaDisconnectDataset(TEasyDataManager* manager, TDataManagerClient& dataset) {
  if (manager == nullptr) return;
  std::lock_guard guard(ListLock());
  // The list lock is held across the disconnect and the release, so no other thread finds the
  // manager between them.
  if (manager->DisconnectDataset(dataset)) aaReleaseDataManager(manager);
}

size_t DataManagerCount() {
  std::lock_guard guard(ListLock());
  return ManagerList().size();
}

size_t FlushDueDataManagers() {
  std::lock_guard guard(ListLock());
  size_t flushed = 0;
  for (const auto& m : ManagerList()) {
    try {
      // A success clears the manager's failing mark, so a later failure is reported again.
      if (m->FlushIfDueToDisk()) {
        ++flushed;
        FailingFlushes().erase(m.get());
      }
    } catch (const std::exception& e) {
      // insert returns false when the manager is already marked, so repeated failures of one table
      // are reported once.
      if (!FailingFlushes().insert(m.get()).second) continue;  // reported already
      if (ErrorHandler())
        ErrorHandler()(e.what());
      else
        std::cerr << e.what() << '\n';
    }
  }
  return flushed;
}

void SetDataManagerErrorHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard guard(ListLock());
  // Set under the list lock, which FlushDueDataManagers also holds while calling the handler.
  ErrorHandler() = std::move(handler);
}

}  // namespace hv
