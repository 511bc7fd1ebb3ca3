/*
 * Wires the Info menu's "Cheat Stats" action to a modal statistics window. ShowCheatStats gives
 * Tcheatstats a TCatalogueCounter built from two callbacks: one returns a named catalogue table's
 * record count, and the other runs SQL on a query of its own and counts the records. The lambdas
 * hold references, so form and catalogue must outlive the action.
 */
#include "app/main/info_commands.h"

#include <QAction>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/main/cheat_stats_window.h"
#include "app/main/form1.h"
#include "engine/sql/easy_query.h"
#include "engine/table/easy_table.h"

namespace hv {

void ShowCheatStats(TForm1& form, CatalogueDatasets& catalogue) {
  // The window's own query on the catalogue's database, closed again when it goes.
  TEasyQuery query("statsql");
  query.SetSessionName(CatalogueDatasets::kSessionName);
  query.SetDatabaseName(CatalogueDatasets::kAlias);
  TCatalogueCounter counter{[&catalogue](std::string_view name) {
                              TEasyTable* table = catalogue.Table(name);
                              // A missing or inactive table counts 0.
                              return table != nullptr && table->Active() ? table->RecordCount() : 0;
                            },
                            [&query](const QString& sql) {
                              // Closing before setting the text lets each call rerun the same
                              // query object.
                              query.Close();
                              query.SetSQLText(sql.toStdString());
                              query.Open();
                              const int count = query.RecordCount();
                              query.Close();
                              return count;
                            }};
  Tcheatstats window(std::move(counter), *form.Services, &form);
  form.ExecModal(window);
}

void InstallInfoCommands(TForm1& form, CatalogueDatasets& catalogue) {
  auto* item = form.findChild<QAction*>(QStringLiteral("CheatStatsItem"));
  if (item == nullptr) return;
  item->setEnabled(true);
  QObject::connect(item, &QAction::triggered, &form,
                   [&form, &catalogue] { ShowCheatStats(form, catalogue); });
}

}  // namespace hv
