// The own-base copy window on a small catalogue: a new own row from a PC cheat, the same
// entry overwritten from a new window, a walkthrough keeping the own entry's rating, a console
// entry of another system, one copy per window, the first own row of a title deciding, a post
// that fails, and the editors' Copy and Cheat Crawler buttons.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <stdexcept>

#include "app/catalogue/catalogue_schema.h"
#include "app/edit/entry_editor.h"
#include "app/exchange/copy_own_base.h"
#include "app/exchange/online_lookup.h"
#include "app/main/text_windows.h"
#include "tests/app/edit/small_catalogue.h"
#include "tests/app/exchange/exchange_fixtures.h"

using namespace hv;

namespace {

// Gives the first row of `table` the title `title` and `fields`; returns its `ID`.
int PrepareEntry(SmallCatalogue& c, std::string_view table, const QString& title,
                 const std::vector<std::pair<const char*, QVariant>>& fields = {}) {
  // Reads the ID before editing so that Locate(id) can put the cursor back on this row by its ID
  // rather than its position after Post. A copy window is then built from the prepared entry as
  // the current row of `table`.
  auto rows = c.Rows(table);
  rows->MoveToRow(0);
  const int id = rows->FieldValue("ID").toInt();
  rows->Edit();
  rows->SetFieldValue("Titel", title);
  for (const auto& [field, value] : fields) rows->SetFieldValue(field, value);
  rows->Post();
  rows->Locate(id);
  return id;
}

// A new own row with these values; returns its `ID`.
int AddOwn(SmallCatalogue& c, const QString& title, const QString& system, int rate = 0) {
  // Inserts an own row with own set to 1 and a fixed Devel of "Own Developer", so an overwrite
  // test can tell which values the copy keeps (Devel, rate) from those it replaces. The ID is read
  // after Post, once the engine has assigned it.
  auto own = c.Rows("own");
  own->Insert();
  own->SetFieldValue("Titel", title);
  own->SetFieldValue("System", system);
  own->SetFieldValue("rate", rate);
  own->SetFieldValue("Devel", QStringLiteral("Own Developer"));
  own->SetFieldValue("own", 1);
  own->Post();
  return own->FieldValue("ID").toInt();
}

// Holds a Tcopyownb built from the current row of `table`, with the catalogue's own rows as the
// target, and counts each call of its list-change callback.
struct Copy {
  SmallCatalogue& c;
  int list_changes = 0;
  // The callback captures `this`, so list_changes only counts while the Copy stays where it was
  // built.
  std::unique_ptr<Tcopyownb> window;

  Copy(SmallCatalogue& catalogue, std::string_view table, int tabelle) : c(catalogue) {
    window = std::make_unique<Tcopyownb>(CopySourceOf(*c.Rows(table), tabelle), c.Rows("own"),
                                         c.services, [this] { ++list_changes; });
  }
  // Flattens the window's grid into one "column0|column1" string per row, for example "Copy Source
  // Quest|PC", so that a whole grid compares in one QCOMPARE. Every row must have items in columns
  // 0 and 1, because QTableWidget::item returns null for an empty cell.
  QStringList Grid() const {
    QStringList rows;
    for (int r = 0; r < window->Grid()->rowCount(); ++r)
      rows << window->Grid()->item(r, 0)->text() + QLatin1Char('|') +
                  window->Grid()->item(r, 1)->text();
    return rows;
  }
};

// Own rows forwarded to the catalogue's, with a post that always fails.
class FailingPost final : public TableRows {
 public:
  // Every reading, positioning and editing call reaches the wrapped catalogue rows unchanged. Only
  // Post differs, so the window sees a real pending insert that cannot be stored.
  explicit FailingPost(std::shared_ptr<TableRows> rows) : rows_(std::move(rows)) {}
  int RowCount() const override { return rows_->RowCount(); }
  QVariant Value(int row, std::string_view field) const override {
    return rows_->Value(row, field);
  }
  bool Locate(int id) override { return rows_->Locate(id); }
  QVariant FieldValue(std::string_view field) const override { return rows_->FieldValue(field); }
  bool LocateBy(std::string_view field, int value) override {
    return rows_->LocateBy(field, value);
  }
  bool MoveToRow(int row) override { return rows_->MoveToRow(row); }
  int CurrentRow() const override { return rows_->CurrentRow(); }
  bool Editing() const override { return rows_->Editing(); }
  bool Inserting() const override { return rows_->Inserting(); }
  void Edit() override { rows_->Edit(); }
  void Insert() override { rows_->Insert(); }
  void SetFieldValue(std::string_view field, const QVariant& value) override {
    rows_->SetFieldValue(field, value);
  }
  // The message is what the test expects to find in services.errors. The wrapped rows stay in
  // insert state until the window calls Cancel.
  void Post() override { throw std::runtime_error("Disk full"); }
  // Passes through so that the window can drop the pending row after the failed post; the test
  // checks this with Editing().
  void Cancel() override { rows_->Cancel(); }
  void Delete() override { rows_->Delete(); }
  void Refresh() override { rows_->Refresh(); }

