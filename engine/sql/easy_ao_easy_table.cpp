#include "engine/sql/easy_ao_easy_table.h"

#include <algorithm>

#include "engine/table/easy_database.h"
#include "engine/table/easy_session.h"
#include "engine/table/table_exception.h"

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

std::string TEasyAOEasyTableRows::DisplayName(int field) const {
  const std::string& name = display_names_.at(static_cast<size_t>(field));
  return name.empty() ? Fields()[field].Name : name;
}

void TEasyAOEasyTableRows::SetDisplayName(int field, std::string name) {
  display_names_.at(static_cast<size_t>(field)) = std::move(name);
}

void TEasyAOEasyTableRows::AppendRow(std::vector<TETblValue> values) {
  table_.Append();
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < table_.FieldCount(); ++i) {
    if (!values[i].IsNull()) table_.Fields(static_cast<int>(i)).SetValue(values[i]);
  }
  table_.Post();
  Invalidate();
}

void TEasyAOEasyTableRows::GetValue(int field, TETblValue& value) {
  if (probe_phys_ >= 0) {
    value = table_.ReadStoredValue(probe_phys_, field);
    return;
  }
  TEasyAODataSetRows::GetValue(field, value);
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
            int32_t saved_table_phys;
            std::span<const uint8_t> saved_record;
            ~TProbe() {
              rows.probe_phys_ = saved_phys;
              rows.table_.SetProbeRecord(saved_table_phys, saved_record);
            }
          } probe{*this, probe_phys_, table_.ProbePhys(), table_.ProbeRecord()};
          probe_phys_ = phys;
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
    return std::make_unique<TEasyAOEasyTableRows>(std::move(table));
  };
}

}  // namespace hv
