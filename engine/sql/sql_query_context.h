// What the SQL commands use of the query that runs them: where its tables live, its
// parameters, its switches and its count of affected rows.
//
// A query dataset fills one of these from its own properties; tools and tests fill it
// directly. `Store` is the database whose files the statements' tables use.
#pragma once

#include <string>

#include "engine/sql/sql_param.h"

namespace hv {

class TDatabaseStore;

struct TSQLQueryContext {
  std::string DatabaseName;
  std::string DatabaseFileName;
  std::string SessionName;
  bool InMemory = false;
  bool RequestLive = false;
  bool ReadOnly = false;
  const TSQLParams* Params = nullptr;  // BLOB parameters are read from here
  TDatabaseStore* Store = nullptr;     // the database of the query's tables
  int RowsAffected = -1;               // set by DELETE, UPDATE and INSERT
};

}  // namespace hv
