// The filter condition window (TSortby) and the What's New window (Tpcfilter) on a small
// generated catalogue: their statements by page, every condition's rows counted against the
// tables read row by row, the no-result flag, the selection panels and date labels, opening
// an entry from a result and coming back to it, and how the main window opens them.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/edit/entry_editor.h"
#include "app/main/news_filter_window.h"
#include "app/main/sort_by_window.h"
#include "engine/sql/easy_query.h"
#include "tests/app/main/search_fixture.h"

using namespace hv;
using namespace hv::test;

namespace {

// Captured once so that the entries added "today" and the What's New window's default date fall on
// the same day.
const QDate kToday = QDate::currentDate();

// Entries added on top of the generated catalogue and checked by title below. The dates are today,
// an old day, or empty. "Zzz Undated" has neither date, so no date condition may ever list it.
const std::vector<TAddedEntry> kAdded = {
    {"cheat", "Zzz Own Today", nullptr, 0, 4, kToday, {}},
    {"cheat", "Zzz Updated Today", nullptr, 2, 5, QDate(2001, 1, 1), kToday},
    {"cheat", "Zzz Never Updated", nullptr, 1, 0, QDate(2015, 6, 1), {}},
    {"walk", "Zzz Walk Own", nullptr, 0, 3, kToday, {}},
    {"konsole", "Zzz PS2 Today", "Playstation 2", 0, 2, kToday, kToday},
    {"konsole", "Zzz Wii Today", "Wii", 1, 1, kToday, {}},
    {"konsole", "Zzz Undated", "Playstation 2", 2, 0, {}, {}},
};

// Any view other than the walkthrough and console pages falls back to the "cheat" table.
const char* TableOf(ViewCode view) {
  return view == ViewCode::PcWalkthrough ? "walk" : view == ViewCode::Console ? "konsole" : "cheat";
}

using Keep = std::function<bool(const RowSource&, int)>;

// Compares as strings, so the integer 0 matches a stored "0". A null field never matches, whatever
// `value` is.
Keep FieldIs(const char* field, const QVariant& value) {
  return [field, value](const RowSource& rows, int r) {
    const QVariant v = rows.Value(r, field);
    return !v.isNull() && v.toString() == value.toString();
  };
}

// Entries whose day-number field is `day` or later; an empty one never is.
Keep FromDay(const char* field, int day, const QString& system) {
  // Captures by value; `field` is a string literal, so the pointer stays valid after the call. The
  // day is compared as a number, and "All Systems" skips the system check.
  return [=](const RowSource& rows, int r) {
    const QVariant v = rows.Value(r, field);
    if (v.isNull() || v.toDouble() < day) return false;
    return system == "All Systems" || rows.Value(r, "System").toString() == system;
  };
}

// Column 1 of the result model holds the title; each row's title is collected in list order.
QStringList ResultTitles(TFilterWindow& window) {
  QAbstractItemModel* model = window.ResultList()->model();
  QStringList titles;
  for (int r = 0; r < model->rowCount(); ++r) titles << model->index(r, 1).data().toString();
  return titles;
}

// Reads the texts of the first three status panels, in order.
QStringList Panels(const TFilterWindow& window) {
  return {window.StatusPanels[0]->text(), window.StatusPanels[1]->text(),
          window.StatusPanels[2]->text()};
}

// Scrolling first keeps the row's rectangle inside the viewport so the click lands on it. The
// event passes let the layout settle before the click and let the selection handlers run after it.
void ClickRow(TFilterWindow& window, int row) {
  QTableView* list = window.ResultList();
  const QModelIndex index = list->model()->index(row, 1);
  list->scrollTo(index);
  QCoreApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  QCoreApplication::processEvents();
}

}  // namespace

// One program is shared by every slot and started once in initTestCase. Slots that replace the
// form's ExecModal put back a no-op before they end.
class FilterWindowsTest : public QObject {
  Q_OBJECT

  TSearchProgram p;

