// The favourites window on a small generated catalogue: the tab it opens on, the status
// panels a selection writes, an empty tab, "Remove from Favorites", and opening an entry's
// editor by a letter key or Enter from the main window.
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "app/edit/entry_commands.h"
#include "app/edit/entry_editor.h"
#include "app/edit/favourites_window.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

// The window with its panel writes and open requests recorded.
struct Window {
  QStringList panels = {"p0", "p1", "p2"};
  std::vector<std::pair<ViewCode, int>> opened;
  std::unique_ptr<Tmyfav> window;

  Window(SmallCatalogue& c, int catalogue) {
    TFavouritesHooks hooks;
    hooks.set_panel = [this](int panel, const QString& text) { panels[panel] = text; };
    hooks.open_entry = [this](ViewCode view, int id) { opened.emplace_back(view, id); };
    window = std::make_unique<Tmyfav>(FavouriteTablesOf(*c.datasets), catalogue, c.services,
                                      std::move(hooks));
  }
  QTableView& List() const { return *window->List(window->ActiveTab()); }
  QVariant Value(int row, const char* field) const {
    auto* model = static_cast<TRowSourceModel*>(List().model());
    return model->Source()->Value(row, field);
  }
};

constexpr const char* kFavouriteTables[] = {"favorit", "favoritw", "favoritc", "favorito"};
constexpr const char* kEntryTables[] = {"cheat", "walk", "konsole", "own"};

// Makes sure catalogue `tab` (0 to 3) has at least three favourites, marking entries as the
// editor does: the favourites row and the entry's `favorit`.
void MarkFavourites(const CatalogueDatasets& catalogue, int tab) {
  auto favourites = RowsOf(catalogue, kFavouriteTables[tab]);
  auto entries = RowsOf(catalogue, kEntryTables[tab]);
  for (int row = 0; favourites->RowCount() < 3 && row < entries->RowCount(); ++row) {
    const int id = entries->Value(row, "ID").toInt();
    if (entries->Value(row, "favorit").toInt() != 0) continue;
    QVERIFY(entries->Locate(id));
    favourites->Insert();
    favourites->SetFieldValue("ID", id);
    favourites->SetFieldValue("Titel", entries->FieldValue("Titel"));
    if (tab >= 2) favourites->SetFieldValue("System", entries->FieldValue("System"));
    favourites->Post();
    entries->Edit();
    entries->SetFieldValue("favorit", 1);
    entries->Post();
  }
  QVERIFY2(favourites->RowCount() >= 3, kFavouriteTables[tab]);
}

void MarkAllFavourites(const CatalogueDatasets& catalogue) {
  for (int tab = 0; tab < 4; ++tab) MarkFavourites(catalogue, tab);
}

}  // namespace

class FavouritesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  void opensOnTheTabOfThePage() {
    const std::pair<ViewCode, int> cases[] = {
        {ViewCode::PcCheats, 0}, {ViewCode::PcWalkthrough, 1}, {ViewCode::Console, 2},
        {ViewCode::OwnBase, 3},  {ViewCode::SearchEngine, 0},  {ViewCode::Links, 0}};
    SmallCatalogue c(120);
    for (const auto& [view, tab] : cases) {
      Window w(c, FavouritesCatalogueOfView(view));
      QCOMPARE(w.window->Tabs()->currentIndex(), tab);
      QCOMPARE(w.window->ActiveTab(), tab);
      QCOMPARE(w.window->windowTitle(), QStringLiteral("My Favorites "));
    }
  }

  // Each list shows its favourites table in title order and starts on the first row; a
  // selection writes the three panels, its prefix by list and by mouse or key.
  void selectionWritesThePanels() {
    SmallCatalogue c(120);
    MarkAllFavourites(*c.datasets);
    struct Case {
      int catalogue;
      bool by_key;
      const char* prefix;
      const char* system;  // nullptr: "System: " + the row's system
    };
    const Case cases[] = {{1, false, "Favorit ", "System: PC-Cheat"},
                          {1, true, "Cheat ", "System: PC-Cheat"},
                          {2, false, "Favorit ", "System: PC-Walkthrough"},
                          {2, true, "Cheat ", "System: PC-Walkthrough"},
                          {3, false, "Favorit ", nullptr},
                          {3, true, "Favorit ", nullptr},
                          {4, false, "Favorit ", nullptr},
                          {4, true, "Cheat ", nullptr}};
    for (const Case& k : cases) {
      Window w(c, k.catalogue);
      const int count = c.Rows(kFavouriteTables[k.catalogue - 1])->RowCount();
      QVERIFY2(count >= 2, kFavouriteTables[k.catalogue - 1]);
      QCOMPARE(w.List().model()->rowCount(), count);
      QCOMPARE(w.List().currentIndex().row(), 0);
      QVERIFY(QString::compare(w.Value(0, "titel").toString(), w.Value(1, "titel").toString(),
                               Qt::CaseInsensitive) <= 0);
      w.window->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
      if (k.by_key) {
        w.List().setFocus();
        QTest::keyClick(&w.List(), Qt::Key_Down);
      } else {
        const QRect cell = w.List().visualRect(w.List().model()->index(1, 0));
        QTest::mouseClick(w.List().viewport(), Qt::LeftButton, {}, cell.center());
      }
      const QString system = k.system
                                 ? QLatin1String(k.system)
                                 : QStringLiteral("System: ") + w.Value(1, "system").toString();
      QCOMPARE(w.panels, QStringList({QLatin1String(k.prefix) + QStringLiteral("2 / %1").arg(count),
                                      w.Value(1, "titel").toString(), system}));
      QVERIFY(w.opened.empty());  // moving never opens
    }
  }

  // A catalogue without favourites: an empty list, and removing does nothing.
  void emptyTabRemovesNothing() {
    SmallCatalogue c(120);
    auto favourites = c.Rows("favorito");
    while (favourites->RowCount() > 0) {
      QVERIFY(favourites->MoveToRow(0));
      favourites->Delete();
    }
    auto own = c.Rows("own");
    int marked = 0;
    for (int r = 0; r < own->RowCount(); ++r) marked += own->Value(r, "favorit").toInt();
    Window w(c, 4);
    QCOMPARE(w.List().model()->rowCount(), 0);
    w.window->RemoveFavourite();
    w.window->SelectRow(0, false);
    w.window->OpenRow(0);
    int after = 0;
    for (int r = 0; r < own->RowCount(); ++r) after += own->Value(r, "favorit").toInt();
    QCOMPARE(after, marked);
    QVERIFY(c.services.errors.isEmpty());
    QVERIFY(w.opened.empty());
    QCOMPARE(w.panels, QStringList({"p0", "p1", "p2"}));
  }

  // "Remove from Favorites" on the second row of each tab: its favourites row goes, its
  // entry's mark is 0, the other favourites stay.
  void removeTakesTheRowAndClearsTheMark() {
    SmallCatalogue c(120);
    MarkAllFavourites(*c.datasets);
    for (int tab = 0; tab < 4; ++tab) {
      Window w(c, tab + 1);
      const int count = w.List().model()->rowCount();
      QVERIFY(count >= 2);
      w.List().setCurrentIndex(w.List().model()->index(1, 0));
      const int id = w.Value(1, "ID").toInt();
      auto entries = c.Rows(kEntryTables[tab]);
      QVERIFY(entries->Locate(id));
      QCOMPARE(entries->FieldValue("favorit").toInt(), 1);

      QCOMPARE(w.window->ListMenu()->actions().front()->text(),
               QStringLiteral("Remove from Favorites"));
      w.window->ListMenu()->actions().front()->trigger();

      QCOMPARE(c.CountWhere(kFavouriteTables[tab], "ID", id), 0);
      QCOMPARE(w.List().model()->rowCount(), count - 1);
      QVERIFY(entries->Locate(id));
      QCOMPARE(entries->FieldValue("favorit").toInt(), 0);
      QVERIFY(!entries->Editing());
    }
    QVERIFY(c.services.errors.isEmpty());
  }

  // A favourites row whose entry is gone is removed alone: the entry the table stands on
  // keeps its mark.
  void removingAnOrphanLeavesOtherEntriesAlone() {
    SmallCatalogue c(120);
    auto cheat = c.Rows("cheat");
    auto favourites = c.Rows("favorit");
    const int marked = favourites->Value(0, "ID").toInt();
    QVERIFY(cheat->Locate(marked));
    favourites->Insert();
    favourites->SetFieldValue("ID", 999999);
    favourites->SetFieldValue("Titel", QStringLiteral("!!! Gone Game"));
    favourites->Post();

    Window w(c, 1);
    QCOMPARE(w.Value(0, "ID").toInt(), 999999);  // first in title order
    QVERIFY(cheat->Locate(marked));              // the table stands on a favourite
    w.window->RemoveFavourite();
    QCOMPARE(c.CountWhere("favorit", "ID", 999999), 0);
    QVERIFY(cheat->Locate(marked));
    QCOMPARE(cheat->FieldValue("favorit").toInt(), 1);
    QCOMPARE(c.CountWhere("favorit", "ID", marked), 1);
  }

  // Double-click, a letter and Enter open the row's entry; other keys and a row without a
  // title do not.
  void keysAndDoubleClickOpenTheEntry() {
    SmallCatalogue c(120);
    MarkAllFavourites(*c.datasets);
    Window w(c, 2);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.List().setFocus();
    const int first = w.Value(0, "ID").toInt();
    const int second = w.Value(1, "ID").toInt();
    QTest::keyClick(&w.List(), Qt::Key_K);
    QTest::keyClick(&w.List(), Qt::Key_Return);
    QTest::keyClick(&w.List(), Qt::Key_Down);
    QTest::keyClick(&w.List(), Qt::Key_Shift);
    QTest::keyClick(&w.List(), Qt::Key_F5);
    const QRect cell = w.List().visualRect(w.List().model()->index(1, 0));
    QTest::mouseClick(w.List().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.List().viewport(), Qt::LeftButton, {}, cell.center());
    using Opened = std::vector<std::pair<ViewCode, int>>;
    QCOMPARE(w.opened, Opened({{ViewCode::PcWalkthrough, first},
                               {ViewCode::PcWalkthrough, first},
                               {ViewCode::PcWalkthrough, second}}));
  }

  // From the main window: "My Favorites" on the walkthrough page, a letter on a row opens
  // the walkthrough editor of that entry; "Close" clears the panels.
  void letterKeyOpensTheEditorFromTheMainWindow() {
    SmallProgram p(120);
    MarkAllFavourites(p.Catalogue());
    p.ShowPage(ViewCode::PcWalkthrough);
    int edited = 0;
    QString editor_name, tab_caption;
    p.on_modal = [&](QDialog& dialog) {
      if (auto* editor = qobject_cast<TEntryEditor*>(&dialog)) {
        editor_name = editor->objectName();
        edited = editor->EntryId();
        editor->CancelClick();
        return;
      }
      auto* window = qobject_cast<Tmyfav*>(&dialog);
      QVERIFY(window);
      tab_caption = window->Tabs()->tabText(window->Tabs()->currentIndex());
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTableView* list = window->List(window->ActiveTab());
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Down);
      QCOMPARE(p.form->StatusPanels[2]->text(), QStringLiteral("System: PC-Walkthrough"));
      const auto* model = static_cast<TRowSourceModel*>(list->model());
      const int id = model->Source()->Value(1, "ID").toInt();
      QTest::keyClick(list, Qt::Key_W);
      QCOMPARE(edited, id);
      window->CloseButton()->click();
    };
    p.form->MyFavoritesButton->trigger();
    QCOMPARE(tab_caption, QStringLiteral("PC-Walkthroughs"));
    QCOMPARE(editor_name, QStringLiteral("TEditwalk"));
    QVERIFY(edited > 0);
    QCOMPARE(p.Panels(), QStringList({"", "", ""}));
    QCOMPARE(p.services.modal_windows, QStringList({"Tmyfav", "TEditwalk"}));
  }
};

QTEST_MAIN(FavouritesWindowTest)
#include "favourites_window_qtest.moc"
