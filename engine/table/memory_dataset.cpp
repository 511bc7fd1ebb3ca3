/*
 * Serves a dataset from rows held in a shared TMemoryTable. Each dataset keeps its own `list_`:
 * the table row indexes it shows after the master-detail key match, the text filter and the sort
 * order. It also keeps `position_of_id_`, which maps a row ID to its position in that list. Every
 * Internal* accessor calls EnsureList first. EnsureList rebuilds only when `force_` is set or the
 * table's change_counter has moved, so a change posted through another dataset on the same table
 * shows at that dataset's next call. The two local adapters hand the table's field definitions and
 * one row's values to the search parser.
 */
#include "engine/table/memory_dataset.h"

#include <algorithm>
#include <stdexcept>

namespace hv {

namespace {

// The fields of a memory table, for binding a filter.
class TMemoryFilterFields : public TSearchFieldSource {
 public:
  TMemoryFilterFields(const TFieldDefs& defs, std::string table_name)
      : defs_(defs), table_name_(std::move(table_name)) {}
  int FieldIndex(std::string_view name) const override { return defs_.IndexOf(name); }
  TFieldType FieldType(int index) const override { return defs_[index].Type; }
  std::string TableName() const override { return table_name_; }

 private:
  // Refers to the table's definitions rather than copying them, so the adapter must not outlive
  // them.
  const TFieldDefs& defs_;
  std::string table_name_;
};

// One row of a memory table; values are lent, not copied.
class TMemoryFilterRow : public TSearchRecord {
 public:
  explicit TMemoryFilterRow(const TMemoryTable::TRow& row) : row_(row) {}
  TETblValue FieldValue(int index) const override {
    // at() raises std::out_of_range for an index past the row's values instead of reading beyond
    // them.
    const TETblValue& stored = row_.values.at(static_cast<size_t>(index));
    TETblValue lent;
    lent.Borrow(stored.Type(), stored.Data(), stored.IsNull());
    return lent;
  }

