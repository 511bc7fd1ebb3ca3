// What the parser of query statements needs of running them: the sub-query object an
// expression evaluates (sql_select_run.cpp runs it).
#pragma once

#include <memory>
#include <string>

#include "engine/sql/field_source.h"

namespace hv {

class TEasySQLUnion;

// A sub-query parsed as `query`, with its text for messages. It runs once, for the query
// its expression was bound in, and keeps the first column of its rows.
std::unique_ptr<TETblSubQuery> MakeSQLSubQuery(std::unique_ptr<TEasySQLUnion> query,
                                               std::string text);

}  // namespace hv
