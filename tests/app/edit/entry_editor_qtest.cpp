// The entry editors on a small generated catalogue database: what OK, Cancel and the close
// step store, the favourites, flags, web links, picture and files, the body commands, and an
// edited entry read back after the program's tables were closed and opened again.
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/edit/entry_editor.h"
#include "app/edit/entry_tables.h"
#include "app/edit/picture_window.h"
#include "app/edit/rate_dialog.h"
#include "app/edit/rating_stars.h"
#include "app/edit/stats_window.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/message_box.h"
#include "app/text/rtf_text.h"
#include "engine/table/easy_table.h"
#include "tests/app/recording_services.h"

using namespace hv;

namespace {

// Returns the temporary directory's path with a trailing slash, which is the form that
// RunOpenSequence, TForm1 and Path take as the program's directory; file names are appended
// straight to it.
QString ExeDir(const QTemporaryDir& dir) {
  return dir.path() + QLatin1Char('/');
}

// Reads the whole file. A file that cannot be opened gives an empty array, so a comparison against
// expected bytes fails instead of stopping the test.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Writes `bytes` under `name` in `dir` and returns the full path. It returns an empty string when
// the file cannot be opened or fewer bytes were written than given.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

// Bytes with zeros and every byte value, `size` long.
QByteArray BinaryBytes(int size, int seed) {
  // Byte i is (i * 7 + seed) mod 256. Because 7 and 256 share no factor, every 256 consecutive
  // bytes hold each value exactly once, zero included. For example, seed 3 starts 3, 10, 17, and
  // different seeds give different contents.
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 256);
  return bytes;
}

// An RGB32 image of one colour is encoded as PNG into memory. Tests later read the width and
// height back from the editor's pixmap, so a 20x10 picture is told apart from a 300x200 one.
QByteArray PngBytes(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The catalogue database with its tables open, as the program opens them.
struct Catalogue {
  // Declared before `datasets`, so it is destroyed after it: members go in reverse order, so the
  // tables are closed before the directory and the database file in it are removed.
  QTemporaryDir dir;
  std::unique_ptr<CatalogueDatasets> datasets;
  // Every editor made by Edit shares this. Tests fill file_answers, question_answers and on_modal
  // before a click, then read questions, errors, file_dialogs, modal_windows, addresses and beeps
  // afterwards.
  RecordingServices services;
  TCatalogueSummary summary;

  // CreateCatalogue first writes the database file at Path with `entries` generated rows and seed
  // 5. Open then reads it the way the program does.
  explicit Catalogue(int entries = 100) {
    TCatalogueContentOptions content;
    content.Entries = entries;
    content.Seed = 5;
    summary = CreateCatalogue(Path().toStdString(), content);
    Open();
  }
  QString Path() const { return ExeDir(dir) + QString::fromLatin1(kDatabaseFileName); }
  // If the open sequence fails, QVERIFY returns from Open only and records the failure; the
  // calling test keeps running. The progress callback ignores every message.
  void Open() {
    datasets = std::make_unique<CatalogueDatasets>();
    QVERIFY(RunOpenSequence(*datasets, ExeDir(dir), [](const QString&) {}));
  }
  // The old datasets are destroyed before the same file is opened again, so everything read
  // afterwards comes from the file rather than from tables that were already open.
  void Reopen() {
    datasets.reset();
    Open();
  }
  // The caller must name a table the datasets opened, since the pointer is dereferenced without a
  // check.
  TEasyTable& Table(std::string_view name) { return *datasets->Table(name); }

  // The `ID` of the entry at position `row` of a catalogue table (counted round for a
  // short table).
  int IdAt(std::string_view table, int row) {
    // The row wraps with modulo, so row 4 on a 3-row table gives row 1. An empty table gives 0,
    // which Edit then fails to locate.
    DatasetRowSource rows(Table(table));
    return rows.RowCount() == 0 ? 0 : rows.Value(row % rows.RowCount(), "ID").toInt();
  }
  // The `ID` of the first entry of `table` that `wanted` accepts; 0 when none does.
  int FindEntry(std::string_view table, const std::function<bool(int id)>& wanted) {
    // The row count is taken once before the loop. `wanted` usually calls Entry or Details, which
    // move the cursor of this same table, and each row's ID is read from a new row source.
    const int count = DatasetRowSource(Table(table)).RowCount();
    for (int row = 0; row < count; ++row) {
      const int id = DatasetRowSource(Table(table)).Value(row, "ID").toInt();
      if (wanted(id)) return id;
    }
    return 0;
  }
  // A field of entry `id` (the table's cursor moves there).
  QVariant Entry(std::string_view table, int id, std::string_view field) {
    DatasetRowSource rows(Table(table));
    // A missing entry gives a string naming the id, for example "(no entry 7)", not a null value.
    // A comparison against the expected field then shows which entry was absent.
    if (!rows.Locate(id)) return QStringLiteral("(no entry %1)").arg(id);
    return rows.FieldValue(field);
  }
  // Locate, Edit, set, Post. A missing id fails the calling test through QVERIFY, but only
  // SetEntry itself returns early.
  void SetEntry(std::string_view table, int id, std::string_view field, const QVariant& value) {
    DatasetRowSource rows(Table(table));
    QVERIFY(rows.Locate(id));
    rows.Edit();
    rows.SetFieldValue(field, value);
    rows.Post();
  }
  // Every field of entry `id`, for comparing before and after.
  QVariantMap Row(std::string_view table, int id) {
    // One key per field of the catalogue schema, each read through Entry and so re-locating the
    // entry every time. Equality of two such maps compares every stored field before and after an
    // action.
    QVariantMap row;
    for (const TCatalogueField& f : FindCatalogueTable(table)->Fields)
      row.insert(QString::fromLatin1(f.Name.data(), f.Name.size()), Entry(table, id, f.Name));
    return row;
  }
  // The rows of a detail table of entry `id`: one map of `fields` per row.
  std::vector<QVariantMap> Details(std::string_view entry_table, std::string_view detail, int id,
                                   std::initializer_list<const char*> fields) {
    std::vector<QVariantMap> rows;
    // This relies on the detail table following the entry table's cursor: after locating `id`,
    // every row of `detail` belongs to that entry. An absent id gives an empty list.
    if (!DatasetRowSource(Table(entry_table)).Locate(id)) return rows;
    DatasetRowSource details(Table(detail));
    for (int r = 0; r < details.RowCount(); ++r) {
      QVariantMap row;
      for (const char* f : fields) row.insert(QString::fromLatin1(f), details.Value(r, f));
      rows.push_back(row);
    }
    return rows;
  }
  // Rows of a table without master whose whole-number `field` is `value`.
  int CountWhere(std::string_view table, std::string_view field, int value) {
    // Scans every row, so it only counts the whole table when the table does not follow a master.
    // That is why it is used on the favourites and gamelink tables.
    DatasetRowSource rows(Table(table));
    int count = 0;
    for (int r = 0; r < rows.RowCount(); ++r) count += rows.Value(r, field).toInt() == value;
    return count;
  }

  // Opens the editor of `tabelle` on entry `id` as the main window does.
  std::unique_ptr<TEntryEditor> Edit(int tabelle, int id, TEditorHooks hooks = {}) {
    // The variant decides the entry table and the note, file, link and favourites tables. All of
    // them must be open for Complete to hold.
    const TEditorVariant& variant = EditorVariant(tabelle);
    TEntryTables tables = EntryTablesOf(*datasets, variant);
    if (!tables.Complete()) {
      // Each table pointer is printed as 0 or 1, so the log shows which one is missing. Callers
      // then fail on the null editor.
      qWarning("tables of %d incomplete: %d %d %d %d %d", tabelle, !!tables.entry, !!tables.note,
               !!tables.files, !!tables.links, !!tables.favourites);
      return nullptr;
    }
    if (!tables.entry->Locate(id)) {
      qWarning("no entry %d in %d", id, tabelle);
      return nullptr;
    }
    // The entry row is put into edit mode before the editor takes over the tables, which it
    // receives by move together with the shared services and the hooks.
    tables.entry->Edit();
    return std::make_unique<TEntryEditor>(variant, std::move(tables), services, std::move(hooks));
  }
};

// The four catalogue codes that every per-catalogue loop runs over, one per editor variant.
const int kTabelles[] = {kTabelleCheat, kTabelleWalk, kTabelleKonsole, kTabelleOwn};

std::string_view EntryTable(int tabelle) {
  return EditorVariant(tabelle).EntryTable;
}

}  // namespace

