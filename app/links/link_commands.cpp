/*
 * Wires the links page's commands into the main window and carries each out on table urlman and
 * list query linksql. LinkTable wraps urlman in a DatasetRowSource for the windows and returns
 * null when the table is absent or closed, which makes the commands do nothing. Add, edit, filter
 * and favourites run their window through form.ExecModal; RefreshLinks re-reads the table, reruns
 * the list query and repaints the list. InstallLinkCommands hooks the pop-up actions, the tool bar
 * buttons and the form's OpenEditor.
 */
#include "app/links/link_commands.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <exception>
#include <memory>

#include "app/catalogue_datasets.h"
#include "app/links/bookmarks/favourite_sources.h"
#include "app/links/link_windows.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/platform_services.h"
#include "engine/sql/easy_query.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

std::shared_ptr<DatasetRowSource> LinkTable(CatalogueDatasets& catalogue) {
  TEasyTable* table = catalogue.Table("urlman");
  if (table == nullptr || !table->Active()) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

void ClearPanels(TForm1& form) {
  for (QLabel* panel : form.StatusPanels) panel->clear();
}

}  // namespace

void RefreshLinks(TForm1& form, CatalogueDatasets& catalogue) {
  try {
    // Each dataset is touched only while open; reopening linksql with its own SQL text reruns the
    // same query.
    if (TEasyTable* table = catalogue.Table("urlman"); table && table->Active()) table->Refresh();
    if (TEasyQuery* query = catalogue.TitleQuery("linksql"); query && query->Active())
      catalogue.OpenQuery("linksql", query->SQLText());
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
  }
  // The list is repainted even after an error, showing whatever state the datasets reached.
  form.RefreshList(ViewCode::Links);
}

void AddLink(TForm1& form, CatalogueDatasets& catalogue, const QString& preset_url) {
  std::shared_ptr<DatasetRowSource> urlman = LinkTable(catalogue);
  if (!urlman) return;
  Turladd window(
      urlman, [&form, &catalogue] { RefreshLinks(form, catalogue); }, &form);
  if (!preset_url.isEmpty()) window.PageUrl->setText(preset_url);
  form.ExecModal(window);
}

void EditLink(TForm1& form, CatalogueDatasets& catalogue, int id) {
  std::shared_ptr<DatasetRowSource> urlman = LinkTable(catalogue);
  if (!urlman) return;
  try {
    // An id that no longer exists ends quietly; if Edit throws, the error is shown and no window
    // opens.
    if (!urlman->Locate(id)) return;
    urlman->Edit();
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
    return;
  }
  Turledi window(urlman, *form.Services, &form);
  form.ExecModal(window);
  // A window closed without its own buttons (a test's modal hook) drops the changes too.
  if (urlman->Editing()) urlman->Cancel();
  try {
    if (TEasyTable* table = catalogue.Table("urlman")) table->Refresh();
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
  }
}

void DeleteLink(TForm1& form, CatalogueDatasets& catalogue) {
  std::shared_ptr<DatasetRowSource> urlman = LinkTable(catalogue);
  QTableView* list = form.List(ViewCode::Links);
  TDataSet* list_rows = catalogue.TitleList("linksql");
  if (!urlman || list == nullptr || list_rows == nullptr || !list->currentIndex().isValid()) return;
  const DatasetRowSource links(*list_rows);
  const int row = list->currentIndex().row();
  // Id and title come from the list's selected row, then urlman is positioned on that id; ids of
  // zero or less are ignored.
  const int id = links.Value(row, "ID").toInt();
  if (id <= 0) return;
  const QString title = links.Value(row, "titel").toString();
  if (!form.Services->AskYesNo(
          &form, QStringLiteral("Delete selected Url?\n'") + title + QLatin1Char('\'')))
    return;
  try {
    if (!urlman->Locate(id)) return;
    urlman->Delete();
  } catch (const std::exception& e) {
    form.Services->ShowError(&form, QString::fromUtf8(e.what()));
  }
  // Reached after a delete, even one that threw; a Locate that finds nothing returns before it.
  RefreshLinks(form, catalogue);
  ClearPanels(form);
}

void FilterLinks(TForm1& form, CatalogueDatasets& catalogue) {
  TEasyQuery* query = catalogue.TitleQuery("linksql");
  if (query == nullptr) return;
  Turlsortby window(
      [&form, query](const QString& condition, bool on) {
        try {
          // Switching off only clears the filtered flag; the last condition stays set on the
          // query.
          if (on) query->SetFilter(condition.toStdString());
          query->SetFiltered(on);
        } catch (const std::exception& e) {
          form.Services->ShowError(&form, QString::fromUtf8(e.what()));
        }
        form.RefreshList(ViewCode::Links);
      },
      &form);
  form.ExecModal(window);
}

void ShowBrowserFavourites(TForm1& form, CatalogueDatasets& catalogue) {
  Turlfavo window([] { return CollectFavourites(FavouriteEnvironmentOfProcess()); },
                  [&form, &catalogue](const QString& url) { AddLink(form, catalogue, url); },
                  &form);
  form.ExecModal(window);
}

void InstallLinkCommands(TForm1& form, CatalogueDatasets& catalogue) {
  if (!LinkTable(catalogue)) return;
  // The tool bar buttons serve every page, so these wrappers act only while the links page is
  // current; the pop-up items run unwrapped.
  auto on_links = [&form](auto command) {
    return [&form, command] {
      if (form.CurrentView == ViewCode::Links) command();
    };
  };
  const auto add = [&form, &catalogue] { AddLink(form, catalogue); };
  const auto del = [&form, &catalogue] { DeleteLink(form, catalogue); };
  const auto filter = [&form, &catalogue] { FilterLinks(form, catalogue); };
  const auto edit = [&form] { form.OpenEntry(ViewCode::Links); };
  const auto favourites = [&form, &catalogue] { ShowBrowserFavourites(form, catalogue); };
  const std::pair<const char*, std::function<void()>> items[] = {{"LinksAddUrl", add},
                                                                 {"LinksEditUrl", edit},
                                                                 {"LinksDeleteUrl", del},
                                                                 {"LinksFavorites", favourites},
                                                                 {"LinksFilterUrl", filter}};
  for (const auto& [name, command] : items) {
    // Actions are looked up by object name; absent ones are skipped, and those found are enabled
    // only here, after urlman proved open.
    if (auto* action = form.LinksPopup->findChild<QAction*>(QLatin1String(name))) {
      action->setEnabled(true);
      QObject::connect(action, &QAction::triggered, &form, command);
    }
  }
  QObject::connect(form.AddButton, &QAction::triggered, &form, on_links(add));
  QObject::connect(form.DeleteButton, &QAction::triggered, &form, on_links(del));
  QObject::connect(form.FilterButton, &QAction::triggered, &form, on_links(filter));
  // The edit button and the list's double-click and Enter open the entry through OpenEditor.
  std::function<void(ViewCode, int)> previous = std::move(form.OpenEditor);
  // The previous handler still serves every other view; only links rows go to EditLink.
  form.OpenEditor = [&form, &catalogue, previous](ViewCode view, int id) {
    if (view == ViewCode::Links) {
      EditLink(form, catalogue, id);
    } else if (previous) {
      previous(view, id);
    }
  };
  form.LinkCommandsInstalled = true;
}

}  // namespace hv
