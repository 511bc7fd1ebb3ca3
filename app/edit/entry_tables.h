// The tables an entry editor works on: the catalogue table (on the entry's row), its
// note-and-picture and file tables (details that follow the entry), the web links and the
// catalogue's favourites. The editor keeps no copy of the rows; it changes them through
// these.
#pragma once

#include <memory>

#include "app/main/row_source.h"

namespace hv {

class CatalogueDatasets;
struct TEditorVariant;

struct TEntryTables {
  std::shared_ptr<TableRows> entry;
  std::shared_ptr<TableRows> note;
  std::shared_ptr<TableRows> files;
  std::shared_ptr<TableRows> links;
  std::shared_ptr<TableRows> favourites;

  bool Complete() const { return entry && note && files && links && favourites; }
};

// The tables of `variant` in the opened catalogue; opens `gamelink` when it is closed.
// Members are null for tables that are not open.
TEntryTables EntryTablesOf(CatalogueDatasets& catalogue, const TEditorVariant& variant);

}  // namespace hv
