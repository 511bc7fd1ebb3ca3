/*
 * Opens or creates a catalogue database and gives table-level access on top of the engine.
 * TCatalogueDatabase holds a file system, either a container handle from the PFS manager or a disk
 * directory it owns, plus a database store built on it. TCatalogueTableAccess opens one TEasyTable
 * on that store and lists its columns: the stored fields, then the record ID when the table has an
 * AutoInc field. It maps each column to a dataset field index, which ReadRow and AppendRow use.
 * Writes are batched with auto-flush off until Flush or the destructor.
 */
#include "app/catalogue/catalogue_database.h"

#include <filesystem>
#include <stdexcept>

#include "engine/container/esfs_file.h"
#include "engine/container/locale_text.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/table_header.h"

namespace hv {

TCatalogueDatabase::TCatalogueDatabase(std::string file, TAbstractPlainFileSystem* files,
                                       bool container, std::unique_ptr<TDiskPlainFileSystem> disk)
    : file_(std::move(file)), files_(files), container_(container), disk_(std::move(disk)) {
  // The store is made from file_ and files_, so it is created only after both members are set.
  store_ = std::make_unique<TSimpleDatabaseStore>(file_, files_);
}

TCatalogueDatabase::~TCatalogueDatabase() {
  // The store was made on files_, so it is destroyed before the container handle is given back; a
  // directory database has no handle to release, and disk_ is freed with the members.
  store_.reset();
  if (container_) TPFSManager::Instance().ReleasePFSHandle(file_);
}

std::unique_ptr<TCatalogueDatabase> TCatalogueDatabase::Create(const std::string& file,
                                                               std::string_view password) {
  // Create only makes the container; the returned object comes from Open, so it is opened exactly
  // as an existing file would be.
  if (!TPFSManager::Instance().CreateDatabase(file, password, dfmNormal, false))
    throw std::runtime_error("cannot create the database file " + file);
  return Open(file, password);
}

std::unique_ptr<TCatalogueDatabase> TCatalogueDatabase::Open(const std::string& file,
                                                             std::string_view password) {
  // A directory is taken as plain table files: no password is checked, and the object owns the
  // disk file system through disk_.
  if (std::filesystem::is_directory(file)) {
    auto disk = std::make_unique<TDiskPlainFileSystem>(file);
    TAbstractPlainFileSystem* files = disk.get();
    return std::unique_ptr<TCatalogueDatabase>(
        new TCatalogueDatabase(file, files, false, std::move(disk)));
  }
  // Checked first so that a missing path gets its own message instead of the password error below.
  if (!std::filesystem::exists(file)) throw std::runtime_error("no such file: " + file);
  bool read_only = false;
  TAbstractPlainFileSystem* files = TPFSManager::Instance().GetPFSHandle(
      file, password, dfmNormal, false, read_only, kStoreKindContainer);
  if (files == nullptr) {
    // A locked container is reported with the manager's own message; every other failure gets the
    // same invalid-password text.
    if (TPFSManager::Instance().LastError() == kLockedMessage)
      throw std::runtime_error(kLockedMessage);
    throw std::runtime_error("TEasyDatabase.Open - Invalid password or corrupted database file.");
  }
  return std::unique_ptr<TCatalogueDatabase>(new TCatalogueDatabase(file, files, true, nullptr));
}

std::vector<std::string> TCatalogueDatabase::TableNames() {
  std::vector<std::string> names;
  files_->GetFileNames(".dat", names);
  // Only the suffix is removed, and only when a name precedes it, e.g. "cheat.dat" becomes
  // "cheat".
  for (std::string& n : names)
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0) n.resize(n.size() - 4);
  return names;
}

void CreateCatalogueTable(TCatalogueDatabase& db, const TCatalogueTable& table) {
  // Runs the generated CREATE TABLE on the store; the SQL engine's errors pass through unchanged.
  ExecSQL(db.Store(), CreateTableStatement(table));
}

