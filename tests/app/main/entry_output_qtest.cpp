// The main window's favourites marks, save as text, print and cloning on a small generated
// catalogue, and what of it is there after the program starts again.
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/text_footer.h"
#include "app/message_box.h"
#include "engine/table/easy_table.h"
#include "tests/app/recording_services.h"

using namespace hv;

namespace {

struct Program {
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  RecordingServices services;
  QStringList messages;
  std::optional<ScopedMessageHook> hook;

  Program() {
    TCatalogueContentOptions content;
    content.Entries = 80;
    content.Seed = 9;
    CreateCatalogue((Dir() + kDatabaseFileName).toStdString(), content);
    Start();
  }
  QString Dir() const { return dir.path() + QLatin1Char('/'); }
  void Start() {
    hook.emplace([this](const QString& text) { messages << text; });
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), Dir());
    form->Services = &services;
    form->ExecModal = [](QDialog&) {};
    form->show();
  }
  void Restart() {
    form->close();
    form.reset();
    Start();
  }
  CatalogueDatasets& Catalogue() { return static_cast<CatalogueDatasets&>(form->Catalogue()); }
  // Enters the page and makes list row `row` current.
  void Select(ViewCode view, int row) {
    form->PageControl->setCurrentIndex(form->PageIndex(view));
    QTableView* list = form->List(view);
    list->setCurrentIndex(list->model()->index(row, 1));
    form->ListClick(view);
  }
  QVariant ListValue(ViewCode view, std::string_view field) {
    const QModelIndex index = form->List(view)->currentIndex();
    DatasetRowSource rows(*Catalogue().TitleList(ListName(view)));
    return rows.Value(index.row(), field);
  }
  static std::string_view ListName(ViewCode view) {
    switch (view) {
      case ViewCode::PcCheats:
        return "Cheatsql";
      case ViewCode::PcWalkthrough:
        return "walk1";
      case ViewCode::Console:
        return "konsole1";
      default:
        return "ownsql";
    }
  }
  // Rows of a favourites table with that `ID`.
  int Favourites(std::string_view table, int id) {
    DatasetRowSource rows(*Catalogue().Table(table));
    int count = 0;
    for (int r = 0; r < rows.RowCount(); ++r) count += rows.Value(r, "ID").toInt() == id;
    return count;
  }
  QVariant Entry(std::string_view table, int id, std::string_view field) {
    DatasetRowSource rows(*Catalogue().Table(table));
    return rows.Locate(id) ? rows.FieldValue(field) : QVariant(QStringLiteral("(none)"));
  }
  // The first list row whose entry is not a favourite.
  int RowWithoutFavourite(ViewCode view) {
    QTableView* list = form->List(view);
    DatasetRowSource rows(*Catalogue().TitleList(ListName(view)));
    for (int r = 0; r < list->model()->rowCount(); ++r)
      if (rows.Value(r, "favorit").toInt() == 0) return r;
    return -1;
  }
};

QByteArray FooterBytes(int year) {
  QByteArray bytes;
  for (const QString& line : TextFooterLines(year)) bytes += line.toLatin1() + "\r\n";
  return bytes;
}

}  // namespace

class EntryOutputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  // Add twice leaves one favourites row; remove leaves none and `favorit` 0, after which the
  // pop-up offers only "Add to Favorites"; console and own rows carry `System`. The marks
  // are there after a restart.
  void favouritesMarks() {
    Program p;
    struct Page {
      ViewCode view;
      std::string_view entries;
      std::string_view favourites;
      bool with_system;
    };
    const Page pages[] = {{ViewCode::PcCheats, "cheat", "favorit", false},
                          {ViewCode::PcWalkthrough, "walk", "favoritw", false},
                          {ViewCode::Console, "konsole", "favoritc", true},
                          {ViewCode::OwnBase, "own", "favorito", true}};
    std::vector<int> ids;
    for (const Page& page : pages) {
      const int row = p.RowWithoutFavourite(page.view);
      QVERIFY(row >= 0);
      p.Select(page.view, row);
      const int id = p.ListValue(page.view, "ID").toInt();
      ids.push_back(id);
      QVERIFY(p.form->PreparePopup());
      QVERIFY(p.form->PopupAddFavorite->isEnabled());
      QVERIFY(!p.form->PopupRemoveFavorite->isEnabled());
      p.form->AddFavourite();
      p.form->AddFavourite();
      QCOMPARE(p.Favourites(page.favourites, id), 1);
      QCOMPARE(p.Entry(page.entries, id, "favorit").toInt(), 1);
      DatasetRowSource favourites(*p.Catalogue().Table(page.favourites));
      QVERIFY(favourites.LocateBy("ID", id));
      QCOMPARE(favourites.FieldValue("Titel"), p.Entry(page.entries, id, "Titel"));
      if (page.with_system)
        QCOMPARE(favourites.FieldValue("System"), p.Entry(page.entries, id, "System"));
      QVERIFY(p.form->PreparePopup());
      QVERIFY(!p.form->PopupAddFavorite->isEnabled());
      QVERIFY(p.form->PopupRemoveFavorite->isEnabled());
    }
    // The first three stay favourites over a restart, the own one is removed.
    const Page& own = pages[3];
    p.form->RemoveFavourite();
    QCOMPARE(p.Favourites(own.favourites, ids[3]), 0);
    QCOMPARE(p.Entry(own.entries, ids[3], "favorit").toInt(), 0);
    QVERIFY(p.form->PreparePopup());
    QVERIFY(p.form->PopupAddFavorite->isEnabled());
    QVERIFY(!p.form->PopupRemoveFavorite->isEnabled());
    p.form->RemoveFavourite();  // not a favourite: nothing changes
    QCOMPARE(p.Entry(own.entries, ids[3], "favorit").toInt(), 0);

    p.Restart();
    for (size_t i = 0; i < 3; ++i) {
      QCOMPARE(p.Favourites(pages[i].favourites, ids[i]), 1);
      QCOMPARE(p.Entry(pages[i].entries, ids[i], "favorit").toInt(), 1);
    }
    QCOMPARE(p.Favourites(own.favourites, ids[3]), 0);
    QVERIFY(p.messages.isEmpty());
  }

  // Save proposes the page's name, writes the page's text with the 2015 footer as Windows
  // text; a cancelled dialog writes nothing. Print sends the same to the printer at once.
  void saveAndPrint() {
    Program p;
    p.Select(ViewCode::PcCheats, 2);
    QPlainTextEdit* text = p.form->TextView(ViewCode::PcCheats);
    text->document()->setModified(true);
    p.services.file_answers = {QString()};
    p.form->SaveEntryText();
    QVERIFY(p.services.file_dialogs.back().proposed_name.endsWith("-pccheat"));
    QVERIFY(!p.services.file_dialogs.back().proposed_name.contains(' '));
    QCOMPARE(QDir(p.dir.path()).entryList({"*.txt"}).size(), 0);
    QVERIFY(text->document()->isModified());

    const QString path = p.dir.filePath("saved.txt");
    p.services.file_answers = {path};
    p.form->SaveEntryText();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith(FooterBytes(2015)));
    QVERIFY(bytes.startsWith(text->toPlainText().section('\n', 0, 0).toLatin1() + "\r\n"));
    QVERIFY(!text->document()->isModified());

    p.form->PrintEntryText();
    QCOMPARE(p.services.printed_now.size(), 1);
    QVERIFY(p.services.printed_now[0].startsWith(text->toPlainText()));
    QVERIFY(p.services.printed_now[0].contains("Taken from HintVault-DataBase 2015"));
    p.services.has_printer = false;
    p.form->PrintEntryText();
    QCOMPARE(p.services.errors.size(), 1);

    // A console entry: its system after the stem, its body from the list row.
    p.Select(ViewCode::Console, 1);
    const QString system = p.ListValue(ViewCode::Console, "System").toString();
    p.services.file_answers = {QString()};
    p.form->SaveEntryText();
    QVERIFY(p.services.file_dialogs.back().proposed_name.endsWith("-" + system));

    // The links page sends nothing out.
    p.Select(ViewCode::Links, 0);
    const size_t dialogs = p.services.file_dialogs.size();
    p.services.has_printer = true;
    p.form->SaveEntryText();
    p.form->PrintEntryText();
    QCOMPARE(p.services.file_dialogs.size(), dialogs);
    QCOMPARE(p.services.printed_now.size(), 1);
  }

  // A clone has the title, body, system and kind of its entry and nothing else of it; it is
  // there after a restart.
  void cloneOwnEntry() {
    Program p;
    p.Select(ViewCode::OwnBase, 0);
    const int source = p.ListValue(ViewCode::OwnBase, "ID").toInt();
    const int rows_before = p.form->List(ViewCode::OwnBase)->model()->rowCount();
    QVERIFY(p.form->PreparePopup());
    QVERIFY(p.form->PopupClone->isVisible() && p.form->PopupClone->isEnabled());
    p.form->CloneOwnEntry();
    QCOMPARE(p.form->List(ViewCode::OwnBase)->model()->rowCount(), rows_before + 1);
    const int clone = p.ListValue(ViewCode::OwnBase, "ID").toInt();
    QVERIFY(clone != source && clone > 0);
    p.Restart();
    for (const char* field : {"Titel", "Text", "System", "art"})
      QCOMPARE(p.Entry("own", clone, field), p.Entry("own", source, field));
    QCOMPARE(p.Entry("own", clone, "own").toInt(), 1);
    QCOMPARE(p.Entry("own", clone, "ADate").toDate(), QDate::currentDate());
    for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
      QCOMPARE(p.Entry("own", clone, flag).toString(), QStringLiteral("No"));
    for (const char* counter : {"wieoft", "favorit", "rate"})
      QCOMPARE(p.Entry("own", clone, counter).toInt(), 0);
    QVERIFY(p.messages.isEmpty());
  }

  // "Go Online" opens the online look-up for an entry with a page and is greyed for one the
  // user added.
  void goOnline() {
    Program p;
    QTableView* list = p.form->List(ViewCode::PcCheats);
    DatasetRowSource rows(*p.Catalogue().TitleList("Cheatsql"));
    int with_page = -1, own_added = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
      (rows.Value(r, "flag").toInt() != 0 ? with_page : own_added) = r;
    }
    QVERIFY(with_page >= 0 && own_added >= 0);
    p.Select(ViewCode::PcCheats, own_added);
    QVERIFY(p.form->PreparePopup());
    QVERIFY(!p.form->PopupGoOnline->isEnabled());
    p.Select(ViewCode::PcCheats, with_page);
    QVERIFY(p.form->PreparePopup());
    QVERIFY(p.form->PopupGoOnline->isEnabled());
    p.form->PopupGoOnline->trigger();
    QCOMPARE(p.services.modal_windows, QStringList{"Tonline"});
  }
};

QTEST_MAIN(EntryOutputTest)
#include "entry_output_qtest.moc"
