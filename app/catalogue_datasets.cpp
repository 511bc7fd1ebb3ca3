/*
 * Owns the program's catalogue datasets: one database object, one table dataset per schema table,
 * master-detail links taken from the schema, and five named query datasets for the title lists.
 * Every open goes through OpenDatabase, which refuses a missing file and starts a periodic flush
 * timer. Destruction closes the lists, then the tables in reverse order, then the database.
 */
#include "app/catalogue_datasets.h"

#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/catalogue/catalogue_schema.h"
#include "app/index_progress_dialog.h"
#include "app/main/dataset_row_source.h"
#include "engine/sql/easy_query.h"
#include "engine/table/data_manager.h"
#include "engine/table/data_source.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"
#include "engine/table/naming.h"

namespace hv {

namespace {

struct TitleListDef {
  std::string_view list;
  std::string_view table;
};

// Each title list is paired with the table its rows come from; Page and TitleListTable look up
// these pairs, ignoring case through SameName.
constexpr std::array<TitleListDef, 5> kTitleLists = {{
    {"Cheatsql", "cheat"},
    {"walk1", "walk"},
    {"konsole1", "konsole"},
    {"ownsql", "own"},
    {"linksql", "urlman"},
}};

// A table dataset on the catalogue database with the catalogue's settings.
std::unique_ptr<TEasyTable> MakeTable(const TCatalogueTable& schema) {
  // The session name and alias tie the dataset to the database object that the constructor sets up
  // with the same two names.
  auto t = std::make_unique<TEasyTable>(std::string(schema.Name));
  t->SetSessionName(CatalogueDatasets::kSessionName);
  t->SetDatabaseName(CatalogueDatasets::kAlias);
  t->SetTableName(std::string(schema.Name));
  t->SetInMemory(false);
  t->SetAutoIndexes(true);
  t->SetCacheEnabled(true);
  t->SetBDELikeFilter(false);
  t->SetBLOBCompression(schema.BLOBCompression);
  if (!schema.OpenIndex.empty()) t->SetIndexName(std::string(schema.OpenIndex));
  return t;
}

}  // namespace

CatalogueDatasets::CatalogueDatasets()
    : progress_(std::make_unique<IndexProgressReporter>()),
      database_(std::make_unique<TEasyDatabase>()) {
  database_->SetSessionName(kSessionName);
  database_->SetDatabaseName(kAlias);
  database_->SetPassword(kPassword);
  database_->SetInMemory(false);

  for (const TCatalogueTable& schema : CatalogueTables()) {
    auto table = MakeTable(schema);
    if (!schema.MasterTable.empty()) {
      // Relies on CatalogueTables listing every master before its details; otherwise the master is
      // not yet in tables_ and the constructor throws invalid_argument.
      TEasyTable& master = TableOrThrow(schema.MasterTable);
      auto source = std::make_unique<TDataSource>(&master);
      table->SetMasterSource(source.get());
      table->SetMasterFields("ID");
      table->SetDetailFields(std::string(schema.LinkField));
      // The table gets only a raw pointer to the source, so sources_ keeps the source alive for as
      // long as the table.
      sources_.push_back(std::move(source));
    }
    progress_->Attach(*table);
    tables_.push_back({std::string(schema.Name), std::move(table)});
  }
  for (const TitleListDef& def : kTitleLists) {
    auto list = std::make_unique<TEasyQuery>(std::string(def.list));
    list->SetSessionName(kSessionName);
    list->SetDatabaseName(kAlias);
    progress_->Attach(*list);
    lists_.push_back({std::string(def.list), std::move(list)});
  }
}

CatalogueDatasets::~CatalogueDatasets() {
  // Lists and details first, then the masters; the database last.
  flush_timer_.reset();
  try {
    for (NamedQuery& n : lists_) n.dataset->Close();
    // Going in reverse closes each detail before its master, since details are created after their
    // masters.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) it->dataset->Close();
    database_->Close();
  } catch (const std::exception&) {
    // A close that cannot flush reports through the engine's error handler.
  }
  // Lists and tables are cleared before sources_, because the tables still point at those sources.
  lists_.clear();
  tables_.clear();
  sources_.clear();
}

void CatalogueDatasets::SetDatabaseFileName(const std::string& path) {
  database_->SetDatabaseFileName(path);
}

const std::string& CatalogueDatasets::DatabaseFileName() const {
  return database_->DatabaseFileName();
}

void CatalogueDatasets::OpenDatabase() {
  // An already connected database returns before the timer code, so the running timer is not
  // restarted.
  if (database_->Connected()) return;
  // The database would make a new empty file in place of a missing one; the catalogue is
  // never created by the program, so a missing file stays missing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database_->DatabaseFileName(), ec))
    throw std::runtime_error("Database file \"" + database_->DatabaseFileName() +
                             "\" does not exist");
  database_->Open();
  if (!flush_timer_) {
    flush_timer_ = std::make_unique<QTimer>();
    // The callback logs errors so that no exception escapes the timer's callback; the timer keeps
    // firing.
    QObject::connect(flush_timer_.get(), &QTimer::timeout, [] {
      try {
        FlushDueCatalogueWrites();
      } catch (const std::exception& e) {
        qWarning("Writing the catalogue failed: %s", e.what());
      }
    });
  }
  flush_timer_->start(kFlushIntervalMs);
}

bool CatalogueDatasets::FlushTimerActive() const {
  return flush_timer_ != nullptr && flush_timer_->isActive();
}

TEasyTable* CatalogueDatasets::Table(std::string_view name) const {
  for (const Named& n : tables_)
    if (SameName(n.name, name)) return n.dataset.get();
  return nullptr;
}

TDataSet* CatalogueDatasets::TitleList(std::string_view name) const {
  return TitleQuery(name);
}

TEasyQuery* CatalogueDatasets::TitleQuery(std::string_view name) const {
  for (const NamedQuery& n : lists_)
    if (SameName(n.name, name)) return n.dataset.get();
  return nullptr;
}

std::string_view CatalogueDatasets::TitleListTable(std::string_view list) {
  for (const TitleListDef& def : kTitleLists)
    if (SameName(def.list, list)) return def.table;
  return {};
}

TEasyTable& CatalogueDatasets::TableOrThrow(std::string_view name) const {
  TEasyTable* t = Table(name);
  if (t == nullptr) throw std::invalid_argument("Unknown table \"" + std::string(name) + "\"");
  return *t;
}

namespace {

// Closes the progress dialog of a sort that an exception cut short.
class ProgressGuard {
 public:
  explicit ProgressGuard(IndexProgressReporter& progress) : progress_(progress) {}
  ~ProgressGuard() { progress_.Reset(); }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

