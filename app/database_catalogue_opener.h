// The catalogue as the program opens it: the database "hintvault" (password "bluetopaz",
// session "Default") in the file beside the executable, and its tables and title-list queries.
//
// The storage engine's database, table and query datasets are not part of the build yet, so
// every open fails with a message that says why (missing file, unreadable file, or no engine to
// read it); closing is a no-op because nothing was opened. The step bodies take the engine's
// objects when it arrives; the sequence that calls them stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "app/catalogue_opener.h"

namespace hv {

class DatabaseCatalogueOpener final : public CatalogueOpener {
 public:
  static constexpr char kAlias[] = "hintvault";
  static constexpr char kPassword[] = "bluetopaz";
  static constexpr char kSessionName[] = "Default";

  void SetDatabaseFileName(const std::string& path) override;
  void OpenTable(std::string_view table) override;
  void OpenQuery(std::string_view query, std::string_view sql) override;
  void CloseTable(std::string_view table) override;

  const std::string& DatabaseFileName() const { return database_file_; }

 private:
  // Opens the database file itself; throws when it cannot be read.
  void OpenDatabase();

  std::string database_file_;
};

}  // namespace hv
