/*
 * Gives each SQL definition command a short-lived handle on its table. UnconnectedManager holds a
 * data manager that is never connected, and OpenedTable connects a dataset with the statement's
 * password and in-memory setting. Both release their hold when the scope ends, also when the work
 * throws. SQLSetUpTable configures a standalone TEasyTable for the existence check and for
 * deletion.
 */
#include "engine/sql/sql_table_access.h"

#include <stdexcept>

#include "engine/table/easy_table.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Every manager lookup goes through the query's store, so a statement without one fails here
// before any manager is taken.
TDatabaseStore& StoreOf(const TSQLQueryContext& query) {
  if (query.Store == nullptr) {
    throw std::runtime_error("Error in TSQLScriptProcessor - no database for the statement.");
  }
  return *query.Store;
}

// A manager without datasets, freed when the scope ends.
class UnconnectedManager {
 public:
  UnconnectedManager(TSQLQueryContext& query, const TSQLTableTarget& table)
      : m_(aaGetDataManager(table.TableName, &StoreOf(query))) {}
  ~UnconnectedManager() { aaReleaseDataManager(m_); }
  UnconnectedManager(const UnconnectedManager&) = delete;
  UnconnectedManager& operator=(const UnconnectedManager&) = delete;
  TEasyDataManager& operator*() const { return *m_; }
  TEasyDataManager* operator->() const { return m_; }

 private:
  TEasyDataManager* m_;
};

// The table opened for a statement, closed when the scope ends.
class OpenedTable {
 public:
  OpenedTable(TSQLQueryContext& query, const TSQLTableTarget& table) {
    client_.in_memory = table.InMemory;
    client_.password = table.Password;
    client_.cache_enabled = false;
    m_ = aaGetDataManager(table.TableName, &StoreOf(query));
    // If ConnectDataset throws, the catch below releases the manager and rethrows. The destructor
    // never runs for a constructor that throws, so nothing else would free it.
    int rc = kOpenTableMissing;
    try {
      rc = m_->ConnectDataset(client_);
    } catch (...) {
      aaReleaseDataManager(m_);
      throw;
    }
    // A refused connection also releases the manager here before throwing, for the same reason.
    if (rc != kOpenTableOK) {
      aaReleaseDataManager(m_);
      throw ETblException(
          4, {table.TableName, query.DatabaseName, query.DatabaseFileName, table.InMemory ? 1 : 0});
    }
  }
  ~OpenedTable() { aaDisconnectDataset(m_, client_); }
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;
  TEasyDataManager* operator->() const { return m_; }

 private:
  TDataManagerClientSettings client_;
  TEasyDataManager* m_ = nullptr;
};

}  // namespace

void SQLSetUpTable(TEasyTable& dataset, const TSQLQueryContext& query,
                   const TSQLTableTarget& table) {
  // Either flag makes the dataset in-memory. When a store is present, the store decides where the
  // table lives, and the database name and file are not set.
  const bool in_memory = table.InMemory || query.InMemory;
  if (query.Store != nullptr) {
    dataset.SetDatabaseStore(query.Store);
  } else {
    dataset.SetDatabaseName(in_memory ? std::string("memory") : query.DatabaseName);
    if (!query.DatabaseFileName.empty()) dataset.SetDatabaseFileName(query.DatabaseFileName);
  }
  dataset.SetSessionName(query.SessionName);
  dataset.SetPassword(table.Password);
  dataset.SetCacheEnabled(false);
  dataset.SetInMemory(in_memory);
  dataset.SetTableName(table.TableName);
}

bool SQLTableExists(TSQLQueryContext& query, const TSQLTableTarget& table) {
  {
    UnconnectedManager m(query, table);
    // A table that already has connected datasets counts as existing without any look at its
    // files. The manager is released at the end of this block, before the file check below.
    if (m->DatasetCount() > 0) return true;
  }
  // The files in the table's own store (the memory store for an in-memory table).
  TEasyTable dataset;
  SQLSetUpTable(dataset, query, table);
  return dataset.Exists();
}

void SQLCreateTable(TSQLQueryContext& query, const TSQLTableTarget& table,
                    std::span<const TFieldDef> fields, std::span<const TIndexDef> indexes,
                    const TCreateTableOptions& options) {
  UnconnectedManager m(query, table);
  TCreateTableOptions o = options;
  // Only the statement's InMemory flag switches the store mode; every other option is passed on
  // unchanged.
  if (table.InMemory) o.store_mode = kFileStoreMemory;
  m->CreateTable(fields, indexes, o);
}

void SQLDeleteTable(TSQLQueryContext& query, const TSQLTableTarget& table) {
  TEasyTable dataset;
  SQLSetUpTable(dataset, query, table);
  // Existence goes through SQLTableExists, so a table known only through connected datasets also
  // passes this check and reaches DeleteTable.
  if (!SQLTableExists(query, table)) {
    throw std::runtime_error("Error in TEasyTable.DeleteTable - table \"" + table.TableName +
                             "\" does not exist.");
  }
  dataset.DeleteTable();  // refuses a table in use by another dataset
}

bool SQLIndexExists(TSQLQueryContext& query, const TSQLTableTarget& table, std::string_view name) {
  OpenedTable t(query, table);
  return t->Indexes().IndexExists(name);
}

void SQLAddIndex(TSQLQueryContext& query, const TSQLTableTarget& table, const TIndexDef& index) {
  OpenedTable t(query, table);
  t->Indexes().AddIndex(index.Name, index.Fields, index.CaseInsFields, index.DescFields,
                        index.Options);
}

void SQLSetLastAutoInc(TSQLQueryContext& query, const TSQLTableTarget& table, int32_t value) {
  OpenedTable t(query, table);
  // The stored value is compared first, so an unchanged value causes no write.
  if (t->Header().LastAutoInc != value) t->SetLastAutoInc(value);
}

void SQLDeleteIndex(TSQLQueryContext& query, const TSQLTableTarget& table, std::string_view name) {
  OpenedTable t(query, table);
  t->Indexes().DeleteIndex(name);
}

}  // namespace hv
