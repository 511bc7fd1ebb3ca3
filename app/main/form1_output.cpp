// The main window's commands that send an entry somewhere: favourites, save as text, print
// and cloning an own entry.
#include <QDate>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/text_output.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

// Builds a row source over the catalogue table that the view's editor variant names as its
// favourites table. It returns null when the view has no editor variant, when catalogue_ is not a
// CatalogueDatasets, or when that table is missing. Each call wraps the table anew.
std::shared_ptr<TableRows> TForm1::FavouriteRows(ViewCode view) const {
  const TEditorVariant* variant = EditorVariantOfView(view);
  auto* catalogue = dynamic_cast<CatalogueDatasets*>(catalogue_.get());
  if (variant == nullptr || catalogue == nullptr) return nullptr;
  TEasyTable* table = catalogue->Table(variant->FavouriteTable);
  if (table == nullptr) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

// Checks the same first two conditions as FavouriteRows but does not look up the favourites table
// itself, so FavouriteRows may still return null when this returns true.
bool TForm1::CanChangeFavourites(ViewCode view) const {
  return EditorVariantOfView(view) != nullptr &&
         dynamic_cast<CatalogueDatasets*>(catalogue_.get()) != nullptr;
}

// Marks the selected entry of the current view as a favourite: it sets the entry's `favorit` field
// to 1, then appends a favourites row with its title, optionally its system, and its ID.
void TForm1::AddFavourite() {
  const ViewCode view = CurrentView;
  const TEditorVariant* variant = EditorVariantOfView(view);
  PageBinding& binding = Binding(view);
  // Nothing happens without an editor variant, a bound table or a selected list row.
  if (variant == nullptr || !binding.table || CurrentRow(view) < 0) return;
  const int id = ListValue(view, "ID").toInt();
  try {
    std::shared_ptr<TableRows> favourites = FavouriteRows(view);
    CatalogueTable& entry = *binding.table;
    // An entry already marked 1, or an ID the table cannot locate, leaves both tables untouched;
    // this return also skips the list refresh at the end.
    if (!favourites || !entry.Locate(id) || entry.FieldValue("favorit").toInt() == 1) return;
    // The entry's flag is posted before the favourites row is inserted.
    entry.Edit();
    entry.SetFieldValue("favorit", 1);
    entry.Post();
    favourites->Insert();
    favourites->SetFieldValue("Titel", entry.FieldValue("Titel"));
    // Only variants with FavouriteCopiesSystem set copy the System field into the favourites row.
    if (variant->FavouriteCopiesSystem)
      favourites->SetFieldValue("System", entry.FieldValue("System"));
    favourites->SetFieldValue("ID", id);
    favourites->Post();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
  }
  // Only the two PC pages reload their list onto the ID, and this also runs after an error has
  // been shown by the catch.
  if (view == ViewCode::PcCheats || view == ViewCode::PcWalkthrough) RefreshListOn(view, id);
}

// Does the reverse of AddFavourite: it deletes the favourites row carrying the entry's ID, if one
// is found, then resets `favorit` to 0.
void TForm1::RemoveFavourite() {
  const ViewCode view = CurrentView;
  PageBinding& binding = Binding(view);
  if (EditorVariantOfView(view) == nullptr || !binding.table || CurrentRow(view) < 0) return;
  const int id = ListValue(view, "ID").toInt();
  try {
    std::shared_ptr<TableRows> favourites = FavouriteRows(view);
    CatalogueTable& entry = *binding.table;
    // An entry whose `favorit` is already 0 is left as it is, even when a favourites row with its
    // ID exists.
    if (!favourites || !entry.Locate(id) || entry.FieldValue("favorit").toInt() == 0) return;
    // The ID is compared again after LocateBy, so a locate that lands on another row deletes
    // nothing; the flag is reset to 0 either way.
    if (favourites->LocateBy("ID", id) && favourites->FieldValue("ID").toInt() == id)
      favourites->Delete();
    entry.Edit();
    entry.SetFieldValue("favorit", 0);
    entry.Post();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
  }
}

// Fills in the text and the proposed file name that SaveEntryText and PrintEntryText output for
// the current view; it returns false when there is no selected entry or the page has nothing to
// output.
bool TForm1::EntryOutputSource(QString& text, QString& file_name) const {
  const ViewCode view = CurrentView;
  const QString title = ListValue(view, "Titel").toString();
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough:
    case ViewCode::Console:
    case ViewCode::OwnBase: {
      if (CurrentRow(view) < 0) return false;
      // The console page has no text view: its body comes from the list row.
      text = view == ViewCode::Console ? ListValue(view, "Text")
                                             .toString()
                                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       : TextView(view)->toPlainText();
      // The same names the editors propose: "-pccheat", "-walkthr" or "-" and the system.
      const char* suffix = EditorVariantOfView(view)->StemSuffix;
      // When StemSuffix is empty, the suffix is "-" plus the row's System; for example, title
      // "Doom" with system "SNES" gives StemFileName("Doom", "-SNES").
      file_name =
          StemFileName(title, *suffix ? QString::fromLatin1(suffix)
                                      : QStringLiteral("-") + ListValue(view, "System").toString());
      return true;
    }
    case ViewCode::SearchEngine: {
      // The search page outputs the preview's text and names the file after the selected hit's
      // title cell.
      const int row = SearchResults->currentRow();
      if (row < 0 || SearchResults->item(row, 0) == nullptr) return false;
      text = SearchPreview->toPlainText();
      file_name = SearchResults->item(row, 0)->text();
      return true;
    }
    // The links page has no entry text to output.
    case ViewCode::Links:
      return false;
  }
  // Reached only for a ViewCode value outside the listed cases.
  return false;
}