  // The last callable ignores any dialog it is given, so no window blocks the test. `open` is
  // empty unless a test wants to see or route openings.
  TFilterWindowContext Context(ViewCode view, std::function<void(ViewCode, int)> open = {}) {
    return {view, &p.services, std::move(open), [](QDialog&) {}};
  }
  // Checks the window's result against the rows of the page's table that `keep` accepts.
  void CheckResult(TFilterWindow& window, const Keep& keep, const char* what) {
    // The expected count comes from reading the page's whole table row by row, not from the
    // window's statement.
    const int expected = p.CountRows(TableOf(window.View()), keep);
    QVERIFY2(window.ResultList()->model()->rowCount() == expected,
             qPrintable(QStringLiteral("%1: %2 rows, expected %3")
                            .arg(what)
                            .arg(window.ResultList()->model()->rowCount())
                            .arg(expected)));
    // Each row of the window's query must also pass `keep`. Together with the count check, this
    // ties the result to the matching rows.
    const RowSource* rows = nullptr;
    DatasetRowSource result(window.PageQuery());
    rows = &result;
    for (int r = 0; r < rows->RowCount(); ++r) QVERIFY2(keep(*rows, r), what);
    // No run may have recorded a service error.
    QVERIFY(p.services.errors.isEmpty());
  }

 private slots:
  void initTestCase() {
    // Set before Start so the program reads a zero wait when it starts.
    qputenv("HV_SPLASH_WAIT_MS", "0");
    // No message box may have appeared while the catalogue opened.
    p.Start(150, kAdded);
    QVERIFY(p.messages.isEmpty());
  }

