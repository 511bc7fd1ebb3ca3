// Opening and closing the catalogue at start-up and shutdown.
//
// The main window owns the catalogue: the database object, every catalogue table and the five
// title-list queries. CatalogueOpener is what the start-up sequence asks of it, one call per
// step; RunOpenSequence below fixes the order of the steps and the splash texts between them.
// The catalogue names its tables and queries as the schema does ("cheat", "lagerf",
// "Cheatsql"); how a name maps to its dataset and its settings is the implementation's affair.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hv {

class CatalogueOpener {
 public:
  virtual ~CatalogueOpener() = default;

  // Points the database object at the catalogue file (it is not opened yet).
  virtual void SetDatabaseFileName(const std::string& path) = 0;
  // Opens one catalogue table, opening the database first when needed. Throws on failure.
  virtual void OpenTable(std::string_view table) = 0;
  // Closes one title-list query, gives it the SQL text and opens it. Throws on failure.
  virtual void OpenQuery(std::string_view query, std::string_view sql) = 0;
  // Closes one table; closing a closed table does nothing. Throws when closing fails.
  virtual void CloseTable(std::string_view table) = 0;
};

// The file name of the catalogue database, beside the executable.
inline constexpr char kDatabaseFileName[] = "hintvault.edb";
// Shown when any table or query cannot be opened at start-up.
inline constexpr char kTablesNotOpenMessage[] = "Tables not open...";

using SplashStatusFn = std::function<void(const QString& text)>;

// Runs the open sequence of the main window's creation: points the database at
// exe_dir + "hintvault.edb", then opens the catalogue tables, the attachment tables, the
// favourites and link tables, the five title-list queries and "options" in their fixed order,
// reporting progress through status. When a step fails the remaining steps are skipped and
// "Tables not open..." is shown; the caller goes on starting either way. Returns true when
// every step succeeded.
bool RunOpenSequence(CatalogueOpener& catalogue, const QString& exe_dir,
                     const SplashStatusFn& status);

// Closes the tables when the main window closes.
void CloseTablesOnClose(CatalogueOpener& catalogue);
// Closes the tables again when the main window is destroyed; never throws.
void CloseTablesOnDestroy(CatalogueOpener& catalogue) noexcept;

// The catalogue the program uses.
std::unique_ptr<CatalogueOpener> MakeDefaultCatalogueOpener();

}  // namespace hv
