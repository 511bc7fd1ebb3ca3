// How the SQL definition commands reach the table engine: create, delete and test a table,
// add and delete an index, set the last AutoInc value. Each call sets up its own access to
// the table in the query's database and releases it before returning. SQLSetUpTable points
// a table dataset at a statement's table for the operations that work through datasets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/sql/sql_query_context.h"
#include "engine/table/data_manager.h"

namespace hv {

class TEasyTable;

// The table a statement names, with the statement's settings.
struct TSQLTableTarget {
  std::string TableName;
  std::string Password;
  bool InMemory = false;  // MEMORY was given or the query is in memory
};

// Points `dataset` at the table: the query's database (its store, else its DatabaseName,
// "memory" for an in-memory table, and DatabaseFileName) and session, the statement's
// password, no record cache, in memory when MEMORY was given or the query is.
void SQLSetUpTable(TEasyTable& dataset, const TSQLQueryContext& query,
                   const TSQLTableTarget& table);

bool SQLTableExists(TSQLQueryContext& query, const TSQLTableTarget& table);
// Creates the table; `last_auto_inc` is applied afterwards when given.
void SQLCreateTable(TSQLQueryContext& query, const TSQLTableTarget& table,
                    std::span<const TFieldDef> fields, std::span<const TIndexDef> indexes,
                    const TCreateTableOptions& options);
void SQLDeleteTable(TSQLQueryContext& query, const TSQLTableTarget& table);
// Whether the table has an index of that name (ignoring case).
bool SQLIndexExists(TSQLQueryContext& query, const TSQLTableTarget& table, std::string_view name);
void SQLAddIndex(TSQLQueryContext& query, const TSQLTableTarget& table, const TIndexDef& index);
// Sets the table's last AutoInc value (the next new record gets value + 1) unless it
// already is `value`.
void SQLSetLastAutoInc(TSQLQueryContext& query, const TSQLTableTarget& table, int32_t value);
void SQLDeleteIndex(TSQLQueryContext& query, const TSQLTableTarget& table, std::string_view name);

}  // namespace hv
