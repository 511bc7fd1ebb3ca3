// TEasyTable: the dataset bound to one named table of a database.
//
// Adds to TEasyDataset (easy_dataset.h: cursor, order, ranges, Locate, master-detail) the
// table's name and the operations on the table as a whole:
//
//   TEasyTable t;
//   t.SetDatabaseStore(&database);
//   t.SetTableName("urlman");
//   t.FieldDefs().Add("ID", kFtAutoInc);
//   t.FieldDefs().Add("Titel", kFtString, 100, true);
//   t.IndexDefs().Add("ByTitel", "Titel", ixCaseInsensitive);
//   if (!t.Exists()) t.CreateTable();
//   t.Open();
//
// Table operations and their refusals (std::runtime_error with these texts):
//   CreateTable   needs the dataset closed ("TEasyDataSet.InternalCreateTable - Cannot
//                 perform this operation on an open DataSet."), BLOBBlockSize > 0
//                 ("TEasyDataSet.InternalCreateTable - BlobBlockSize must be > 0") and no
//                 other dataset on the table ("TEasyDataSet.InternalCreateTable - Table is
//                 busy, table <name>"). Creates the four files from FieldDefs and IndexDefs
//                 (with AutoIndexes: "@<ID>", "@<field>" and "@@<text field>"), replacing
//                 an existing table.
//   DeleteTable   closed ("Error in TEasyDataset.InternalDeleteTable - table is opened."),
//                 not busy ("TEasyDataSet.InternalDeleteTable - Table is busy, table <name>").
//   RenameTable   likewise with InternalRenameTable; TableName follows.
//   EmptyTable    removes every record (open or closed); refused on a read-only dataset or
//                 table ("Error in TEasyDataset.InternalEmptyTable - table is read only.").
//   AddIndex / DeleteIndex / CreateTemporaryIndex  open or closed; on an open dataset
//                 IndexDefs follow and the order is kept (a deleted current index falls
//                 back to the record-ID order).
//   SaveTable     writes an in-memory table to the database's own store; needs the
//                 dataset open ("TEasyDataset.InternalSaveTable - table is not opened.") and
//                 in memory ("TEasyDataset.InternalSaveTable - table is not in in-memory
//                 mode.").
//   CreateTemporaryTable  names the table "@TABLE" + digits not in use in the memory store,
//                 switches to memory mode and creates it from FieldDefs/IndexDefs.
//   Exists        <table>.dat is in the store (memory store in memory mode).
//
// Import and restructure (table_import.h, table_restructure.h hold the full rules):
//   ImportTable(source, index_defs, log)  the dataset (closed, its table not busy) names a
//                 new table made with the fields of the source's dataset and filled with its
//                 rows; true when everything was taken over, the problems are in `log`.
//                 The dataset is left open on the new table.
//   RestructureTable(compression, password, encrypted, block size)  gives the table the
//                 restructure definitions: opening fills RestructureFieldDefs() (the record
//                 ID included as an AutoInc field when the table declares one) and
//                 RestructureIndexDefs() (temporary "$" indexes left out) from the table; the
//                 caller changes them, closes the dataset and restructures. The rows are
//                 carried over; the dataset is left closed.
// Both report through OnProgress(sender, percent, process): 0 before the first row, rising
// by 100 / row count after each row, 100 at the end; process ppImport or ppRestructure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/table/easy_database.h"
#include "engine/table/easy_dataset.h"

namespace hv {

class TEasyTable : public TEasyDataset {
 public:
  explicit TEasyTable(std::string name = {});
  ~TEasyTable() override;

  const std::string& TableName() const { return TableNameValue(); }
  // Closes an open dataset.
  void SetTableName(std::string name) { SetTableNameValue(std::move(name)); }

  bool Exists();
  void CreateTable();
  void DeleteTable();
  void RenameTable(std::string_view new_name);
  void EmptyTable();
  // Field lists are ";"-separated names; `options` TIndexOption bits.
  void AddIndex(std::string_view name, std::string_view fields, uint32_t options = 0,
                std::string_view desc_fields = {}, std::string_view case_ins_fields = {});
  void DeleteIndex(std::string_view name);
  // A temporary index "$_IDX_<n>" (not stored); returns its name.
  std::string CreateTemporaryIndex(std::string_view fields, std::string_view case_ins_fields = {},
                                   std::string_view desc_fields = {});
  std::string CreateTemporaryTable();
  void SaveTable();

  // ---- Import and restructure
  using TaaProgressEvent =
      std::function<void(TEasyTable& sender, double percent, TaaProgressProcess process)>;
  TaaProgressEvent OnProgress;
  // `index_defs`: index definitions for the new table (nullptr: none).
  bool ImportTable(TDataSource* source, const TIndexDefs* index_defs, std::string& log);
  void RestructureTable(uint8_t compression_level, std::string_view password, bool encrypted,
                        int32_t blob_block_size);
  TFieldDefs& RestructureFieldDefs() { return restructure_fields_; }
  const TFieldDefs& RestructureFieldDefs() const { return restructure_fields_; }
  TIndexDefs& RestructureIndexDefs() { return restructure_indexes_; }
  const TIndexDefs& RestructureIndexDefs() const { return restructure_indexes_; }

 protected:
  void InternalOpen() override;

 private:
  void CheckNotBusy(std::string_view operation);

  TFieldDefs restructure_fields_;
  TIndexDefs restructure_indexes_;
};

}  // namespace hv
