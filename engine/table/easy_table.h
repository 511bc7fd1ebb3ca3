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
//   EmptyTable    removes every record (open or closed).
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
#pragma once

#include <string>
#include <string_view>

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

 private:
  void CheckNotBusy(std::string_view operation);
};

}  // namespace hv