TCatalogueTableAccess::TCatalogueTableAccess(TCatalogueDatabase& db, std::string_view table,
                                             bool read_only, std::string password)
    : table_(std::make_unique<TEasyTable>(std::string(table))),
      name_(table),
      read_only_(read_only) {
  table_->SetDatabaseStore(&db.Store());
  table_->SetTableName(std::string(table));
  table_->SetReadOnly(read_only);
  table_->SetPassword(std::move(password));
  table_->Open();
  manager_ = table_->DataManager();
  // Rows go in batches: the log is written when the access flushes or closes.
  if (!read_only_) manager_->SetAutoFlush(false);
  const TRecordLayout& layout = manager_->Layout();
  for (int32_t i = 0; i < layout.FieldCount(); ++i)
    columns_.push_back({layout.Field(i).FieldName, layout.Field(i).FieldType, i});
  // Only a table whose flags equal kTableFlagsAutoInc gets the extra record-ID column. It is
  // always placed last with Field -1, and AppendRow relies on that position.
  if (manager_->Header().TableFlags == kTableFlagsAutoInc)
    columns_.push_back({manager_->Header().AutoIncFieldName, kFtAutoInc, -1});
  // For the record-ID column the lookup uses Field -1; a negative result tells ReadRow to read the
  // ID from the stored record itself.
  for (const TColumn& c : columns_) field_index_.push_back(table_->FieldIndexOfStored(c.Field));
}

TCatalogueTableAccess::~TCatalogueTableAccess() {
  try {
    // Separate try blocks, so that a failure to restore auto-flush still lets the table be closed.
    if (!read_only_ && table_->Active()) manager_->SetAutoFlush(true);
  } catch (...) {
    // The close below reports what it cannot write.
  }
  try {
    table_->Close();
  } catch (...) {
    // A close that cannot write reports through the engine's error handler.
  }
}

const TCatalogueTableAccess::TColumn* TCatalogueTableAccess::FindColumn(
    std::string_view name) const {
  // Ignores case; the first match wins.
  for (const TColumn& c : columns_)
    if (AnsiSameText(c.Name, name)) return &c;
  return nullptr;
}

int32_t TCatalogueTableAccess::RowCount() const {
  return manager_->RecordCount();
}

int32_t TCatalogueTableAccess::LastAutoInc() const {
  return manager_->Header().LastAutoInc;
}

TCatalogueRow TCatalogueTableAccess::ReadRow(int32_t phys) {
  TCatalogueRow row;
  for (size_t k = 0; k < columns_.size(); ++k) {
    const TColumn& c = columns_[k];
    TETblValue v;
    // A record-ID column with no dataset field is read from the stored record through the layout.
    if (c.Field < 0 && field_index_[k] < 0) {
      v.SetAutoInc(manager_->Layout().GetRecordID(manager_->GetRecordPtr(phys)));
    } else {
      v = table_->ReadStoredValue(phys, field_index_[k]);
      // An empty BLOB reads as NULL of its type.
      if (IsBLOBType(c.Type) && !v.IsNull() && v.Size() == 0) v.SetNull(c.Type);
    }
    row.Values.emplace_back(c.Name, std::move(v));
  }
  return row;
}

int32_t TCatalogueTableAccess::AppendRow(const TCatalogueRow& row) {
  // The record-ID column, when there is one, is the last column (see the constructor).
  const TColumn* id_column =
      columns_.empty() || columns_.back().Field >= 0 ? nullptr : &columns_.back();
  std::vector<int> fields;
  fields.reserve(row.Values.size());
  // All names are resolved before Append, so an unknown field throws without leaving the table in
  // insert state.
  for (const auto& [name, value] : row.Values) {
    const TColumn* c = FindColumn(name);
    if (c == nullptr) throw std::runtime_error("Field '" + name + "' not found in table " + name_);
    fields.push_back(field_index_[static_cast<size_t>(c - columns_.data())]);
  }
  table_->Append();
  try {
    for (size_t k = 0; k < fields.size(); ++k) {
      const TETblValue& value = row.Values[k].second;
      // NULL values are skipped, so the new record keeps whatever the field holds after Append.
      if (value.IsNull()) continue;
      table_->Fields(fields[k]).SetValue(value);
    }
    table_->Post();
  } catch (...) {
    // Cancel drops the half-built record, so the table is not left in insert mode when SetValue or
    // Post throws.
    table_->Cancel();
    throw;
  }
  // After Post the dataset field holds the assigned ID; a table without an ID column reports the
  // header's last AutoInc value instead.
  if (id_column != nullptr) return table_->FieldByName(id_column->Name).AsInteger();
  return manager_->Header().LastAutoInc;
}

std::vector<std::string> TCatalogueTableAccess::IndexNames() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < manager_->Indexes().Count(); ++i)
    names.push_back(manager_->Indexes().Header(i).IndexName);
  return names;
}

uint8_t TCatalogueTableAccess::BLOBCompression() const {
  return manager_->Header().BLOBCompressionLevel;
}

void TCatalogueTableAccess::Flush() {
  manager_->FlushBuffers();
}

}  // namespace hv
