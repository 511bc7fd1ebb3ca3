/*
 * Wires the data exchange commands of the main window and the entry editors to their windows. Menu
 * actions and editor hooks look up catalogue tables by name and wrap open ones as row sources.
 * They then run the take, copy, online and update windows modally. After own-base changes,
 * RerunOwnList re-runs the own query and refreshes the list; the registry maker is process-wide
 * state that SetEditionRegistryMaker swaps.
 */
#include "app/exchange/exchange_commands.h"

#include <QAction>
#include <exception>

#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/edit/entry_editor.h"
#include "app/exchange/copy_own_base.h"
#include "app/exchange/online_lookup.h"
#include "app/exchange/settings_registry.h"
#include "app/exchange/take_own_base.h"
#include "app/exchange/update_window.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

EditionRegistryMaker& RegistryMaker() {
  // One maker for the process, empty until SetEditionRegistryMaker sets one.
  static EditionRegistryMaker maker;
  return maker;
}

std::shared_ptr<DatasetRowSource> RowsOfTable(CatalogueDatasets& catalogue, std::string_view name) {
  TEasyTable* table = catalogue.Table(name);
  // A missing or closed table gives null rather than a row source over a closed table.
  if (table == nullptr || !table->Active()) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

// The entry table of an editor's catalogue (PC cheats, walkthroughs, console cheats).
std::shared_ptr<DatasetRowSource> SourceTable(CatalogueDatasets& catalogue, int tabelle) {
  // Numbers outside kTabelleCheat..kTabelleKonsole give null before EditorVariant is asked.
  if (tabelle < kTabelleCheat || tabelle > kTabelleKonsole) return nullptr;
  return RowsOfTable(catalogue, EditorVariant(tabelle).EntryTable);
}

}  // namespace

EditionRegistryMaker SetEditionRegistryMaker(EditionRegistryMaker maker) {
  // Returns the previous maker so a caller can put it back later.
  EditionRegistryMaker previous = std::move(RegistryMaker());
  RegistryMaker() = std::move(maker);
  return previous;
}

void RerunOwnList(TForm1& form, CatalogueDatasets& catalogue) {
  try {
    catalogue.OpenQuery("ownsql", "Select * from own order by titel");
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
  }
  // The list is refreshed even when the query failed, after the error was shown.
  form.RefreshList(ViewCode::OwnBase);
}

void ShowTakeOwnBase(TForm1& form, CatalogueDatasets& catalogue, TEditionRegistry& registry) {
  std::shared_ptr<DatasetRowSource> own = RowsOfTable(catalogue, "own");
  if (!own) return;
  Ttakeownbase window(
      registry,
      {own, catalogue.DatabaseFileName(), [&form, &catalogue] { RerunOwnList(form, catalogue); }},
      *form.Services, &form);
  form.ExecModal(window);
}

void ShowUpdates(TForm1& form, CatalogueDatasets& catalogue) {
  // The window holds table `update` open while it is shown (the start-up leaves it closed).
  TEasyTable* update = catalogue.Table("update");
  if (update == nullptr) return;
  // Remembered so the table is closed afterwards only when this call opened it.
  const bool was_open = update->Active();
  try {
    if (!was_open) catalogue.OpenTable("update");
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
    return;
  }
  {
    Tupdateform window(RowsOfTable(catalogue, "update"), *form.Services, &form);
    form.ExecModal(window);
  }
  try {
    if (!was_open) catalogue.CloseTable("update");
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
  }
}

void InstallExchangeCommands(TForm1& form, CatalogueDatasets& catalogue) {
  form.TakeDataButton->setEnabled(true);
  QObject::connect(form.TakeDataButton, &QAction::triggered, &form, [&form, &catalogue] {
    const EditionRegistryMaker& maker = RegistryMaker();
    // A new registry is made per press, from the installed maker or else the default.
    std::unique_ptr<TEditionRegistry> registry = maker ? maker() : DefaultEditionRegistry();
    ShowTakeOwnBase(form, catalogue, *registry);
  });
  // "Go Online" of the catalogue lists: the online look-up of the entry the pop-up located,
  // for entries with a page (the pop-up enables it only then).
  form.PopupGoOnline->setProperty("hvPending", false);
  QObject::connect(form.PopupGoOnline, &QAction::triggered, &form, [&form, &catalogue] {
    int tabelle = 0;
    // Only the three catalogue views map to a table number; in any other view the action does
    // nothing.
    switch (form.CurrentView) {
      case ViewCode::PcCheats:
        tabelle = 1;
        break;
      case ViewCode::PcWalkthrough:
        tabelle = 2;
        break;
      case ViewCode::Console:
        tabelle = 3;
        break;
      default:
        return;
    }
    std::shared_ptr<DatasetRowSource> source = SourceTable(catalogue, tabelle);
    // Nothing opens when the pop-up could not be prepared or the entry's `flag` is 0.
    if (!source || !form.PreparePopup() || source->FieldValue("flag").toInt() == 0) return;
    Tonline window(tabelle, source, *form.Services, &form);
    form.Services->ExecModal(window);
  });
  // Without an action of that object name, the update command is simply not wired.
  if (auto* update = form.findChild<QAction*>(QStringLiteral("UpdateInfosItem"))) {
    update->setEnabled(true);
    QObject::connect(update, &QAction::triggered, &form,
                     [&form, &catalogue] { ShowUpdates(form, catalogue); });
  }
}

void AddExchangeHooks(TEditorHooks& hooks, TForm1& form, CatalogueDatasets& catalogue) {
  // The third argument is not used; the entry is read from the source table's current row.
  hooks.copy_to_own = [&form, &catalogue](QWidget* parent, int tabelle, int) {
    std::shared_ptr<DatasetRowSource> source = SourceTable(catalogue, tabelle);
    std::shared_ptr<DatasetRowSource> own = RowsOfTable(catalogue, "own");
    if (!source || !own) return;
    // The editor stands on the entry's row (in edit state): it is read, never moved.
    Tcopyownb window(
        CopySourceOf(*source, tabelle), own, *form.Services,
        [&form, &catalogue] { RerunOwnList(form, catalogue); }, parent);
    // The favourites row source is null when `favorito` is missing or closed; the window accepts
    // that.
    window.SetOwnFavourites(RowsOfTable(catalogue, "favorito"));
    form.Services->ExecModal(window);
  };
  hooks.online_lookup = [&form, &catalogue](QWidget* parent, int tabelle, int) {
    std::shared_ptr<DatasetRowSource> source = SourceTable(catalogue, tabelle);
    if (!source) return;
    Tonline window(tabelle, source, *form.Services, parent);
    form.Services->ExecModal(window);
  };
}

}  // namespace hv