 private:
  // TextFilter's caller builds one adapter per row inside the Matches call, so the referenced row
  // is alive while the parser reads it.
  const TMemoryTable::TRow& row_;
};

}  // namespace

// Delegates with a fresh table, so this dataset holds the only reference unless Table() is handed
// out.
TMemoryDataset::TMemoryDataset(std::string name)
    : TMemoryDataset(std::make_shared<TMemoryTable>(), std::move(name)) {}

TMemoryDataset::TMemoryDataset(std::shared_ptr<TMemoryTable> table, std::string name)
    : TDataSet(std::move(name)), table_(std::move(table)) {
  // Rejecting null lets every later `table_->` use assume a table.
  if (!table_) throw std::invalid_argument("TMemoryDataset needs a table");
}

TMemoryDataset::~TMemoryDataset() {
  Close();
}

// Maps the ";"-separated names to field indexes in the given order; for example "System;Titel"
// over the definitions ID, Titel, System gives {2, 1}. The first unknown name aborts, and the
// message quotes the whole list.
std::vector<int> TMemoryDataset::ResolveOrder(const std::string& names) const {
  std::vector<int> fields;
  for (const std::string& name : SplitFieldNames(names)) {
    int index = table_->field_defs.IndexOf(name);
    if (index < 0) {
      throw std::runtime_error("Index for fields \"" + names + "\" does not exist.");
    }
    fields.push_back(index);
  }
  return fields;
}

// A closed dataset only stores the names, so an unknown field raises at Open instead of here.
void TMemoryDataset::SetIndexFieldNames(std::string names) {
  if (!open_) {
    index_field_names_ = std::move(names);
    return;
  }
  // Resolved before anything is assigned, so an unknown field leaves the previous order in force.
  std::vector<int> fields = ResolveOrder(names);
  CheckBrowseMode();
  index_field_names_ = std::move(names);
  order_fields_ = std::move(fields);
  // The table has not changed, so without `force_` the counter check would keep the old order.
  force_ = true;
  Refresh();
}

void TMemoryDataset::InternalOpen() {
  // The first dataset on a table without definitions supplies them; later ones copy the table's
  // definitions over their own, so all share one layout.
  if (table_->field_defs.Count() == 0) {
    if (FieldDefs().Count() == 0) {
      throw std::runtime_error((Name().empty() ? std::string() : Name() + ": ") +
                               "No fields defined");
    }
    table_->field_defs = FieldDefs();
  } else {
    FieldDefs() = table_->field_defs;
  }
  // Resolved after the definitions are settled, because the indexes refer to them.
  order_fields_ = ResolveOrder(index_field_names_);
  open_ = true;
  force_ = true;
  // Builds the first list, which also parses the filter, so an invalid filter text raises from
  // Open.
  EnsureList();
}

void TMemoryDataset::InternalClose() {
  // Only this dataset's view is dropped; the rows stay for other datasets and a later Open.
  open_ = false;
  list_.clear();
  position_of_id_.clear();
}

const TSearchParser* TMemoryDataset::TextFilter() {
  if (!Filtered() || IsBlankFilter(Filter())) return nullptr;
  // Parses again only when the text differs from the last parse; binding happens on every call.
  if (!filter_parser_.Parsed() || filter_parser_.Text() != Filter()) {
    filter_parser_.Parse(Filter());
  }
  filter_parser_.Bind(TMemoryFilterFields(table_->field_defs, Name()), FilterOptions());
  return &filter_parser_;
}

void TMemoryDataset::InternalFilterChanged() {
  force_ = true;
  EnsureList();
}

void TMemoryDataset::EnsureList() {
  // Nothing to do when no rebuild is forced and the table's counter matches the one recorded at
  // the last build.
  if (!force_ && list_counter_ == table_->change_counter) return;
  // A filter that does not parse raises before the list changes.
  const TSearchParser* filter = TextFilter();
  const auto& rows = table_->rows;
  // Built aside, so that an error while testing rows keeps the previous list.
  std::vector<size_t> list;
  list.reserve(rows.size());
  // Master-detail condition: detail fields equal to the master's values.
  std::vector<int> key_fields;
  std::vector<TETblValue> key_values;
  if (MasterLinkActive()) {
    for (const std::string& name : DetailKeyFieldNames()) {
      key_fields.push_back(table_->field_defs.IndexOf(name));
    }
    key_values = MasterValues();
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    bool match = true;
    for (size_t k = 0; k < key_fields.size() && match; ++k) {
      const TETblValue& stored = rows[r].values[static_cast<size_t>(key_fields[k])];
      // A NULL master value matches only NULL stored values; any other value needs Compare to
      // report equality.
      if (key_values[k].IsNull()) {
        match = stored.IsNull();
      } else {
        match = Compare(stored, key_values[k]) == kCmpEqual;
      }
    }
    if (match && filter != nullptr) match = filter->Matches(TMemoryFilterRow(rows[r]));
    if (match) list.push_back(r);
  }
  if (!order_fields_.empty()) {
    // A stable sort keeps insertion order among rows equal on every order field. kCmpLeftNull
    // sorts NULL first, so the titles "Doom", NULL, "Abe" end up as NULL, "Abe", "Doom".
    std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      for (int f : order_fields_) {
        const TETblValue& x = rows[a].values[static_cast<size_t>(f)];
        const TETblValue& y = rows[b].values[static_cast<size_t>(f)];
        int c = Compare(x, y);
        if (c == kCmpLess || c == kCmpLeftNull) return true;
        if (c == kCmpGreater || c == kCmpRightNull) return false;
      }
      return false;
    });
  }
  // Assigned only after every row has been tested and sorted, so a throwing filter leaves the
  // previous list intact.
  list_ = std::move(list);
  force_ = false;
  list_counter_ = table_->change_counter;
  // Rebuilt from scratch because positions shift whenever rows are filtered, deleted or resorted.
  position_of_id_.clear();
  for (size_t p = 0; p < list_.size(); ++p) {
    position_of_id_[rows[list_[p]].id] = static_cast<int>(p);
  }
}

int TMemoryDataset::InternalRecordCount() {
  EnsureList();
  return static_cast<int>(list_.size());
}

int32_t TMemoryDataset::InternalBookmarkAt(int pos) {
  EnsureList();
  return table_->rows.at(list_.at(static_cast<size_t>(pos))).id;
}

