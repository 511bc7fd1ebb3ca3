// The title search box and the console page's platform list on a small generated catalogue:
// the statements each page gets, what they find (counted against the tables read row by
// row), quotes in the typed text, Enter in an empty box, the platform list with a search and
// Clear, and the search engine page.
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/main/title_search.h"
#include "engine/sql/easy_query.h"
#include "tests/app/main/search_fixture.h"

using namespace hv;
using namespace hv::test;

namespace {

// Titles added to the generated catalogue, each under the table it goes into. The third field,
// where given, is the platform that the console tests filter on through the System column. The
// choice is deliberate: "age" sits at the start, in the middle and as the whole title, and case
// varies. Some titles contain quotes, "%" or "_". "Star" titles are spread over three platforms.
const std::vector<TAddedEntry> kAdded = {
    {"cheat", "Age of Empires"},
    {"cheat", "Barrage"},
    {"cheat", "AGE"},
    {"cheat", "Assassin's Creed"},
    {"cheat", "Assassin's Creed Unity"},
    {"cheat", "100% Orange_Juice"},
    {"walk", "Mirage Walk"},
    {"own", "My Stage Notes", "Atari"},
    {"urlman", "Image Links"},
    {"konsole", "Star Ocean", "Playstation 2"},
    {"konsole", "Lone Star Racer", "Playstation 2"},
    {"konsole", "Star Fox 64", "Nintendo64"},
    {"konsole", "Gran Turismo 4", "Playstation 2"},
    {"konsole", "Star's End", "Wii"},
};

// Mirrors the SQL filter upper(titel) like upper('%text%') as a case-insensitive substring test,
// so that expected counts can be taken from the table row by row. The two agree only while the
// text has no "%" or "_", which LIKE treats as wildcards.
bool TitleContains(const RowSource& rows, int row, const QString& text) {
  return rows.Value(row, "Titel").toString().contains(text, Qt::CaseInsensitive);
}

// The table that each page's list reads, used for the row-by-row counts. Any page not listed,
// PcCheats among them, maps to "cheat".
const char* TableOf(ViewCode view) {
  switch (view) {
    case ViewCode::PcWalkthrough:
      return "walk";
    case ViewCode::Console:
      return "konsole";
    case ViewCode::OwnBase:
      return "own";
    case ViewCode::Links:
      return "urlman";
    default:
      return "cheat";
  }
}

// Callers click the result directly, so the caption must match one of the platform panel's buttons
// exactly. A miss gives nullptr.
QPushButton* PlatformButton(TForm1& form, const QString& caption) {
  for (auto* button : form.PlatformPanel->findChildren<QPushButton*>()) {
    if (button->text() == caption) return button;
  }
  return nullptr;
}

// Types the text, then presses Enter in the box, which is the path a user takes to start a title
// search.
void Search(TForm1& form, const QString& text) {
  form.TitleSearchBox->setText(text);
  QTest::keyClick(form.TitleSearchBox, Qt::Key_Return);
}

}  // namespace

// Every slot shares one started program p, so the lists a test leaves behind are what the next one
// sees. Tests that search mostly end with ClearButton, and each test selects its own page before
// it acts.
class TitleSearchTest : public QObject {
  Q_OBJECT

  TSearchProgram p;

 private slots:
  // A zero splash wait keeps the start from pausing. An empty messages list shows that starting on
  // the generated catalogue raised no message box.
  void initTestCase() {
    qputenv("HV_SPLASH_WAIT_MS", "0");
    p.Start(120, kAdded);
    QVERIFY(p.messages.isEmpty());
  }

