#include "app/catalogue/catalogue_database.h"

#include <filesystem>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/table_header.h"

namespace hv {
namespace {

std::string OpenResultText(int rc, std::string_view table) {
  const std::string t(table);
  switch (rc) {
    case kOpenTableMissing:
      return "TEasyDataset.OpenTable - table \"" + t + "\" does not exist.";
    case kOpenInvalidPassword:
      return "TEasyDataset.OpenTable - invalid password.";
    case kOpenNoPassword:
      return "TEasyDataset.OpenTable - no password specified.";
    case kOpenFilesMissing:
      return "TEasyDataset.OpenTable - table \"" + t +
             "\" does not exist or some files of table are missed or locked.";
    case kOpenBLOBHeadersCorrupted:
      return "TEasyDataset.OpenTable - table \"" + t + "\" has a corrupted blob headers.";
    default:
      return "TEasyDataset.OpenTable - error.";
  }
}

}  // namespace

TCatalogueDatabase::TCatalogueDatabase(std::string file, TAbstractPlainFileSystem* files,
                                       bool container, std::unique_ptr<TDiskPlainFileSystem> disk)
    : file_(std::move(file)), files_(files), container_(container), disk_(std::move(disk)) {
  store_ = std::make_unique<TSimpleDatabaseStore>(file_, files_);
}

TCatalogueDatabase::~TCatalogueDatabase() {
  store_.reset();
  if (container_) TPFSManager::Instance().ReleasePFSHandle(file_);
}

std::unique_ptr<TCatalogueDatabase> TCatalogueDatabase::Create(const std::string& file,
                                                               std::string_view password) {
  if (!TPFSManager::Instance().CreateDatabase(file, password, dfmNormal, false))
    throw std::runtime_error("cannot create the database file " + file);
  return Open(file, password);
}

std::unique_ptr<TCatalogueDatabase> TCatalogueDatabase::Open(const std::string& file,
                                                             std::string_view password) {
  if (std::filesystem::is_directory(file)) {
    auto disk = std::make_unique<TDiskPlainFileSystem>(file);
    TAbstractPlainFileSystem* files = disk.get();
    return std::unique_ptr<TCatalogueDatabase>(
        new TCatalogueDatabase(file, files, false, std::move(disk)));
  }
  if (!std::filesystem::exists(file)) throw std::runtime_error("no such file: " + file);
  bool read_only = false;
  TAbstractPlainFileSystem* files = TPFSManager::Instance().GetPFSHandle(
      file, password, dfmNormal, false, read_only, kStoreKindContainer);
  if (files == nullptr)
    throw std::runtime_error("TEasyDatabase.Open - Invalid password or corrupted database file.");
  return std::unique_ptr<TCatalogueDatabase>(new TCatalogueDatabase(file, files, true, nullptr));
}

std::vector<std::string> TCatalogueDatabase::TableNames() {
  std::vector<std::string> names;
  files_->GetFileNames(".dat", names);
  for (std::string& n : names)
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0) n.resize(n.size() - 4);
  return names;
}

void CreateCatalogueTable(TCatalogueDatabase& db, const TCatalogueTable& table) {
  ExecSQL(db.Store(), CreateTableStatement(table));
}

TCatalogueTableAccess::TCatalogueTableAccess(TCatalogueDatabase& db, std::string_view table,
                                             bool read_only, std::string password)
    : name_(table) {
  client_.read_only = read_only;
  client_.password = std::move(password);
  manager_ = aaGetDataManager(table, &db.Store());
  int rc = 0;
  try {
    rc = manager_->ConnectDataset(client_);
  } catch (...) {
    aaReleaseDataManager(manager_);
    throw;
  }
  if (rc != 0) {
    aaReleaseDataManager(manager_);
    manager_ = nullptr;
    throw std::runtime_error(OpenResultText(rc, table));
  }
  if (!read_only) manager_->SetAutoFlush(false);
  const TRecordLayout& layout = manager_->Layout();
  for (int32_t i = 0; i < layout.FieldCount(); ++i)
    columns_.push_back({layout.Field(i).FieldName, layout.Field(i).FieldType, i});
  if (manager_->Header().TableFlags == kTableFlagsAutoInc)
    columns_.push_back({manager_->Header().AutoIncFieldName, kFtAutoInc, -1});
}

TCatalogueTableAccess::~TCatalogueTableAccess() {
  if (manager_ == nullptr) return;
  try {
    if (!client_.read_only) manager_->SetAutoFlush(true);
  } catch (...) {
    // The close below reports what it cannot write.
  }
  aaDisconnectDataset(manager_, client_);
}

const TCatalogueTableAccess::TColumn* TCatalogueTableAccess::FindColumn(
    std::string_view name) const {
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
  const TRecordLayout& layout = manager_->Layout();
  for (const TColumn& c : columns_) {
    TETblValue v;
    if (c.Field < 0) {
      v.SetAutoInc(layout.GetRecordID(manager_->GetRecordPtr(phys)));
    } else if (IsBLOBType(c.Type)) {
      std::vector<uint8_t> bytes;
      manager_->ReadBLOBValue(bytes, c.Field, phys);
      if (bytes.empty())
        v.SetNull(c.Type);
      else
        v.SetRaw(c.Type, bytes);
    } else {
      v = layout.ReadField(manager_->GetRecordPtr(phys), c.Field);
    }
    row.Values.emplace_back(c.Name, std::move(v));
  }
  return row;
}

int32_t TCatalogueTableAccess::AppendRow(const TCatalogueRow& row) {
  int32_t id = manager_->Header().LastAutoInc + 1;
  const TColumn* id_column =
      columns_.empty() || columns_.back().Field >= 0 ? nullptr : &columns_.back();
  struct TBlob {
    int32_t field;
    const TETblValue* value;
  };
  std::vector<TBlob> blobs;
  for (const auto& [name, value] : row.Values) {
    const TColumn* c = FindColumn(name);
    if (c == nullptr) throw std::runtime_error("Field '" + name + "' not found in table " + name_);
    if (c == id_column && !value.IsNull()) id = value.AsInteger();
  }
  std::vector<uint8_t> record = manager_->NewRecordBuffer(id);
  const TRecordLayout& layout = manager_->Layout();
  for (const auto& [name, value] : row.Values) {
    const TColumn* c = FindColumn(name);
    if (c->Field < 0) continue;
    if (IsBLOBType(c->Type)) {
      if (!value.IsNull() && value.Size() > 0) blobs.push_back({c->Field, &value});
      continue;
    }
    layout.WriteField(record, c->Field, value);
  }
  manager_->AddRecord(record, 0);
  const int32_t phys = manager_->RecordCount() - 1;
  for (const TBlob& b : blobs) manager_->WriteBLOBValue(b.value->Data(), b.field, phys);
  return id;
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