int TMemoryDataset::InternalPositionOf(int32_t bookmark) {
  EnsureList();
  auto it = position_of_id_.find(bookmark);
  // Returns -1 for a row ID that is not visible: filtered out, outside the master link or deleted.
  return it == position_of_id_.end() ? -1 : it->second;
}

void TMemoryDataset::InternalFetch(int pos, TRecordBuffer& buf) {
  EnsureList();
  const TMemoryTable::TRow& row = table_->rows.at(list_.at(static_cast<size_t>(pos)));
  // Copies only as many values as both sides hold; buffer slots past the stored fields keep their
  // contents.
  for (size_t i = 0; i < row.values.size() && i < buf.values.size(); ++i) {
    buf.values[i] = row.values[i];
  }
  buf.bookmark = row.id;
}

TETblValue TMemoryDataset::InternalReadField(int pos, int field_index) {
  EnsureList();
  const TMemoryTable::TRow& row = table_->rows.at(list_.at(static_cast<size_t>(pos)));
  if (static_cast<size_t>(field_index) >= row.values.size()) {
    // A calculated field: the base class computes it.
    return TDataSet::InternalReadField(pos, field_index);
  }
  return row.values[static_cast<size_t>(field_index)];
}

int TMemoryDataset::InternalPost(TRecordBuffer& buf, bool inserting) {
  // Only the first Count() buffer values are stored; later slots belong to calculated fields.
  size_t stored = static_cast<size_t>(table_->field_defs.Count());
  std::vector<TETblValue> values(buf.values.begin(),
                                 buf.values.begin() + static_cast<std::ptrdiff_t>(stored));
  if (inserting) {
    TMemoryTable::TRow row;
    // last_id is never lowered in this file, not even by EmptyTable, so a deleted row's ID is not
    // handed out again.
    row.id = ++table_->last_id;
    row.values = std::move(values);
    buf.bookmark = row.id;
    table_->rows.push_back(std::move(row));
  } else {
    // Searched by ID because row indexes shift after a delete.
    auto it = std::find_if(table_->rows.begin(), table_->rows.end(),
                           [&](const TMemoryTable::TRow& row) { return row.id == buf.bookmark; });
    if (it == table_->rows.end()) {
      throw std::runtime_error((Name().empty() ? std::string() : Name() + ": ") +
                               "Record not found");
    }
    it->values = std::move(values);
  }
  ++table_->change_counter;
  EnsureList();
  // Returns the posted row's position in the rebuilt list, or -1 when the filter or master link
  // hides it.
  return buf.bookmark ? InternalPositionOf(*buf.bookmark) : -1;
}

void TMemoryDataset::InternalDelete(int pos) {
  EnsureList();
  size_t row = list_.at(static_cast<size_t>(pos));
  // Erasing shifts the indexes of later rows, so `list_` is stale until the counter bump forces
  // the rebuild below.
  table_->rows.erase(table_->rows.begin() + static_cast<std::ptrdiff_t>(row));
  ++table_->change_counter;
  EnsureList();
}

void TMemoryDataset::InternalRefresh() {
  force_ = true;
  EnsureList();
}

void TMemoryDataset::InternalMasterChanged() {
  force_ = true;
  EnsureList();
}

void TMemoryDataset::AppendRecord(std::initializer_list<TKeyValue> values) {
  Append();
  try {
    int i = 0;
    for (const TKeyValue& value : values) {
      // Values beyond FieldCount() are ignored, and fields without a value stay NULL.
      if (i >= FieldCount()) break;
      Fields(i++).SetValue(value.Value());
    }
    Post();
  } catch (...) {
    // Cancels the pending append before rethrowing, so a failed assignment or Post does not leave
    // the dataset in insert mode.
    Cancel();
    throw;
  }
}

void TMemoryDataset::EmptyTable() {
  if (!open_) {
    throw std::runtime_error((Name().empty() ? std::string() : Name() + ": ") +
                             "Cannot perform this operation on a closed dataset");
  }
  CheckBrowseMode();
  // Rows from every dataset sharing the table are removed, and those datasets see the change at
  // their next call through the counter.
  table_->rows.clear();
  ++table_->change_counter;
  Refresh();
}

}  // namespace hv