 private:
  IndexProgressReporter& progress_;
};

}  // namespace

void CatalogueDatasets::OpenTable(std::string_view table) {
  TEasyTable& t = TableOrThrow(table);
  OpenDatabase();
  // Resets the progress reporter whether Open returns or throws.
  ProgressGuard guard(*progress_);
  t.Open();
}

void CatalogueDatasets::OpenQuery(std::string_view query, std::string_view sql) {
  TEasyQuery* list = TitleQuery(query);
  if (list == nullptr) throw std::invalid_argument("Unknown query \"" + std::string(query) + "\"");
  OpenDatabase();
  ProgressGuard guard(*progress_);
  // Closing first lets a list that is already open be reopened with new SQL text.
  list->Close();
  list->SetSQLText(sql);
  list->Open();
}

void CatalogueDatasets::CloseTable(std::string_view table) {
  TableOrThrow(table).Close();
}

CatalogueDatasets::PageSources CatalogueDatasets::Page(std::string_view list) const {
  TDataSet* rows = TitleList(list);
  TEasyTable* table = Table(TitleListTable(list));
  // Either an unknown list name or a list whose table is missing gives an empty pair.
  if (rows == nullptr || table == nullptr) return {};
  return {std::make_shared<DatasetRowSource>(*rows), std::make_shared<DatasetRowSource>(*table)};
}

size_t FlushDueCatalogueWrites() {
  return FlushDueDataManagers();
}

std::unique_ptr<CatalogueOpener> MakeDefaultCatalogueOpener() {
  return std::make_unique<CatalogueDatasets>();
}

}  // namespace hv