// Asks for a .txt path, proposing the name from EntryOutputSource, and writes the text with its
// footer. A cancelled dialog, which gives an empty path, writes nothing.
void TForm1::SaveEntryText() {
  QString text, file_name;
  if (!EntryOutputSource(text, file_name)) return;
  const QString path =
      Services->SaveFileName(this, {QStringLiteral("Save"), QStringLiteral("Textfiles (*.txt)"),
                                    QStringLiteral("txt"), file_name});
  if (path.isEmpty()) return;
  // PrintBuffer keeps the footed text after the call; PrintEntryText overwrites it in the same
  // way.
  PrintBuffer = TextWithFooter(text, kMainWindowFooterYear);
  QString error;
  if (!WriteWindowsTextFile(path, PrintBuffer, &error)) {
    Services->ShowError(this, QStringLiteral("Cannot save to file '%1'").arg(path));
    return;
  }
  // Only after a successful write is the current page's text view marked unmodified; pages for
  // which TextView returns null skip this step.
  if (QPlainTextEdit* view = TextView(CurrentView)) view->document()->setModified(false);
}

// Prints at once the same footed text that SaveEntryText would write, and reports an error when
// PrintTextNow returns false.
void TForm1::PrintEntryText() {
  QString text, file_name;
  if (!EntryOutputSource(text, file_name)) return;
  PrintBuffer = TextWithFooter(text, kMainWindowFooterYear);
  if (!Services->PrintTextNow(PrintBuffer))
    Services->ShowError(this, QStringLiteral("There is no printer to print on."));
}

// Inserts a copy of the selected own-base entry. Title, text, system and `art` come from the list
// row; `own`, the date, the flags and the counters are set fresh. The list is then reloaded onto
// the new ID.
void TForm1::CloneOwnEntry() {
  const ViewCode view = ViewCode::OwnBase;
  PageBinding& binding = Binding(view);
  // Runs only while the own base page is current and has a selected row.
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
    // The ID is read after Post and before Refresh, from the row just posted.
    id = own.FieldValue("ID").toInt();
    own.Refresh();
  } catch (const std::exception& e) {
    Services->ShowError(this, QString::fromUtf8(e.what()));
    // After an error the list is not refreshed.
    return;
  }
  RefreshListOn(view, id);
}

}  // namespace hv
