/*
 * Gathers the row sources for one editor variant's tables from the catalogue. A table becomes a
 * row source only when it exists and is open, so a missing or closed table leaves its member null.
 */
#include "app/edit/entry_tables.h"

#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/main/dataset_row_source.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

std::shared_ptr<TableRows> Rows(const CatalogueDatasets& catalogue, std::string_view name) {
  TEasyTable* table = catalogue.Table(name);
  if (table == nullptr || !table->Active()) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

}  // namespace

TEntryTables EntryTablesOf(CatalogueDatasets& catalogue, const TEditorVariant& variant) {
  // Only gamelink is opened on demand here. The variant's own tables are taken in whatever state
  // they are in.
  if (TEasyTable* links = catalogue.Table("gamelink"); links && !links->Active())
    catalogue.OpenTable("gamelink");
  return {Rows(catalogue, variant.EntryTable), Rows(catalogue, variant.NoteTable),
          Rows(catalogue, variant.FileTable), Rows(catalogue, "gamelink"),
          Rows(catalogue, variant.FavouriteTable)};
}

}  // namespace hv
