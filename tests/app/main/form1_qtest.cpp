// The main window on a small catalogue held in memory: entering pages, the tool bar and pop-up
// table, selecting rows with the mouse and the keys, the detail grid, the pop-up enabling, the
// key shortcut to the game and the main menu.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue_opener.h"
#include "app/main/form1.h"
#include "app/main/quick_view.h"
#include "app/main/row_source_model.h"
#include "app/main/shell_open.h"
#include "app/main/stored_appearance.h"
#include "app/main/toolbar_customize.h"
#include "app/message_box.h"

using namespace hv;

namespace {

// Each override does nothing, so the window opens no database, and the tests drive it only through
// the in-memory catalogues that the Fixture binds.
class NullOpener final : public CatalogueOpener {
 public:
  void SetDatabaseFileName(const std::string&) override {}
  void OpenTable(std::string_view) override {}
  void OpenQuery(std::string_view, std::string_view) override {}
  void CloseTable(std::string_view) override {}
};

// Column names shared by every entry catalogue. Entry builds its values in this order, so ID is
// index 11, the title index 0, flag 2, UDate 4, EDate 5, favorit 9 and System 10.
const std::vector<QString> kEntryFields = {"Titel",       "Text",    "flag",     "ADate",
                                           "UDate",       "EDate",   "Noteflag", "Fileflag",
                                           "Graphicflag", "favorit", "System",   "ID"};

// One entry row in the order of kEntryFields.
std::vector<QVariant> Entry(const QString& title, int flag, QVariant udate, QVariant edate,
                            int favorit, const QString& system, int id) {
  // Apart from the arguments, the values are fixed: an ADate of 2010-05-04, and Noteflag, Fileflag
  // and Graphicflag as "Yes", "No" and "Yes". A detail grid row of a clicked entry therefore ends
  // in "Yes", "No", "Yes", and its text view reads "Body of " plus the title.
  return {title,  "Body of " + title,
          flag,   QDate(2010, 5, 4),
          udate,  edate,
          "Yes",  "No",
          "Yes",  favorit,
          system, id};
}

// Pairs what a page's list displays with the table the window moves its cursor in when it locates
// a row; the Cursor checks in the tests read the table.
struct Catalogue {
  std::shared_ptr<MemoryCatalogue> list;   // what the title list shows
  std::shared_ptr<MemoryCatalogue> table;  // the catalogue table the window locates in
};

// The list and the table hold the same entries; the table's order differs, as a table in
// record order does from a list ordered by title.
Catalogue MakeCatalogue(const std::vector<std::vector<QVariant>>& rows) {
  // Given rows A, B, C, the list holds A, B, C and the table holds C, B, A. List row i is table
  // row (n - 1 - i): clicking PC list row 0 (Alpha) should leave the table cursor at 2, and list
  // row 1 of three stays at 1.
  Catalogue c{std::make_shared<MemoryCatalogue>(kEntryFields),
              std::make_shared<MemoryCatalogue>(kEntryFields)};
  for (const auto& row : rows) c.list->AppendRow(row);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) c.table->AppendRow(*it);
  return c;
}

// Builds one main window per test on fixed data: five catalogues bound to their pages, modal
// windows recorded instead of run, and the window shown and made active so that mouse and key
// events reach it.
struct Fixture {
  // Declared before form, so it exists when the form is built from its path, and the form is
  // destroyed before the directory is removed.
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  std::map<ViewCode, Catalogue> data;
  QStringList opened;  // class names of the modal windows opened

  Fixture() {
    // The folder is passed with a trailing slash; the form gets a fresh empty directory per test,
    // so nothing it stores carries over from one test to the next.
    form = std::make_unique<TForm1>(std::make_unique<NullOpener>(), dir.path() + "/");
    // Replacing ExecModal means no dialog ever runs its own event loop. The test only sees the
    // class name in opened, so a command that opens a window can be checked without blocking.
    form->ExecModal = [this](QDialog& d) { opened << d.metaObject()->className(); };
    // PC cheats: Alpha (flag 1, both dates, ID 7), Beta (flag 0, favourite, no dates, ID 3), Gamma
    // (flag 2, edit date only, ID 12). The tests rely on these IDs, flags and dates.
    data[ViewCode::PcCheats] = MakeCatalogue({
        Entry("Alpha", 1, QDate(2011, 1, 2), QDate(2012, 3, 4), 0, "", 7),
        Entry("Beta", 0, {}, {}, 1, "", 3),
        Entry("Gamma", 2, {}, QDate(2013, 6, 7), 0, "", 12),
    });
    data[ViewCode::PcWalkthrough] = MakeCatalogue({
        Entry("Walk One", 1, {}, {}, 0, "", 1),
        Entry("Walk Two", 1, {}, {}, 0, "", 2),
    });
    data[ViewCode::Console] = MakeCatalogue({
        Entry("Halo", 1, {}, {}, 0, "XBox", 5),
        Entry("Zelda", 0, {}, {}, 0, "Wii", 6),
    });
    data[ViewCode::OwnBase] = MakeCatalogue({
        Entry("Mine", 0, {}, {}, 0, "Atari", 1),
    });
    // The links catalogue has its own columns. The same object serves as list and table, so list
    // row and table row are the same and nothing is reversed.
    auto links = std::make_shared<MemoryCatalogue>(
        std::vector<QString>{"ID", "Titel", "art", "url", "email", "date"});
    links->AppendRow({1, "Cheat Corner", "Cheats", "http://corner.example", "", QDate(2009, 1, 1)});
    links->AppendRow({2, "Tips Place", "Tips", "http://tips.example", "a@b.example", {}});
    data[ViewCode::Links] = {links, links};
    // Binding happens before show(), so each list already holds its rows when the window first
    // appears.
    for (auto& [view, c] : data) form->BindList(view, c.list, c.table);
    form->show();
    // Key clicks and focus need an active window. A failure here only warns; tests that need
    // keyboard input would then fail on their own checks.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("main window not active");
  }

