/*
 * Builds a new catalogue file. Fill creates the database and every schema table, then streams
 * generated rows into one accessor per table inside a single store change that is committed at the
 * end. CreateCatalogue wraps Fill and deletes the file if anything throws. Row counts start at 0
 * for every table, so tables the generator leaves empty still show in the summary.
 */
#include "app/catalogue/catalogue_writer.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_schema.h"
#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"

namespace hv {
namespace {

TCatalogueSummary Fill(const std::string& file, const TCatalogueContentOptions& options) {
  TCatalogueSummary summary;
  auto db = TCatalogueDatabase::Create(file, kCataloguePassword);
  // The whole load is one change of the container: one commit, not one per row.
  TStoreChange change(db->Store().GetFileStore(kFileStoreDatabase));
  for (const TCatalogueTable& t : CatalogueTables()) CreateCatalogueTable(*db, t);
  {
    // Keyed by the exact table name; a generated row for a name not in the map raises logic_error
    // and so removes the file.
    std::map<std::string, std::unique_ptr<TCatalogueTableAccess>> tables;
    for (const TCatalogueTable& t : CatalogueTables()) {
      tables[std::string(t.Name)] = std::make_unique<TCatalogueTableAccess>(*db, t.Name, false);
      summary.RowCounts[std::string(t.Name)] = 0;
    }
    GenerateCatalogueContent(options, [&](std::string_view table, const TCatalogueRow& row) {
      auto it = tables.find(std::string(table));
      if (it == tables.end()) throw std::logic_error("no table " + std::string(table));
      it->second->AppendRow(row);
      ++summary.RowCounts[it->first];
    });
    // Buffered rows are flushed, and the inner scope then destroys the accessors, before the
    // change commits.
    for (auto& [name, access] : tables) access->Flush();
  }
  change.Commit();
  return summary;
}

}  // namespace

TCatalogueSummary CreateCatalogue(const std::string& file,
                                  const TCatalogueContentOptions& options) {
  try {
    return Fill(file, options);
  } catch (...) {
    // The error_code overload keeps a failing remove from throwing over the original exception,
    // which is rethrown.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    throw;
  }
}

}  // namespace hv
