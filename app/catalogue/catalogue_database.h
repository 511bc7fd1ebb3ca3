// A catalogue database file opened for the catalogue tools: the container (or a directory
// of plain table files), its tables created from the schema, and tables read and appended
// row by row as field-name -> value lists (TCatalogueRow).
//
//   auto db = TCatalogueDatabase::Create("hintvault.edb", kCataloguePassword);
//   CreateCatalogueTable(*db, *FindCatalogueTable("cheat"));
//   TCatalogueTableAccess cheat(*db, "cheat", false);
//   cheat.AppendRow(row);
//
// All table work goes through this file, so that the way tables are made and written can
// change in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalogue_content.h"
#include "app/catalogue/catalogue_schema.h"
#include "engine/table/data_manager.h"

namespace hv {

class TAbstractPlainFileSystem;
class TDiskPlainFileSystem;
class TEasyTable;

// The password of the shipped database.
inline constexpr std::string_view kCataloguePassword = "bluetopaz";

class TCatalogueDatabase {
 public:
  // A new, empty container (dfmNormal) at `file`, replacing any file there. Raises
  // std::runtime_error when it cannot be made.
  static std::unique_ptr<TCatalogueDatabase> Create(const std::string& file,
                                                    std::string_view password);
  // An existing container, or a directory of plain table files. Raises the engine's
  // "Invalid password or corrupted database file." message when the container does not open.
  static std::unique_ptr<TCatalogueDatabase> Open(const std::string& file,
                                                  std::string_view password);
  ~TCatalogueDatabase();
  TCatalogueDatabase(const TCatalogueDatabase&) = delete;
  TCatalogueDatabase& operator=(const TCatalogueDatabase&) = delete;

  TDatabaseStore& Store() { return *store_; }
  const std::string& File() const { return file_; }
  // Names of the tables present (those with a <table>.dat file).
  std::vector<std::string> TableNames();

 private:
  TCatalogueDatabase(std::string file, TAbstractPlainFileSystem* files, bool container,
                     std::unique_ptr<TDiskPlainFileSystem> disk);

  std::string file_;
  TAbstractPlainFileSystem* files_;
  bool container_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> store_;
};

// Creates one table of the schema by running its CREATE TABLE statement: its fields in
// order, automatic indexes on, its BLOB compression. Raises the SQL engine's errors (2117
// for a table that exists).
void CreateCatalogueTable(TCatalogueDatabase& db, const TCatalogueTable& table);

// A table opened for reading rows and appending them, through a table dataset (TEasyTable)
// on the database's store. While the access is open the table writes its changes in batches
// (auto-flush off); Flush and closing (the destructor) write everything out.
class TCatalogueTableAccess {
 public:
  // Opens the table; raises "TEasyDataset.OpenTable - ..." messages when it does not open.
  TCatalogueTableAccess(TCatalogueDatabase& db, std::string_view table, bool read_only,
                        std::string password = "");
  ~TCatalogueTableAccess();
  TCatalogueTableAccess(const TCatalogueTableAccess&) = delete;
  TCatalogueTableAccess& operator=(const TCatalogueTableAccess&) = delete;

  struct TColumn {
    std::string Name;
    TFieldType Type;  // kFtAutoInc for the record ID
    int32_t Field;    // stored field number, -1 for the record ID
  };
  // The columns in the order the datasets show them: the stored fields, then the record
  // ID when the table has an AutoInc field (a table without one hides its record ID).
  const std::vector<TColumn>& Columns() const { return columns_; }
  // The column of that name (ignoring case), nullptr when none.
  const TColumn* FindColumn(std::string_view name) const;

  int32_t RowCount() const;
  // Row `phys` (0-based, stored order) with a value for every column; BLOB values are
  // read in full (NULL when empty).
  TCatalogueRow ReadRow(int32_t phys);
  // Appends a row. The record ID is the row's value for the AutoInc column when it has one,
  // else the table's last AutoInc value + 1. A field name the table does not have raises
  // "Field '<name>' not found in table <table>". Returns the record ID.
  int32_t AppendRow(const TCatalogueRow& row);
  // Writes pending changes out.
  void Flush();
  int32_t LastAutoInc() const;
  // Names of the table's indexes in their order, and its BLOB compression level.
  std::vector<std::string> IndexNames();
  uint8_t BLOBCompression() const;

 private:
  // The dataset field of each column, in Columns() order.
  std::vector<int> field_index_;
  std::unique_ptr<TEasyTable> table_;
  TEasyDataManager* manager_ = nullptr;  // the open table's storage (headers, indexes)
  std::string name_;
  bool read_only_;
  std::vector<TColumn> columns_;
};

}  // namespace hv
