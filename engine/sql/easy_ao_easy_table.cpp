#include "engine/sql/easy_ao_easy_table.h"

#include <algorithm>

#include "engine/table/data_manager.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_session.h"
#include "engine/table/table_exception.h"
#include "engine/table/table_read_error.h"

namespace hv {

TEasyAOEasyTableRows::TEasyAOEasyTableRows(std::unique_ptr<TEasyTable> table)
    : TEasyAODataSetRows(*table, table->TableName()), owned_(std::move(table)), table_(*owned_) {
  display_names_.resize(static_cast<size_t>(Fields().Count()));
}

TEasyAOEasyTableRows::TEasyAOEasyTableRows(TEasyTable& table)
    : TEasyAODataSetRows(table, table.TableName()), table_(table) {
  display_names_.resize(static_cast<size_t>(Fields().Count()));
}

void TEasyAOEasyTableRows::SetIndexName(std::string_view name) {
  TEasyAOListRowSet::SetIndexName(name);
  table_.SetIndexName(std::string(name));
}

std::string TEasyAOEasyTableRows::AddTemporaryIndex(std::string_view fields,
                                                    std::string_view desc_fields,
                                                    std::string_view case_ins_fields) {
  std::string list(fields);
  std::replace(list.begin(), list.end(), ',', ';');
  std::string name = table_.CreateTemporaryIndex(list, case_ins_fields, desc_fields);
  ReloadIndexes();
  return name;
}

TEasyAOEasyTableRows::~TEasyAOEasyTableRows() {
  if (!delete_at_end_ || !owned_) return;
  try {
    TEasyDataManager* manager = owned_->DataManager();
    if (!owned_->Active() || manager == nullptr || manager->DatasetCount() != 1) return;
    // Emptied first, so that closing writes no index that nobody will read.
    owned_->EmptyTable();
    owned_->Close();
    owned_->DeleteTable();
  } catch (const std::exception&) {
    // The table stays in the store, as a table that cannot be deleted does.
  }
}

std::string TEasyAOEasyTableRows::DisplayName(int field) const {
  const std::string& name = display_names_.at(static_cast<size_t>(field));
  return name.empty() ? Fields()[field].Name : name;
}

void TEasyAOEasyTableRows::SetDisplayName(int field, std::string name) {
  display_names_.at(static_cast<size_t>(field)) = std::move(name);
}

void TEasyAOEasyTableRows::AppendRow(std::vector<TETblValue> values) {
  AppendRowFrom(values);
}

void TEasyAOEasyTableRows::AppendRowFrom(std::vector<TETblValue>& values) {
  if (bulk_) {
    WriteRecord(values);
    Invalidate();
    return;
  }
  table_.Append();
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < table_.FieldCount(); ++i) {
    if (!values[i].IsNull()) table_.Fields(static_cast<int>(i)).SetValue(values[i]);
  }
  table_.Post();
  Invalidate();
}

void TEasyAOEasyTableRows::BeginAppend() {
  bulk_ = false;
  TEasyDataManager* manager = table_.DataManager();
  if (manager == nullptr || !table_.Active() || table_.ReadOnly() ||
      table_.State() != TDataSetState::dsBrowse)
    return;
  TEasyDatasetLock lock(table_);
  const TTableHeaders& headers = manager->Headers();
  // Dataset fields are the stored fields one to one, none required.
  if (headers.header.TableFlags == kTableFlagsAutoInc ||
      static_cast<size_t>(table_.FieldCount()) != headers.fields.size())
    return;
  for (int i = 0; i < table_.FieldCount(); ++i) {
    const TField& field = table_.Fields(i);
    if (field.Required() || field.FieldKind() != TFieldKind::fkData) return;
  }
  // A new record takes the next record ID, which no record has: the record ID's unique
  // index cannot refuse it. Any other unique index must check every row.
  TIndexList& indexes = manager->Indexes();
  for (int32_t i = 0; i < indexes.Count(); ++i) {
    const IndexHeaderType& h = indexes.Header(i);
    if ((h.IndexOptions & (kIndexUnique | kIndexPrimary)) == 0) continue;
    if (h.KeyFieldCount != 1 || h.KeyFields[0] != kRecordIdField) return;
  }
  manager->SetAutoFlush(false);
  bulk_ = true;
}

void TEasyAOEasyTableRows::EndAppend() {
  if (!bulk_) return;
  bulk_ = false;
  table_.DataManager()->SetAutoFlush(true);
  // The cursor sees the new records.
  table_.First();
}

