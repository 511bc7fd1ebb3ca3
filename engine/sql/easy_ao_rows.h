// The tables relational operators read and write.
//
// An operator sees a table through TEasyAORowSet: its fields and index definitions, a
// cursor over its visible rows, and the settings that shape those rows — a record
// condition, an index that gives the order, a distinct field list and a range (skip count
// and limit). The visible list is built lazily, when the cursor is first used after a
// change, in this order: the condition is tested on every record in record order (the
// record under test is the current one while the condition runs), the rows are sorted by
// the index, the distinct list keeps the first row of each run of equal values, and the
// range cuts the rest.
//
//   TEasyAOMemoryTable result("@TABLE123", defs);
//   result.AppendRow(values);
//   result.SetIndexName(result.AddTemporaryIndex("Titel", "", ""));
//   for (result.First(); !result.Eof(); result.Next()) result.GetValue(0, v);
//
// Two implementations live here: TEasyAODataSetRows shows any open TDataSet (memory
// datasets in tests, table datasets until they get their own adapter) and
// TEasyAOMemoryTable is the temporary in-memory result table of a materialising operator.
// Orders: NULL before every value; String fields named in the index's case-insensitive list
// ignore case; equal keys keep record order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/table/dataset.h"
#include "engine/table/field_defs.h"
#include "engine/table/table_value.h"

namespace hv {

class TEasyAORowSet {
 public:
  virtual ~TEasyAORowSet() = default;

  virtual const std::string& TableName() const = 0;
  virtual const TFieldDefs& Fields() const = 0;
  virtual const TIndexDefs& Indexes() const = 0;
  // The field names a result shows (its columns' display names); the field names when
  // none were given.
  virtual std::string DisplayName(int field) const { return Fields()[field].Name; }

  // ---- Cursor over the visible rows ----
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual int RecordCount() = 0;
  // Moves to the row at 0-based position `pos` of the visible list (Eof beyond the end).
  virtual void MoveTo(int pos) = 0;
  // The value of `field` in the current row (for the record under test while the
  // condition runs). A NULL of the field's type when there is no current row.
  virtual void GetValue(int field, TETblValue& value) = 0;
  // A String field's Windows-1252 bytes in place (empty for NULL), valid until the rows
  // move; false when they cannot be shown so (GetValue then reads the field).
  virtual bool GetAnsiText(int /*field*/, std::string_view& /*text*/) { return false; }

  // ---- Shaping the visible rows ----
  // The record condition, or an empty function for none. It reads the record under test
  // through GetValue (usually via the operator's columns) and returns whether it is shown.
  virtual void SetCondition(std::function<bool()> condition) = 0;
  // `start_row` 1-based (-1 or 1: from the first row), `limit` -1 for no limit.
  virtual void SetRange(int start_row, int limit) = 0;
  // ";"-separated field names; one row per distinct combination (empty: every row).
  virtual void SetDistinctFields(std::string_view fields) = 0;
  virtual const std::string& IndexName() const = 0;
  // Names an index of Indexes() (empty: record order); an unknown name raises
  // std::runtime_error.
  virtual void SetIndexName(std::string_view name) = 0;
  // Adds an index "$_IDX_" + random digits over the ";"- or ","-separated fields (an unknown
  // field raises std::runtime_error) and returns its name.
  virtual std::string AddTemporaryIndex(std::string_view fields, std::string_view desc_fields,
                                        std::string_view case_ins_fields) = 0;

  // ---- Result tables only ----
  // Appends a record: one value per field, converted to the field's type. The default
  // raises std::logic_error (a table operator's table is never written).
  virtual void AppendRow(std::vector<TETblValue> values);
  // The same for a caller that fills `values` again for its next row: a result table that
  // does not keep the vector leaves it (and its room) to the caller, contents left undefined.
  // The default hands it to AppendRow.
  virtual void AppendRowFrom(std::vector<TETblValue>& values) { AppendRow(std::move(values)); }
  // Brackets a copy of many rows (AppendRow calls in between): a result table may then take
  // the rows into its indexes once at the end instead of row by row. After EndAppend the
  // table is as AppendRow alone would have left it. The defaults do nothing.
  virtual void BeginAppend() {}
  virtual void EndAppend() {}
  // The name a field shows (the column's display name); the default ignores it.
  virtual void SetDisplayName(int /*field*/, std::string /*name*/) {}
};

// Creates the result table of a materialising operator from its field definitions.
using TEasyAOResultFactory =
    std::function<std::unique_ptr<TEasyAORowSet>(const TFieldDefs& fields)>;

// The visible-list logic shared by the row sets below: a derived class supplies the raw
// records (before condition, order, distinct and range) by record number.
class TEasyAOListRowSet : public TEasyAORowSet {
 public:
  const TIndexDefs& Indexes() const override { return indexes_; }