// Each slot builds its own Catalogue in a fresh temporary directory, so no slot sees the edits of
// another. QTEST_MAIN runs the slots in the order they are declared.
class EntryEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // The environment variable is set to 0 and the default locale is fixed to English (United
  // States) before any slot runs, so anything formatted through QLocale comes out the same on
  // every machine.
  void initTestCase() {
    qputenv("HV_SPLASH_WAIT_MS", "0");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  // Open and close without changes raises `wieoft` by one and nothing else, for every editor
  // and every way of closing.
  void closingWithoutChangesCountsOneView() {
    Catalogue c;
    enum class Way { Cancel, Ok, CloseBox };
    for (const int tabelle : kTabelles) {
      for (const Way way : {Way::Cancel, Way::Ok, Way::CloseBox}) {
        const std::string_view table = EntryTable(tabelle);
        // The way's index (0, 1, 2) picks the row, so each way of closing works on a different
        // entry and one view count does not mix into the next.
        const int id = c.IdAt(table, static_cast<int>(way));
        const QVariantMap before = c.Row(table, id);
        {
          auto editor = c.Edit(tabelle, id);
          QVERIFY(editor);
          switch (way) {
            case Way::Cancel:
              editor->CancelClick();
              break;
            case Way::Ok:
              editor->OkClick();
              break;
            case Way::CloseBox:
              // Showing and then closing the window goes through its close event, the close-box
              // route, instead of the OK or Cancel handlers.
              editor->show();
              editor->close();
              break;
          }
          QVERIFY(!editor->isVisible());
        }
        QVariantMap after = c.Row(table, id);
        const QString what = QStringLiteral("%1 way %2").arg(tabelle).arg(static_cast<int>(way));
        // The view count is compared as a number and then copied over from `before`, so the
        // remaining comparison checks that every other field stayed as it was.
        QVERIFY2(after.value("wieoft").toInt() == before.value("wieoft").toInt() + 1,
                 qPrintable(what));
        after["wieoft"] = before.value("wieoft");
        // The three flags are removed from both maps only for OK. Cancel and the close box must
        // leave even the flags untouched.
        if (way == Way::Ok) {
          // OK recomputes the flags from the attachments; the generated rows agree with them
          // except where an entry has files without description.
          for (const char* flag : {"Noteflag", "Graphicflag", "Fileflag"}) after.remove(flag);
          QVariantMap expected = before;
          for (const char* flag : {"Noteflag", "Graphicflag", "Fileflag"}) expected.remove(flag);
          QCOMPARE(after, expected);
        } else {
          QVERIFY2(after == before, qPrintable(what));
        }
      }
    }
  }

  // A click into the body counts as an edit: OK then sets `EDate` to today; without one it
  // stays. Cancel drops typed changes on the PC and own editors and keeps them on the
  // walkthrough and console editors (their close step posts them).
  void bodyClickAndCancelVariants() {
    Catalogue c;
    const int id = c.IdAt("cheat", 0);
    // EDate is cleared first, so a value of today afterwards can only have come from this editor's
    // OK.
    c.SetEntry("cheat", id, "EDate", QVariant());
    {
      auto editor = c.Edit(kTabelleCheat, id);
      QVERIFY(!editor->BodyModified());
      editor->show();
      // A single click at (5, 5) inside the body's viewport, with no typing, is enough to set
      // BodyModified.
      QTest::mouseClick(editor->BodyView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
      QVERIFY(editor->BodyModified());
      editor->OkClick();
    }
    QCOMPARE(c.Entry("cheat", id, "EDate").toDate(), QDate::currentDate());
    const int other = c.IdAt("cheat", 1);
    // A second entry, opened and closed with OK but never clicked, keeps its null EDate.
    c.SetEntry("cheat", other, "EDate", QVariant());
    {
      auto editor = c.Edit(kTabelleCheat, other);
      QVERIFY2(editor, qPrintable(QString::number(other)));
      editor->OkClick();
    }
    QVERIFY(c.Entry("cheat", other, "EDate").isNull());

    for (const int tabelle : kTabelles) {
      const std::string_view table = EntryTable(tabelle);
      const int entry = c.IdAt(table, 2);
      const QString title = c.Entry(table, entry, "Titel").toString();
      {
        auto editor = c.Edit(tabelle, entry);
        editor->TitleBox()->setText(title + " changed");
        editor->CancelClick();
      }
      // Only the PC cheats and own editors drop the typed title on Cancel; for the other two the
      // changed title is what gets stored.
      const bool discards = tabelle == kTabelleCheat || tabelle == kTabelleOwn;
      QCOMPARE(c.Entry(table, entry, "Titel").toString(), discards ? title : title + " changed");
    }
  }

  void ratingStarsAndDialog() {
    Catalogue c;
    const int id = c.IdAt("cheat", 0);
    // Rates 0, 3 and 5 each open a fresh editor. The last one leaves `rate` at 5, which the dialog
    // cases below start from.
    for (const int rate : {0, 3, 5}) {
      c.SetEntry("cheat", id, "rate", rate);
      auto editor = c.Edit(kTabelleCheat, id);
      QCOMPARE(editor->Stars()->VisibleStars(), rate);
      // isVisibleTo is measured against the editor, so the check works while the editor itself is
      // never shown.
      QCOMPARE(editor->Stars()->NoRatingLabel()->isVisibleTo(editor.get()), rate == 0);
      editor->CancelClick();
    }
    // "3 Star" then "Close": the editor shows 3, `rate` keeps its 5.
    {
      auto editor = c.Edit(kTabelleCheat, id);
      // The services call on_modal with the dialog when the editor runs it. The callback clicks a
      // rating and then closes or confirms the dialog.
      c.services.on_modal = [](QDialog& d) {
        auto* rate = qobject_cast<TRateDialog*>(&d);
        QVERIFY(rate);
        rate->RatingButton(3)->click();
        rate->CloseButton()->click();
      };
      editor->RateClick();
      QCOMPARE(editor->Stars()->VisibleStars(), 3);
      editor->OkClick();
    }
    // The dialog showed 3 and the editor's OK ran, yet the stored rate is still 5, because the
    // dialog was left with Close.
    QCOMPARE(c.Entry("cheat", id, "rate").toInt(), 5);
    // "4 Star" then "OK", the editor's OK stores it.
    {
      auto editor = c.Edit(kTabelleCheat, id);
      c.services.on_modal = [](QDialog& d) {
        auto* rate = qobject_cast<TRateDialog*>(&d);
        rate->RatingButton(4)->click();
        rate->OkButton()->click();
      };
      editor->RateClick();
      editor->OkClick();
    }
    // With OK in the dialog, followed by the editor's OK, the chosen 4 is stored.
    QCOMPARE(c.Entry("cheat", id, "rate").toInt(), 4);
  }

  // OK adds the favourites row once and removes it; console and own rows carry `System`.
  void favouritesOnOk() {
    Catalogue c;
    for (const int tabelle : kTabelles) {
      const TEditorVariant& v = EditorVariant(tabelle);
      const std::string_view table = v.EntryTable;
      // The entry is picked with favorit 0, and the next check requires that it has no favourites
      // row yet.
      const int id =
          c.FindEntry(table, [&](int e) { return c.Entry(table, e, "favorit").toInt() == 0; });
      QVERIFY(id > 0);
      QCOMPARE(c.CountWhere(v.FavouriteTable, "ID", id), 0);

      // Remove on an entry without a favourites row changes nothing there.
      const int rows_before = DatasetRowSource(c.Table(v.FavouriteTable)).RowCount();
      {
        auto editor = c.Edit(tabelle, id);
        editor->RemoveFavouriteClick();
        QVERIFY(!editor->FavouriteStar()->isVisibleTo(editor.get()));
        editor->OkClick();
      }
      QCOMPARE(DatasetRowSource(c.Table(v.FavouriteTable)).RowCount(), rows_before);

      // Two rounds of Add then OK must still leave exactly one favourites row for the id.
      for (int round = 0; round < 2; ++round) {
        auto editor = c.Edit(tabelle, id);
        editor->AddFavouriteClick();
        QVERIFY(editor->FavouriteStar()->isVisibleTo(editor.get()));
        editor->OkClick();
      }
      QCOMPARE(c.CountWhere(v.FavouriteTable, "ID", id), 1);
      QCOMPARE(c.Entry(table, id, "favorit").toInt(), 1);
      DatasetRowSource favourites(c.Table(v.FavouriteTable));
      QVERIFY(favourites.LocateBy("ID", id));
      QCOMPARE(favourites.FieldValue("Titel"), c.Entry(table, id, "Titel"));
      // Only variants with FavouriteCopiesSystem (console and own) copy `System` into the
      // favourites row, and the copied value must not be empty.
      if (v.FavouriteCopiesSystem) {
        QCOMPARE(favourites.FieldValue("System"), c.Entry(table, id, "System"));
        QVERIFY(!favourites.FieldValue("System").toString().isEmpty());
      }

      {
        auto editor = c.Edit(tabelle, id);
        // The editor opens with FavouriteFlag "1" from the stored favourite, before the removal
        // that OK then stores.
        QCOMPARE(editor->FavouriteFlag(), QStringLiteral("1"));
        editor->RemoveFavouriteClick();
        editor->OkClick();
      }
      QCOMPARE(c.CountWhere(v.FavouriteTable, "ID", id), 0);
      QCOMPARE(c.Entry(table, id, "favorit").toInt(), 0);
    }
  }

  // A picture loaded for an entry without note row creates the row; a smaller second picture
  // leaves exactly its bytes; OK sets the flags from note, picture name and descriptions.
  void pictureAndFlags() {
    Catalogue c;
    const QByteArray big = PngBytes(300, 200, Qt::red);
    const QByteArray small = PngBytes(20, 10, Qt::blue);
    // The second picture is smaller, so any bytes of the first one left in the stored blob would
    // break the exact byte comparison below.
    QVERIFY(small.size() < big.size());
    const QString big_path = WriteFile(c.dir, "big.png", big);
    const QString small_path = WriteFile(c.dir, "small.png", small);
    for (const int tabelle : kTabelles) {
      const TEditorVariant& v = EditorVariant(tabelle);
      // Only entries without any note row are chosen, so the picture load itself must create that
      // row.
      const int id = c.FindEntry(v.EntryTable, [&](int e) {
        return c.Details(v.EntryTable, v.NoteTable, e, {"ID"}).empty();
      });
      QVERIFY(id > 0);
      {
        auto editor = c.Edit(tabelle, id);
        QVERIFY(editor->PicturePlaceholder()->isVisibleTo(editor.get()));
        // With no picture, Show Picture opens no window and its button stays disabled.
        const qsizetype windows = c.services.modal_windows.size();
        editor->ShowPictureClick();  // no picture: no window
        QCOMPARE(c.services.modal_windows.size(), windows);
        auto* show = editor->findChild<QPushButton*>("ShowPictureButton");
        QVERIFY(!show->isEnabled());
        // The note is cleared, so after OK the only attachment is the picture: Graphicflag Yes and
        // Noteflag No.
        editor->NoteView()->clear();
        // The two loads take the answers in order, big first and then small. The pixmap of 20x10
        // shows that the second one replaced the first.
        c.services.file_answers = {big_path, small_path};
        editor->LoadPictureClick();
        editor->LoadPictureClick();
        QVERIFY(editor->PictureBox()->isVisibleTo(editor.get()));
        QVERIFY(!editor->PicturePlaceholder()->isVisibleTo(editor.get()));
        QCOMPARE(editor->PictureTabView()->pixmap().size(), QSize(20, 10));
        QVERIFY(show->isEnabled());
        editor->ShowPictureClick();
        QCOMPARE(c.services.modal_windows.back(), TPictureWindow::ClassName(tabelle));
        // The first filter of the load dialog is the bitmap one, even though PNG files are loaded
        // here.
        QCOMPARE(c.services.file_dialogs.back().filter.section(";;", 0, 0),
                 QStringLiteral("Bitmaps (*.bmp)"));
        editor->OkClick();
      }
      const auto notes = c.Details(v.EntryTable, v.NoteTable, id, {"ID", "Graphic", "Graphicname"});
      // Exactly one note row exists after two loads: the second one overwrote the picture in the
      // row the first load created.
      QCOMPARE(notes.size(), size_t{1});
      QCOMPARE(notes[0]["ID"].toInt(), id);
      QCOMPARE(notes[0]["Graphic"].toByteArray(), small);
      QCOMPARE(notes[0]["Graphicname"].toString(), QStringLiteral("small.png"));
      QCOMPARE(c.Entry(v.EntryTable, id, "Graphicflag").toString(), QStringLiteral("Yes"));
      QCOMPARE(c.Entry(v.EntryTable, id, "Noteflag").toString(), QStringLiteral("No"));

      // A note: stored as rich text in the PC cheats table, as plain text elsewhere.
      {
        auto editor = c.Edit(tabelle, id);
        QVERIFY(editor->PictureBox()->isVisibleTo(editor.get()));
        // Non-ASCII letters and a line break check that the note survives storage in both formats.
        editor->NoteView()->setPlainText("Boss: use the \u00e9p\u00e9e\nsecond line");
        editor->OkClick();
      }
      const QString stored =
          c.Details(v.EntryTable, v.NoteTable, id, {"Note"})[0]["Note"].toString();
      // Whether the stored note is RTF must match the variant's NoteIsRtf. Converted back to plain
      // text with CRLF turned into LF, it must equal what was typed.
      QCOMPARE(LooksLikeRtf(stored.toStdString()), v.NoteIsRtf);
      QCOMPARE(
          QString::fromStdString(StoredTextToPlain(stored.toStdString())).replace("\r\n", "\n"),
          QStringLiteral("Boss: use the \u00e9p\u00e9e\nsecond line"));
      QCOMPARE(c.Entry(v.EntryTable, id, "Noteflag").toString(), QStringLiteral("Yes"));
    }
    // A file that cannot be read stores nothing.
    const int id = c.IdAt("cheat", 3);
    // When the cheat entry has no row in `lager`, its picture counts as empty bytes, so the
    // before/after comparison still works.
    const QByteArray before =
        c.Details("cheat", "lager", id, {"Graphic"}).empty()
            ? QByteArray()
            : c.Details("cheat", "lager", id, {"Graphic"})[0]["Graphic"].toByteArray();
    {
      auto editor = c.Edit(kTabelleCheat, id);
      const QString missing = c.dir.filePath("missing.bmp");
      c.services.file_answers = {missing};
      editor->LoadPictureClick();
      // An unreadable path is reported through services.errors with its full path, and OK
      // afterwards leaves the stored picture bytes unchanged.
      QCOMPARE(c.services.errors.back(), QStringLiteral("Cannot open file '%1'").arg(missing));
      editor->OkClick();
    }
    const auto after = c.Details("cheat", "lager", id, {"Graphic"});
    QCOMPARE(after.empty() ? QByteArray() : after[0]["Graphic"].toByteArray(), before);
  }

  // Files: two rows with their own `ido`, a cancelled dialog leaves none, File to Disk gives
  // the bytes back, Delete Files removes the current one only; `Fileflag` looks at every row.
  void filesToBaseAndBack() {
    Catalogue c;
    // The two files have different sizes and seeds, so their contents cannot be mistaken for each
    // other.
    const QByteArray trainer = BinaryBytes(70000, 3);
    const QByteArray readme = BinaryBytes(513, 11);
    const QString trainer_path = WriteFile(c.dir, "trainer.zip", trainer);
    const QString readme_path = WriteFile(c.dir, "readme.txt", readme);
    for (const int tabelle : kTabelles) {
      const TEditorVariant& v = EditorVariant(tabelle);
      // An entry without file rows is chosen, so both rows seen after OK come from this editor.
      const int id = c.FindEntry(v.EntryTable, [&](int e) {
        return c.Details(v.EntryTable, v.FileTable, e, {"ido"}).empty();
      });
      QVERIFY(id > 0);
      {
        auto editor = c.Edit(tabelle, id);
        // With no files, the description box and the File to Disk and Delete Files buttons are all
        // disabled.
        QVERIFY(!editor->DescriptionView()->isEnabled());
        QVERIFY(!editor->Button("File to Disk")->isEnabled());
        QVERIFY(!editor->Button("Delete Files")->isEnabled());
        // An empty answer stands for a cancelled dialog and must add no row.
        c.services.file_answers = {QString()};  // cancelled
        editor->FileToBaseClick();
        QCOMPARE(editor->FileList()->model()->rowCount(), 0);
        // The two answers are taken by two clicks. After each load, the description is prefilled
        // with "File description for..." followed by the file name.
        c.services.file_answers = {trainer_path, readme_path};
        editor->FileToBaseClick();
        QCOMPARE(editor->DescriptionView()->toPlainText(),
                 QStringLiteral("File description for...trainer.zip"));
        editor->FileToBaseClick();
        QCOMPARE(editor->FileList()->model()->rowCount(), 2);
        QVERIFY(editor->Button("File to Disk")->isEnabled());
        // The current file (readme.txt) loses its description; trainer.zip keeps its own.
        QCOMPARE(editor->DescriptionView()->toPlainText(),
                 QStringLiteral("File description for...readme.txt"));
        // Clearing the current file's description leaves only trainer.zip described, which still
        // makes Fileflag Yes.
        editor->DescriptionView()->clear();
        editor->OkClick();
      }
      auto files =
          c.Details(v.EntryTable, v.FileTable, id, {"ido", "filename", "File", "filetext"});
      QCOMPARE(files.size(), size_t{2});
      // Each file row gets its own positive `ido`, and the two values differ.
      QVERIFY(files[0]["ido"].toInt() > 0 && files[1]["ido"].toInt() > 0);
      QVERIFY(files[0]["ido"] != files[1]["ido"]);
      QCOMPARE(c.Entry(v.EntryTable, id, "Fileflag").toString(), QStringLiteral("Yes"));

      {
        auto editor = c.Edit(tabelle, id);
        // The order of the rows is not assumed; the trainer's row is found by its file name.
        const int trainer_row = files[0]["filename"] == "trainer.zip" ? 0 : 1;
        editor->SelectFile(trainer_row);
        QCOMPARE(editor->DescriptionView()->toPlainText(),
                 QStringLiteral("File description for...trainer.zip"));
        const QString out = c.dir.filePath(QStringLiteral("out-%1.zip").arg(tabelle));
        c.services.file_answers = {out};
        editor->FileToDiskClick();
        // The save dialog proposes the stored file name, and the written bytes must equal the
        // 70000 bytes that were loaded.
        QCOMPARE(c.services.file_dialogs.back().proposed_name, QStringLiteral("trainer.zip"));
        QCOMPARE(FileBytes(out), trainer);
        // A target that cannot be written is reported.
        const QString bad = c.dir.filePath("no-such-folder/out.zip");
        c.services.file_answers = {bad};
        editor->FileToDiskClick();
        QCOMPARE(c.services.errors.back(), QStringLiteral("Cannot save to file '%1'").arg(bad));
        // Delete Files asks and removes the current file only.
        c.services.question_answers = {true};
        editor->DeleteFilesClick();
        QCOMPARE(c.services.questions.back(), QStringLiteral("Delete File?\n'trainer.zip'"));
        QCOMPARE(editor->FileList()->model()->rowCount(), 1);
        editor->OkClick();
      }
      files = c.Details(v.EntryTable, v.FileTable, id, {"filename", "File"});
      QCOMPARE(files.size(), size_t{1});
      QCOMPARE(files[0]["filename"].toString(), QStringLiteral("readme.txt"));
      QCOMPARE(files[0]["File"].toByteArray(), readme);
      // The one file left has no description.
      QCOMPARE(c.Entry(v.EntryTable, id, "Fileflag").toString(), QStringLiteral("No"));
    }
  }

  void webLinks() {
    Catalogue c;
    for (const int tabelle : kTabelles) {
      const std::string_view table = EntryTable(tabelle);
      const int id = c.IdAt(table, 1);
      auto editor = c.Edit(tabelle, id);
      // The favourite added here must still be set after the links are added and deleted. Cancel
      // then closes without storing it.
      editor->AddFavouriteClick();
      editor->ShowLinks();
      const int links_before = DatasetRowSource(c.Table("gamelink")).RowCount();
      QCOMPARE(editor->LinksGrid()->horizontalHeaderItem(0)->text(),
               QStringLiteral("Gameurls for ") + editor->TitleBox()->text());
      // A grid whose first cell is missing or empty counts as holding no links, even though its
      // rowCount may show a blank row.
      const int grid_before =
          editor->LinksGrid()->item(0, 0) && !editor->LinksGrid()->item(0, 0)->text().isEmpty()
              ? editor->LinksGrid()->rowCount()
              : 0;
      editor->AddLinkClick();  // the box holds "http://": nothing is added
      QCOMPARE(DatasetRowSource(c.Table("gamelink")).RowCount(), links_before);
      editor->LinkInput()->setText("http://www.example.org/walk");
      editor->AddLinkClick();
      QCOMPARE(editor->LinkInput()->text(), QStringLiteral("http://"));
      QCOMPARE(DatasetRowSource(c.Table("gamelink")).RowCount(), links_before + 1);
      QCOMPARE(editor->LinksGrid()->rowCount(), grid_before + 1);
      const int row = grid_before;
      QCOMPARE(editor->LinksGrid()->item(row, 0)->text(),
               QStringLiteral("http://www.example.org/walk"));
      // Opening a link passes its text to services.addresses.
      editor->OpenLink(row);
      QCOMPARE(c.services.addresses.back(), QStringLiteral("http://www.example.org/walk"));

      editor->LinksGrid()->setCurrentCell(row, 0);
      // Answering no keeps the link; answering yes removes its gamelink row again.
      c.services.question_answers = {false};
      editor->DeleteLinkClick();
      QCOMPARE(c.services.questions.back(),
               QStringLiteral("Delete selected Url?\n'http://www.example.org/walk'"));
      QCOMPARE(DatasetRowSource(c.Table("gamelink")).RowCount(), links_before + 1);
      c.services.question_answers = {true};
      editor->DeleteLinkClick();
      QCOMPARE(DatasetRowSource(c.Table("gamelink")).RowCount(), links_before);
      QCOMPARE(editor->FavouriteFlag(), QStringLiteral("1"));
      editor->CancelClick();

      // The link row carried the entry's catalogue code.
      auto again = c.Edit(tabelle, id);
      again->LinkInput()->setText("https://example.net/" + QString::number(tabelle));
      again->AddLinkClick();
      again->CancelClick();
      DatasetRowSource links(c.Table("gamelink"));
      QVERIFY(links.LocateBy("id", id));
      bool found = false;
      for (int r = 0; r < links.RowCount(); ++r)
        found |=
            links.Value(r, "url").toString() == "https://example.net/" + QString::number(tabelle) &&
            links.Value(r, "tabelle").toInt() == tabelle && links.Value(r, "id").toInt() == id;
      QVERIFY(found);
    }
  }

  // Save proposes the title stem with the catalogue's suffix and writes body and footer;
  // Submit addresses the maker; Search finds forwards and beeps at the end; Stats counts.
  void bodyCommands() {
    Catalogue c;
    const int id = c.IdAt("cheat", 0);
    // The title holds a colon, spaces, a hyphen and brackets. The proposed stem keeps only the
    // letters, "HalfLifeBlueShiftGold", followed by the catalogue's suffix.
    c.SetEntry("cheat", id, "Titel", "Half-Life: Blue Shift (Gold)");
    c.SetEntry("cheat", id, "Text", "a,b  c.\r\nGod mode: god\r\ngod again");
    auto editor = c.Edit(kTabelleCheat, id);
    // A cancelled save writes no .txt file into the directory.
    c.services.file_answers = {QString()};
    editor->SaveClick();
    QCOMPARE(c.services.file_dialogs.back().proposed_name,
             QStringLiteral("HalfLifeBlueShiftGold-pccheat"));
    QCOMPARE(c.services.file_dialogs.back().filter, QStringLiteral("Textfiles (*.txt)"));
    QCOMPARE(QDir(c.dir.path()).entryList({"*.txt"}).size(), 0);
    const QString saved = c.dir.filePath("saved.txt");
    c.services.file_answers = {saved};
    editor->SaveClick();
    const QString text = QString::fromUtf8(FileBytes(saved));
    // The saved file holds the body, then CRLF, a space and CRLF, then the footer text.
    QVERIFY(text.startsWith("a,b  c.\r\nGod mode: god\r\ngod again\r\n \r\n"));
    QVERIFY(text.contains("Taken from HintVault-DataBase 2016"));

    editor->SubmitClick();
    QCOMPARE(
        QUrl::fromPercentEncoding(c.services.addresses.back().toUtf8()),
        "mailto:" + SubmitAddress() + "?subject=PC-CheatUpdate for - Half-Life: Blue Shift (Gold)");

    // Case-sensitive, forwards from the selection, a beep when nothing follows.
    QVERIFY(editor->FindNext("god"));
    QCOMPARE(editor->BodyView()->textCursor().selectionStart(), 18);
    QVERIFY(editor->FindNext("god"));
    QCOMPARE(editor->BodyView()->textCursor().selectionStart(), 22);
    QCOMPARE(c.services.beeps, 0);
    // Nothing follows the last match: FindNext returns false and the beep count rises to 1.
    QVERIFY(!editor->FindNext("god"));
    QCOMPARE(c.services.beeps, 1);

    // The stats window is checked from inside on_modal, while it is running: 3 body lines and the
    // word count it shows.
    c.services.on_modal = [](QDialog& d) {
      auto* stats = qobject_cast<TStatsWindow*>(&d);
      QVERIFY(stats);
      QCOMPARE(stats->Figure("total words:"), QStringLiteral("8"));
      QCOMPARE(stats->Figure("rows:"), QStringLiteral("3"));
    };
    editor->StatsClick();
    QCOMPARE(c.services.modal_windows.back(), QStringLiteral("Tstats"));
    editor->CancelClick();

    // The console editor names the system in the subject and the stem.
    const int kon = c.IdAt("konsole", 0);
    auto console = c.Edit(kTabelleKonsole, kon);
    const QString system = console->SystemBox()->currentText();
    QVERIFY(!system.isEmpty());
    console->SubmitClick();
    QVERIFY(QUrl::fromPercentEncoding(c.services.addresses.back().toUtf8())
                .endsWith(" - System: " + system));
    c.services.file_answers = {QString()};
    console->SaveClick();
    QVERIFY(c.services.file_dialogs.back().proposed_name.endsWith("-" + system));
    console->CancelClick();
  }

  // The buttons of windows that do not exist yet are disabled; the online look-up also when
  // the entry has no page.
  void hookButtons() {
    Catalogue c;
    const int id = c.IdAt("cheat", 0);
    {
      auto editor = c.Edit(kTabelleCheat, id);
      // Without hooks, the Send, Copy and Look online buttons are disabled.
      for (const char* caption : {"Send", "Copy", "Look online"})
        QVERIFY2(!editor->Button(caption)->isEnabled(), caption);
      editor->CancelClick();
    }
    int sent = 0;
    TEditorHooks hooks;
    // The send hook checks that it receives the cheat catalogue's code and this entry's id, and it
    // counts the calls.
    hooks.send = [&](QWidget*, int tabelle, int entry) {
      QCOMPARE(tabelle, kTabelleCheat);
      QCOMPARE(entry, id);
      ++sent;
    };
    hooks.online_lookup = [](QWidget*, int, int) {};
    // Send is enabled for both flag values, while Look online is enabled only when `flag` is not
    // 0. One send per round gives 2.
    for (const int flag : {0, 1}) {
      c.SetEntry("cheat", id, "flag", flag);
      auto editor = c.Edit(kTabelleCheat, id, hooks);
      QVERIFY(editor->Button("Send")->isEnabled());
      QCOMPARE(editor->Button("Look online")->isEnabled(), flag != 0);
      editor->Button("Send")->click();
      editor->CancelClick();
    }
    QCOMPARE(sent, 2);
    auto own = c.Edit(kTabelleOwn, c.IdAt("own", 0));
    // The own editor has neither the online lookup box nor a Copy button; the lookups give null.
    QVERIFY(own->OnlineLookupBox() == nullptr);
    QVERIFY(own->Button("Copy") == nullptr);
    own->CancelClick();
  }

  // An edited entry, its note, picture, file and link read back the same after the tables
  // were closed and the database opened again.
  void editsSurviveARestart() {
    Catalogue c;
    const QByteArray picture = PngBytes(64, 48, Qt::green);
    // A 200000-byte file and a non-ASCII title check that large blobs and non-ASCII text come back
    // unchanged after reopening.
    const QByteArray file = BinaryBytes(200000, 17);
    const QString picture_path = WriteFile(c.dir, "shot.png", picture);
    const QString file_path = WriteFile(c.dir, "save.zip", file);
    for (const int tabelle : kTabelles) {
      const TEditorVariant& v = EditorVariant(tabelle);
      const int id = c.IdAt(v.EntryTable, 4);
      const QString title = QStringLiteral("Restart \u00c4ra %1").arg(tabelle);
      {
        auto editor = c.Edit(tabelle, id);
        editor->TitleBox()->setText(title);
        editor->BodyView()->setPlainText("line one\nline \u00fc two");
        editor->YearBox()->setCurrentText("1999");
        editor->NoteView()->setPlainText("my note\nwith two lines");
        // The picture load takes the first answer and the file load takes the second.
        c.services.file_answers = {picture_path, file_path};
        editor->LoadPictureClick();
        editor->FileToBaseClick();
        editor->DescriptionView()->setPlainText("the save game");
        editor->LinkInput()->setText("http://example.org/" + QString::number(tabelle));
        editor->AddLinkClick();
        editor->OkClick();
      }
    }
    // All tables are closed and the database file is opened again before anything is read back.
    c.Reopen();
    for (const int tabelle : kTabelles) {
      const TEditorVariant& v = EditorVariant(tabelle);
      // The entry is found again by its unique title instead of by a row position.
      const int id = [&] {
        DatasetRowSource rows(c.Table(v.EntryTable));
        for (int r = 0; r < rows.RowCount(); ++r)
          if (rows.Value(r, "Titel").toString() ==
              QStringLiteral("Restart \u00c4ra %1").arg(tabelle))
            return rows.Value(r, "ID").toInt();
        return 0;
      }();
      QVERIFY2(id > 0, v.EntryTable.data());
      // The body was typed with LF and is stored with CRLF.
      QCOMPARE(c.Entry(v.EntryTable, id, "Text").toString(),
               QStringLiteral("line one\r\nline \u00fc two"));
      QCOMPARE(c.Entry(v.EntryTable, id, "year").toString(), QStringLiteral("1999"));
      // EDate is today and all three flags are Yes, because the edit added a note, a picture and a
      // described file.
      QCOMPARE(c.Entry(v.EntryTable, id, "EDate").toDate(), QDate::currentDate());
      for (const char* flag : {"Noteflag", "Graphicflag", "Fileflag"})
        QCOMPARE(c.Entry(v.EntryTable, id, flag).toString(), QStringLiteral("Yes"));
      // The editor shows all of it again.
      auto editor = c.Edit(tabelle, id);
      QCOMPARE(editor->NoteView()->toPlainText(), QStringLiteral("my note\nwith two lines"));
      QCOMPARE(c.Details(v.EntryTable, v.NoteTable, id, {"Graphic"})[0]["Graphic"].toByteArray(),
               picture);
      const auto files = c.Details(v.EntryTable, v.FileTable, id, {"filename", "File"});
      QCOMPARE(files.size(), size_t{1});
      QCOMPARE(files[0]["File"].toByteArray(), file);
      QCOMPARE(editor->DescriptionView()->toPlainText(), QStringLiteral("the save game"));
      editor->ShowLinks();
      // The grid's last row holds the link added before the restart.
      QCOMPARE(editor->LinksGrid()->item(editor->LinksGrid()->rowCount() - 1, 0)->text(),
               "http://example.org/" + QString::number(tabelle));
      editor->CancelClick();
    }
  }

  // The main window opens the page's editor on the entry and afterwards shows the list with
  // the same entry current, also when its new title moves it. What the editor stored is
  // there when the program is started again on the same file.
  void mainWindowOpensTheEditorAndARestartKeepsTheEdit() {
    QTemporaryDir dir;
    TCatalogueContentOptions content;
    content.Entries = 40;
    // 40 generated entries with the default options are created in the program's directory, before
    // the main window opens it.
    CreateCatalogue((ExeDir(dir) + kDatabaseFileName).toStdString(), content);
    const QByteArray picture = PngBytes(30, 20, Qt::yellow);
    const QByteArray file = BinaryBytes(3000, 5);
    const QString picture_path = WriteFile(dir, "pic.png", picture);
    const QString file_path = WriteFile(dir, "cheats.zip", file);
    QStringList messages;
    // Every message shown through the message hook is collected, and the test finally requires
    // that none was shown.
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    RecordingServices services;
    auto form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDir(dir));
    form->Services = &services;
    QStringList opened;
    // ExecModal takes the place of running the dialog: the callback edits the entry and confirms
    // it with OK.
    form->ExecModal = [&](QDialog& d) {
      opened << d.objectName();
      auto* editor = qobject_cast<TEntryEditor*>(&d);
      QVERIFY(editor);
      // The new title moves the entry away from the last row. The list must then show it above
      // that row, with the current index on it.
      editor->TitleBox()->setText("AAAA first now");
      editor->NoteView()->setPlainText("kept note");
      services.file_answers = {picture_path, file_path};
      editor->LoadPictureClick();
      editor->FileToBaseClick();
      editor->LinkInput()->setText("http://example.org/kept");
      editor->AddLinkClick();
      editor->OkClick();
    };
    form->show();
    QTableView* list = form->List(ViewCode::PcCheats);
    // The last row is made current through column 1, the same column the search below reads titles
    // from.
    const int row = list->model()->rowCount() - 1;
    list->setCurrentIndex(list->model()->index(row, 1));
    form->OpenEntry(ViewCode::PcCheats);
    // Exactly one editor opened, and its objectName is "Teditpc".
    QCOMPARE(opened, QStringList{"Teditpc"});
    int moved_to = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
      if (list->model()->index(r, 1).data().toString() == "AAAA first now") moved_to = r;
    QVERIFY(moved_to >= 0 && moved_to < row);
    QCOMPARE(list->currentIndex().row(), moved_to);

    // The program ends and starts again.
    form->close();
    form.reset();
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDir(dir));
    form->Services = &services;
    bool checked = false;
    form->ExecModal = [&](QDialog& d) {
      auto* editor = qobject_cast<TEntryEditor*>(&d);
      QVERIFY(editor);
      QCOMPARE(editor->TitleBox()->text(), QStringLiteral("AAAA first now"));
      QCOMPARE(editor->NoteView()->toPlainText(), QStringLiteral("kept note"));
      // The editor shows the 30x20 picture, the file name, the stored file bytes and the last link
      // exactly as they were stored before the restart.
      QCOMPARE(editor->PictureTabView()->pixmap().size(), QSize(30, 20));
      QCOMPARE(editor->FileList()->model()->index(0, 0).data().toString(),
               QStringLiteral("cheats.zip"));
      const QString out = dir.filePath("out.zip");
      services.file_answers = {out};
      editor->FileToDiskClick();
      QCOMPARE(FileBytes(out), file);
      editor->ShowLinks();
      QTableWidget* links = editor->LinksGrid();
      QCOMPARE(links->item(links->rowCount() - 1, 0)->text(),
               QStringLiteral("http://example.org/kept"));
      editor->CancelClick();
      checked = true;
    };
    form->show();
    list = form->List(ViewCode::PcCheats);
    // The entry is expected at the same row it moved to before the restart.
    list->setCurrentIndex(list->model()->index(moved_to, 1));
    form->OpenEntry(ViewCode::PcCheats);
    QVERIFY(checked);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
  }
};

// QTEST_MAIN supplies main and runs the slots. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(EntryEditorTest)
#include "entry_editor_qtest.moc"