  QTableView* List(ViewCode v) { return form->List(v); }
  // Panels 0, 1 and 2 are the record counter, the title and the platform or page line, as the
  // expected strings in the tests show.
  QString Panel(int i) { return form->StatusPanels[static_cast<size_t>(i)]->text(); }
  QStringList Panels() { return {Panel(0), Panel(1), Panel(2)}; }
  // Changes the page through PageControl, as the user would, so the window runs its own
  // page-switch handling rather than the test setting CurrentView.
  void Enter(ViewCode v) { form->PageControl->setCurrentIndex(form->PageIndex(v)); }
  // Clicks the centre of the row's last column with a real mouse event. This is the path that
  // locates the table row; setCurrentIndex and arrow keys are shown by the tests not to locate.
  void Click(ViewCode v, int row) {
    QTableView* list = List(v);
    const QRect rect =
        list->visualRect(list->model()->index(row, list->model()->columnCount() - 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Reads row 1 only: row 0 of the detail grids holds the column headers (for example "Cheat Date"
  // in mGrid1).
  QStringList GridValues(QTableWidget* grid) {
    QStringList values;
    for (int c = 0; c < grid->columnCount(); ++c) values << grid->item(1, c)->text();
    return values;
  }
};

// Expected dates use the default locale's short format, so the checks hold whatever locale the
// tests run under.
QString Short(const QDate& d) {
  return QLocale().toString(d, QLocale::ShortFormat);
}

}  // namespace

// Each slot builds its own Fixture, so no window state is shared between test functions.
class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before any slot, so HV_SPLASH_WAIT_MS is 0 for every window the tests create.
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  void listsHaveTheirColumns() {
    Fixture f;
    // Collects the horizontal header captions of a page's list model in column order; the empty
    // first caption on the PC and console lists is the flag picture column.
    auto headers = [&](ViewCode v) {
      QStringList h;
      QAbstractItemModel* m = f.List(v)->model();
      for (int c = 0; c < m->columnCount(); ++c) h << m->headerData(c, Qt::Horizontal).toString();
      return h;
    };
    QCOMPARE(headers(ViewCode::PcCheats), QStringList({"", "Title"}));
    QCOMPARE(headers(ViewCode::PcWalkthrough), QStringList({"", "Title"}));
    QCOMPARE(headers(ViewCode::Console),
             QStringList({"", "Title", "Platform", "Typ", "Cheatdate", "Update", "Note", "Pic",
                          "Files", "Rating", "Stats", "Year"}));
    QCOMPARE(headers(ViewCode::OwnBase), QStringList({"Title", "Platform"}));
    QCOMPARE(headers(ViewCode::Links),
             QStringList({"Title", "Content", "Page Url", "Email", "Date"}));
    // The lists are read-only, select one row at a time and keep their columns in place.
    for (ViewCode v : {ViewCode::PcCheats, ViewCode::Console, ViewCode::Links}) {
      QTableView* list = f.List(v);
      QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
      QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
      QVERIFY(!list->horizontalHeader()->sectionsMovable());
    }
    // Flag pictures: 1 for flag 0, 0 for flag 1 and 2.
    QAbstractItemModel* pc = f.List(ViewCode::PcCheats)->model();
    // Icons are compared by cacheKey, which matches only when the model hands back the same QIcon
    // as FlagPicture. Alpha (flag 1) and Gamma (flag 2) should give FlagPicture(0), and Beta (flag
    // 0) FlagPicture(1).
    auto picture_key = [&](int row) {
      return pc->data(pc->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    QCOMPARE(picture_key(0), TRowSourceModel::FlagPicture(0).cacheKey());
    QCOMPARE(picture_key(1), TRowSourceModel::FlagPicture(1).cacheKey());
    QCOMPARE(picture_key(2), TRowSourceModel::FlagPicture(0).cacheKey());
    QCOMPARE(pc->data(pc->index(1, 1)).toString(), QStringLiteral("Beta"));
    // Console dates are short dates; the detail grids carry their headers.
    QAbstractItemModel* links = f.List(ViewCode::Links)->model();
    // Column 4 of the links list is its Date column; the stored 2009-01-01 must appear in short
    // format, not as a raw date string.
    QCOMPARE(links->data(links->index(0, 4)).toString(), Short(QDate(2009, 1, 1)));
    QCOMPARE(f.form->mGrid1->item(0, 0)->text(), QStringLiteral("Cheat Date"));
    QCOMPARE(f.form->mgrid2->item(0, 5)->text(), QStringLiteral("Pic"));
  }

  // The page is carried as an int cast from ViewCode, since QTest's data table holds plain types;
  // each row's name says which page it is.
  void toolBarAndPopupPerPage_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("shown");     // visible tool bar actions by object name
    QTest::addColumn<QStringList>("captions");  // add, edit, delete on the tool bar
    QTest::addColumn<QStringList>("popup");     // add, edit, delete, print captions
    QTest::addColumn<QString>("popupShown");    // visible among Clone, Go Online, Own Info
    // The tool bar expected on the catalogue pages, by object name and in the tool bar's own
    // order.
    const QStringList catalogue = {"ClearButton",  "TitleSearchButton", "AddButton",
                                   "EditButton",   "DeleteButton",      "NewsButton",
                                   "FilterButton", "MyFavoritesButton"};
    const QStringList cheat = {"Add new Cheat", "Edit Cheat", "Delete Cheat"};
    const QStringList cheat_popup = {"Add Cheat", "Edit Cheat", "Delete Cheat", "Print Cheat"};
    // Search engine and links leave the pop-up as the previous page (PC cheats) set it.
    QTest::newRow("pc") << 1 << catalogue << cheat << cheat_popup << "Go Online";
    QTest::newRow("walk") << 2 << catalogue
                          << QStringList{"Add new Title", "Edit Title", "Delete Title"}
                          << QStringList{"Add Walkthrough", "Edit Walkthrough",
                                         "Delete Walkthrough", "Print Walkthrough"}
                          << "Go Online";
    QTest::newRow("console") << 6 << catalogue << cheat << cheat_popup << "Go Online";
    QTest::newRow("search") << 3
                            << QStringList{"ClearButton", "FullTextSearchButton",
                                           "StopSearchButton", "SearchInfoButton",
                                           "MyFavoritesButton"}
                            << QStringList{} << cheat_popup << "Go Online";
    QTest::newRow("own") << 9
                         << QStringList{"ClearButton",      "TitleSearchButton", "AddButton",
                                        "EditButton",       "DeleteButton",      "TakeDataButton",
                                        "MyFavoritesButton"}
                         << QStringList{"Add new Title", "Edit Title", "Delete Title"}
                         << QStringList{"Add Own Cheat", "Edit Own Cheat", "Delete Own Cheat",
                                        "Print Own Cheat"}
                         << "Clone Own Cheat,Own Info";
    QTest::newRow("links") << 5
                           << QStringList{"ClearButton",      "TitleSearchButton", "AddButton",
                                          "EditButton",       "DeleteButton",      "FilterButton",
                                          "MyFavoritesButton"}
                           << QStringList{"Add new Url", "Edit Url", "Delete Url"} << cheat_popup
                           << "Go Online";
  }

  void toolBarAndPopupPerPage() {
    QFETCH(int, view);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, popup);
    QFETCH(QString, popupShown);
    Fixture f;
    // Come from the own page first, then PC cheats, so "unchanged" entries show PC's settings
    // and nothing of the own page survives.
    f.Enter(ViewCode::OwnBase);
    f.Enter(ViewCode::PcCheats);
    // Made visible on purpose, so the check below can show that entering a page hides it again.
    f.form->ProgressBarAction->setVisible(true);
    // When the target is the page just entered, another page is entered first so that the final
    // Enter is a real change of page and not a repeat of the current index.
    if (view == 1) f.Enter(ViewCode::PcWalkthrough);
    // The check below expects every page but the search page to clear this text on entry.
    f.form->TitleSearchBox->setText("abc");
    f.Enter(static_cast<ViewCode>(view));
    QCOMPARE(static_cast<int>(f.form->CurrentView), view);

    QStringList visible;
    // Only named actions count, so unnamed items on the tool bar stay out of the comparison. The
    // order is that of ToolBar1's actions.
    for (QAction* a : f.form->ToolBar1->actions()) {
      if (a->isVisible() && !a->objectName().isEmpty()) visible << a->objectName();
    }
    QCOMPARE(visible, shown);
    QCOMPARE(f.form->TitleSearchBoxAction->isVisible(), view != 3);
    QCOMPARE(f.form->FullTextSearchBoxAction->isVisible(), view == 3);
    QVERIFY(!f.form->ProgressBarAction->isVisible());
    QCOMPARE(f.form->TitleSearchBox->text(), view == 3 ? QStringLiteral("abc") : QString());
    // The search page's row gives no captions, since its tool bar shows no add, edit or delete.
    if (!captions.isEmpty()) {
      QCOMPARE(QStringList({f.form->AddButton->text(), f.form->EditButton->text(),
                            f.form->DeleteButton->text()}),
               captions);
    }
    QCOMPARE(QStringList({f.form->PopupAdd->text(), f.form->PopupEdit->text(),
                          f.form->PopupDelete->text(), f.form->PopupPrint->text()}),
             popup);
    QStringList popup_visible;
    // The visible ones among the three are joined with commas in this fixed order, so the own page
    // gives "Clone Own Cheat,Own Info".
    for (QAction* a : {f.form->PopupClone, f.form->PopupGoOnline, f.form->PopupOwnInfo}) {
      if (a->isVisible()) popup_visible << a->text();
    }
    QCOMPARE(popup_visible.join(','), popupShown);
    QVERIFY(f.form->ClearButton->isEnabled() && f.form->MyFavoritesButton->isEnabled());
    QCOMPARE(f.form->ClearButton->toolTip(), QStringLiteral("Clear Search field"));
  }

  // Commands whose windows are not there yet are disabled on every page, whatever else is
  // shown; the links page's add, edit, delete and filter wait for the link manager.
  void commandsWithoutTheirWindowAreDisabled_data() {
    // One row per entry of kMainPages, named by its caption, so every page is covered without
    // listing them here.
    QTest::addColumn<int>("view");
    for (const PageInfo& page : kMainPages)
      QTest::newRow(page.caption) << static_cast<int>(page.view);
  }
  void commandsWithoutTheirWindowAreDisabled() {
    QFETCH(int, view);
    Fixture f;
    // Links is entered first, so every other page is reached from the links page, and the links
    // page's disabled commands must not carry over to it.
    f.Enter(ViewCode::Links);
    f.Enter(static_cast<ViewCode>(view));
    TForm1& form = *f.form;
    for (QAction* a : {form.TakeDataButton, form.FullTextSearchButton, form.StopSearchButton})
      QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // In the links pop-up only LinksGoOnline is enabled; every other action in it is disabled.
    for (QAction* a : form.LinksPopup->actions()) QCOMPARE(a->isEnabled(), a == form.LinksGoOnline);
    // A hidden action counts as disabled: what is shown must act.
    const bool links = view == static_cast<int>(ViewCode::Links);
    // Off the links page these four are enabled exactly when they are visible; on the links page
    // they are disabled even when shown.
    for (QAction* a : {form.AddButton, form.EditButton, form.DeleteButton, form.FilterButton})
      QCOMPARE(a->isEnabled(), a->isVisible() && !links);
    for (QAction* a : {form.NewsButton, form.TitleSearchButton, form.ClearButton,
                       form.SearchInfoButton, form.MyFavoritesButton})
      QCOMPARE(a->isEnabled(), a->isVisible());
    for (QAction* a : form.NewsItems) QVERIFY(a->isEnabled());
    for (QAction* a : form.FilterItems) QVERIFY(a->isEnabled());
  }

  // Plain Home and End go to the first and last row, as Ctrl+Home and Ctrl+End do, and fill
  // the panels as the other keys do.
  void homeAndEndInTheLists() {
    Fixture f;
    for (const ViewCode view : {ViewCode::PcCheats, ViewCode::Console, ViewCode::Links}) {
      f.Enter(view);
      QTableView* list = f.List(view);
      const int last = list->model()->rowCount() - 1;
      QVERIFY(last >= 1);
      // Each tuple is a key, its modifiers and the row expected afterwards. For the three-row PC
      // list, End gives row 2 and the panel "Cheat 3 / 3"; the links counter has two spaces after
      // "Url".
      for (const auto& [key, modifiers, row] : {std::tuple{Qt::Key_End, Qt::NoModifier, last},
                                                std::tuple{Qt::Key_Home, Qt::NoModifier, 0},
                                                std::tuple{Qt::Key_End, Qt::ControlModifier, last},
                                                std::tuple{Qt::Key_Home, Qt::ControlModifier, 0}}) {
        QTest::keyClick(list, key, modifiers);
        QCOMPARE(list->currentIndex().row(), row);
        QCOMPARE(f.Panel(0), QStringLiteral("%1%2 / %3")
                                 .arg(view == ViewCode::Links ? "Url  " : "Cheat ")
                                 .arg(row + 1)
                                 .arg(last + 1));
      }
    }
  }

  // The record counter's panel is 110 pixels wide at least, and as wide as the counter of
  // the longest list needs.
  void counterPanelFitsTheCatalogue() {
    Fixture f;
    QLabel* panel = f.form->StatusPanels[0];
    // Before a bigger list is bound, the panel's maximum width is the class's minimum constant.
    QCOMPARE(panel->maximumWidth(), TForm1::kCounterPanelMinWidth);
    auto big = std::make_shared<MemoryCatalogue>(kEntryFields);
    // 100000 rows give a six-digit counter, wider than the panel's minimum needs. List and table
    // are the same object, since only the count matters here.
    for (int i = 0; i < 100000; ++i)
      big->AppendRow({"T", {}, 1, {}, {}, {}, {}, {}, {}, 0, {}, i + 1});
    f.form->BindList(ViewCode::PcWalkthrough, big, big);
    f.Enter(ViewCode::PcWalkthrough);
    // End moves to the last row, so the counter shows its widest value.
    QTest::keyClick(f.List(ViewCode::PcWalkthrough), Qt::Key_End);
    // The room for text is the maximum width less the frame and the margin on both sides.
    const int room = panel->maximumWidth() - 2 * panel->frameWidth() - 2 * panel->margin();
    // Both the "Cheat" form of the largest count and the text actually shown must fit in the room.
    for (const QString& text : {QStringLiteral("Cheat 100000 / 100000"), f.Panel(0)})
      QVERIFY2(panel->fontMetrics().horizontalAdvance(text) <= room, qPrintable(text));
    QCOMPARE(f.Panel(0), QStringLiteral("Walk 100000 / 100000"));
  }

  // "Go Online" hands the link's address to the desktop; when no program takes it, a message
  // says so instead of nothing happening.
  void goOnlineWithoutABrowser() {
    Fixture f;
    QStringList messages;
    // The hook collects message texts in place of showing message boxes, so the test can check
    // what would have been said.
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    // The same steps run once with an opener that accepts the address and once with one that
    // refuses it.
    for (const bool taken : {true, false}) {
      QStringList asked;
      // SetDesktopOpener returns the opener it replaces, so the original is put back before the
      // checks, whether or not they fail.
      const DesktopOpener previous = SetDesktopOpener([&](const QString& address) {
        asked << address;
        return taken;
      });
      f.Enter(ViewCode::Links);
      f.List(ViewCode::Links)->setCurrentIndex(f.List(ViewCode::Links)->model()->index(1, 0));
      f.form->LinksGoOnline->trigger();
      SetDesktopOpener(previous);
      QCOMPARE(asked, QStringList{"http://tips.example"});
      // messages accumulates across both passes: it is still empty after the accepted pass and
      // holds one text after the refused one.
      QCOMPARE(messages,
               taken ? QStringList() : QStringList{NoHandlerMessage("http://tips.example")});
    }
    QVERIFY(messages.value(0).contains("http://tips.example"));
    // Addresses starting with mailto: get a message naming a mail program.
    QVERIFY(NoHandlerMessage("mailto:a@b.example").contains("mail program"));
  }

  // "Customize Toolbar": unchecked buttons stay hidden on every page and after a restart;
  // checking them again brings them back where their page shows them. Cancel changes nothing.
  void customizeToolbar() {
    // One directory serves all three windows built here, so what the first window stores is what
    // the later ones read at start.
    QTemporaryDir dir;
    auto start = [&] {
      auto form = std::make_unique<TForm1>(std::make_unique<NullOpener>(), dir.path() + "/");
      form->show();
      return form;
    };
    // Triggers the customise command with ExecModal replaced. The replacement unticks the buttons
    // named in unchecked, ticks every other one, then accepts or rejects the dialog.
    auto customise = [](TForm1& form, const QStringList& unchecked, bool ok) {
      form.ExecModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<TCustomizeToolbar&>(d);
        QListWidget* list = dialog.Buttons();
        for (int i = 0; i < list->count(); ++i) {
          // Each list item keeps its button's object name in Qt::UserRole, and that name is
          // matched against unchecked.
          const bool off = unchecked.contains(list->item(i)->data(Qt::UserRole).toString());
          list->item(i)->setCheckState(off ? Qt::Unchecked : Qt::Checked);
        }
        ok ? dialog.accept() : dialog.reject();
      };
      form.CustomizeToolbarItem->trigger();
    };
    {
      auto form = start();
      // The tool bar's context menu holds the customise command and nothing else.
      QCOMPARE(form->ToolBarPopup->actions(), QList<QAction*>{form->CustomizeToolbarItem});
      QCOMPARE(form->CustomizeToolbarItem->text(), QStringLiteral("Customize Toolbar"));
      QStringList names;
      // ToolBarButtons pairs each action with the name shown in the dialog, for example "News" or
      // "Clear Search field".
      for (const auto& [action, name] : form->ToolBarButtons()) names << name;
      QVERIFY(names.contains("News") && names.contains("Search (titles)") &&
              names.contains("Clear Search field"));
      // Rejecting the dialog first must leave NewsButton shown.
      customise(*form, {"NewsButton", "SearchInfoButton"}, false);
      QVERIFY(form->NewsButton->isVisible());
      customise(*form, {"NewsButton", "SearchInfoButton"}, true);
      QVERIFY(!form->NewsButton->isVisible());
      // On the search page the unticked SearchInfoButton stays hidden, while the ticked
      // StopSearchButton appears as that page requires.
      form->PageControl->setCurrentIndex(form->PageIndex(ViewCode::SearchEngine));
      QVERIFY(!form->SearchInfoButton->isVisible());
      QVERIFY(form->StopSearchButton->isVisible());
    }
    {
      // A new window on the same directory starts with NewsButton still hidden and FilterButton,
      // which was never unticked, shown.
      auto form = start();  // restored at start
      QVERIFY(!form->NewsButton->isVisible());
      QVERIFY(form->FilterButton->isVisible());
      // Accepting with nothing unticked ticks every button again.
      customise(*form, {}, true);
      QVERIFY(form->NewsButton->isVisible());
      form->PageControl->setCurrentIndex(form->PageIndex(ViewCode::OwnBase));
      QVERIFY(!form->NewsButton->isVisible());  // the own page never shows it
    }
    // The third window reads the re-ticked state, so NewsButton is back.
    QVERIFY(start()->NewsButton->isVisible());
  }

  void listsStartOnTheirFirstRow() {
    Fixture f;
    for (ViewCode v : {ViewCode::PcCheats, ViewCode::PcWalkthrough, ViewCode::Console,
                       ViewCode::OwnBase, ViewCode::Links}) {
      QCOMPARE(f.List(v)->currentIndex().row(), 0);
      // Exactly one row is selected, the current one.
      QCOMPARE(f.List(v)->selectionModel()->selectedRows().size(), 1);
    }
    QCOMPARE(f.form->TextView(ViewCode::PcCheats)->toPlainText(), QStringLiteral("Body of Alpha"));
    QCOMPARE(f.form->TextView(ViewCode::OwnBase)->toPlainText(), QStringLiteral("Body of Mine"));
    // Nothing was clicked yet: the status bar and the detail grid stay empty.
    QCOMPARE(f.Panels(), QStringList({"", "", ""}));
    QCOMPARE(f.GridValues(f.form->mGrid1), QStringList({"", "", "", "", "", ""}));
    // An empty list has no current row and an empty text view.
    Catalogue empty = MakeCatalogue({});
    f.form->BindList(ViewCode::PcCheats, empty.list, empty.table);
    QVERIFY(!f.List(ViewCode::PcCheats)->currentIndex().isValid());
    QVERIFY(f.form->TextView(ViewCode::PcCheats)->toPlainText().isEmpty());
  }

  void pageSwitchClearsStatusAndKeepsListPosition() {
    Fixture f;
    // List row 2 is Gamma. A PC entry has an empty System, yet the third panel reads "Platform:
    // PC".
    f.Click(ViewCode::PcCheats, 2);
    QCOMPARE(f.Panels(), QStringList({"Cheat 3 / 3", "Gamma", "Platform: PC"}));
    f.Enter(ViewCode::Console);
    // Entering another page clears all three panels; returning to PC cheats clears them again but
    // keeps that list's row and text.
    QCOMPARE(f.Panels(), QStringList({"", "", ""}));
    QCOMPARE(f.form->CurrentView, ViewCode::Console);
    f.Enter(ViewCode::PcCheats);
    QCOMPARE(f.Panels(), QStringList({"", "", ""}));
    QCOMPARE(f.List(ViewCode::PcCheats)->currentIndex().row(), 2);
    QCOMPARE(f.form->TextView(ViewCode::PcCheats)->toPlainText(), QStringLiteral("Body of Gamma"));
  }

  void detailGridShowsDatesAndFlags() {
    Fixture f;
    f.Click(ViewCode::PcCheats, 1);  // Beta: no update, no edit
    // Beta has neither UDate nor EDate, so the grid shows "NoUpdate" and "Noedit" in their place.
    // Its ADate and the three flags come from Entry's fixed values.
    QCOMPARE(f.GridValues(f.form->mGrid1),
             QStringList({Short(QDate(2010, 5, 4)), "NoUpdate", "Noedit", "Yes", "No", "Yes"}));
    f.Click(ViewCode::PcCheats, 0);
    QCOMPARE(f.GridValues(f.form->mGrid1)[1], Short(QDate(2011, 1, 2)));
    QCOMPARE(f.GridValues(f.form->mGrid1)[2], Short(QDate(2012, 3, 4)));
    // The click located the table row (the table is in reverse order).
    QCOMPARE(f.data[ViewCode::PcCheats].table->Cursor(), 2);

    // The walkthrough page fills mgrid2, not mGrid1, with the same "NoUpdate" and "Noedit" rules.
    f.Enter(ViewCode::PcWalkthrough);
    f.Click(ViewCode::PcWalkthrough, 1);
    QCOMPARE(f.Panels(), QStringList({"Walk 2 / 2", "Walk Two", "Platform: PC-Walkthrough"}));
    QCOMPARE(f.GridValues(f.form->mgrid2)[1], QStringLiteral("NoUpdate"));
    QCOMPARE(f.GridValues(f.form->mgrid2)[2], QStringLiteral("Noedit"));

    // "Filter" clears the status bar and the PC grid's values.
    f.form->FilterButton->trigger();
    QCOMPARE(f.Panels(), QStringList({"", "", ""}));
    QCOMPARE(f.GridValues(f.form->mGrid1), QStringList({"", "", "", "", "", ""}));
  }

  void arrowKeysOnThePcList() {
    Fixture f;
    QTableView* list = f.List(ViewCode::PcCheats);
    list->setFocus();
    // The current index is set directly to row 0, so Down moves to Beta. After a key, the third
    // panel stays empty, unlike after a click on the PC list.
    list->setCurrentIndex(list->model()->index(0, 1));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.Panels(), QStringList({"Cheat 2 / 3", "Beta", ""}));
    QCOMPARE(f.GridValues(f.form->mGrid1)[1], QStringLiteral("NoUpdate"));
    // A cursor of -1 means the table was never located; arrow keys fill the panels and grid but do
    // not locate.
    QCOMPARE(f.data[ViewCode::PcCheats].table->Cursor(), -1);  // keys never locate

    // The click locates Alpha at table row 2. The two Downs that follow reach Gamma without moving
    // the cursor.
    f.Click(ViewCode::PcCheats, 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.Panels(), QStringList({"Cheat 3 / 3", "Gamma", "Platform: PC"}));
    QCOMPARE(f.GridValues(f.form->mGrid1)[2], Short(QDate(2013, 6, 7)));
    QCOMPARE(f.data[ViewCode::PcCheats].table->Cursor(), 2);  // still the clicked row
  }