  void First() override;
  void Next() override;
  bool Eof() override;
  int RecordCount() override;
  void MoveTo(int pos) override;
  void GetValue(int field, TETblValue& value) override;

  void SetCondition(std::function<bool()> condition) override;
  void SetRange(int start_row, int limit) override;
  void SetDistinctFields(std::string_view fields) override;
  const std::string& IndexName() const override { return index_name_; }
  void SetIndexName(std::string_view name) override;
  std::string AddTemporaryIndex(std::string_view fields, std::string_view desc_fields,
                                std::string_view case_ins_fields) override;

 protected:
  virtual int RawCount() = 0;
  virtual void RawValue(int raw, int field, TETblValue& value) = 0;
  // Marks the visible list stale (records were added or changed).
  void Invalidate() { stale_ = true; }
  // The range and distinct fields (positions) set on the list.
  int RangeStart() const { return start_row_; }
  int RangeLimit() const { return limit_; }
  const std::vector<int>& DistinctPositions() const { return distinct_; }
  // Drops condition, range and distinct fields (the storage shapes the rows instead).
  void ClearShaping();
  TIndexDefs& MutableIndexes() { return indexes_; }
  // True when the storage itself shows its rows in the order of IndexName (the list is
  // then not sorted again).
  virtual bool StorageOrders() const { return false; }

 private:
  void EnsureList();
  std::vector<int> FieldPositions(std::string_view names) const;

  TIndexDefs indexes_;
  std::function<bool()> condition_;
  int start_row_ = -1;
  int limit_ = -1;
  std::vector<int> distinct_;
  std::string index_name_;
  bool stale_ = true;
  std::vector<int> list_;  // raw record numbers in visible order
  int pos_ = 0;
  int probe_raw_ = -1;  // the record under test while the condition runs
};

// An open TDataSet seen as a row set (the dataset's visible list are the raw records; its
// index definitions the indexes). The dataset must stay open and outlive the row set.
class TEasyAODataSetRows : public TEasyAOListRowSet {
 public:
  TEasyAODataSetRows(TDataSet& dataset, std::string table_name);
  TDataSet& DataSet() const { return dataset_; }
  const std::string& TableName() const override { return table_name_; }
  const TFieldDefs& Fields() const override { return dataset_.FieldDefs(); }

 protected:
  int RawCount() override { return dataset_.RecordCount(); }
  void RawValue(int raw, int field, TETblValue& value) override;
  // Copies the dataset's index definitions (again).
  void ReloadIndexes();

 private:
  TDataSet& dataset_;
  std::string table_name_;
};

// The temporary in-memory result table.
class TEasyAOMemoryTable : public TEasyAOListRowSet {
 public:
  // Field names must be unique (ignoring case): std::invalid_argument otherwise.
  TEasyAOMemoryTable(std::string table_name, const TFieldDefs& fields);
  const std::string& TableName() const override { return table_name_; }
  const TFieldDefs& Fields() const override { return fields_; }
  std::string DisplayName(int field) const override;
  void SetDisplayName(int field, std::string name) override;
  void AppendRow(std::vector<TETblValue> values) override;

 protected:
  int RawCount() override { return static_cast<int>(rows_.size()); }
  void RawValue(int raw, int field, TETblValue& value) override;

 private:
  std::string table_name_;
  TFieldDefs fields_;
  std::vector<std::string> display_names_;
  std::vector<std::vector<TETblValue>> rows_;
};

// A random non-negative 31-bit number (temporary names).
uint32_t EasyAORandom();

}  // namespace hv