 private:
  std::shared_ptr<TableRows> rows_;
};

}  // namespace

// Each slot builds its own SmallCatalogue of 20 rows, so rows added by one slot never reach
// another.
class CopyOwnBaseTest : public QObject {
  Q_OBJECT

 private slots:
  // The first window inserts a new own row. A second window for the same title and system finds
  // that row and updates it in place.
  void PcEntryNewThenOverwritten() {
    SmallCatalogue c(20);
    const QString title = QStringLiteral("Copy Source Quest");
    PrepareEntry(c, "cheat", title,
                 {{"Text", QStringLiteral("IDDQD")},
                  {"rate", 4},
                  {"year", QStringLiteral("1994")},
                  {"Devel", QStringLiteral("id Software")}});
    // Taken before any window exists, so own_before + 1 below proves that exactly one row was
    // inserted.
    const int own_before = c.Rows("own")->RowCount();
    {
      // The inner block destroys the first window before the second is built, so the second
      // window's lookup depends only on the stored rows.
      Copy copy(c, "cheat", kTabelleCheat);
      QCOMPARE(copy.window->windowTitle(), QStringLiteral("Copy File to Own Base"));
      QCOMPARE(copy.window->TitleBox()->text(), title);
      // No own row carries this title yet, so the window opens in insert mode with an empty grid
      // and no "already" notice.
      QVERIFY(!copy.window->Overwriting());
      QVERIFY(copy.window->AlreadyText()->isHidden());
      QVERIFY(copy.window->SuccessText()->isHidden());
      QCOMPARE(copy.Grid(), QStringList());
      QCOMPARE(copy.window->Progress()->value(), 0);
      // One click stores the row, moves the progress bar to 100, disables Copy, shows the success
      // text, relists the grid and calls the list-change callback once.
      copy.window->CopyButton()->click();
      QVERIFY2(c.services.errors.isEmpty(), qPrintable(c.services.errors.join('\n')));
      QCOMPARE(copy.window->Progress()->value(), 100);
      QVERIFY(!copy.window->CopyButton()->isEnabled());
      QVERIFY(!copy.window->SuccessText()->isHidden());
      QCOMPARE(copy.window->SuccessText()->text(),
               QStringLiteral("Title sucessfully copyied to your Own Base"));
      // The grid lists the own rows of this title with their system. An entry from the cheat table
      // is copied with system "PC".
      QCOMPARE(copy.Grid(), QStringList{title + QStringLiteral("|PC")});
      QCOMPARE(copy.list_changes, 1);
    }
    auto own = c.Rows("own");
    QCOMPARE(own->RowCount(), own_before + 1);
    const std::vector<int> rows = RowsTitled(*own, title);
    QCOMPARE(rows.size(), size_t{1});
    const int r = rows[0];
    const int id = own->Value(r, "ID").toInt();
    QCOMPARE(own->Value(r, "Text").toString(), QStringLiteral("IDDQD"));
    QCOMPARE(own->Value(r, "System").toString(), QStringLiteral("PC"));
    // Art follows the source table: "Cheat" here, "Walkthrough" for the walk table in the next
    // slot.
    QCOMPARE(own->Value(r, "Art").toString(), QStringLiteral("Cheat"));
    QCOMPARE(own->Value(r, "own").toInt(), 1);
    // Usage count, favourite mark and the four flags start fresh in a new row, while rate 4, year
    // and Devel come from the source entry.
    QCOMPARE(own->Value(r, "wieoft").toInt(), 0);
    QCOMPARE(own->Value(r, "favorit").toInt(), 0);
    QCOMPARE(own->Value(r, "rate").toInt(), 4);
    QCOMPARE(own->Value(r, "year").toString(), QStringLiteral("1994"));
    QCOMPARE(own->Value(r, "Devel").toString(), QStringLiteral("id Software"));
    // ADate is the day of the copy, not a value of the source.
    QCOMPARE(own->Value(r, "ADate").toDate(), QDate::currentDate());
    for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
      QCOMPARE(own->Value(r, flag).toString(), QStringLiteral("No"));

    // Again from a new window: found, overwritten in place.
    PrepareEntry(c, "cheat", title, {{"Text", QStringLiteral("IDKFA")}});
    // Built after the source text changed to "IDKFA". The window looks up the own base when it is
    // constructed, so Overwriting is already true and the notice is visible before any click.
    Copy again(c, "cheat", kTabelleCheat);
    QVERIFY(again.window->Overwriting());
    QVERIFY(!again.window->AlreadyText()->isHidden());
    QCOMPARE(again.window->AlreadyText()->text(),
             QStringLiteral("Title is already available in the DataBase!! Overwrite it??? "));
    QCOMPARE(again.Grid(), QStringList{title + QStringLiteral("|PC")});
    again.window->CopyButton()->click();
    // Storing the overwrite hides the "already" notice again.
    QVERIFY(again.window->AlreadyText()->isHidden());
    QCOMPARE(own->RowCount(), own_before + 1);
    const std::vector<int> after = RowsTitled(*own, title);
    QCOMPARE(after.size(), size_t{1});
    // The row count is unchanged and the ID is the same, so the row was updated in place rather
    // than deleted and inserted.
    QCOMPARE(own->Value(after[0], "ID").toInt(), id);
    QCOMPARE(own->Value(after[0], "Text").toString(), QStringLiteral("IDKFA"));
  }