  void otherListsFillAllPanels() {
    Fixture f;
    f.Enter(ViewCode::Console);
    // Halo is list row 0 of two, so it sits in table row 1; the platform panel shows the entry's
    // System.
    f.Click(ViewCode::Console, 0);
    QCOMPARE(f.Panels(), QStringList({"Cheat 1 / 2", "Halo", "Platform: XBox"}));
    QCOMPARE(f.data[ViewCode::Console].table->Cursor(), 1);
    QTest::keyClick(f.List(ViewCode::Console), Qt::Key_Down);
    QCOMPARE(f.Panels(), QStringList({"Cheat 2 / 2", "Zelda", "Platform: Wii"}));

    f.Enter(ViewCode::OwnBase);
    f.Click(ViewCode::OwnBase, 0);
    QCOMPARE(f.Panels(), QStringList({"Cheat 1 / 1", "Mine", "Platform: Atari"}));
    // A click on the own page fills the panels but leaves the table cursor at -1.
    QCOMPARE(f.data[ViewCode::OwnBase].table->Cursor(), -1);  // the own list locates nothing

    f.Enter(ViewCode::Links);
    f.Click(ViewCode::Links, 1);
    // On the links page the third panel shows the page address, not a platform.
    QCOMPARE(f.Panels(), QStringList({"Url  2 / 2", "Tips Place", "pageurl: http://tips.example"}));
  }

