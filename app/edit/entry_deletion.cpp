#include "app/edit/entry_deletion.h"

#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/edit/entry_commands.h"
#include "app/edit/entry_tables.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/row_source_model.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// Puts the list's cursor on `row` (clamped to the list), in the title column.
void SelectListRow(QTableView& list, int row) {
  QAbstractItemModel* model = list.model();
  const int count = model->rowCount();
  if (count == 0) return;
  const int column =
      model->columnCount() > 1 && model->headerData(0, Qt::Horizontal).toString().isEmpty() ? 1 : 0;
  const QModelIndex index = model->index(std::clamp(row, 0, count - 1), column);
  list.setCurrentIndex(index);
  list.scrollTo(index);
}

}  // namespace

bool DeleteEntryRows(const TEntryTables& tables, int tabelle, int id) {
  TableRows& entry = *tables.entry;
  if (!entry.Locate(id)) return false;

  // The attachment tables follow the entry: they now show its rows only.
  TableRows& note = *tables.note;
  if (note.RowCount() > 0 && note.LocateBy("ID", id)) note.Delete();

  TableRows& files = *tables.files;
  while (files.LocateBy("ID", id)) {
    const int before = files.RowCount();
    files.Delete();
    if (files.RowCount() >= before) break;  // never loop on a row that does not go
  }

  TableRows& favourites = *tables.favourites;
  if (favourites.LocateBy("ID", id) && favourites.FieldValue("ID").toInt() == id)
    favourites.Delete();

  // The entry's web links: nothing could show them again once the entry is gone. From the
  // last row up, so the positions still to look at do not move.
  TableRows& links = *tables.links;
  for (int row = links.RowCount() - 1; row >= 0; --row) {
    if (links.Value(row, "id").toInt() != id || links.Value(row, "tabelle").toInt() != tabelle)
      continue;
    if (links.MoveToRow(row)) links.Delete();
  }

  if (!entry.Locate(id)) return false;
  entry.Delete();
  entry.Refresh();
  return true;
}

void DeleteSelectedEntry(TForm1& form, CatalogueDatasets& catalogue, ViewCode view) {
  const TEditorVariant* variant = EditorVariantOfView(view);
  QTableView* list = form.List(view);
  if (variant == nullptr || list == nullptr) return;
  const auto* model = qobject_cast<const TRowSourceModel*>(list->model());
  const RowSource* rows = model ? model->Source() : nullptr;
  const int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
  if (rows == nullptr || row < 0 || row >= rows->RowCount()) return;
  const int id = rows->Value(row, "ID").toInt();
  if (id <= 0) return;
  const QString title = rows->Value(row, "Titel").toString();

  const QString question = view == ViewCode::PcWalkthrough
                               ? QStringLiteral("Delete selected Walkthrough?")
                               : QStringLiteral("Delete selected Cheat?");
  PlatformServices& services = *form.Services;
  if (!services.AskYesNo(&form, question + QStringLiteral("\n'") + title + QLatin1Char('\'')))
    return;

  try {
    const TEntryTables tables = EntryTablesOf(catalogue, *variant);
    if (tables.Complete()) DeleteEntryRows(tables, variant->Tabelle, id);
  } catch (const std::exception& e) {
    services.ShowError(&form, QString::fromUtf8(e.what()));
  }
  if (TDataSet* query = catalogue.TitleList(TitleListOfView(view))) {
    try {
      DatasetRowSource(*query).Refresh();
    } catch (const std::exception& e) {
      services.ShowError(&form, QString::fromUtf8(e.what()));
    }
  }
  form.RefreshList(view);
  SelectListRow(*list, row);
  for (QLabel* panel : form.StatusPanels) panel->clear();
}

}  // namespace hv
