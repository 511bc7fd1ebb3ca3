// The search engine page on a small generated catalogue: the history (blanks, duplicates, the
// ninth search, the file), the hit list against the catalogue read row by row (order, columns,
// marks, the last record once, nothing found, no catalogue included), Stop, opening hits, and
// a search during which other commands move and change the tables it walks.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>
#include <set>
#include <utility>
#include <vector>

#include "app/catalogue/catalogue_search.h"
#include "app/main/full_text_search.h"
#include "app/text/full_text_match.h"
#include "app/text/windows_1252.h"
#include "app/usage_log.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

struct Row {
  QString title, platform, body, mark;
  int id = 0;
  bool operator==(const Row&) const = default;
};

QDebug operator<<(QDebug debug, const Row& row) {
  return debug << row.mark << row.id << row.title << row.platform;
}

struct Options {
  bool content = false;
  bool whole_word = true;
  bool exact_case = false;
  std::array<bool, 4> include{true, true, true, true};
};

QByteArray Cp1252(const QString& text) {
  return QByteArray::fromStdString(Utf16ToCp1252(text.toStdU16String()));
}

// What the search should list: every entry table read row by row in its title order through
// the catalogue's own datasets, each row's text tested with the match function.
std::vector<Row> Expected(const SmallProgram& program, const QString& query, const Options& o) {
  constexpr std::pair<const char*, const char*> kTables[] = {
      {"cheat", "2"}, {"walk", "3"}, {"konsole", "4"}, {"own", nullptr}};
  std::vector<Row> rows;
  for (size_t t = 0; t < 4; ++t) {
    if (!o.include[t]) continue;
    const auto source = program.Rows(kTables[t].first);
    for (int r = 0; r < source->RowCount(); ++r) {
      Row row;
      row.title = source->Value(r, "Titel").toString();
      row.body = source->Value(r, "Text").toString();
      row.id = source->Value(r, "ID").toInt();
      const QString second = o.content ? row.body : source->Value(r, "Devel").toString();
      if (!FullTextMatches(Cp1252(query).toStdString(),
                           Cp1252(row.title + QLatin1Char(' ') + second).toStdString(),
                           o.whole_word, o.exact_case))
        continue;
      row.mark =
          kTables[t].second ? QLatin1String(kTables[t].second) : source->Value(r, "own").toString();
      row.platform = t == 0   ? QStringLiteral("PC")
                     : t == 1 ? QStringLiteral("Walk-PC")
                              : source->Value(r, "System").toString();
      rows.push_back(row);
    }
  }
  return rows;
}

std::vector<Row> Listed(const TForm1& form) {
  std::vector<Row> rows;
  const QTableWidget& grid = *form.SearchResults;
  auto cell = [&grid](int r, int c) {
    return grid.item(r, c) ? grid.item(r, c)->text() : QString();
  };
  for (int r = 0; r < grid.rowCount(); ++r) {
    if (cell(r, 0).isEmpty()) continue;
    rows.push_back({cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4).toInt()});
  }
  return rows;
}

void SetOptions(TFullTextSearch& search, const Options& o) {
  search.ByContent->setChecked(o.content);
  search.ByTitle->setChecked(!o.content);
  search.WholeWord->setChecked(o.whole_word);
  search.ExactWord->setChecked(o.exact_case);
  for (size_t i = 0; i < 4; ++i) search.Include[i]->setChecked(o.include[i]);
}

// Types the query and clicks "Search"; waits until the search ends.
void RunSearch(SmallProgram& program, const QString& query, const Options& o = {}) {
  TFullTextSearch& search = *program.form->FullTextSearch();
  SetOptions(search, o);
  program.form->FullTextSearchBox->setEditText(query);
  program.form->FullTextSearchButton->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!search.Running(), 60000);
}

QStringList History(const TForm1& form) {
  QStringList items;
  for (int i = 0; i < form.FullTextSearchBox->count(); ++i)
    items << form.FullTextSearchBox->itemText(i);
  return items;
}

// A word of the first PC entry's title (4 letters or more), so the queries fit the generated
// catalogue whatever its titles are.
QString LongWord(const QString& text, int length, const QString& other = {}) {
  static const QRegularExpression kNonWord(QStringLiteral("\\W+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  for (const QString& word : text.split(kNonWord)) {
    if (word.size() >= length && word.compare(other, Qt::CaseInsensitive) != 0) return word;
  }
  return text;
}

QString TitleWord(const SmallProgram& program, int row = 0) {
  return LongWord(program.Rows("cheat")->Value(row, "Titel").toString(), 4);
}

}  // namespace

class FullTextSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void HistoryKeepsEightNewestFirst() {
    SmallProgram program(40);
    program.ShowPage(ViewCode::SearchEngine);
    TForm1& form = *program.form;
    QVERIFY(form.FullTextSearchButton->isEnabled());
    QVERIFY(form.StopSearchButton->isEnabled());

    // Blanks only: nothing happens, nothing is remembered.
    RunSearch(program, QStringLiteral("   "));
    QCOMPARE(History(form), QStringList());
    QCOMPARE(form.SearchResults->rowCount(), 0);
    QCOMPARE(form.StatusPanels[0]->text(), QString());

    const QStringList searches = {"q1", "doom", "doom", "q4", "q5", "q6", "q7", "q8", "q9"};
    for (const QString& text : searches) RunSearch(program, text);
    // Newest first; the same text twice is there twice; the ninth search pushed out the first.
    QCOMPARE(History(form), (QStringList{"q9", "q8", "q7", "q6", "q5", "q4", "doom", "doom"}));
    // A query is kept as typed, blanks and all.
    RunSearch(program, QStringLiteral("  spaced  "));
    QCOMPARE(History(form).front(), QStringLiteral("  spaced  "));
    QCOMPARE(History(form).size(), 8);
    // Enter in the box searches as the button does, when the box is not empty.
    form.FullTextSearchBox->setEditText(QStringLiteral("entered"));
    QTest::keyClick(form.FullTextSearchBox->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!form.FullTextSearch()->Running());
    QCOMPARE(History(form).front(), QStringLiteral("entered"));
    QVERIFY(!form.StatusPanels[0]->text().isEmpty());
    form.FullTextSearchBox->setEditText(QString());
    QTest::keyClick(form.FullTextSearchBox->lineEdit(), Qt::Key_Return);
    QCOMPARE(History(form).front(), QStringLiteral("entered"));
  }

  void HitsFollowTheCatalogues() {
    SmallProgram program(60);
    program.ShowPage(ViewCode::SearchEngine);
    const QString word = TitleWord(program);
    const QString body_word = LongWord(program.Rows("walk")->Value(0, "Text").toString(), 5, word);
    struct Case {
      QString query;
      Options options;
      bool some = true;  // the generated catalogue surely holds a hit
    };
    Options content;
    content.content = true;
    Options loose;
    loose.whole_word = false;
    Options exact_content;
    exact_content.content = true;
    exact_content.exact_case = true;
    Options own_and_console;
    own_and_console.include = {false, false, true, true};
    const Case cases[] = {
        {word, {}},
        {word.toUpper(), {}},
        {word.toUpper(), exact_content, false},
        {word, exact_content},
        {word.left(3).toLower(), loose},
        {word.left(3).toLower(), {}, false},
        {QStringLiteral("+%1 -%2").arg(body_word, word), content},
        {QStringLiteral("-%1").arg(body_word), content},
        {QStringLiteral("\"%1").arg(program.Rows("own")->Value(0, "Titel").toString()), {}},
        {QStringLiteral("-zzqqxxy"), own_and_console},  // every entry: the last ones once
        {QStringLiteral("-zzqqxxy"), content},
    };
    for (const Case& c : cases) {
      RunSearch(program, c.query, c.options);
      const std::vector<Row> expected = Expected(program, c.query, c.options);
      QVERIFY2(!c.some || !expected.empty(), qPrintable(c.query));
      QCOMPARE(Listed(*program.form), expected);
      if (expected.empty()) continue;  // as NothingFound has it
      QCOMPARE(program.form->SearchResults->rowCount(), static_cast<int>(expected.size()));
      QCOMPARE(program.form->StatusPanels[0]->text(),
               QStringLiteral(" Cheats found: %1").arg(expected.size()));
      QCOMPARE(program.form->StatusPanels[1]->text(), QString());
      QVERIFY(!program.form->ProgressBarAction->isVisible());
    }
    // Every entry of the last two catalogues, each once (the last record too).
    RunSearch(program, QStringLiteral("-zzqqxxy"), own_and_console);
    std::set<std::pair<QString, int>> keys;
    for (const Row& row : Listed(*program.form)) keys.insert({row.mark, row.id});
    QCOMPARE(static_cast<int>(keys.size()),
             program.Rows("konsole")->RowCount() + program.Rows("own")->RowCount());
  }

  void NothingFound() {
    SmallProgram program(30);
    program.ShowPage(ViewCode::SearchEngine);
    Options none;
    none.include = {false, false, false, false};
    for (const auto& [query, options] :
         {std::pair{QStringLiteral("zzqqxxy"), Options{}}, std::pair{QStringLiteral("a"), none},
          std::pair{QStringLiteral("+zzqqxxy -a"), Options{}}}) {
      RunSearch(program, query, options);
      QCOMPARE(program.form->StatusPanels[0]->text(), QStringLiteral("  Cheats found: 0"));
      QCOMPARE(program.form->SearchResults->rowCount(), 1);  // the empty row
      QVERIFY(Listed(*program.form).empty());
    }
  }

  void StopKeepsTheHitsSoFar() {
    SmallProgram program(400);
    program.ShowPage(ViewCode::SearchEngine);
    TFullTextSearch& search = *program.form->FullTextSearch();
    Options content;
    content.content = true;
    SetOptions(search, content);
    program.form->FullTextSearchBox->setEditText(QStringLiteral("-zzqqxxy"));
    program.form->FullTextSearchButton->trigger();
    QVERIFY(search.Running());
    QTRY_VERIFY(Listed(*program.form).size() > 0);
    program.form->StopSearchButton->trigger();
    QVERIFY(!search.Running());
    const std::vector<Row> listed = Listed(*program.form);
    const std::vector<Row> all = Expected(program, QStringLiteral("-zzqqxxy"), content);
    QVERIFY(listed.size() < all.size());
    QCOMPARE(listed, std::vector<Row>(all.begin(), all.begin() + listed.size()));
    QCOMPARE(program.form->SearchResults->rowCount(), static_cast<int>(listed.size()) + 1);
    QCOMPARE(program.form->StatusPanels[0]->text(), QString());  // no count after a stop
    QVERIFY(program.form->ProgressBarAction->isVisible());
    QTest::qWait(50);  // nothing more arrives
    QCOMPARE(Listed(*program.form), listed);
  }

  void OpeningAHitOpensItsEditor() {
    SmallProgram program(40);
    program.ShowPage(ViewCode::SearchEngine);
    std::vector<std::pair<ViewCode, int>> opened;
    program.form->OpenEditor = [&opened](ViewCode view, int id) { opened.push_back({view, id}); };
    RunSearch(program, QStringLiteral("-zzqqxxy"));
    QTableWidget& grid = *program.form->SearchResults;
    const std::vector<Row> rows = Listed(*program.form);
    auto row_of = [&rows](const char* mark) {
      for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].mark == QLatin1String(mark)) return static_cast<int>(r);
      return -1;
    };
    const std::pair<const char*, ViewCode> kMarks[] = {{"1", ViewCode::OwnBase},
                                                       {"2", ViewCode::PcCheats},
                                                       {"3", ViewCode::PcWalkthrough},
                                                       {"4", ViewCode::Console}};
    for (const auto& [mark, view] : kMarks) {
      const int r = row_of(mark);
      QVERIFY2(r >= 0, mark);
      opened.clear();
      // A click shows the hit; a double-click and a typed letter open it.
      grid.scrollToItem(grid.item(r, 0));
      grid.setCurrentCell(r, 0);
      emit grid.cellClicked(r, 0);
      // The text control keeps its lines apart by "\n" alone.
      QCOMPARE(program.form->SearchPreview->toPlainText(),
               QString(rows[r].body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
      QCOMPARE(program.form->StatusPanels[1]->text(), rows[r].title);
      QCOMPARE(program.form->StatusPanels[2]->text(),
               QStringLiteral("Platform: ") + rows[r].platform);
      emit grid.cellDoubleClicked(r, 0);
      QTest::keyClick(&grid, Qt::Key_K);
      const std::vector<std::pair<ViewCode, int>> twice = {{view, rows[r].id}, {view, rows[r].id}};
      QCOMPARE(opened, twice);
    }
    // A stopped search's empty row opens nothing; neither do arrow keys.
    program.form->FullTextSearchBox->setEditText(QStringLiteral("-zzqqxxy"));
    program.form->FullTextSearchButton->trigger();
    program.form->StopSearchButton->trigger();
    opened.clear();
    grid.setCurrentCell(grid.rowCount() - 1, 0);
    emit grid.cellDoubleClicked(grid.rowCount() - 1, 0);
    QTest::keyClick(&grid, Qt::Key_K);
    QTest::keyClick(&grid, Qt::Key_Up);
    QVERIFY(opened.empty());
  }

  // Another command during the scan (the window's own table moved to its end, an entry
  // deleted, the page changed) neither disturbs the scan nor is disturbed by it.
  void OtherCommandsDuringASearch() {
    SmallProgram program(400);
    program.ShowPage(ViewCode::SearchEngine);
    TFullTextSearch& search = *program.form->FullTextSearch();
    const QString word = TitleWord(program, 5);
    Options content;
    content.content = true;
    const QString query = QStringLiteral("-") + word;
    SetOptions(search, content);
    program.form->FullTextSearchBox->setEditText(query);
    program.form->FullTextSearchButton->trigger();
    QTRY_VERIFY(Listed(*program.form).size() > 3);
    QVERIFY(search.Running());

    // Delete a PC entry that is no hit (its title holds the word), far from the scan.
    TEasyTable& cheat = *program.Catalogue().Table("cheat");
    cheat.Last();
    int victim = -1;
    const auto rows = program.Rows("cheat");
    for (int r = rows->RowCount() - 1; r >= 0 && victim < 0; --r) {
      if (rows->Value(r, "Titel").toString().contains(word, Qt::CaseInsensitive) &&
          FullTextContains(Cp1252(rows->Value(r, "Titel").toString()).toStdString(),
                           Cp1252(word).toStdString(), true, false))
        victim = rows->Value(r, "ID").toInt();
    }
    QVERIFY(victim > 0);
    QVERIFY(cheat.Locate("ID", victim));
    cheat.Delete();
    program.form->RefreshList(ViewCode::PcCheats);
    program.ShowPage(ViewCode::Console);
    program.Catalogue().Table("konsole")->Last();
    program.ShowPage(ViewCode::SearchEngine);
    QTRY_VERIFY_WITH_TIMEOUT(!search.Running(), 60000);

    // (The page change clears the status panels, the count too when the search ended
    // meanwhile: only the list is compared.)
    QCOMPARE(Listed(*program.form), Expected(program, query, content));
  }

  // A new search ends the running one; closing the window during a search ends it cleanly
  // and writes the whole history.
  void NewSearchAndClosingDuringASearch() {
    auto program = std::make_unique<SmallProgram>(400);
    program->ShowPage(ViewCode::SearchEngine);
    const QString history_file = ExeDirOf(program->dir) + QLatin1String(kSearchHistoryFileName);
    TForm1& form = *program->form;
    TFullTextSearch& search = *form.FullTextSearch();
    Options content;
    content.content = true;
    SetOptions(search, content);
    form.FullTextSearchBox->setEditText(QStringLiteral("-zzqqxxy"));
    form.FullTextSearchButton->trigger();
    QTRY_VERIFY(Listed(form).size() > 0);
    form.FullTextSearchBox->setEditText(QStringLiteral("zzqqxxy"));
    form.FullTextSearchButton->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!search.Running(), 60000);
    QCOMPARE(form.StatusPanels[0]->text(), QStringLiteral("  Cheats found: 0"));
    QVERIFY(Listed(form).empty());

    form.FullTextSearchBox->setEditText(QStringLiteral("-again"));
    form.FullTextSearchButton->trigger();
    QTRY_VERIFY(Listed(form).size() > 0);
    QVERIFY(search.Running());
    form.close();
    QVERIFY(!search.Running());
    program->dir.setAutoRemove(false);
    const QString dir = program->dir.path();
    program.reset();  // the window goes during what was a search
    QFile file(history_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(file.readAll())
                 .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("-again"), QStringLiteral("zzqqxxy"),
                          QStringLiteral("-zzqqxxy")}));
    file.close();
    QDir(dir).removeRecursively();
  }
};

QTEST_MAIN(FullTextSearchTest)
#include "full_text_search_qtest.moc"