  void clickWithoutAnEntry() {
    Fixture f;
    // A PC row without an ID above 0 clears the panels; a console row without a title leaves
    // them as they are.
    Catalogue pc = MakeCatalogue({Entry("Ghost", 1, {}, {}, 0, "", 0)});
    f.form->BindList(ViewCode::PcCheats, pc.list, pc.table);
    for (int i = 0; i < 3; ++i) f.form->StatusPanels[static_cast<size_t>(i)]->setText("old");
    f.Click(ViewCode::PcCheats, 0);
    QCOMPARE(f.Panels(), QStringList({"", "", ""}));
    QCOMPARE(pc.table->Cursor(), -1);

    // An empty title on a console row leaves the "old" panels untouched, unlike the PC row above.
    Catalogue console = MakeCatalogue({Entry("", 1, {}, {}, 0, "Wii", 4)});
    f.form->BindList(ViewCode::Console, console.list, console.table);
    f.Enter(ViewCode::Console);
    for (int i = 0; i < 3; ++i) f.form->StatusPanels[static_cast<size_t>(i)]->setText("old");
    f.Click(ViewCode::Console, 0);
    QCOMPARE(f.Panels(), QStringList({"old", "old", "old"}));
    // Opening it does nothing either.
    int edits = 0;
    // OpenEditor is replaced to count calls; OpenEntry on the untitled console row must not call
    // it.
    f.form->OpenEditor = [&](ViewCode, int) { ++edits; };
    f.form->OpenEntry(ViewCode::Console);
    QCOMPARE(edits, 0);
  }

