// The catalogue's datasets: the database "hintvault" and every table and title list the main
// window works with, opened by the start-up sequence (catalogue_opener.h).
//
//   CatalogueDatasets catalogue;
//   RunOpenSequence(catalogue, exe_dir, status);   // opens exe_dir + "hintvault.edb"
//   TEasyTable* cheat = catalogue.Table("cheat");  // cursor over the PC cheats
//   TDataSet* list = catalogue.TitleList("Cheatsql");
//
// The database component: alias "hintvault", password "bluetopaz", session "Default", not in
// memory; its file name is set by the open sequence. Every catalogue table is a TEasyTable in
// engine format "6.40 " with automatic indexes, record cache on and plain (not
// desktop-database-like) filters, opened with the index the catalogue schema names; the
// note-and-picture and file tables are details of their entry tables (master field `ID`,
// detail field the table's link field), so they follow the entry table's current row.
//
// Title lists: each of the five lists ("Cheatsql", "walk1", "konsole1", "ownsql", "linksql")
// is a query dataset (TEasyQuery) on the database "hintvault"; OpenQuery closes it, gives it
// its SQL text ("Select * from cheat order by titel" at start-up) and opens it. The lists are
// read-only; a change goes to the catalogue table (Table) and the list is refreshed after.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue_opener.h"
#include "app/main/row_source.h"

class QTimer;

namespace hv {

class IndexProgressReporter;
class TDataSet;
class TDataSource;
class TEasyDatabase;
class TEasyQuery;
class TEasyTable;

class CatalogueDatasets final : public CatalogueOpener {
 public:
  static constexpr char kAlias[] = "hintvault";
  static constexpr char kPassword[] = "bluetopaz";
  static constexpr char kSessionName[] = "Default";
  static constexpr int kFlushIntervalMs = 500;

  CatalogueDatasets();
  // Closes every dataset and the database.
  ~CatalogueDatasets() override;

  CatalogueDatasets(const CatalogueDatasets&) = delete;
  CatalogueDatasets& operator=(const CatalogueDatasets&) = delete;

  void SetDatabaseFileName(const std::string& path) override;
  // Unknown names throw std::invalid_argument.
  void OpenTable(std::string_view table) override;
  void OpenQuery(std::string_view query, std::string_view sql) override;
  void CloseTable(std::string_view table) override;

  const std::string& DatabaseFileName() const;
  // True while the timer that writes due changes every kFlushIntervalMs runs (database open).
  bool FlushTimerActive() const;
  TEasyDatabase& Database() const { return *database_; }
  // The table dataset of a catalogue table (names ignore case); nullptr when none.
  TEasyTable* Table(std::string_view name) const;
  // The dataset of a title list ("Cheatsql", ...); nullptr when none.
  TDataSet* TitleList(std::string_view name) const;
  // The same list as its query, for pages that replace its text; nullptr when none.
  TEasyQuery* TitleQuery(std::string_view name) const;
  // The catalogue table a title list shows ("cheat" for "Cheatsql"); "" when none.
  static std::string_view TitleListTable(std::string_view list);

  // What a page of the main window reads: the title list's rows (view access, the list's
  // cursor never moves) and its catalogue table (Locate on `ID`). Both null for an unknown
  // list. They refer to this object's datasets and must not outlive it.
  struct PageSources {
    std::shared_ptr<const RowSource> rows;
    std::shared_ptr<CatalogueTable> table;
  };
  PageSources Page(std::string_view list) const;

  // What shows the index-building progress of every table and list.
  IndexProgressReporter& IndexProgress() const { return *progress_; }

 private:
  struct Named {
    std::string name;
    std::unique_ptr<TEasyTable> dataset;
  };
  struct NamedQuery {
    std::string name;
    std::unique_ptr<TEasyQuery> dataset;
  };

  TEasyTable& TableOrThrow(std::string_view name) const;
  void OpenDatabase();

  // Declared first: it outlives the datasets that report to it.
  std::unique_ptr<IndexProgressReporter> progress_;
  std::unique_ptr<TEasyDatabase> database_;
  std::unique_ptr<QTimer> flush_timer_;
  // Master sources of the detail tables, one per entry table.
  std::vector<std::unique_ptr<TDataSource>> sources_;
  std::vector<Named> tables_;
  std::vector<NamedQuery> lists_;
};

// Writes the due write-behind logs of every open table to their files (the main window
// calls it from a timer every second). Returns how many tables were flushed.
size_t FlushDueCatalogueWrites();

}  // namespace hv