  // Views 1, 2 and 6 are the PC cheats, walkthrough and console pages. Flags 0, 1 and 2 are the
  // own-added, by-release and since-release buttons. Rating 0 has no statement, so that row
  // expects the empty string.
  void conditionStatements_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("condition");  // 0-5 the buttons, 10-15 the ratings 0-5
    QTest::addColumn<QString>("sql");    // empty: none runs
    QTest::newRow("pc own") << 1 << 0 << "Select * from cheat where Flag = 0 order by titel";
    QTest::newRow("walk release") << 2 << 1 << "Select * from walk where Flag = 1 order by titel";
    QTest::newRow("console since")
        << 6 << 2 << "Select * from konsole where Flag = 2 order by titel";
    QTest::newRow("pc note") << 1 << 3
                             << "Select * from cheat where noteFlag = 'Yes' order by titel";
    QTest::newRow("walk file") << 2 << 4
                               << "Select * from walk where FileFlag = 'Yes' order by titel";
    QTest::newRow("console pic")
        << 6 << 5 << "Select * from konsole where GraphicFlag = 'Yes' order by titel";
    QTest::newRow("console 3 stars")
        << 6 << 13 << "Select * from konsole where rate = 3 order by titel";
    QTest::newRow("pc 5 stars") << 1 << 15 << "Select * from cheat where rate = 5 order by titel";
    QTest::newRow("pc no rating") << 1 << 10 << "";
  }
  void conditionStatements() {
    QFETCH(int, view);
    QFETCH(int, condition);
    QFETCH(QString, sql);
    const auto v = static_cast<ViewCode>(view);
    // Values 10 to 15 stand for ratings: 13 becomes rating 3, and 10 becomes rating 0.
    if (condition < 10) {
      QCOMPARE(FilterConditionStatement(v, static_cast<TFilterCondition>(condition)), sql);
    } else {
      // A rating without a statement gives nullopt, which value_or turns into the empty string the
      // data row expects.
      QCOMPARE(RatingStatement(v, condition - 10).value_or(QString()), sql);
    }
  }

  // Every button and rating on every page lists exactly the rows that meet its condition.
  void conditionResults_data() {
    QTest::addColumn<int>("view");
    QTest::newRow("pc") << 1;
    QTest::newRow("walk") << 2;
    QTest::newRow("console") << 6;
  }
  void conditionResults() {
    QFETCH(int, view);
    // No open callback is given, since this test never opens an entry.
    TSortby window(Context(static_cast<ViewCode>(view)));
    QCOMPARE(window.CatalogueBox()->text(), FilterCatalogueName(static_cast<ViewCode>(view)));
    // Only the console page shows the list with systems; the other pages show the plain title
    // list.
    QCOMPARE(window.TitleSystemList()->isVisibleTo(&window), view == 6);
    QCOMPARE(window.TitleList()->isVisibleTo(&window), view != 6);
    // Each condition is paired with a row test over the field its statement filters on.
    const std::pair<TFilterCondition, Keep> conditions[] = {
        {TFilterCondition::OwnAdded, FieldIs("flag", 0)},
        {TFilterCondition::ByRelease, FieldIs("flag", 1)},
        {TFilterCondition::SinceRelease, FieldIs("flag", 2)},
        {TFilterCondition::WithNote, FieldIs("Noteflag", "Yes")},
        {TFilterCondition::WithFile, FieldIs("Fileflag", "Yes")},
        {TFilterCondition::WithPicture, FieldIs("Graphicflag", "Yes")},
    };
    int nonempty = 0;
    for (const auto& [condition, keep] : conditions) {
      // The enum value indexes both the buttons and the captions, so both arrays follow the enum's
      // order.
      window.ConditionButtons[static_cast<size_t>(condition)]->click();
      // Any condition that ran, even one with no rows, leaves the no-result state.
      QVERIFY(!window.NoResult());
      CheckResult(window, keep, kFilterConditionCaptions[static_cast<size_t>(condition)]);
      nonempty += window.ResultList()->model()->rowCount() > 0 ? 1 : 0;
    }
    // At least three of the six conditions must list rows, so the checks are not passing only on
    // empty results.
    QVERIFY(nonempty >= 3);
    for (int stars = 1; stars <= 5; ++stars) {
      // setCurrentIndex does not emit activated, so the signal is emitted by hand. Index `stars`
      // works because item 0 is "0 - No rating".
      window.RatingList->setCurrentIndex(stars);
      emit window.RatingList->activated(stars);
      CheckResult(window, FieldIs("rate", stars), "rating");
    }
    // The entries the user added are among "Own added Cheats".
    window.ConditionButtons[0]->click();
    const QStringList own = ResultTitles(window);
    QVERIFY(own.contains(view == 1   ? "Zzz Own Today"
                         : view == 2 ? "Zzz Walk Own"
                                     : "Zzz PS2 Today"));
  }

  // From opening until a first condition ran, and again after "0 - No rating", the list is
  // empty and clicks, keys and double-clicks do nothing.
  void noResultFlag() {
    // Counts every call of the open callback, which must stay 0.
    int opened = 0;
    TSortby window(Context(ViewCode::PcCheats, [&](ViewCode, int) { ++opened; }));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Nothing has run yet, so the rating list shows item 0 and the panels are blank.
    QVERIFY(window.NoResult());
    QCOMPARE(window.RatingList->currentText(), QStringLiteral("0 - No rating"));
    QCOMPARE(window.ResultList()->model()->rowCount(), 0);
    QCOMPARE(Panels(window), QStringList({"", "", ""}));

    // Button 1 is ByRelease. More than two rows are needed so that row 1 exists to click.
    window.ConditionButtons[1]->click();
    QVERIFY(window.ResultList()->model()->rowCount() > 2);
    ClickRow(window, 1);
    // The position is 1-based: clicking row 1 of 8 shows "Cheat 2 / 8".
    QCOMPARE(window.StatusPanels[0]->text(),
             QStringLiteral("Cheat 2 / %1").arg(window.ResultList()->model()->rowCount()));

    // Choosing rating 0 goes back to the no-result state and leaves the page query inactive.
    window.RatingList->setCurrentIndex(0);
    emit window.RatingList->activated(0);
    QVERIFY(window.NoResult());
    QCOMPARE(window.ResultList()->model()->rowCount(), 0);
    QVERIFY(!window.PageQuery().Active());
    // The panel is cleared so that any later click or key that still selected a row would show in
    // it.
    window.StatusPanels[0]->clear();
    // A point near the top of the empty list, where a first row would be.
    QTest::mouseClick(window.ResultList()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::mouseDClick(window.ResultList()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::keyClick(window.ResultList(), Qt::Key_Return);
    QTest::keyClick(window.ResultList(), Qt::Key_Down);
    QCoreApplication::processEvents();
    // Calling OpenSelected directly must be ignored too.
    window.OpenSelected();
    QCOMPARE(window.StatusPanels[0]->text(), QString());
    QCOMPARE(opened, 0);
  }

  // New entries filter on AponDate and updates on UponDate. A system clause appears only on the
  // console page with a named system, so "Wii" on the PC page adds none.
  void newsStatements_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("updated");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("sql");
    QTest::newRow("pc new") << 1 << false << "Wii"
                            << "Select * from cheat where AponDate >= 42377";
    QTest::newRow("walk update") << 2 << true << "All Systems"
                                 << "Select * from Walk where UponDate >= 42377";
    QTest::newRow("console all") << 6 << false << "All Systems"
                                 << "Select * from konsole where AponDate >= 42377";
    QTest::newRow("console one")
        << 6 << true << "Playstation 2"
        << "Select * from konsole where UponDate >= 42377 and system = 'Playstation 2'";
  }
  void newsStatements() {
    QFETCH(int, view);
    QFETCH(bool, updated);
    QFETCH(QString, system);
    QFETCH(QString, sql);
    // 8 January 2016 is day 42377.
    QCOMPARE(DayNumber(QDate(2016, 1, 8)), 42377);
    // The same day number, 42377, goes in every row, so only the field, table and system clause
    // differ.
    QCOMPARE(NewsStatement(static_cast<ViewCode>(view), updated, 42377, system), sql);
  }

  // "New Cheats" and "Cheats Update" list the rows dated on or after the chosen day, on the
  // console page of the chosen system; an empty date is never listed, whatever the day.
  void newsResults_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("system");
    QTest::newRow("pc") << 1 << "All Systems";
    QTest::newRow("walk") << 2 << "All Systems";
    QTest::newRow("console") << 6 << "All Systems";
    QTest::newRow("console ps2") << 6 << "Playstation 2";
  }
  void newsResults() {
    QFETCH(int, view);
    QFETCH(QString, system);
    const auto v = static_cast<ViewCode>(view);
    // The window opens on today's date, shown in the locale's short format, with "All Systems"
    // chosen.
    Tpcfilter window(Context(v));
    QCOMPARE(window.DatePicker->date(), kToday);
    QCOMPARE(window.Day(), DayNumberOf(kToday));
    QCOMPARE(window.DateText->text(), QLocale().toString(kToday, QLocale::ShortFormat));
    // The system list is enabled only on the console page. It is still set on the other pages, but
    // there the effective system is "All Systems".
    QCOMPARE(window.SystemList->isEnabled(), v == ViewCode::Console);
    QCOMPARE(window.SystemList->currentText(), QStringLiteral("All Systems"));
    QCOMPARE(window.SystemList->count(), 19);
    window.SystemList->setCurrentText(system);
    // Today, an old day, and the earliest day the picker allows.
    for (const QDate& date : {kToday, QDate(2010, 1, 1), window.DatePicker->minimumDate()}) {
      window.DatePicker->setDate(date);
      QCOMPARE(window.Day(), DayNumberOf(date));
      const QString effective = v == ViewCode::Console ? system : QStringLiteral("All Systems");
      window.NewCheatsButton->click();
      CheckResult(window, FromDay("AponDate", DayNumberOf(date), effective), "New Cheats");
      window.UpdatesButton->click();
      CheckResult(window, FromDay("UponDate", DayNumberOf(date), effective), "Cheats Update");
      // On today, "Zzz Updated Today" (cheat) or "Zzz PS2 Today" (konsole) has today's update
      // date. No walk entry has one, so the walk page expects false.
      if (date == kToday) {
        const QStringList today = ResultTitles(window);
        QCOMPARE(today.contains("Zzz Updated Today") || today.contains("Zzz PS2 Today"),
                 v != ViewCode::PcWalkthrough);
      }
    }
    // The picker's earliest day still leaves out every entry without an update date.
    QVERIFY(window.ResultList()->model()->rowCount() <
            p.CountRows(TableOf(v), [](const RowSource&, int) { return true; }));
  }

  // panels[0] holds only the prefix; position and count are appended at run time. The labels are
  // the added date, then the update date or "NoUpdate", then the edit date or "Noedit".
  void selectionPanelsAndDateLabels_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("panels");  // %1 position / count
    QTest::addColumn<QStringList>("labels");
    const QString today = QLocale().toString(kToday, QLocale::ShortFormat);
    QTest::newRow("pc") << 1 << "Zzz Own Today"
                        << QStringList{"Cheat ", "Zzz Own Today", "System: PC-Cheat"}
                        << QStringList{today, "NoUpdate", "Noedit"};
    QTest::newRow("walk") << 2 << "Zzz Walk Own"
                          << QStringList{"Walk ", "Zzz Walk Own", "System: PC-Walk"}
                          << QStringList{today, "NoUpdate", "Noedit"};
    QTest::newRow("console") << 6 << "Zzz PS2 Today"
                             << QStringList{"Cheat ", "Zzz PS2 Today", "System: Playstation 2"}
                             << QStringList{today, today, "Noedit"};
  }
  void selectionPanelsAndDateLabels() {
    QFETCH(int, view);
    QFETCH(QString, title);
    QFETCH(QStringList, panels);
    QFETCH(QStringList, labels);
    Tpcfilter window(Context(static_cast<ViewCode>(view)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A day before every dated entry, so "New Cheats" lists every row that has an AponDate.
    window.DatePicker->setDate(QDate(2000, 1, 1));
    window.NewCheatsButton->click();
    const QStringList titles = ResultTitles(window);
    QVERIFY(titles.size() > 2);
    const int row = static_cast<int>(titles.indexOf(title));
    QVERIFY(row >= 0);
    ClickRow(window, row);
    // Clicking row 4 of 10 appends "5 / 10".
    panels[0] += QStringLiteral("%1 / %2").arg(row + 1).arg(titles.size());
    QCOMPARE(Panels(window), panels);
    QCOMPARE(QStringList({window.DateLabels[0]->text(), window.DateLabels[1]->text(),
                          window.DateLabels[2]->text()}),
             labels);
    // Keys move and fill the panels too; Home and End go to the first and last row.
    QTest::keyClick(window.ResultList(), Qt::Key_End);
    // End selects the last row, so position equals count. section(' ', 0, 0) keeps "Cheat" from
    // "Cheat 5 / 10", which gives "Cheat 10 / 10".
    QCOMPARE(
        window.StatusPanels[0]->text(),
        QStringLiteral("%1%2 / %2").arg(panels[0].section(' ', 0, 0) + ' ').arg(titles.size()));
    // Home then Down lands on row 1. titles.value(1) exists because more than two titles were
    // checked above.
    QTest::keyClick(window.ResultList(), Qt::Key_Home);
    QTest::keyClick(window.ResultList(), Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(window.StatusPanels[1]->text(), titles.value(1));
    // A new run clears the panels and the date labels.
    window.UpdatesButton->click();
    QCOMPARE(Panels(window), QStringList({"", "", ""}));
    QCOMPARE(window.DateLabels[0]->text(), QString());
  }

  // Opening a result shows the page's editor on it; afterwards the result list is on the
  // same entry, also when its new title moved it.
  void openingAnEntryAndComingBack() {
    // The main form's OpenEditor is the open callback. ExecModal records each dialog's name, and
    // for the editor it sets a new title and presses OK.
    TForm1& form = *p.form;
    QStringList shown;
    form.ExecModal = [&](QDialog& d) {
      shown << d.objectName();
      if (auto* editor = qobject_cast<TEntryEditor*>(&d)) {
        // A title that sorts earlier under "order by titel", so the entry's row moves up.
        editor->TitleBox()->setText("AAA moved to the top");
        editor->OkClick();
      }
    };
    TSortby window(Context(ViewCode::PcCheats, form.OpenEditor));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ConditionButtons[1]->click();
    const int count = window.ResultList()->model()->rowCount();
    QVERIFY(count > 3);
    // A row near the end, so a move towards the top can be seen.
    const int row = count - 2;
    ClickRow(window, row);
    // The ID identifies the entry after the list has been reordered.
    const int id = DatasetRowSource(window.PageQuery()).Value(row, "ID").toInt();
    // Return opens the selected entry.
    QTest::keyClick(window.ResultList(), Qt::Key_Return);
    QCOMPARE(shown, QStringList{"Teditpc"});
    const int now = window.ResultList()->currentIndex().row();
    QCOMPARE(DatasetRowSource(window.PageQuery()).Value(now, "ID").toInt(), id);
    QVERIFY(now < row);
    QCOMPARE(window.StatusPanels[1]->text(), QStringLiteral("AAA moved to the top"));
    // A double-click does the same.
    shown.clear();
    QCoreApplication::processEvents();
    // The double-click is emitted on the current index, which is now the moved entry.
    emit window.ResultList()->doubleClicked(window.ResultList()->currentIndex());
    QCOMPARE(shown, QStringList{"Teditpc"});
    QCOMPARE(DatasetRowSource(window.PageQuery())
                 .Value(window.ResultList()->currentIndex().row(), "ID")
                 .toInt(),
             id);
    // Restored because the program is shared with later slots.
    form.ExecModal = [](QDialog&) {};
    QVERIFY(p.services.errors.isEmpty());
  }

  // "News", "Filter" and the Options menu open the windows on the pages that have them.
  void openedFromTheMainWindow() {
    TForm1& form = *p.form;
    QStringList shown;
    form.ExecModal = [&](QDialog& d) {
      // A reference dynamic_cast throws std::bad_cast if the dialog is not a TFilterWindow.
      auto& window = dynamic_cast<TFilterWindow&>(d);
      shown << d.objectName() + ":" + window.CatalogueBox()->text();
    };
    const std::pair<ViewCode, const char*> pages[] = {{ViewCode::PcCheats, "PC-Cheats"},
                                                      {ViewCode::PcWalkthrough, "PC-Walkthrough"},
                                                      {ViewCode::Console, "Console-Cheats"}};
    QStringList expected;
    for (const auto& [view, name] : pages) {
      // On each page, News must leave panel 0 alone while Filter clears it.
      form.PageControl->setCurrentIndex(form.PageIndex(view));
      form.StatusPanels[0]->setText("before");
      QVERIFY(form.NewsButton->isVisible() && form.NewsButton->isEnabled());
      QVERIFY(form.FilterButton->isVisible() && form.FilterButton->isEnabled());
      form.NewsButton->trigger();
      QCOMPARE(form.StatusPanels[0]->text(), QStringLiteral("before"));
      form.FilterButton->trigger();
      QCOMPARE(form.StatusPanels[0]->text(), QString());  // "Filter" clears the status bar
      expected << QStringLiteral("pcfilter:") + name << QStringLiteral("Sortby:") + name;
    }
    // From pages with no filter windows of their own (OwnBase, Links), menu item i switches to
    // page i of `pages` before opening there.
    for (size_t i = 0; i < 3; ++i) {
      form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::OwnBase));
      form.NewsItems[i]->trigger();
      QCOMPARE(form.CurrentView, pages[i].first);
      form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Links));
      form.FilterItems[i]->trigger();
      QCOMPARE(form.CurrentView, pages[i].first);
      expected << QStringLiteral("pcfilter:") + pages[i].second
               << QStringLiteral("Sortby:") + pages[i].second;
    }
    // For each page, News is recorded before Filter.
    QCOMPARE(shown, expected);
    // The links page's "Filter" is the link manager's content filter.
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Links));
    QVERIFY(form.FilterButton->isEnabled());
    // Records only the name, without the TFilterWindow cast.
    form.ExecModal = [&](QDialog& d) { shown << d.objectName(); };
    form.FilterButton->trigger();
    // The `<<` appends to `expected` in place before the compare.
    QCOMPARE(shown, expected << QStringLiteral("Turlsortby"));
    form.ExecModal = [](QDialog&) {};
  }
};

QTEST_MAIN(FilterWindowsTest)
#include "filter_windows_qtest.moc"