  void openingAnEntryLocatesIt() {
    Fixture f;
    std::vector<std::pair<ViewCode, int>> edits;
    // Each editor request is recorded with its page and entry ID, so the order of opens can be
    // checked.
    f.form->OpenEditor = [&](ViewCode v, int id) { edits.emplace_back(v, id); };
    QTableView* list = f.List(ViewCode::PcCheats);
    Catalogue empty = MakeCatalogue({});
    f.form->BindList(ViewCode::OwnBase, empty.list, empty.table);
    // An empty own list has no current row, so OpenEntry asks for no editor.
    f.form->OpenEntry(ViewCode::OwnBase);  // no row
    QVERIFY(edits.empty());
    list->setCurrentIndex(list->model()->index(2, 1));
    // The double-click signal is emitted directly on Gamma (ID 12) and opens it. The following Up
    // moves to Beta without opening anything.
    emit list->doubleClicked(list->currentIndex());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(edits.size(), size_t{1});
    // Return opens Beta (ID 3). Opening locates: the cursor ends at 1, Beta's table row, after
    // first being at Gamma's row 0.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(edits.size(), size_t{2});
    QCOMPARE(edits[0], std::make_pair(ViewCode::PcCheats, 12));
    QCOMPARE(edits[1], std::make_pair(ViewCode::PcCheats, 3));
    QCOMPARE(f.data[ViewCode::PcCheats].table->Cursor(), 1);
  }

