/*
 * Wires the main window's add, delete and favourites commands to the catalogue's datasets. Each
 * command is bound to both its tool bar action and its pop-up action, and it reads the current
 * page when triggered. AddEntry runs the page's add dialog and, once an entry was added, re-reads
 * the page's title list and selects the new entry. ShowFavourites builds the favourites window
 * from every tab's tables.
 */
#include "app/edit/entry_commands.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/edit/add_title_dialog.h"
#include "app/edit/entry_deletion.h"
#include "app/edit/favourites_window.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

void ClearPanels(TForm1& form) {
  for (QLabel* panel : form.StatusPanels) panel->clear();
}

}  // namespace

std::string_view TitleListOfView(ViewCode view) {
  switch (view) {
    case ViewCode::PcCheats:
      return "Cheatsql";
    case ViewCode::PcWalkthrough:
      return "walk1";
    case ViewCode::Console:
      return "konsole1";
    case ViewCode::OwnBase:
      return "ownsql";
    case ViewCode::SearchEngine:
    case ViewCode::Links:
      break;
  }
  // Reached for the search engine and links pages and for any value outside the enum.
  return {};
}

void AddEntry(TForm1& form, CatalogueDatasets& catalogue, ViewCode view) {
  const TAddVariant* variant = AddVariantOfView(view);
  // A page without an add variant, or an entry table that is missing or not open, ends the command
  // silently.
  if (variant == nullptr) return;
  TEasyTable* table = catalogue.Table(variant->EntryTable);
  if (table == nullptr || !table->Active()) return;
  // Without a platform selector the dialog gets an empty platform.
  const QString platform = form.SelectedPlatform ? form.SelectedPlatform->text() : QString();
  std::unique_ptr<TAddTitleDialog> dialog = MakeAddDialog(
      view, std::make_shared<DatasetRowSource>(*table), *form.Services,
      AddDialogStartDirectory(QDir::currentPath(), QDir::homePath()), platform, &form);
  form.ExecModal(*dialog);
  const int added = dialog->AddedId();
  // The dialog is destroyed before the list is read again; an AddedId of 0 or less means nothing
  // was added, and then nothing is refreshed.
  dialog.reset();
  if (added <= 0) return;
  if (TDataSet* list = catalogue.TitleList(TitleListOfView(view))) {
    // A failed re-read is reported, but the list is still refreshed and the panels cleared.
    try {
      DatasetRowSource(*list).Refresh();
    } catch (const std::exception& e) {
      form.Services->ShowError(&form, QString::fromUtf8(e.what()));
    }
  }
  form.RefreshListOn(view, added);
  ClearPanels(form);
}

void ShowFavourites(TForm1& form, CatalogueDatasets& catalogue) {
  std::array<TFavouriteTables, Tmyfav::kTabs> tables = FavouriteTablesOf(catalogue);
  for (const TFavouriteTables& tab : tables) {
    // If any tab lacks its favourites or entry table, the window is not shown at all.
    if (!tab.favourites || !tab.entries) return;
  }
  TFavouritesHooks hooks;
  hooks.set_panel = [&form](int panel, const QString& text) {
    // Panel numbers outside the status bar are ignored.
    if (panel >= 0 && panel < static_cast<int>(form.StatusPanels.size()))
      form.StatusPanels[static_cast<size_t>(panel)]->setText(text);
  };
  hooks.open_entry = [&form](ViewCode view, int id) {
    if (form.OpenEditor) form.OpenEditor(view, id);
  };
  Tmyfav window(std::move(tables), FavouritesCatalogueOfView(form.CurrentView), *form.Services,
                std::move(hooks), &form);
  form.ExecModal(window);
}

void InstallEntryCommands(TForm1& form, CatalogueDatasets& catalogue) {
  for (QAction* add : {form.AddButton, form.PopupAdd}) {
    // form.CurrentView is read at click time, so one connection serves every page.
    QObject::connect(add, &QAction::triggered, &form,
                     [&form, &catalogue] { AddEntry(form, catalogue, form.CurrentView); });
  }
  for (QAction* del : {form.DeleteButton, form.PopupDelete}) {
    QObject::connect(del, &QAction::triggered, &form, [&form, &catalogue] {
      DeleteSelectedEntry(form, catalogue, form.CurrentView);
    });
  }
  for (QAction* favourites : {form.MyFavoritesButton, form.PopupMyFavorites}) {
    QObject::connect(favourites, &QAction::triggered, &form,
                     [&form, &catalogue] { ShowFavourites(form, catalogue); });
  }
}

}  // namespace hv