  void WalkthroughKeepsTheOwnRating() {
    SmallCatalogue c(20);
    const QString title = QStringLiteral("Walk Over Rated");
    PrepareEntry(c, "walk", title, {{"Text", QStringLiteral("go north")}, {"rate", 1}});
    // The own row has rate 3 and the walk entry has rate 1, so the stored rate shows which side an
    // overwrite keeps.
    const int id = AddOwn(c, title, QStringLiteral("Walk"), 3);
    Copy copy(c, "walk", kTabelleWalk);
    QVERIFY(copy.window->Overwriting());
    copy.window->CopyButton()->click();
    QCOMPARE(copy.window->Progress()->value(), 100);
    auto own = c.Rows("own");
    QVERIFY(own->Locate(id));
    // An overwrite keeps the own row's rate 3 and Devel, but replaces Text and Art from the
    // source. A new row, as in the first slot, took its rate from the source instead.
    QCOMPARE(own->FieldValue("rate").toInt(), 3);
    QCOMPARE(own->FieldValue("Devel").toString(), QStringLiteral("Own Developer"));
    QCOMPARE(own->FieldValue("Text").toString(), QStringLiteral("go north"));
    QCOMPARE(own->FieldValue("Art").toString(), QStringLiteral("Walkthrough"));
  }

  // An own favourite that is overwritten is no favourite any more, in the entry and in the
  // favourites table alike.
  void OverwritingAFavouriteTakesItOffTheFavourites() {
    SmallCatalogue c(20);
    const QString title = QStringLiteral("Favourite Overwritten");
    PrepareEntry(c, "walk", title, {{"Text", QStringLiteral("go west")}});
    const int id = AddOwn(c, title, QStringLiteral("Walk"));
    auto own = c.Rows("own");
    QVERIFY(own->Locate(id));
    // Marks the own row as a favourite in the row itself.
    own->Edit();
    own->SetFieldValue("favorit", 1);
    own->Post();
    auto favourites = c.Rows("favorito");
    // The favourite row is keyed by the own row's ID, which LocateBy checks at the end.
    favourites->Insert();
    favourites->SetFieldValue("ID", id);
    favourites->SetFieldValue("Titel", title);
    favourites->Post();
    Copy copy(c, "walk", kTabelleWalk);
    // The favourites table is handed to the window before the click; without it the window has no
    // table from which to delete the matching row.
    copy.window->SetOwnFavourites(favourites);
    QVERIFY(copy.window->Overwriting());
    copy.window->CopyButton()->click();
    QVERIFY(own->Locate(id));
    QCOMPARE(own->FieldValue("favorit").toInt(), 0);
    // LocateBy fails, so the favourite row with this ID was deleted and not just unmarked.
    QVERIFY(!favourites->LocateBy("ID", id));
  }

