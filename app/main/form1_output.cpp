// The main window's commands that send an entry somewhere: favourites, save as text, print
// and cloning an own entry.
#include <QDate>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/text_output.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

struct TFavouriteTable {
  ViewCode view;
  std::string_view table;
  bool with_system;
};

constexpr TFavouriteTable kFavouriteTables[] = {{ViewCode::PcCheats, "favorit", false},
                                                {ViewCode::PcWalkthrough, "favoritw", false},
                                                {ViewCode::Console, "favoritc", true},
                                                {ViewCode::OwnBase, "favorito", true}};

const TFavouriteTable* FavouriteTableOf(ViewCode view) {
  for (const TFavouriteTable& t : kFavouriteTables)
    if (t.view == view) return &t;
  return nullptr;
}

}  // namespace

std::shared_ptr<TableRows> TForm1::FavouriteRows(ViewCode view) const {
  const TFavouriteTable* table_def = FavouriteTableOf(view);
  auto* catalogue = dynamic_cast<CatalogueDatasets*>(catalogue_.get());
  if (table_def == nullptr || catalogue == nullptr) return nullptr;
  TEasyTable* table = catalogue->Table(table_def->table);
  if (table == nullptr) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

bool TForm1::CanChangeFavourites(ViewCode view) const {
  return FavouriteTableOf(view) != nullptr &&
         dynamic_cast<CatalogueDatasets*>(catalogue_.get()) != nullptr;
}

void TForm1::AddFavourite() {
  const ViewCode view = CurrentView;
  const TFavouriteTable* table_def = FavouriteTableOf(view);
  PageBinding& binding = Binding(view);
  if (table_def == nullptr || !binding.table || CurrentRow(view) < 0) return;
  const int id = ListValue(view, "ID").toInt();
  try {
    std::shared_ptr<TableRows> favourites = FavouriteRows(view);
    CatalogueTable& entry = *binding.table;
    if (!favourites || !entry.Locate(id) || entry.FieldValue("favorit").toInt() == 1) return;
    entry.Edit();
    entry.SetFieldValue("favorit", 1);
    entry.Post();
    favourites->Insert();
    favourites->SetFieldValue("Titel", entry.FieldValue("Titel"));
    if (table_def->with_system) favourites->SetFieldValue("System", entry.FieldValue("System"));
    favourites->SetFieldValue("ID", id);
    favourites->Post();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
  }
  if (view == ViewCode::PcCheats || view == ViewCode::PcWalkthrough) RefreshListOn(view, id);
}

void TForm1::RemoveFavourite() {
  const ViewCode view = CurrentView;
  PageBinding& binding = Binding(view);
  if (FavouriteTableOf(view) == nullptr || !binding.table || CurrentRow(view) < 0) return;
  const int id = ListValue(view, "ID").toInt();
  try {
    std::shared_ptr<TableRows> favourites = FavouriteRows(view);
    CatalogueTable& entry = *binding.table;
    if (!favourites || !entry.Locate(id) || entry.FieldValue("favorit").toInt() == 0) return;
    if (favourites->LocateBy("ID", id) && favourites->FieldValue("ID").toInt() == id)
      favourites->Delete();
    entry.Edit();
    entry.SetFieldValue("favorit", 0);
    entry.Post();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
  }
}

bool TForm1::EntryOutputSource(QString& text, QString& file_name) const {
  const ViewCode view = CurrentView;
  const QString title = ListValue(view, "Titel").toString();
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough:
    case ViewCode::OwnBase: {
      if (CurrentRow(view) < 0) return false;
      text = TextView(view)->toPlainText();
      const QString suffix = view == ViewCode::PcCheats ? QStringLiteral("-pccheat")
                             : view == ViewCode::PcWalkthrough
                                 ? QStringLiteral("-walkthr")
                                 : QStringLiteral("-") + ListValue(view, "System").toString();
      file_name = StemFileName(title, suffix);
      return true;
    }
    case ViewCode::Console:
      if (CurrentRow(view) < 0) return false;
      text =
          ListValue(view, "Text").toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      file_name = StemFileName(title, QStringLiteral("-") + ListValue(view, "System").toString());
      return true;
    case ViewCode::SearchEngine: {
      const int row = SearchResults->currentRow();
      if (row < 0 || SearchResults->item(row, 0) == nullptr) return false;
      text = SearchPreview->toPlainText();
      file_name = SearchResults->item(row, 0)->text();
      return true;
    }
    case ViewCode::Links:
      return false;
  }
  return false;
}

void TForm1::SaveEntryText() {
  QString text, file_name;
  if (!EntryOutputSource(text, file_name)) return;
  const QString path =
      Services->SaveFileName(this, {QStringLiteral("Save"), QStringLiteral("Textfiles (*.txt)"),
                                    QStringLiteral("txt"), file_name});
  if (path.isEmpty()) return;
  PrintBuffer = TextWithFooter(text, kMainWindowFooterYear);
  QString error;
  if (!WriteWindowsTextFile(path, PrintBuffer, &error)) {
    Services->ShowError(this, QStringLiteral("Cannot save to file '%1'").arg(path));
    return;
  }
  if (QPlainTextEdit* view = TextView(CurrentView)) view->document()->setModified(false);
}

void TForm1::PrintEntryText() {
  QString text, file_name;
  if (!EntryOutputSource(text, file_name)) return;
  PrintBuffer = TextWithFooter(text, kMainWindowFooterYear);
  if (!Services->PrintTextNow(PrintBuffer))
    Services->ShowError(this, QStringLiteral("There is no printer to print on."));
}

void TForm1::CloneOwnEntry() {
  const ViewCode view = ViewCode::OwnBase;
  PageBinding& binding = Binding(view);
  if (CurrentView != view || !binding.table || CurrentRow(view) < 0) return;
  int id = 0;
  try {
    CatalogueTable& own = *binding.table;
    own.Insert();
    for (const char* field : {"Titel", "Text", "System", "art"})
      own.SetFieldValue(field, ListValue(view, field));
    own.SetFieldValue("own", 1);
    own.SetFieldValue("ADate", QDate::currentDate());
    for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
      own.SetFieldValue(flag, QStringLiteral("No"));
    for (const char* counter : {"wieoft", "favorit", "rate"}) own.SetFieldValue(counter, 0);
    own.Post();
    id = own.FieldValue("ID").toInt();
    own.Refresh();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  RefreshListOn(view, id);
}

}  // namespace hv