  void gameShortcut_data() {
    // Each row gives a sequence and the number of game windows it should open: Ctrl+K between the
    // keys cancels, a plain x does not, and a repeated Ctrl+L before Ctrl+X opens nothing.
    QTest::addColumn<QString>("keys");  // ^L is Ctrl+L, a bare letter is typed without Ctrl
    QTest::addColumn<int>("opens");
    QTest::newRow("ctrl-l ctrl-x") << "^L ^X" << 1;
    QTest::newRow("ctrl-k between") << "^L ^K ^X" << 0;
    QTest::newRow("plain x between") << "^L x ^X" << 1;
    QTest::newRow("x first") << "^X ^L" << 0;
    QTest::newRow("twice") << "^L ^X ^L ^X" << 2;
    QTest::newRow("l again restarts") << "^L ^L ^X" << 0;
  }

  void gameShortcut() {
    QFETCH(QString, keys);
    QFETCH(int, opens);
    Fixture f;
    f.List(ViewCode::PcCheats)->setFocus();
    for (const QString& k : keys.split(' ')) {
      // Keys go to whatever has focus, falling back to the window itself, as a user's typing
      // would.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.form.get();
      const bool ctrl = k.startsWith('^');
      // For letters, the Qt::Key value equals the upper-case Unicode code, so "x" and "X" both
      // become Qt::Key_X.
      const QChar letter = k.back().toUpper();
      QTest::keyClick(target, static_cast<Qt::Key>(letter.unicode()),
                      ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
    QCOMPARE(f.opened.size(), opens);
    // Every window opened by the sequence must be the game window's class.
    for (const QString& name : f.opened) QCOMPARE(name, QStringLiteral("hv::Tform99"));
  }

  // The measuring step locates the row as the menu opens. "Go Online" stays disabled on every
  // row while its window is not there; the favourites marks need the catalogue's favourites
  // tables, which rows in memory do not have. Saving and printing need a row; cloning is
  // there on the own base page only.
  void popupEnabling() {
    Fixture f;
    QTableView* list = f.List(ViewCode::PcCheats);
    // These three stay disabled in every case below. Save and Print follow whether there is a row.
    const QList<QAction*> pending = {f.form->PopupGoOnline, f.form->PopupAddFavorite,
                                     f.form->PopupRemoveFavorite};
    const QList<QAction*> output = {f.form->PopupSave, f.form->PopupPrint};
    QVERIFY(!f.form->PopupClone->isVisible());
    auto none_enabled = [&] {
      return std::none_of(pending.begin(), pending.end(),
                          [](const QAction* a) { return a->isEnabled(); });
    };
    auto output_enabled = [&](bool enabled) {
      return std::all_of(output.begin(), output.end(),
                         [enabled](const QAction* a) { return a->isEnabled() == enabled; });
    };
    // An empty list: nothing to act on.
    Catalogue empty = MakeCatalogue({});
    f.form->BindList(ViewCode::PcCheats, empty.list, empty.table);
    // On an empty list, PreparePopup reports false and leaves the output commands disabled.
    QVERIFY(!f.form->PreparePopup());
    QVERIFY(none_enabled());
    QVERIFY(output_enabled(false));
    const Catalogue& pc = f.data[ViewCode::PcCheats];
    f.form->BindList(ViewCode::PcCheats, pc.list, pc.table);
    // Beta: flag 0, favourite; Gamma: flag 2, no favourite. The table holds them reversed.
    for (const auto& [row, cursor] : {std::pair{1, 1}, std::pair{2, 0}}) {
      list->setCurrentIndex(list->model()->index(row, 1));
      QVERIFY(f.form->PreparePopup());
      QCOMPARE(f.data[ViewCode::PcCheats].table->Cursor(), cursor);
      QVERIFY(none_enabled());
      QVERIFY(output_enabled(true));
    }
    QVERIFY(f.form->PopupEdit->isEnabled() && f.form->PopupQuickView->isEnabled());
  }

  void quickViewFromTheList() {
    Fixture f;
    f.Enter(ViewCode::Console);
    QTableView* list = f.List(ViewCode::Console);
    Catalogue empty = MakeCatalogue({});
    f.form->BindList(ViewCode::Console, empty.list, empty.table);
    // With no current row, QuickView opens no window, which is seen through the Fixture's
    // recording ExecModal.
    f.form->QuickView();  // no current row: nothing opens
    QVERIFY(f.opened.isEmpty());
    const Catalogue& console = f.data[ViewCode::Console];
    f.form->BindList(ViewCode::Console, console.list, console.table);
    QString caption;
    QString text;
    // The replacement reads the quick view's caption, text and size while it would be shown. The
    // cast relies on QuickView opening a Tcheatgros.
    f.form->ExecModal = [&](QDialog& d) {
      caption = d.windowTitle();
      text = static_cast<Tcheatgros&>(d).TextView()->toPlainText();
      QCOMPARE(d.size(), QSize(970, 729));
    };
    list->setCurrentIndex(list->model()->index(1, 1));
    f.form->QuickView();
    QCOMPARE(f.form->QuickViewSource, 3);
    // The caption joins the program name, the page's kind and the entry title; list row 1 of the
    // console list is Zelda.
    QCOMPARE(caption, QStringLiteral("HintVault-DataBase - Console Cheat - Zelda"));
    QCOMPARE(text, QStringLiteral("Body of Zelda"));
  }

  void quickViewWindow() {
    Tcheatgros view(2, "Some Walk", "Level 1: go left. level 2: Go right.\nLevel 3");
    QCOMPARE(view.windowTitle(), QStringLiteral("HintVault-DataBase - Walkthrough - Some Walk"));
    QVERIFY(view.TextView()->isReadOnly());
    QVERIFY(!view.SaveButton()->isEnabled());
    // Case-sensitive, forwards from the selection, false at the end.
    QVERIFY(view.FindNext("Level"));
    QCOMPARE(view.TextView()->textCursor().selectionStart(), 0);
    QVERIFY(view.FindNext("Level"));
    QCOMPARE(view.TextView()->textCursor().selectionStart(), 37);
    // A failed search returns false and keeps the last match selected rather than wrapping to the
    // start.
    QVERIFY(!view.FindNext("Level"));
    QCOMPARE(view.TextView()->textCursor().selectionStart(), 37);  // selection kept
    QVERIFY(!view.FindNext("LEVEL"));
    // The printable text is the entry text followed by a blank line and a footer between two rules
    // of 34 underscores.
    QVERIFY(view.PrintableText().endsWith(
        "Level 3\n \n" + QString(34, '_') +
        "\n \nTaken from HintVault-DataBase 2011\nhttps://www.hintvault.example\n" +
        QString(34, '_')));
    // An empty text is accepted. Kind 4 gives "Own Cheat" in the caption, as kind 2 gave
    // "Walkthrough".
    Tcheatgros own(4, "X", "");
    QCOMPARE(own.windowTitle(), QStringLiteral("HintVault-DataBase - Own Cheat - X"));
  }

  void textViewCommands() {
    Fixture f;
    QTableView* list = f.List(ViewCode::PcCheats);
    list->setCurrentIndex(list->model()->index(0, 1));
    QPlainTextEdit* text = f.form->TextView(ViewCode::PcCheats);
    QCOMPARE(text->toPlainText(), QStringLiteral("Body of Alpha"));
    QVERIFY(text->isReadOnly());
    QList<QAction*> items = f.form->TextPopup->actions();
    QCOMPARE(items[0]->text(), QStringLiteral("copy"));
    QCOMPARE(items[1]->text(), QStringLiteral("Select all"));
    items[1]->trigger();
    QCOMPARE(text->textCursor().selectedText(), QStringLiteral("Body of Alpha"));
    items[0]->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Body of Alpha"));
  }

  // Colour numbers as the options table stores them: 0x00BBGGRR, or a system colour.
  void storedColours_data() {
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QColor>("expected");  // invalid: the widget keeps its colour
    const QPalette p = QApplication::palette();
    // Worked example of the low three bytes read as blue, green, red: 0xF0FBFF gives red 0xFF,
    // green 0xFB and blue 0xF0.
    QTest::newRow("red") << qint64{0x0000FF} << QColor(255, 0, 0);
    QTest::newRow("blue") << qint64{0xFF0000} << QColor(0, 0, 255);
    QTest::newRow("dark blue") << qint64{0x400000} << QColor(0, 0, 0x40);
    QTest::newRow("pale") << qint64{0xF0FBFF} << QColor(0xFF, 0xFB, 0xF0);
    QTest::newRow("black") << qint64{0} << QColor(0, 0, 0);
    // A top byte of 0x02 is still read from the low three bytes: 0x02112233 gives red 0x33, green
    // 0x22, blue 0x11.
    QTest::newRow("palette relative") << qint64{0x02112233} << QColor(0x33, 0x22, 0x11);
    // System colours, as stored (negative) and as an unsigned number.
    QTest::newRow("window background") << qint64{-2147483643} << p.color(QPalette::Base);
    QTest::newRow("window text") << qint64{0x80000008} << p.color(QPalette::Text);
    // -16777201 is 0xFF00000F as signed 32 bits. A top byte of 0xFF is read as a system colour,
    // like 0x80.
    QTest::newRow("button face ff") << qint64{-16777201} << p.color(QPalette::Button);
    QTest::newRow("grey text") << qint64{0x80000011} << p.color(QPalette::Disabled, QPalette::Text);
    // A system colour index that has no palette entry, or that is out of range, gives an invalid
    // colour, and the widget keeps its own.
    QTest::newRow("unknown system colour") << qint64{0x80000019} << QColor();
    QTest::newRow("system colour out of range") << qint64{0x80000040} << QColor();
    // Other top bytes, including values such as 0x1FFFFFFF and 0x20000000, also give an invalid
    // colour.
    QTest::newRow("none") << qint64{0x1FFFFFFF} << QColor();
    QTest::newRow("default") << qint64{0x20000000} << QColor();
    QTest::newRow("other top byte") << qint64{0x05123456} << QColor();
  }

  void storedColours() {
    QFETCH(qint64, stored);
    QFETCH(QColor, expected);
    // The palette is passed in, so the system-colour rows resolve against the same palette the
    // data rows read.
    QCOMPARE(StoredColor(stored, QApplication::palette()), expected);
  }

  void storedAppearanceOnListsAndTextViews() {
    Fixture f;
    MemoryCatalogue options({"ID", "fontname", "fontcolor", "color"});
    // Options rows are found by ID. The color of row 31 gives the skin number, 7 here.
    options.AppendRow({31, "", {}, 7});
    // ID 1 styles the PC list. Its font and text colour apply, but the list's background stays
    // that of the plain look.
    options.AppendRow({1, "Courier New", 0x0000FF, 0xFFFFFF});  // the list's colour: ignored
    options.AppendRow({2, "Impact", 0x00FF00, 0x00FF00});       // never read
    // ID 13 styles the own list: Verdana, with 0xFF0000 giving blue text.
    options.AppendRow({13, "Verdana", 0xFF0000, {}});
    // ID 14 styles the PC text view: 0x400000 gives text (0, 0, 0x40) and 0xF0FBFF a background of
    // (0xFF, 0xFB, 0xF0).
    options.AppendRow({14, "Georgia", 0x400000, 0xF0FBFF});
    // ID 25, the walkthrough text view, has an empty font name and a system text colour:
    // -2147483640 is 0x80000008, the palette's Text.
    options.AppendRow({25, "", -2147483640 /* window text */, {}});
    // Row 26 is missing: the own text view keeps its look.
    TStoredAppearance appearance = ReadStoredAppearance(options);
    QCOMPARE(appearance.SkinNumber, 7);
    // Row(2) is null even though ID 2 is in the table, so that row is never applied; ID 26 is
    // simply absent.
    QVERIFY(appearance.Row(2) == nullptr && appearance.Row(26) == nullptr);
    // The stored colours are those of the plain look; a skin draws the lists and text views
    // in its own (skins_qtest.cpp).
    appearance.SkinNumber = kNoSkin;
    f.form->ApplyAppearance(appearance);
    // The walkthrough list has no row: it shows the plain look.
    const QPalette plain = f.form->List(ViewCode::PcWalkthrough)->palette();
    const QFont plain_font = f.form->List(ViewCode::PcWalkthrough)->font();
    QCOMPARE(plain.color(QPalette::Base), QApplication::palette().color(QPalette::Base));

    QTableView* pc = f.List(ViewCode::PcCheats);
    QCOMPARE(pc->font().families().value(0), QStringLiteral("Courier New"));
    QCOMPARE(pc->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(pc->palette().color(QPalette::Base), plain.color(QPalette::Base));
    QTableView* own = f.List(ViewCode::OwnBase);
    QCOMPARE(own->font().families().value(0), QStringLiteral("Verdana"));
    QCOMPARE(own->palette().color(QPalette::Text), QColor(0, 0, 255));
    for (ViewCode v : {ViewCode::PcWalkthrough, ViewCode::Console, ViewCode::Links}) {
      QCOMPARE(f.List(v)->palette().color(QPalette::Text), plain.color(QPalette::Text));
      QCOMPARE(f.List(v)->font(), plain_font);
    }

    QPlainTextEdit* pc_text = f.form->TextView(ViewCode::PcCheats);
    QCOMPARE(pc_text->font().families().value(0), QStringLiteral("Georgia"));
    QCOMPARE(pc_text->palette().color(QPalette::Text), QColor(0, 0, 0x40));
    QCOMPARE(pc_text->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
    // An empty font name keeps the font; an empty background keeps the background.
    QPlainTextEdit* walk_text = f.form->TextView(ViewCode::PcWalkthrough);
    // Neither the walkthrough text (empty font name) nor the own text (no row) changes its font,
    // so the two match.
    QCOMPARE(walk_text->font(), f.form->TextView(ViewCode::OwnBase)->font());
    QCOMPARE(walk_text->palette().color(QPalette::Text),
             QApplication::palette().color(QPalette::Text));
    QCOMPARE(walk_text->palette().color(QPalette::Base), plain.color(QPalette::Base));
    QCOMPARE(f.form->TextView(ViewCode::OwnBase)->palette().color(QPalette::Base),
             plain.color(QPalette::Base));
    // The search preview ends with the same font as the walkthrough text view.
    QCOMPARE(f.form->SearchPreview->font(), walk_text->font());

    // Without row 31 (or with it empty) the program has no skin.
    MemoryCatalogue no_skin({"ID", "color"});
    // A row 31 with an empty color gives kNoSkin, as a missing row 31 does.
    no_skin.AppendRow({31, {}});
    QCOMPARE(ReadStoredAppearance(no_skin).SkinNumber, kNoSkin);
    // Reading again from the same options table still gives row 1's font name, so reading does not
    // consume the rows.
    QCOMPARE(ReadStoredAppearance(options).Row(1)->FontName, QStringLiteral("Courier New"));
  }

  void mainMenu() {
    Fixture f;
    QStringList menus;
    for (QAction* a : f.form->menuBar()->actions()) menus << a->text();
    // Menu captions in menu bar order, including the "?" menu.
    QCOMPARE(menus, QStringList({"Main", "Options", "Tools", "Info", "Update", "Office", "Skins",
                                 "Game Trainers", "?"}));
    QVERIFY(f.form->HexEditorItem->isEnabled());
    // The Tetris item opens the same window class as the key sequence in gameShortcut.
    f.form->TetrisItem->trigger();
    QCOMPARE(f.opened, QStringList{"hv::Tform99"});
    // Finds an item by its menu caption and its own text, or returns nullptr when either is
    // absent.
    auto item = [&](const QString& menu, const QString& text) -> QAction* {
      for (QAction* m : f.form->menuBar()->actions()) {
        if (m->text() != menu) continue;
        for (QAction* a : m->menu()->actions()) {
          if (a->text() == text) return a;
        }
      }
      return nullptr;
    };
    // The statistics need the catalogue; the history log only the usage log.
    QVERIFY(item("Info", "Cheat Stats") && !item("Info", "Cheat Stats")->isEnabled());
    item("Info", "History log")->trigger();
    item("Office", "Proposol...")->trigger();
    item("Game Trainers", "Trainers")->trigger();
    item("?", "Info")->trigger();
    // Each trigger appends one class name. "Trainers" and "?" then "Info" both open a text window.
    QCOMPARE(f.opened, QStringList({"hv::Tform99", "hv::Thistory", "hv::Thvoffice",
                                    "hv::TTextWindow", "hv::TTextWindow"}));
    // The exit command hides the main window.
    f.form->ExitItem->trigger();
    QVERIFY(!f.form->isVisible());
  }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(Form1Test)
#include "form1_qtest.moc"
