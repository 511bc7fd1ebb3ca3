// TMemoryDataset: a dataset whose rows live in memory.
//
// Used by tests and by windows that need a small scratch list. The rows belong to a
// TMemoryTable that several datasets may share (each with its own order, cursor and
// master link), so that a change posted through one shows in the others at their next
// call, as with two table datasets on one stored table.
//
//   TMemoryDataset cheats("cheat");
//   cheats.FieldDefs().Add("ID", kFtInteger, 0, true);
//   cheats.FieldDefs().Add("Titel", kFtString, 101);
//   cheats.SetIndexFieldNames("Titel");
//   cheats.Open();
//   cheats.AppendRecord({1, "Doom"});
//
// The field definitions are taken from the first dataset that opens on an empty table
// (FieldDefs() must be filled before that Open); later datasets on the same table get the
// table's definitions. Rows stay in the table when the dataset closes.
// Order: IndexFieldNames (";"-separated, ascending, NULL first, ties in insertion order);
// empty = insertion order. Bookmarks are row IDs 1, 2, 3, ... in insertion order.
// Filter: with Filtered on and a non-blank Filter text, the visible list holds only the
// rows that meet the filter (search_parser.h, with FilterOptions); the text is parsed when
// it changes, and an invalid text raises its parse error from SetFilter / SetFiltered /
// SetFilterOptions / Open and from every later list rebuild until it is mended or
// Filtered is switched off. OnFilterRecord works on top as in every dataset. A master-detail link
// keeps the rows whose detail fields equal the master's values (NULL master value: rows whose field
// is NULL).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/table/dataset.h"
#include "engine/table/search_parser.h"

namespace hv {

// The shared row store of memory datasets.
struct TMemoryTable {
  struct TRow {
    int32_t id = 0;
    std::vector<TETblValue> values;
  };
  TFieldDefs field_defs;
  std::vector<TRow> rows;  // in insertion order
  int32_t last_id = 0;
  // Increased by every change; datasets rebuild their lists when it moved.
  uint64_t change_counter = 0;
};

class TMemoryDataset : public TDataSet {
 public:
  // A dataset on a table of its own.
  explicit TMemoryDataset(std::string name = {});
  // A dataset on a shared table.
  TMemoryDataset(std::shared_ptr<TMemoryTable> table, std::string name = {});
  ~TMemoryDataset() override;

  const std::shared_ptr<TMemoryTable>& Table() const { return table_; }
  // Sets the order; on an open dataset the list is re-sorted and the current record stays
  // current. An unknown field raises std::runtime_error
  // "Index for fields \"<list>\" does not exist.".
  void SetIndexFieldNames(std::string names);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // Append, assign the values in field order (fewer values leave the rest NULL), Post.
  void AppendRecord(std::initializer_list<TKeyValue> values);
  // Removes every row of the table (the dataset must be open).
  void EmptyTable();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() override;
  int32_t InternalBookmarkAt(int pos) override;
  int InternalPositionOf(int32_t bookmark) override;
  void InternalFetch(int pos, TRecordBuffer& buf) override;
  TETblValue InternalReadField(int pos, int field_index) override;
  int InternalPost(TRecordBuffer& buf, bool inserting) override;
  void InternalDelete(int pos) override;
  void InternalRefresh() override;
  void InternalMasterChanged() override;
  std::vector<int> InternalKeyFields() override { return order_fields_; }
  void InternalFilterChanged() override;

 private:
  // Rebuilds the visible list when the table changed or `force_` is set.
  void EnsureList();
  std::vector<int> ResolveOrder(const std::string& names) const;
  // The bound Filter when a text filter applies (Filtered, non-blank text), else nullptr.
  const TSearchParser* TextFilter();

  std::shared_ptr<TMemoryTable> table_;
  std::string index_field_names_;
  std::vector<int> order_fields_;
  bool open_ = false;
  bool force_ = true;
  uint64_t list_counter_ = 0;
  std::vector<size_t> list_;                         // row indexes in visible order
  std::unordered_map<int32_t, int> position_of_id_;  // id -> position in list_
  TSearchParser filter_parser_;
};

}  // namespace hv
