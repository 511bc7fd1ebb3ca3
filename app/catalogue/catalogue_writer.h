// Making a new catalogue database file: all tables of the schema, filled with generated
// content.
//
//   TCatalogueSummary s = CreateCatalogue("hintvault.edb", {.Entries = 3000, .Seed = 1});
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/catalogue/catalogue_content.h"

namespace hv {

struct TCatalogueSummary {
  std::map<std::string, int32_t> RowCounts;  // table -> rows written
};

// Writes a new database at `file` (a container with the catalogue password). An existing
// file is replaced; callers that must keep a user's file check first. On failure the
// half-written file is removed and the error raised.
TCatalogueSummary CreateCatalogue(const std::string& file, const TCatalogueContentOptions& options);

}  // namespace hv