  // The view column holds the integer value of ViewCode. The sql strings are compared character
  // for character, spacing included: cheat and walk have two spaces before "order", while links,
  // own and console without a platform have three. Only a chosen platform adds the "and system"
  // clause.
  void statements_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sql");
    QTest::newRow("pc") << 1 << "age" << kAllSystems << "Cheatsql"
                        << "Select * from cheat where upper(titel) like upper('%age%')  order by "
                           "titel";
    QTest::newRow("walk") << 2 << "Doom" << kAllSystems << "walk1"
                          << "Select * from walk where upper(titel) like upper('%Doom%')  order "
                             "by titel";
    QTest::newRow("links") << 5 << "x" << kAllSystems << "linksql"
                           << "Select * from urlman where upper(titel) like upper('%x%')   order "
                              "by titel";
    QTest::newRow("console all") << 6 << "star" << kAllSystems << "konsole1"
                                 << "Select * from Konsole where upper(titel) like "
                                    "upper('%star%')   order by titel";
    QTest::newRow("console one") << 6 << "star"
                                 << "Playstation 2"
                                 << "konsole1"
                                 << "Select * from Konsole where upper(titel) like "
                                    "upper('%star%') and system = 'Playstation 2' order by titel";
    QTest::newRow("own") << 9 << "a b" << kAllSystems << "ownsql"
                         << "Select * from own where upper(titel) like upper('%a b%')   order by "
                            "titel";
    // A quote in the text is doubled ('Assassin''s'), so the text stays inside one string literal.
    QTest::newRow("quote") << 1 << "Assassin's" << kAllSystems << "Cheatsql"
                           << "Select * from cheat where upper(titel) like "
                              "upper('%Assassin''s%')  order by titel";
    // Doubling the leading quote turns "') or 1=1 --" into part of the LIKE pattern instead of a
    // new condition.
    QTest::newRow("injection") << 1 << "') or 1=1 --" << kAllSystems << "Cheatsql"
                               << "Select * from cheat where upper(titel) like upper('%'') or 1=1 "
                                  "--%')  order by titel";
    // Empty text gives '%%', which matches every title. The platform's quotes are doubled the same
    // way as the text's.
    QTest::newRow("quoted platform") << 6 << ""
                                     << "X' or '1'='1"
                                     << "konsole1"
                                     << "Select * from Konsole where upper(titel) like "
                                        "upper('%%') and system = 'X'' or ''1''=''1' order by "
                                        "titel";
  }
  void statements() {
    QFETCH(int, view);
    QFETCH(QString, text);
    QFETCH(QString, platform);
    QFETCH(QString, query);
    QFETCH(QString, sql);
    const auto statement = TitleSearchStatement(static_cast<ViewCode>(view), text, platform);
    QVERIFY(statement);
    QCOMPARE(QString::fromLatin1(statement->query), query);
    QCOMPARE(statement->sql, sql);
    // The search engine page has no title statement for any text or platform.
    QVERIFY(!TitleSearchStatement(ViewCode::SearchEngine, text, platform));
  }

  // Each page's list is reopened on its own query with the titles containing the text, in
  // any position and any case.
  void searchOnEveryPage_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("mustFind");
    // mustFind lists only the hand-added titles. The count check below also covers generated
    // titles that happen to contain the text.
    QTest::newRow("pc age") << 1 << "age" << QStringList{"Age of Empires", "Barrage", "AGE"};
    QTest::newRow("pc upper") << 1 << "AGE" << QStringList{"Age of Empires", "Barrage", "AGE"};
    QTest::newRow("walk") << 2 << "rAGe" << QStringList{"Mirage Walk"};
    QTest::newRow("console") << 6 << "STAR" << QStringList{"Star Ocean", "Star Fox 64"};
    QTest::newRow("own") << 9 << "stage" << QStringList{"My Stage Notes"};
    QTest::newRow("links") << 5 << "image" << QStringList{"Image Links"};
    QTest::newRow("quote") << 1 << "Assassin's Creed"
                           << QStringList{"Assassin's Creed", "Assassin's Creed Unity"};
  }
  void searchOnEveryPage() {
    QFETCH(int, view);
    QFETCH(QString, text);
    QFETCH(QStringList, mustFind);
    const auto v = static_cast<ViewCode>(view);
    p.form->PageControl->setCurrentIndex(p.form->PageIndex(v));
    p.services.errors.clear();
    Search(*p.form, text);
    QCOMPARE(p.services.errors, QStringList());
    const QStringList titles = p.Titles(v);
    // The list must hold exactly as many rows as the page's table has titles containing the text.
    // For "age" on cheat that is Age of Empires, Barrage and AGE, plus any generated title with
    // "age" in it.
    QCOMPARE(titles.size(), p.CountRows(TableOf(v), [&](const RowSource& rows, int r) {
      return TitleContains(rows, r, text);
    }));
    for (const QString& title : mustFind) QVERIFY2(titles.contains(title), qPrintable(title));
    // Together with the count, this shows that the list has no row whose title lacks the text.
    for (const QString& title : titles) QVERIFY(title.contains(text, Qt::CaseInsensitive));
    // The list starts on its first row, and stays bound to the page's query.
    QCOMPARE(p.form->List(v)->currentIndex().row(), 0);
    // The view shows the catalogue's dataset for this page's query name, not a copy.
    QCOMPARE(
        p.form->List(v)->model()->rowCount(),
        p.Catalogue().TitleList(TitleSearchStatement(v, text, kAllSystems)->query)->RecordCount());
    // Clear must bring back the whole table, so the next row of the data table starts from full
    // lists.
    p.form->ClearButton->trigger();
    QCOMPARE(p.form->List(v)->model()->rowCount(),
             p.CountRows(TableOf(v), [](const RowSource&, int) { return true; }));
  }

  // A crafted text is only text: it finds the titles that contain it (none) instead of
  // every row, and raises no error. "%" and "_" stay wildcards.
  void quotesAndWildcards_data() {
    QTest::addColumn<QString>("text");
    // The pattern is an unanchored regular expression, so it has the same contains meaning as
    // '%text%'. "%" becomes ".*" (or "." for a non-empty title), "_" becomes ".", and regex
    // metacharacters from the text are escaped.
    QTest::addColumn<QString>("pattern");  // what the titles found match, upper case
    QTest::newRow("injection") << "') or 1=1 --"
                               << "\\'\\) OR 1=1 --";
    QTest::newRow("lone quote") << "'"
                                << "'";
    QTest::newRow("percent") << "%"
                             << ".";
    QTest::newRow("underscore") << "A_E"
                                << "A.E";
    QTest::newRow("percent inside") << "ASS%CR"
                                    << "ASS.*CR";
  }
  void quotesAndWildcards() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    p.form->PageControl->setCurrentIndex(p.form->PageIndex(ViewCode::PcCheats));
    p.services.errors.clear();
    Search(*p.form, text);
    QCOMPARE(p.services.errors, QStringList());
    const QRegularExpression match(pattern);
    const int expected = p.CountRows("cheat", [&](const RowSource& rows, int r) {
      return match.match(rows.Value(r, "Titel").toString().toUpper()).hasMatch();
    });
    QCOMPARE(p.form->List(ViewCode::PcCheats)->model()->rowCount(), expected);
    // No title contains "') or 1=1 --", so zero rows shows the text never became SQL. Had it done
    // so, "or 1=1" would have listed every row.
    if (text.startsWith("')")) QCOMPARE(expected, 0);
    // A lone quote is a plain character, so a title with an apostrophe is found.
    if (text == "'") QVERIFY(p.Titles(ViewCode::PcCheats).contains("Assassin's Creed"));
    // "_" is one wildcard character: BARRAGE contains "AGE", which matches A_E.
    if (text == "A_E") QVERIFY(p.Titles(ViewCode::PcCheats).contains("Barrage"));
  }

  // Records the query's SQL, the titles and a current row moved to 1 after a real search. An empty
  // box, whether submitted by Enter or by the button, must leave all three as they were rather
  // than reloading all titles.
  void enterInAnEmptyBoxDoesNothing() {
    p.form->PageControl->setCurrentIndex(p.form->PageIndex(ViewCode::PcCheats));
    Search(*p.form, "age");
    TEasyQuery& query = *p.Catalogue().TitleQuery("Cheatsql");
    const std::string sql = query.SQLText();
    const QStringList titles = p.Titles(ViewCode::PcCheats);
    p.form->List(ViewCode::PcCheats)
        ->setCurrentIndex(p.form->List(ViewCode::PcCheats)->model()->index(1, 1));
    for (const bool button : {false, true}) {
      p.form->TitleSearchBox->clear();
      if (button) {
        p.form->TitleSearchButton->trigger();
      } else {
        QTest::keyClick(p.form->TitleSearchBox, Qt::Key_Return);
      }
      QCOMPARE(query.SQLText(), sql);
      QCOMPARE(p.Titles(ViewCode::PcCheats), titles);
      QCOMPARE(p.form->List(ViewCode::PcCheats)->currentIndex().row(), 1);
    }
    // The tool bar's "Search" runs it as Enter does.
    p.form->TitleSearchBox->setText("barr");
    // The button runs the typed text exactly as Enter does, replacing the earlier "age" result.
    p.form->TitleSearchButton->trigger();
    QCOMPARE(p.Titles(ViewCode::PcCheats), QStringList{"Barrage"});
    p.form->ClearButton->trigger();
  }

  // Nothing found: an empty list, the panels keep what they showed.
  void noMatchKeepsThePanels() {
    p.form->PageControl->setCurrentIndex(p.form->PageIndex(ViewCode::PcCheats));
    // ListClick fills the detail panels from the current row, so panels[0] holds text before the
    // search.
    p.form->ListClick(ViewCode::PcCheats);
    const QStringList panels = p.Panels();
    QVERIFY(!panels[0].isEmpty());
    Search(*p.form, "no title has this");
    QCOMPARE(p.form->List(ViewCode::PcCheats)->model()->rowCount(), 0);
    QCOMPARE(p.Panels(), panels);
    p.form->ClearButton->trigger();
    // Clear empties all three panels as well as resetting the list.
    QCOMPARE(p.Panels(), QStringList({"", "", ""}));
  }

  void platformListWithSearchAndClear() {
    TForm1& form = *p.form;
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Console));
    // The console page starts on "All Systems", with its platform label hidden.
    QCOMPARE(form.SelectedPlatform->text(), QStringLiteral("All Systems"));
    QVERIFY(form.SelectedPlatform->isHidden());
    QCOMPARE(form.PlatformPanel->findChildren<QPushButton*>().size(), 22);
    // The full console row count, which Clear and "All Systems" must both restore.
    const int all = p.CountRows("konsole", [](const RowSource&, int) { return true; });

    // Choosing a platform empties the box and starts from all titles of that platform.
    form.TitleSearchBox->setText("star");
    // The box holds "star" and the panels are filled before the click. Choosing a platform must
    // empty both and list every title of that platform, not just the "star" ones.
    form.ListClick(ViewCode::Console);
    PlatformButton(form, "Playstation 2")->click();
    QCOMPARE(form.TitleSearchBox->text(), QString());
    QCOMPARE(p.Panels(), QStringList({"", "", ""}));
    QCOMPARE(form.SelectedPlatform->text(), QStringLiteral("Playstation 2"));
    auto on_ps2 = [](const RowSource& rows, int r) {
      return rows.Value(r, "System").toString() == "Playstation 2";
    };
    QCOMPARE(form.List(ViewCode::Console)->model()->rowCount(), p.CountRows("konsole", on_ps2));
    QVERIFY(p.Titles(ViewCode::Console).contains("Gran Turismo 4"));

    // A search keeps the platform.
    Search(form, "star");
    // A search on a chosen platform adds the title filter to it. Star Fox 64 (Nintendo64) and
    // Star's End (Wii) contain "star" but must stay out.
    const QStringList titles = p.Titles(ViewCode::Console);
    QCOMPARE(titles.size(), p.CountRows("konsole", [&](const RowSource& rows, int r) {
      return on_ps2(rows, r) && TitleContains(rows, r, "star");
    }));
    QVERIFY(titles.contains("Star Ocean") && titles.contains("Lone Star Racer"));
    QVERIFY(!titles.contains("Star Fox 64") && !titles.contains("Star's End"));

    // Changing pages keeps the platform; Clear goes back to all systems and titles.
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Console));
    QCOMPARE(form.SelectedPlatform->text(), QStringLiteral("Playstation 2"));
    form.ClearButton->trigger();
    QCOMPARE(form.SelectedPlatform->text(), QStringLiteral("All Systems"));
    QCOMPARE(form.List(ViewCode::Console)->model()->rowCount(), all);

    // "All Systems" from the list, then a search over every system.
    PlatformButton(form, "Wii")->click();
    // Picking "All Systems" from the panel matches Clear: every console row is back.
    PlatformButton(form, "All Systems")->click();
    QCOMPARE(form.List(ViewCode::Console)->model()->rowCount(), all);
    Search(form, "star");
    // Star's End is a Wii title, so finding it shows that the search ran over every system.
    QVERIFY(p.Titles(ViewCode::Console).contains("Star's End"));
    form.ClearButton->trigger();
  }

  // After the link editor closes, the links page runs the search again with whatever the
  // box holds and goes back to the remembered position.
  void linksSearchAgainAfterTheirEditor() {
    TForm1& form = *p.form;
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Links));
    QTableView* list = form.List(ViewCode::Links);
    // Row 2 must exist for the remembered position to be meaningful.
    QVERIFY(list->model()->rowCount() > 3);
    list->setCurrentIndex(list->model()->index(2, 0));
    // The editor hook is swapped for a recorder, so no real editor opens. It is put back right
    // after OpenEntry.
    const auto saved = form.OpenEditor;
    QList<int> opened;
    form.OpenEditor = [&](ViewCode view, int id) {
      QCOMPARE(view, ViewCode::Links);
      opened << id;
    };
    form.TitleSearchBox->setText("e");  // typed, Enter not pressed
    // Reads the ID of row 2 before the editor opens, since the search that follows reorders the
    // list.
    const int id = DatasetRowSource(*p.Catalogue().TitleList("linksql")).Value(2, "ID").toInt();
    form.OpenEntry(ViewCode::Links);
    form.OpenEditor = saved;
    QCOMPARE(opened, QList<int>{id});
    // After the editor, the links query holds the statement for the box's text "e", although Enter
    // was never pressed.
    QCOMPARE(QString::fromStdString(p.Catalogue().TitleQuery("linksql")->SQLText()),
             TitleSearchStatement(ViewCode::Links, "e", kAllSystems)->sql);
    const QStringList titles = p.Titles(ViewCode::Links);
    QCOMPARE(titles.size(), p.CountRows("urlman", [](const RowSource& rows, int r) {
      return TitleContains(rows, r, "e");
    }));
    // The remembered row 2 is kept, limited to the last row: with only two matching titles the
    // cursor would land on row 1.
    QCOMPARE(list->currentIndex().row(), std::min(2, static_cast<int>(titles.size()) - 1));
    form.ClearButton->trigger();
  }

  // The search engine page hides the box; Enter and Clear leave every list alone, Clear
  // lets go of the full-text box's text.
  void searchEnginePageIgnoresIt() {
    TForm1& form = *p.form;
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
    Search(form, "age");
    const QStringList pc = p.Titles(ViewCode::PcCheats);
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::SearchEngine));
    // On this page the title box's tool bar action is hidden.
    QVERIFY(!form.TitleSearchBoxAction->isVisible());
    form.TitleSearchBox->setText("barrage");
    // The signal is emitted directly because the box is not visible to receive a key press.
    emit form.TitleSearchBox->returnPressed();
    form.FullTextSearchBox->setEditText("dragon");
    form.ClearButton->trigger();
    QCOMPARE(form.FullTextSearchBox->currentText(), QString());
    // Clear here empties the full-text combo box's edit text and deselects it (index -1).
    QCOMPARE(form.FullTextSearchBox->currentIndex(), -1);
    // The cheat list still shows the "age" result, so neither the ignored Enter nor Clear touched
    // another page's list.
    QCOMPARE(p.Titles(ViewCode::PcCheats), pc);
  }
};

QTEST_MAIN(TitleSearchTest)
#include "title_search_qtest.moc"