  // Whether the copy overwrites depends on the system of the first own row with this exact title
  // (in row order), compared with the source entry's system "Wii".
  void IdentityIsTitleThenSystemOfTheFirstRow() {
    struct Case {
      const char* name;
      QStringList own_systems;  // own rows of the title, in the order added
      bool overwrite;
    };
    const Case cases[] = {
        {"other system", {QStringLiteral("XBox")}, false},
        {"same system", {QStringLiteral("Wii")}, true},
        {"same system behind another", {QStringLiteral("XBox"), QStringLiteral("Wii")}, false},
    };
    // Each case gets a fresh catalogue, so own rows from an earlier case never match.
    for (const Case& k : cases) {
      // Labels the test output with the case name, so a failing QCOMPARE can be traced to its
      // case.
      qInfo("%s", k.name);
      SmallCatalogue c(20);
      const QString title = QStringLiteral("Console Twin");
      // The konsole entry has system "Wii" and art "Tip". "Tip" marks the copied row among the own
      // rows counted below.
      PrepareEntry(c, "konsole", title,
                   {{"System", QStringLiteral("Wii")}, {"art", QStringLiteral("Tip")}});
      for (const QString& system : k.own_systems) AddOwn(c, title, system);
      // The systems in title order as the case lists them (rows of one title keep the
      // engine's order among themselves).
      {
        // The rows are rewritten in position order, so the first titled row holds own_systems[0]
        // whatever order the engine gave the inserted rows.
        auto own = c.Rows("own");
        const std::vector<int> rows = RowsTitled(*own, title);
        for (size_t i = 0; i < rows.size(); ++i) {
          own->MoveToRow(rows[i]);
          own->Edit();
          own->SetFieldValue("System", k.own_systems[static_cast<qsizetype>(i)]);
          own->Post();
        }
        QCOMPARE(own->Value(RowsTitled(*own, title)[0], "System").toString(), k.own_systems[0]);
      }
      // Letter case counts: this one is no match.
      AddOwn(c, title.toUpper(), QStringLiteral("Wii"));
      // Built after the upper-case twin, which must not count as a row of the title.
      Copy copy(c, "konsole", kTabelleKonsole);
      // "same system behind another" has a Wii row, but its first row is XBox, so the window
      // inserts instead of overwriting.
      QCOMPARE(copy.window->Overwriting(), k.overwrite);
      copy.window->CopyButton()->click();
      // The rows of the title plus one when a new row is inserted. For example, the third case has
      // 2 rows and no overwrite, so 2 + 1 = 3. The upper-case row counts neither here nor in the
      // grid.
      const qsizetype expected = k.own_systems.size() + (k.overwrite ? 0 : 1);
      QCOMPARE(copy.Grid().size(), expected);
      auto own = c.Rows("own");
      int wii = 0, copied = 0;
      for (int r : RowsTitled(*own, title)) {
        wii += own->Value(r, "System").toString() == QLatin1String("Wii");
        copied += own->Value(r, "Art").toString() == QLatin1String("Tip");
      }
      // Exactly one row carries "Tip", whether it was inserted or overwritten. The rows from
      // AddOwn have no Art.
      QCOMPARE(copied, 1);
      QCOMPARE(static_cast<qsizetype>(RowsTitled(*own, title).size()), expected);
      // Wii rows: first case 0 + 1 = 1, second case 1 + 0 = 1, third case 1 + 1 = 2.
      QCOMPARE(wii, k.own_systems.count(QStringLiteral("Wii")) + (k.overwrite ? 0 : 1));
    }
  }

  void CopyTwiceInOneWindowCopiesOnce() {
    SmallCatalogue c(20);
    const QString title = QStringLiteral("Pressed Twice");
    PrepareEntry(c, "cheat", title);
    const int before = c.Rows("own")->RowCount();
    Copy copy(c, "cheat", kTabelleCheat);
    // Calls the command directly, bypassing the button, which is disabled after the first copy.
    copy.window->CopyClick();
    copy.window->CopyClick();  // the button is disabled; the command itself only lists again
    QCOMPARE(c.Rows("own")->RowCount(), before + 1);
    QCOMPARE(copy.Grid().size(), 1);
    // Each CopyClick calls the list-change callback, although only the first one inserts a row.
    QCOMPARE(copy.list_changes, 2);
  }