void TEasyAOEasyTableRows::WriteRecord(std::vector<TETblValue>& values) {
  TEasyDatasetLock lock(table_);
  TEasyDataManager& manager = *table_.DataManager();
  const TRecordLayout& layout = manager.Layout();
  // The record Append and Post would write: the next record ID, each value converted to
  // its field's type and cut to the field's size as the dataset's field write does, BLOB
  // values written once the record is there.
  std::vector<uint8_t> record = manager.NewRecordBuffer(manager.Header().LastAutoInc + 1);
  const int count = std::min(static_cast<int>(values.size()), table_.FieldCount());
  std::vector<TETblValue> blobs;  // by field, once a BLOB field has a value
  for (int i = 0; i < count; ++i) {
    // The values are this row's own: each is converted where it is.
    TETblValue& value = values[static_cast<size_t>(i)];
    if (value.IsNull()) continue;
    const TField& field = table_.Fields(i);
    const TFieldType type = field.DataType();
    if (value.Type() != type) value.Convert(type);
    // Text is no longer than its bytes: only values with more bytes than the field can be
    // too long.
    if (!value.IsNull() && type == kFtString && field.Size() > 0 && value.Size() > field.Size()) {
      const std::string ansi = value.AnsiText();
      if (static_cast<int32_t>(ansi.size()) > field.Size())
        value.SetAnsiString(std::string_view(ansi).substr(0, static_cast<size_t>(field.Size())));
    } else if (!value.IsNull() && type == kFtWideString && field.Size() > 0) {
      const std::u16string text = value.WideText();
      const size_t units = static_cast<size_t>(field.Size()) / 2;
      if (text.size() > units) value.SetWideString(std::u16string_view(text).substr(0, units));
    }
    if (IsBLOBType(type)) {
      const bool empty = value.IsNull() || value.Data().empty();
      layout.SetFieldNull(record, i, empty);
      if (!empty) {
        blobs.resize(static_cast<size_t>(count));
        blobs[static_cast<size_t>(i)] = std::move(value);
      }
      continue;
    }
    layout.WriteField(record, i, value);
  }
  manager.AppendRecord(record, table_.CurrentIndexNo());
  if (!blobs.empty()) {
    const int32_t phys = manager.RecordCount() - 1;
    for (int i = 0; i < count; ++i) {
      const TETblValue& value = blobs[static_cast<size_t>(i)];
      if (!value.IsNull() && !value.Data().empty()) manager.WriteBLOBValue(value.Data(), i, phys);
    }
  }
  if (bulk_) manager.FlushFullLog();
}

void TEasyAOEasyTableRows::GetValue(int field, TETblValue& value) {
  if (probe_phys_ >= 0) {
    value = table_.ReadStoredValue(probe_phys_, field);
    return;
  }
  TEasyAODataSetRows::GetValue(field, value);
}

bool TEasyAOEasyTableRows::GetAnsiText(int field, std::string_view& text) {
  return probe_phys_ >= 0 && table_.StoredString(probe_record_, field, text);
}

void TEasyAOEasyTableRows::ShapeTable(std::function<bool()> test,
                                      std::vector<TRecordKeyRange> key_ranges) {
  if (test) {
    TRecordCondition condition(
        [this, test = std::move(test)](int32_t phys, std::span<const uint8_t> record) {
          // The test reads the record under it through GetValue, from the bytes it came with.
          struct TProbe {
            TEasyAOEasyTableRows& rows;
            int32_t saved_phys;
            std::span<const uint8_t> saved_own_record;
            int32_t saved_table_phys;
            std::span<const uint8_t> saved_record;
            ~TProbe() {
              rows.probe_phys_ = saved_phys;
              rows.probe_record_ = saved_own_record;
              rows.table_.SetProbeRecord(saved_table_phys, saved_record);
            }
          } probe{*this, probe_phys_, probe_record_, table_.ProbePhys(), table_.ProbeRecord()};
          probe_phys_ = phys;
          probe_record_ = record;
          table_.SetProbeRecord(phys, record);
          return test();
        });
    for (TRecordKeyRange& range : key_ranges) {
      // Row-set positions are the table's field indexes; the table takes stored numbers.
      range.StoredField = table_.StoredFieldNo(range.StoredField);
      if (range.StoredField != -2) condition.AddKeyRange(std::move(range));
    }
    table_.SetRecordCondition(std::move(condition));
  } else {
    table_.SetRecordCondition({});
  }
  const int start = RangeStart();
  table_.SetSkipLimit(start > 1 ? start - 1 : 0, RangeLimit());
  std::string distinct;
  for (int pos : DistinctPositions()) {
    if (!distinct.empty()) distinct += ';';
    distinct += Fields()[pos].Name;
  }
  table_.SetDistinctFields(distinct);
  ClearShaping();
}

std::unique_ptr<TEasyAOEasyTableRows> OpenEasyAOTable(const TEasyAOTableOpenParams& params) {
  auto table = std::make_unique<TEasyTable>();
  // In memory the database is "MEMORY" unless the session has an in-memory database of the
  // given name or file name.
  std::string database_name = params.DatabaseName;
  if (params.InMemory && !params.Store) {
    const TEasySession* session = TEasySession::Find(params.SessionName);
    const TEasyDatabase* database =
        session ? session->FindDatabase(params.DatabaseName, params.DatabaseFileName) : nullptr;
    if (!database || !database->InMemory()) database_name = "MEMORY";
  }
  try {
    table->SetTableName(params.TableName);
    table->SetInMemory(params.InMemory);
    table->SetPassword(params.Password);
    table->SetSessionName(params.SessionName);
    if (params.Store) {
      table->SetDatabaseStore(params.Store);
    } else if (!database_name.empty()) {
      table->SetDatabaseName(database_name);
    } else {
      table->SetDatabaseFileName(params.DatabaseFileName);
    }
    table->Open();
  } catch (const ETableReadError&) {
    throw;  // the table's own message names the damage
  } catch (const std::exception&) {
    throw ETblException(
        4, {params.TableName, database_name, params.DatabaseFileName, params.InMemory ? 1 : 0});
  }
  return std::make_unique<TEasyAOEasyTableRows>(std::move(table));
}

TEasyAOResultFactory InMemoryEasyTableResults(TDatabaseStore& store) {
  return [&store](const TFieldDefs& fields) -> std::unique_ptr<TEasyAORowSet> {
    auto table = std::make_unique<TEasyTable>();
    table->SetDatabaseStore(&store);
    for (const TFieldDef& def : fields) table->FieldDefs().Add(def.Name, def.Type, def.Size);
    table->CreateTemporaryTable();
    table->Open();
    auto rows = std::make_unique<TEasyAOEasyTableRows>(std::move(table));
    rows->DeleteTableAtEnd();
    return rows;
  };
}

}  // namespace hv
