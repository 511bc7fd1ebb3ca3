/*
 * Drives a CatalogueOpener through the fixed start-up and shutdown steps. RunOpenSequence sets the
 * database file, then opens the entry tables, the attachment tables, the link and favourite
 * tables, the five title-list queries and options, with a splash text between steps. A
 * std::exception from any step ends the sequence there: it is logged, and the user sees the
 * generic not-open message. The two close functions walk fixed name lists. The window-close list
 * stops at the first failure and shows its message; the destroy list tries every name and only
 * logs, so it can run where nothing may throw.
 */
#include "app/catalogue_opener.h"

#include <QDebug>
#include <array>
#include <exception>

#include "app/message_box.h"

namespace hv {

namespace {

// Pairs a title-list query name with the SQL text OpenQuery gives it at start-up.
struct TitleListQuery {
  std::string_view name;
  std::string_view sql;
};

constexpr std::array<std::string_view, 8> kAttachmentTables = {
    "lager", "lagerf", "lagerk", "lagerkf", "lagerw", "lagerwf", "lagero", "lagerof"};
constexpr std::array<std::string_view, 5> kLinkAndFavouriteTables = {
    "urlman", "favorit", "favoritw", "favoritc", "favorito"};
constexpr std::array<TitleListQuery, 5> kTitleListQueries = {{
    {"Cheatsql", "Select * from cheat order by titel"},
    {"walk1", "Select * from walk order by titel"},
    {"konsole1", "Select * from konsole order by titel"},
    {"ownsql", "Select * from own order by titel"},
    {"linksql", "Select * from urlman order by titel"},
}};

// Order of closing when the window closes, and again when it is destroyed (a closed table
// ignores the second close).
constexpr std::array<std::string_view, 19> kCloseOnClose = {
    "cheat",    "urlman",   "lager",    "lagerf",  "lagerk",  "lagerkf", "lagerw",
    "lagerwf",  "walk",     "konsole",  "lagero",  "lagerof", "own",     "favorit",
    "favoritw", "favoritc", "favorito", "options", "update"};
// Holds 15 of the 19 names in kCloseOnClose: lagerf, lagerkf, lagerwf and lagerof are left out, so
// those tables are closed only when the window closes.
constexpr std::array<std::string_view, 15> kCloseOnDestroy = {
    "cheat", "urlman",  "lager",    "lagerk",   "lagerw",   "walk",    "konsole", "lagero",
    "own",   "favorit", "favoritw", "favoritc", "favorito", "options", "update"};

// Reports a splash text only when a callback was given, so an empty std::function is skipped
// instead of being called.
void Status(const SplashStatusFn& status, const char* text) {
  if (status) status(QString::fromLatin1(text));
}

}  // namespace

bool RunOpenSequence(CatalogueOpener& catalogue, const QString& exe_dir,
                     const SplashStatusFn& status) {
  try {
    // The path is a plain concatenation, so exe_dir must already end in a separator; for example
    // "/opt/hv/bin/" gives "/opt/hv/bin/hintvault.edb".
    catalogue.SetDatabaseFileName((exe_dir + QLatin1String(kDatabaseFileName)).toStdString());
    Status(status, "Prepare Base...");
    Status(status, "Load Base...");
    catalogue.OpenTable("cheat");
    Status(status, "Load PC-Cheats...");
    catalogue.OpenTable("walk");
    Status(status, "Load PC-Walkthrough...");
    catalogue.OpenTable("konsole");
    Status(status, "Load Konsole Cheats...");
    catalogue.OpenTable("own");
    Status(status, "Load Own Base...");
    for (const std::string_view table : kAttachmentTables) catalogue.OpenTable(table);
    Status(status, "Load Files...");
    for (const std::string_view table : kLinkAndFavouriteTables) catalogue.OpenTable(table);
    for (const TitleListQuery& q : kTitleListQueries) catalogue.OpenQuery(q.name, q.sql);
    Status(status, "Load Favourites...");
    catalogue.OpenTable("options");
    Status(status, "Load last Update...");
    Status(status, "Load Options...");
    return true;
  } catch (const std::exception& e) {
    // Only std::exception is caught; its text goes to the log, while the user sees the fixed
    // message below.
    qWarning("Opening the catalogue failed: %s", e.what());
  }
  ShowMessage(QString::fromLatin1(kTablesNotOpenMessage));
  return false;
}

void CloseTablesOnClose(CatalogueOpener& catalogue) {
  try {
    // One try around the whole loop: the first failing close ends it, and the names after it in
    // kCloseOnClose are not tried here.
    for (const std::string_view table : kCloseOnClose) catalogue.CloseTable(table);
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()));
  }
}

void CloseTablesOnDestroy(CatalogueOpener& catalogue) noexcept {
  for (const std::string_view table : kCloseOnDestroy) {
    // Each close has its own try, so one failing table does not skip the ones after it.
    try {
      catalogue.CloseTable(table);
    } catch (const std::exception& e) {
      qWarning("Closing table %.*s failed: %s", static_cast<int>(table.size()), table.data(),
               e.what());
    }
  }
}

}  // namespace hv
