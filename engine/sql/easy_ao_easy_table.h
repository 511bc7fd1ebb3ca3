// Operators over table datasets: TEasyAOEasyTableRows shows a TEasyTable to the operators,
// OpenEasyAOTable opens the table of a table operator from the statement's parameters, and
// InMemoryEasyTableResults makes materialising operators write their rows into temporary
// in-memory TEasyTables.
//
//   TEasyAOTableOpenParams p;
//   p.TableName = "cheat";
//   p.Store = &database;                      // or DatabaseName / DatabaseFileName / session
//   auto op = std::make_unique<TEasyAOTable>(OpenEasyAOTable(p), "cheat", "c");
//   op->SetOrder("Titel", "", "");            // the automatic index "@Titel" gives the order
//   op->Open(true);                           // no row is copied
//
// The table's own index gives the order: an existing index whose lists match, else a
// temporary index "$_IDX_..." created on the table; the condition, distinct list and range
// shape the visible list on top of it.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/easy_ao_rows.h"
#include "engine/table/easy_table.h"

namespace hv {

class TEasyAOEasyTableRows : public TEasyAODataSetRows {
 public:
  // An open table, owned.
  explicit TEasyAOEasyTableRows(std::unique_ptr<TEasyTable> table);
  // An open table the caller keeps open while the row set lives.
  explicit TEasyAOEasyTableRows(TEasyTable& table);
  // Deletes a temporary result table (below).
  ~TEasyAOEasyTableRows() override;

  // The owned table is a temporary result: when the row set goes and no other dataset
  // shows the table any more, the table is emptied, closed and deleted from its store.
  void DeleteTableAtEnd() { delete_at_end_ = true; }

  TEasyTable& Table() const { return table_; }
  void SetIndexName(std::string_view name) override;
  std::string AddTemporaryIndex(std::string_view fields, std::string_view desc_fields,
                                std::string_view case_ins_fields) override;
  std::string DisplayName(int field) const override;
  void SetDisplayName(int field, std::string name) override;
  // Between BeginAppend and EndAppend a row is written straight into the table's storage
  // (exactly the record TDataSet Append and Post would write) and the indexes take the rows
  // when next used (TEasyDataManager::AppendRecord). Not for a table with an AutoInc or a
  // required field or a unique index other than the record ID's: those rows are posted.
  void AppendRow(std::vector<TETblValue> values) override;
  void AppendRowFrom(std::vector<TETblValue>& values) override;
  void BeginAppend() override;
  void EndAppend() override;
  // While the table's record condition tests a record, its stored values.
  void GetValue(int field, TETblValue& value) override;
  bool GetAnsiText(int field, std::string_view& text) override;

  // Hands the shaping of the rows to the table itself, so that a dataset opened on it (the
  // query's cursor) sees the same rows: `test` (reading the record under test through
  // GetValue; empty for none) becomes the table's record condition with `key_ranges` (their
  // StoredField holding row-set field positions here; each range must hold every record
  // `test` passes), the range its skip count
  // and limit, the distinct fields its distinct list. The row set then reads the table's
  // visible records as they are.
  void ShapeTable(std::function<bool()> test, std::vector<TRecordKeyRange> key_ranges = {});

 protected:
  bool StorageOrders() const override { return true; }

 private:
  std::unique_ptr<TEasyTable> owned_;
  TEasyTable& table_;
  // Writes one row as a new record without the dataset (bulk copies).
  void WriteRecord(std::vector<TETblValue>& values);

  std::vector<std::string> display_names_;
  int32_t probe_phys_ = -1;                // the record under the table's condition
  std::span<const uint8_t> probe_record_;  // and its bytes
  bool bulk_ = false;  // between BeginAppend and EndAppend, rows written directly
  bool delete_at_end_ = false;
};

// How a table operator opens its table.
struct TEasyAOTableOpenParams {
  std::string TableName;
  std::string Password;
  bool InMemory = false;
  std::string SessionName;
  std::string DatabaseFileName;
  std::string DatabaseName;
  TDatabaseStore* Store = nullptr;  // a database given directly (tests, tools)
};

// Creates and opens the table; a failure raises 4 "Cannot open table '%s'. DatabaseName =
// %s, DatabaseFileName = %s, InMemory = %d.". In memory the database is "MEMORY" unless the
// session has an in-memory database of the given name or file name. With `Store` the table
// opens in that database.
std::unique_ptr<TEasyAOEasyTableRows> OpenEasyAOTable(const TEasyAOTableOpenParams& params);

// Results as temporary in-memory tables ("@TABLE" + digits) of `store`, which must outlive
// the operators. Each is deleted from the store when its operator goes.
TEasyAOResultFactory InMemoryEasyTableResults(TDatabaseStore& store);

}  // namespace hv
