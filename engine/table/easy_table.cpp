/*
 * Carries out TEasyTable's operations on the whole table, using the dataset's engine session, its
 * store and the table's data manager. Every public operation except ImportTable, RestructureTable
 * and InternalOpen first holds the engine lock through a TEasySessionLock on EngineSession(). It
 * then checks the dataset state (closed, browse mode, read only) before it touches the table's
 * files or data manager. The manager is reached either through WithManager or through an explicit
 * aaGetDataManager and aaReleaseDataManager pair. InternalOpen copies the opened table's
 * definitions into the restructure lists, which RestructureTable later hands on as copies.
 */
#include "engine/table/easy_table.h"

#include <random>
#include <stdexcept>

#include "engine/container/plain_file_system.h"
#include "engine/table/table_import.h"
#include "engine/table/table_restructure.h"

namespace hv {

namespace {

// These are the file extensions of one table. DeleteTable and RenameTable walk them in this order,
// so a table named urlman covers urlman.bdf, urlman.bif, urlman.idx and urlman.dat.
constexpr std::string_view kTableExtensions[] = {".bdf", ".bif", ".idx", ".dat"};

}  // namespace

TEasyTable::TEasyTable(std::string name) : TEasyDataset(std::move(name)) {}

TEasyTable::~TEasyTable() {
  try {
    Close();
  } catch (...) {
    // A destructor must not raise; see TEasyDataset::InternalClose.
  }
}

bool TEasyTable::Exists() {
  TEasySessionLock engine(EngineSession());
  // An attached data manager counts as an existing table. Otherwise only the .dat file decides,
  // and a store mode without a file store reports false.
  if (DataManager() != nullptr) return true;
  TAbstractPlainFileSystem* files = ResolveStore().GetFileStore(StoreMode());
  return files != nullptr && files->FileExists(TableName() + ".dat");
}

void TEasyTable::CheckNotBusy(std::string_view operation) {
  TEasyDataManager* m = aaGetDataManager(TableName(), &ResolveStore());
  // The table is busy when any dataset is connected to its manager. The manager is released before
  // the throw, and the operation name goes into the message text.
  const bool busy = m->DatasetCount() > 0;
  aaReleaseDataManager(m);
  if (busy) {
    throw std::runtime_error("TEasyDataSet." + std::string(operation) + " - Table is busy, table " +
                             TableName());
  }
}

void TEasyTable::CreateTable() {
  TEasySessionLock engine(EngineSession());
  if (Active()) {
    throw std::runtime_error(
        "TEasyDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  }
  // A block size of 0 or below is refused before any data manager is fetched.
  if (BLOBBlockSize() <= 0) {
    throw std::runtime_error("TEasyDataSet.InternalCreateTable - BlobBlockSize must be > 0");
  }
  TEasyDataManager* m = aaGetDataManager(TableName(), &ResolveStore());
  if (m->DatasetCount() > 0) {
    throw std::runtime_error("TEasyDataSet.InternalCreateTable - Table is busy, table " +
                             TableName());
  }
  TCreateTableOptions options;
  options.auto_indexes = AutoIndexes();
  options.blob_compression = BLOBCompression();
  options.blob_block_size = BLOBBlockSize();
  options.encrypted = Encrypted();
  options.password = Password();
  options.store_mode = StoreMode();
  // The manager is released whether CreateTable succeeds or throws, and the caught exception is
  // rethrown unchanged.
  try {
    m->CreateTable(FieldDefs().Items(), IndexDefs().Items(), options);
  } catch (...) {
    aaReleaseDataManager(m);
    throw;
  }
  aaReleaseDataManager(m);
}

void TEasyTable::DeleteTable() {
  TEasySessionLock engine(EngineSession());
  if (Active())
    throw std::runtime_error("Error in TEasyDataset.InternalDeleteTable - table is opened.");
  CheckNotBusy("InternalDeleteTable");
  TAbstractPlainFileSystem* files = ResolveStore().GetFileStore(StoreMode());
  // Without a file store for this store mode there are no files to remove, and the call returns
  // without error.
  if (files == nullptr) return;
  for (std::string_view ext : kTableExtensions) {
    const std::string name = TableName() + std::string(ext);
    // A missing file is skipped. An undeletable existing file stops the loop, and the files
    // earlier in kTableExtensions stay deleted.
    if (files->FileExists(name) && !files->DeleteFile(name)) {
      throw std::runtime_error("Error in TEasyDataManager.DeleteTable - " + name +
                               " file cannot be deleted.");
    }
  }
}

void TEasyTable::RenameTable(std::string_view new_name) {
  TEasySessionLock engine(EngineSession());
  if (Active())
    throw std::runtime_error("Error in TEasyDataset.InternalRenameTable - table is opened.");
  CheckNotBusy("InternalRenameTable");
  TAbstractPlainFileSystem* files = ResolveStore().GetFileStore(StoreMode());
  if (files != nullptr) {
    for (std::string_view ext : kTableExtensions) {
      const std::string old_file = TableName() + std::string(ext);
      const std::string new_file = std::string(new_name) + std::string(ext);
      if (!files->FileExists(old_file)) continue;
      // An existing target file is deleted first unless SameName treats the two names as one. That
      // keeps the file about to be renamed from being deleted.
      if (files->FileExists(new_file) && !SameName(old_file, new_file) &&
          !files->DeleteFile(new_file)) {
        throw std::runtime_error("Error in TEasyDataManager.RenameTable - " + old_file +
                                 " file cannot be overwritten");
      }
      if (!files->RenameFile(old_file, new_file)) {
        throw std::runtime_error("Error in TEasyDataManager.RenameTable - " + old_file +
                                 " file cannot be renamed.");
      }
    }
  }
  // TableName takes the new name even when no file store exists for the mode.
  SetTableName(std::string(new_name));
}

void TEasyTable::EmptyTable() {
  TEasySessionLock engine(EngineSession());
  // A dataset or table that may only be read keeps its rows (as Delete does).
  const auto refuse = [] {
    throw std::runtime_error("Error in TEasyDataset.InternalEmptyTable - table is read only.");
  };
  if (ReadOnly()) refuse();
  if (Active()) CheckBrowseMode();
  WithManager([&](TEasyDataManager& m) {
    if (m.ReadOnly()) refuse();
    m.DeleteAllRecords();
  });
  // After all rows are removed, an open dataset drops its cached record list and refreshes.
  if (Active()) {
    InvalidateList();
    Refresh();
  }
}

void TEasyTable::AddIndex(std::string_view name, std::string_view fields, uint32_t options,
                          std::string_view desc_fields, std::string_view case_ins_fields) {
  TEasySessionLock engine(EngineSession());
  if (Active()) CheckBrowseMode();
  WithManager([&](TEasyDataManager& m) {
    // The manager's AddIndex takes the case-insensitive fields before the descending fields, the
    // reverse of this method's order. The option bits are cut to 8 bits, so bits above 0xFF are
    // lost.
    m.Indexes().AddIndex(name, fields, case_ins_fields, desc_fields, static_cast<uint8_t>(options));
  });
  if (Active()) {
    // IndexDefs of an open dataset are reloaded under the dataset's own lock so they match the
    // manager's indexes.
    TEasyDatasetLock lock(*this);
    ReloadIndexDefs();
  }
}

void TEasyTable::DeleteIndex(std::string_view name) {
  TEasySessionLock engine(EngineSession());
  if (Active()) CheckBrowseMode();
  WithManager([&](TEasyDataManager& m) { m.Indexes().DeleteIndex(name); });
  if (Active()) {
    {
      TEasyDatasetLock lock(*this);
      ReloadIndexDefs();
    }
    Refresh();
  }
}

std::string TEasyTable::CreateTemporaryIndex(std::string_view fields,
                                             std::string_view case_ins_fields,
                                             std::string_view desc_fields) {
  TEasySessionLock engine(EngineSession());
  std::string result;
  WithManager([&](TEasyDataManager& m) {
    result = m.Indexes().CreateTemporaryIndex(fields, case_ins_fields, desc_fields);
  });
  if (Active()) {
    TEasyDatasetLock lock(*this);
    ReloadIndexDefs();
  }
  return result;
}

std::string TEasyTable::CreateTemporaryTable() {
  TEasySessionLock engine(EngineSession());
  // The table is closed and switched to memory mode before a name is chosen. Random names below
  // 1000000000 are drawn until none has a .dat file in the memory store; a draw of 42, for
  // example, tries @TABLE42.dat.
  Close();
  SetInMemory(true);
  TAbstractPlainFileSystem* files = ResolveStore().GetFileStore(kFileStoreMemory);
  std::random_device device;
  std::mt19937 random(device());
  std::string name;
  do {
    name = "@TABLE" + std::to_string(random() % 1000000000u);
  } while (files != nullptr && files->FileExists(name + ".dat"));
  SetTableName(name);
  CreateTable();
  return name;
}

void TEasyTable::SaveTable() {
  TEasySessionLock engine(EngineSession());
  if (!Active()) throw std::runtime_error("TEasyDataset.InternalSaveTable - table is not opened.");
  if (!InMemory()) {
    throw std::runtime_error("TEasyDataset.InternalSaveTable - table is not in in-memory mode.");
  }
  // Writing is refused outside browse mode. It then runs under the dataset lock, as the index
  // reloads do.
  CheckBrowseMode();
  TEasyDatasetLock lock(*this);
  DataManager()->SaveTable();
}

void TEasyTable::InternalOpen() {
  TEasyDataset::InternalOpen();
  restructure_fields_ = FieldDefs();
  // The restructure lists start fresh from the opened table. Temporary indexes, whose names begin
  // with "$", are left out, and each copy keeps its descending and case-insensitive field lists.
  restructure_indexes_.Clear();
  for (const TIndexDef& def : IndexDefs()) {
    if (def.Name.starts_with("$")) continue;
    TIndexDef& copy = restructure_indexes_.Add(def.Name, def.Fields, def.Options);
    copy.DescFields = def.DescFields;
    copy.CaseInsFields = def.CaseInsFields;
  }
}

bool TEasyTable::ImportTable(TDataSource* source, const TIndexDefs* index_defs, std::string& log) {
  return ::hv::ImportTable(*this, source, index_defs, log, [this](double percent) {
    if (OnProgress) OnProgress(*this, percent, TaaProgressProcess::ppImport);
  });
}

void TEasyTable::RestructureTable(uint8_t compression_level, std::string_view password,
                                  bool encrypted, int32_t blob_block_size) {
  // Copies: the operation sets FieldDefs/IndexDefs, and the caller's lists stay as given.
  const TFieldDefs fields = restructure_fields_;
  const TIndexDefs indexes = restructure_indexes_;
  ::hv::RestructureTable(*this, fields, indexes, compression_level, password, encrypted,
                         blob_block_size, [this](double percent) {
                           if (OnProgress)
                             OnProgress(*this, percent, TaaProgressProcess::ppRestructure);
                         });
}

}  // namespace hv
