// The add dialogs on a small generated catalogue: OK's checks and what a new row holds in each
// catalogue, the console dialog's pre-selected system, the file search over a folder tree,
// files loaded into the text, and the add command of the main window.
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/edit/add_title_dialog.h"
#include "app/edit/entry_commands.h"
#include "app/edit/file_search.h"
#include "app/message_box.h"
#include "app/text/rtf_text.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

constexpr ViewCode kCatalogueViews[] = {ViewCode::PcCheats, ViewCode::PcWalkthrough,
                                        ViewCode::Console, ViewCode::OwnBase};

// Looks up the add variant of the view and hands the dialog the rows of that variant's entry
// table, so the dialog and the test's row counts work on the same table; by default the platform
// filter is empty and the file tree starts in the temp folder.
std::unique_ptr<TAddTitleDialog> MakeDialog(SmallCatalogue& c, ViewCode view,
                                            const QString& platform = {},
                                            const QString& start = QDir::tempPath()) {
  const TAddVariant* variant = AddVariantOfView(view);
  return MakeAddDialog(view, c.Rows(variant->EntryTable), c.services, start, platform);
}

// Creates the missing parent folders first, so nested names such as "sub/deep/d.txt" can be
// written; true only when the file opened and every byte was written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads the full path kept in each item's Qt::UserRole data, not the shown text, because the shown
// text holds only a file name.
QStringList FileListPaths(const TAddTitleDialog& dialog) {
  QStringList paths;
  for (int i = 0; i < dialog.FileList()->count(); ++i)
    paths << dialog.FileList()->item(i)->data(Qt::UserRole).toString();
  return paths;
}

}  // namespace

class AddTitleDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Set before the first test runs, so every dialog and main window built later sees the value 0.
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  // OK stops at the first missing input with its message; nothing is added and the dialog
  // stays open with what was typed.
  void okWithMissingInputAddsNothing() {
    SmallCatalogue c;
    // A null kind or system leaves the box at the dialog's start value; an empty kind clears the
    // selection.
    struct Case {
      ViewCode view;
      const char* title;
      const char* kind;  // nullptr: leave the dialog's start value
      const char* system;
      const char* message;
    };
    // The order of checks shows in the cases: a missing title wins even when kind and system are
    // set, then the game type, then the system; each expected message is compared exactly, leading
    // blank included.
    const Case cases[] = {
        {ViewCode::PcCheats, "", nullptr, nullptr, " No Cheat Title!"},
        {ViewCode::PcWalkthrough, "", nullptr, nullptr, " No Walktrough Title!"},
        {ViewCode::Console, "", "Cheat", "Wii", " No Cheat Title!"},
        {ViewCode::OwnBase, "", "Cheat", "Wii", " No Cheat Title!"},
        {ViewCode::Console, "Halo", "", "Wii", " Choose Game Type!"},
        {ViewCode::OwnBase, "Halo", nullptr, "Wii", " Choose Game Type!"},  // starts empty
        {ViewCode::Console, "Halo", "Tip", nullptr, " Choose Game System!"},
        {ViewCode::OwnBase, "Halo", "Tip", "", " Choose Game System!"},
    };
    for (const Case& k : cases) {
      auto dialog = MakeDialog(c, k.view);
      // The table is taken from the dialog's own variant, so the row count before and after refers
      // to the table OK would write to.
      const std::string_view table = dialog->Variant().EntryTable;
      const int before = c.Rows(table)->RowCount();
      dialog->TitleBox()->setText(QLatin1String(k.title));
      if (k.kind) dialog->KindBox()->setCurrentText(QLatin1String(k.kind));
      // After the empty text, index -1 leaves the kind box with no selection at all, which is what
      // "Choose Game Type!" must react to.
      if (k.kind && !*k.kind) dialog->KindBox()->setCurrentIndex(-1);
      if (k.system) dialog->SystemBox()->setCurrentText(QLatin1String(k.system));
      // A text is typed in every case so the last check shows that a failed OK keeps the input.
      dialog->TextBox()->setPlainText(QStringLiteral("Some text"));
      dialog->OkClick();
      QCOMPARE(dialog->StatusText(), QLatin1String(k.message));
      // AddedId 0 means no row was created, and a Rejected result means OK did not accept and
      // close the dialog.
      QCOMPARE(dialog->AddedId(), 0);
      QCOMPARE(dialog->result(), int(QDialog::Rejected));
      QCOMPARE(c.Rows(table)->RowCount(), before);
      QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("Some text"));
    }
  }

  // Every field of a new row, per catalogue; fields not named stay empty.
  void newRowHoldsTheDefaults() {
    SmallCatalogue c;
    const QDate today = QDate::currentDate();
    // Days from 30 Dec 1899 to today, as a double so the QVariant compare matches a stored number;
    // for 1 Jan 1900 this gives 2.
    const double day_number = QDate(1899, 12, 30).daysTo(today);
    // A null QVariant stands for a field the new row leaves empty.
    const QVariant none;
    const QVariant no = QStringLiteral("No");
    struct Case {
      ViewCode view;
      std::vector<std::pair<const char*, QVariant>> fields;
    };
    // Typed "\n" line breaks are stored as "\r\n"; flags start as "No", the counters wieoft,
    // favorit and rate start at 0.
    const std::vector<std::pair<const char*, QVariant>> common = {
        {"Titel", QStringLiteral("Zork Zero")},
        {"Text", QStringLiteral("Line one\r\nLine two")},
        {"ADate", today},
        {"Noteflag", no},
        {"Fileflag", no},
        {"FileFlag1", no},
        {"Graphicflag", no},
        {"wieoft", 0},
        {"favorit", 0},
        {"rate", 0},
        {"EDate", none},
        {"year", none},
        {"Devel", none}};
    // Takes the per-catalogue list by value and puts the common fields in front of it.
    auto with = [&](std::vector<std::pair<const char*, QVariant>> more) {
      more.insert(more.begin(), common.begin(), common.end());
      return more;
    };
    // Only the PC and console tables get the day number; the own table instead gets "own" set to
    // 1, and console and own rows take System and art from the boxes.
    const Case cases[] = {
        {ViewCode::PcCheats,
         with({{"AponDate", day_number}, {"flag", 0}, {"UDate", none}, {"seite", none}})},
        {ViewCode::PcWalkthrough, with({{"AponDate", day_number}, {"flag", 0}})},
        {ViewCode::Console, with({{"AponDate", day_number},
                                  {"Datum", today},
                                  {"flag", 0},
                                  {"System", QStringLiteral("Gamecube")},
                                  {"art", QStringLiteral("Hint")},
                                  {"datumup", none}})},
        {ViewCode::OwnBase, with({{"own", 1},
                                  {"System", QStringLiteral("X.Box 360")},
                                  {"art", QStringLiteral("Walkthrough")}})},
    };
    for (const Case& k : cases) {
      auto dialog = MakeDialog(c, k.view);
      dialog->TitleBox()->setText(QStringLiteral("Zork Zero"));
      dialog->TextBox()->setPlainText(QStringLiteral("Line one\nLine two"));
      // Only the console and own dialogs have a kind box; where it exists the system box is used
      // as well.
      if (dialog->KindBox()) {
        const bool own = k.view == ViewCode::OwnBase;
        // The own dialog gets different values than the console one, so a value taken from the
        // wrong box or catalogue would show.
        dialog->KindBox()->setCurrentText(own ? QStringLiteral("Walkthrough")
                                              : QStringLiteral("Hint"));
        dialog->SystemBox()->setCurrentText(own ? QStringLiteral("X.Box 360")
                                                : QStringLiteral("Gamecube"));
      }
      const int before = c.Rows(dialog->Variant().EntryTable)->RowCount();
      dialog->OkClick();
      QCOMPARE(dialog->result(), int(QDialog::Accepted));
      QVERIFY(dialog->AddedId() > 0);
      auto rows = c.Rows(dialog->Variant().EntryTable);
      QCOMPARE(rows->RowCount(), before + 1);
      // Locate moves the cursor to the new row, so the FieldValue reads below come from it.
      QVERIFY(rows->Locate(dialog->AddedId()));
      for (const auto& [field, value] : k.fields) {
        // On a mismatch the message names the table, the field and the value actually stored.
        QVERIFY2(rows->FieldValue(field) == value,
                 qPrintable(QStringLiteral("%1 %2: %3")
                                .arg(dialog->Variant().EntryTable.data(), field,
                                     rows->FieldValue(field).toString())));
      }
    }
    // The own table has no day number at all.
    QVERIFY(c.datasets->Table("own")->FindField("AponDate") == nullptr);
  }

  void emptyTextAddsAnEntryWithEmptyText() {
    SmallCatalogue c;
    // Each view gets the same platform filter; only console and own dialogs also have kind and
    // system set, so OK passes its checks with the text left empty.
    for (const ViewCode view : kCatalogueViews) {
      auto dialog = MakeDialog(c, view, QStringLiteral("Wii"));
      dialog->TitleBox()->setText(QStringLiteral("Empty Body"));
      if (dialog->SystemBox()) {
        dialog->KindBox()->setCurrentText(QStringLiteral("Cheat"));
        dialog->SystemBox()->setCurrentText(QStringLiteral("Wii"));
      }
      dialog->OkClick();
      QVERIFY(dialog->AddedId() > 0);
      auto rows = c.Rows(dialog->Variant().EntryTable);
      QVERIFY(rows->Locate(dialog->AddedId()));
      QCOMPARE(rows->FieldValue("Titel").toString(), QStringLiteral("Empty Body"));
      QVERIFY(rows->FieldValue("Text").toString().isEmpty());
    }
  }

  // Only the names of the filter's list are taken over; other values leave the list empty.
  void consoleDialogPreselectsThePlatformFilter() {
    SmallCatalogue c;
    // Pairs of platform filter and expected pre-selection: the filter is taken over only when it
    // matches a name of the list exactly, so the lower-case spelling, unknown names, "All Systems"
    // and an empty filter all leave the box empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Sony PSP", "Sony PSP"}, {"XBox 360", "XBox 360"}, {"iPhone", "iPhone"}, {"Wii U", ""},
        {"Playstation 4", ""},    {"All Systems", ""},      {"sony psp", ""},     {"", ""}};
    for (const auto& [filter, selected] : cases) {
      auto dialog = MakeDialog(c, ViewCode::Console, QLatin1String(filter));
      QCOMPARE(dialog->SystemBox()->currentText(), QLatin1String(selected));
      // The kind box starts on "Cheat" whatever the filter is.
      QCOMPARE(dialog->KindBox()->currentText(), QStringLiteral("Cheat"));
    }
    // The own dialog never pre-selects, and starts without a game type.
    auto own = MakeAddDialog(ViewCode::OwnBase, c.Rows("own"), c.services, QDir::tempPath(),
                             QStringLiteral("Sony PSP"));
    QCOMPARE(own->SystemBox()->currentText(), QString());
    QCOMPARE(own->KindBox()->currentText(), QString());
  }

  // From the root the tree moves to the home folder, but only when home is set, exists and is not
  // the root itself; a start folder other than the root is always kept.
  void treeStartsInHomeWhenStartedFromTheRoot() {
    QTemporaryDir home;
    // A path inside the temp folder that is never created, so the home folder does not exist.
    const QString missing = home.filePath(QStringLiteral("gone"));
    const struct {
      QString current, home, expected;
    } cases[] = {
        {QStringLiteral("/"), home.path(), home.path()},
        {QStringLiteral("/"), QString(), QStringLiteral("/")},
        {QStringLiteral("/"), missing, QStringLiteral("/")},
        {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {QDir::tempPath(), home.path(), QDir::tempPath()},
    };
    for (const auto& k : cases) QCOMPARE(AddDialogStartDirectory(k.current, k.home), k.expected);
  }

  // "Start" over a tree: every *.txt below the chosen folder, none under a name starting
  // with ".", no endless walk round a link loop; the count in the message.
  void searchFindsFilesBelowTheChosenFolder() {
    SmallCatalogue c;
    QTemporaryDir tree;
    const QString root = tree.path();
    // Expected hits: a.txt, B.TXT (the mask ignores case), sub/c.txt, sub/deep/d.txt and the
    // linked sub/h.txt; .hidden/e.txt and sub/.f.txt are left out by their dot names, notes.doc
    // and sub/g.rtf by the mask.
    for (const char* name : {"a.txt", "B.TXT", "notes.doc", "sub/c.txt", "sub/deep/d.txt",
                             ".hidden/e.txt", "sub/.f.txt", "sub/g.rtf"}) {
      QVERIFY(WriteBytes(root + QLatin1Char('/') + QLatin1String(name), "x"));
    }
    // sub/loop points back to the root, so a walk that followed folder links would go round
    // forever.
    QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));  // back up the tree
    // A link to a file counts as a file of its own, so sub/h.txt is among the hits.
    QVERIFY(QFile::link(root + QStringLiteral("/a.txt"), root + QStringLiteral("/sub/h.txt")));
    QStringList messages;
    // Collects the text of every message box shown while the hook lives, instead of showing it.
    ScopedMessageHook hook([&](const QString& text) { messages << text; });

    auto dialog = MakeDialog(c, ViewCode::PcCheats, {}, root);
    QCOMPARE(dialog->ChosenDirectory(), root);
    // The folder's own files of the mask are listed by name.
    QStringList names;
    for (int i = 0; i < dialog->FileList()->count(); ++i)
      names << dialog->FileList()->item(i)->text();
    QCOMPARE(names, QStringList({"a.txt", "B.TXT", "notes.doc"}));

    QCOMPARE(dialog->SearchMask()->text(), QStringLiteral("*.txt"));
    dialog->StartSearch();
    // The search runs in the background: it is still running right after StartSearch, and QTRY
    // keeps processing events for up to 10 s until it has finished.
    QVERIFY(dialog->Search().Running());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->Search().Running(), 10000);
    // Exactly one message, the count followed by a trailing blank.
    QCOMPARE(messages, QStringList({"5 File(s) found! "}));
    const QStringList found = FileListPaths(*dialog);
    const QStringList expected = {"a.txt", "B.TXT", "sub/c.txt", "sub/deep/d.txt", "sub/h.txt"};
    std::set<QString> expected_paths;
    for (const QString& e : expected) expected_paths.insert(root + QLatin1Char('/') + e);
    // sub/loop/... is the tree again through the link: it must not be walked.
    QCOMPARE(std::set<QString>(found.begin(), found.end()), expected_paths);
    QCOMPARE(found.size(), 5);

    // Several patterns at once.
    messages.clear();
    // Patterns are split at ";" with blanks around them ignored: notes.doc and sub/g.rtf make the
    // 2.
    dialog->SearchMask()->setText(QStringLiteral("*.doc; *.rtf"));
    dialog->StartSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->Search().Running(), 10000);
    QCOMPARE(messages, QStringList({"2 File(s) found! "}));
  }

  // Escape during a search stops it and leaves the dialog open; without a search it closes.
  void escapeStopsASearch() {
    SmallCatalogue c;
    QTemporaryDir tree;
    // Thirty folders give the search enough to walk that it is still running when Escape arrives.
    for (int i = 0; i < 30; ++i)
      QVERIFY(WriteBytes(tree.filePath(QStringLiteral("d%1/x.txt").arg(i)), "x"));
    QStringList messages;
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    auto dialog = MakeDialog(c, ViewCode::Console, {}, tree.path());
    // The dialog must be shown and exposed for the key click to reach it.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->StartSearch();
    // Start stays disabled while a search runs.
    QVERIFY(!dialog->StartButton()->isEnabled());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->Search().Running());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->StartButton()->isEnabled());
    QVERIFY(dialog->StatusText().startsWith(QStringLiteral(" Search stopped: ")));
    // A stopped search reports only in the status line, with no message box.
    QVERIFY(messages.isEmpty());
    // With no search running the same key closes the dialog.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
  }

  // A click on a file replaces the text with the file's; a file that is no text, too large
  // or unreadable shows an error and the text stays.
  void filesLoadAsPlainText() {
    SmallCatalogue c;
    QTemporaryDir dir;
    // Bytes that are not valid UTF-8, to show how such a file is read.
    const QByteArray latin1 = "Caf\xe9 \x80 5\r\nLevel 2";
    struct Case {
      const char* name;
      QByteArray bytes;
      // The empty-file case uses an empty but not null string, so it expects success with an empty
      // text; only a null text marks an error.
      QString text;  // empty: an error is expected
    };
    // "\r\n" in a file turns into "\n" in the box; the RTF file made by TextToRtf comes back as
    // its plain text.
    const Case cases[] = {
        {"plain.txt", "God mode: IDDQD\r\nAmmo: IDKFA",
         QStringLiteral("God mode: IDDQD\nAmmo: IDKFA")},
        {"utf8.txt", "\xef\xbb\xbf\xc3\xa9t\xc3\xa9\n", QStringLiteral("\u00e9t\u00e9\n")},
        {"ansi.txt", latin1, QStringLiteral("Caf\u00e9 \u20ac 5\nLevel 2")},
        {"walk.rtf", QByteArray::fromStdString(TextToRtf("Step 1\nStep 2")),
         QStringLiteral("Step 1\nStep 2")},
        {"old.doc", QByteArray("\xd0\xcf\x11\xe0\0\0\0\0text", 12), {}},
        {"empty.txt", "", QStringLiteral("")},
    };
    auto dialog = MakeDialog(c, ViewCode::PcCheats, {}, dir.path());
    for (const Case& k : cases) {
      const QString path = dir.filePath(QLatin1String(k.name));
      QVERIFY(WriteBytes(path, k.bytes));
      dialog->TextBox()->setPlainText(QStringLiteral("before"));
      // Errors are cleared per case, so a count of 1 belongs to this load alone.
      c.services.errors.clear();
      dialog->LoadFile(path);
      if (k.text.isNull()) {
        QCOMPARE(c.services.errors.size(), 1);
        QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("before"));
      } else {
        QVERIFY2(c.services.errors.isEmpty(), k.name);
        QCOMPARE(dialog->TextBox()->toPlainText(), k.text);
      }
    }
    // Over 16 MB (a sparse file costs no disk), and a file that is not there.
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    {
      QFile file(big);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Resizing an empty file to one byte over kMaxTextFileBytes makes it too large to load
      // without writing its content.
      QVERIFY(file.resize(kMaxTextFileBytes + 1));
    }
    for (const QString& path : {big, dir.filePath(QStringLiteral("missing.txt"))}) {
      c.services.errors.clear();
      dialog->TextBox()->setPlainText(QStringLiteral("kept"));
      dialog->LoadFile(path);
      QCOMPARE(c.services.errors.size(), 1);
      // The error message names the file with the platform's native separators.
      QVERIFY(c.services.errors.front().contains(QDir::toNativeSeparators(path)));
      QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("kept"));
    }
    // Exactly 16 MB is still read (blanks are text).
    QVERIFY(WriteBytes(big, QByteArray(kMaxTextFileBytes, ' ')));
    c.services.errors.clear();
    dialog->LoadFile(big);
    QVERIFY(c.services.errors.isEmpty());
    QCOMPARE(dialog->TextBox()->toPlainText().size(), kMaxTextFileBytes);

    // The click in the file list does the same.
    dialog->ShowDirectory(dir.path());
    const QList<QListWidgetItem*> items =
        dialog->FileList()->findItems(QStringLiteral("plain.txt"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    const QRect rect = dialog->FileList()->visualItemRect(items.front());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->Pages()->setCurrentIndex(1);
    // A left click at the centre of the item on the list's viewport loads the file like LoadFile.
    QTest::mouseClick(dialog->FileList()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("God mode: IDDQD\nAmmo: IDKFA"));
  }

  // The main window's add command: the page's dialog, then the list on the new entry.
  void addCommandSelectsTheNewEntry() {
    SmallProgram p;
    struct Case {
      ViewCode view;
      const char* dialog;
      const char* caption;
    };
    const Case cases[] = {{ViewCode::PcCheats, "Taddnewtitl", "Add a new PC-Cheat"},
                          {ViewCode::PcWalkthrough, "Taddnewtitl", "Add a new PC-Walkthrough"},
                          {ViewCode::Console, "Taddkonsole", "Add a new Console Cheat"},
                          {ViewCode::OwnBase, "Taddown", "Add a new OWN Cheat"}};
    for (const Case& k : cases) {
      // The list is set on row 1 first, so a cursor that moves to the new entry shows.
      p.SelectRow(k.view, 1);
      const int before = p.ListCount(k.view);
      QString caption;
      // Called when the main window shows its modal add dialog: the title is typed, and for
      // dialogs with boxes a kind and a system are chosen, then OK is clicked.
      p.on_modal = [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        auto& add = static_cast<TAddTitleDialog&>(dialog);
        add.TitleBox()->setText(QStringLiteral("AAAA First Title"));
        if (add.SystemBox()) {
          add.KindBox()->setCurrentText(QStringLiteral("Tip"));
          add.SystemBox()->setCurrentText(QStringLiteral("Sega"));
        }
        add.OkClick();
      };
      // A stale status text shows that the add clears all three status panels.
      p.form->StatusPanels[1]->setText(QStringLiteral("stale"));
      p.form->AddButton->trigger();
      // The program records the object name of each modal window it shows; each catalogue has its
      // own dialog name.
      QCOMPARE(p.services.modal_windows.back(), QLatin1String(k.dialog));
      QCOMPARE(caption, QLatin1String(k.caption));
      QCOMPARE(p.ListCount(k.view), before + 1);
      // After the add the current row of the list is the new entry.
      QCOMPARE(p.ListValue(k.view, p.CurrentRow(k.view), "Titel").toString(),
               QStringLiteral("AAAA First Title"));
      QCOMPARE(p.Panels(), QStringList({"", "", ""}));
    }
    // Cancel adds nothing and leaves the list where it was.
    p.SelectRow(ViewCode::PcCheats, 3);
    const int before = p.ListCount(ViewCode::PcCheats);
    p.on_modal = [](QDialog& dialog) { static_cast<TAddTitleDialog&>(dialog).CancelClick(); };
    // The popup menu's add command takes the same path as the button.
    p.form->PopupAdd->trigger();
    QCOMPARE(p.ListCount(ViewCode::PcCheats), before);
    // After Cancel the cursor is still on the row chosen before.
    QCOMPARE(p.CurrentRow(ViewCode::PcCheats), 3);
  }

  // The console dialog opened from the main window reads the page's platform filter.
  void consoleDialogFromTheMainWindowReadsTheFilter() {
    SmallProgram p;
    p.ShowPage(ViewCode::Console);
    p.form->ChoosePlatform(QStringLiteral("Sony PSP"));
    // Starts with a text no system has, so a dialog that never opened fails the compare.
    QString selected = QStringLiteral("(not opened)");
    p.on_modal = [&](QDialog& dialog) {
      selected = static_cast<TAddTitleDialog&>(dialog).SystemBox()->currentText();
    };
    p.form->AddButton->trigger();
    QCOMPARE(selected, QStringLiteral("Sony PSP"));
  }
};

QTEST_MAIN(AddTitleDialogTest)
#include "add_title_dialog_qtest.moc"