  void FailedPostShowsTheMessageAndDropsTheRow() {
    SmallCatalogue c(20);
    PrepareEntry(c, "cheat", QStringLiteral("Never Stored"));
    const int before = c.Rows("own")->RowCount();
    // Forwards every call to the real own rows, so the row count read through c.Rows("own") shows
    // whether anything was stored.
    auto own = std::make_shared<FailingPost>(c.Rows("own"));
    // Built without the Copy helper and with an empty list-change callback, which the window must
    // accept.
    Tcopyownb window(CopySourceOf(*c.Rows("cheat"), kTabelleCheat), own, c.services, {});
    window.CopyButton()->click();
    // The exception's text reaches services.errors unchanged, and it is the only error.
    QCOMPARE(c.services.errors, QStringList{QStringLiteral("Disk full")});
    // Not editing: after the failed post the window cancelled the pending insert.
    QVERIFY(!own->Editing());
    // Copy stays enabled so that the copy can be tried again, and the success text stays hidden.
    QVERIFY(window.CopyButton()->isEnabled());
    QVERIFY(window.SuccessText()->isHidden());
    // The catalogue holds no new row after the cancelled insert.
    QCOMPARE(c.Rows("own")->RowCount(), before);
  }

  void InfoShowsItsText() {
    SmallCatalogue c(20);
    Copy copy(c, "cheat", kTabelleCheat);
    QString shown;
    // The modal hook receives each dialog the window opens, and keeps the text of a TTextWindow.
    c.services.on_modal = [&shown](QDialog& dialog) {
      if (auto* text = qobject_cast<TTextWindow*>(&dialog)) shown = text->TextView()->toPlainText();
    };
    copy.window->InfoClick();
    // The shown text equals the static InfoText, which mentions overwriting.
    QCOMPARE(shown, Tcopyownb::InfoText());
    QVERIFY(shown.contains(QStringLiteral("overwrite")));
  }

  // Opens a PC cheat entry in the editor, copies it through the editor's Copy button and, if the
  // entry's flag allows it, opens the online lookup.
  void EditorButtonsOpenTheWindows() {
    SmallProgram program(20);
    program.SelectRow(ViewCode::PcCheats, 0);
    const QString title = program.ListValue(ViewCode::PcCheats, 0, "Titel").toString();
    // A nonzero flag is what enables the online lookup button, as checked below.
    const int flag = program.ListValue(ViewCode::PcCheats, 0, "flag").toInt();
    QStringList inner;
    int own_before = program.Rows("own")->RowCount();
    // The outer hook only handles the entry editor, and ignores every other dialog.
    program.on_modal = [&](QDialog& dialog) {
      auto* editor = qobject_cast<TEntryEditor*>(&dialog);
      if (editor == nullptr) return;
      QVERIFY(editor->Button(QStringLiteral("Copy"))->isEnabled());
      // The inner hook is installed only while the editor is open, so it records just the windows
      // opened from the editor's buttons.
      program.services.on_modal = [&](QDialog& window) {
        inner << window.objectName();
        if (auto* copy = qobject_cast<Tcopyownb*>(&window)) {
          QCOMPARE(copy->TitleBox()->text(), title);
          copy->CopyButton()->click();
        }
      };
      editor->Button(QStringLiteral("Copy"))->click();
      auto* lookup =
          editor->OnlineLookupBox()->findChild<QPushButton*>(QStringLiteral("OnlineLookupButton"));
      QCOMPARE(lookup->isEnabled(), flag != 0);
      if (lookup->isEnabled()) lookup->click();
      // Removes the inner hook before this lambda returns, because it captures `title` and `inner`
      // by reference.
      program.services.on_modal = nullptr;
    };
    // OpenEntry runs the editor modally. Both hooks run inside this call, so `inner` is complete
    // when it returns.
    program.form->OpenEntry(ViewCode::PcCheats);
    QStringList expected{QStringLiteral("Tcopyownb")};
    // The lookup window is expected only when the button was enabled.
    if (flag != 0) expected << QStringLiteral("Tonline");
    QCOMPARE(inner, expected);
    QCOMPARE(program.Rows("own")->RowCount(), own_before + 1);
    // The main window's own-base list grows too, so the list was refreshed after the copy from the
    // editor.
    QCOMPARE(program.ListCount(ViewCode::OwnBase), own_before + 1);
  }
};

// Creates the application object and runs every private slot in order.
QTEST_MAIN(CopyOwnBaseTest)
#include "copy_own_base_qtest.moc"
