/*
 * An opener whose every open step first checks the catalogue file and then throws, so
 * RunOpenSequence stops at its first OpenTable with a reason, and closing does nothing.
 * OpenDatabase reports a missing path, a path that is not a regular file, or a file whose first
 * byte cannot be read; otherwise it reports that no storage engine is present.
 */
#include "app/database_catalogue_opener.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace hv {

void DatabaseCatalogueOpener::SetDatabaseFileName(const std::string& path) {
  database_file_ = path;
}

void DatabaseCatalogueOpener::OpenDatabase() {
  namespace fs = std::filesystem;
  const fs::path path(database_file_);
  std::error_code ec;
  // The error_code overloads keep filesystem errors from throwing; a failed check reads as false,
  // so an unreachable path is reported as not existing.
  if (!fs::exists(path, ec))
    throw std::runtime_error("Database file \"" + database_file_ + "\" does not exist");
  if (!fs::is_regular_file(path, ec))
    throw std::runtime_error("Database file \"" + database_file_ + "\" is not a file");
  std::ifstream in(path, std::ios::binary);
  char first = 0;
  if (!in || !in.read(&first, 1))
    throw std::runtime_error("Database file \"" + database_file_ + "\" cannot be read");
  throw std::runtime_error("Database file \"" + database_file_ +
                           "\" cannot be opened: this build has no storage engine");
}

void DatabaseCatalogueOpener::OpenTable(std::string_view table) {
  OpenDatabase();
  throw std::runtime_error("Table \"" + std::string(table) + "\" cannot be opened");
}

void DatabaseCatalogueOpener::OpenQuery(std::string_view query, std::string_view) {
  OpenDatabase();
  throw std::runtime_error("Query \"" + std::string(query) + "\" cannot be opened");
}

void DatabaseCatalogueOpener::CloseTable(std::string_view) {}

std::unique_ptr<CatalogueOpener> MakeDefaultCatalogueOpener() {
  return std::make_unique<DatabaseCatalogueOpener>();
}

}  // namespace hv
