// The program on a real catalogue database: the open sequence on a generated hintvault.edb,
// the title lists and tables read through row sources, the attachment tables following their
// entry tables, and the databases that cannot be opened.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/message_box.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/table_file.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"

using namespace hv;

namespace {

// The trailing slash lets a file name be appended directly; the open sequence takes this path as
// the program's folder.
QString ExeDir(const QTemporaryDir& dir) {
  return dir.path() + QLatin1Char('/');
}

// A fixed seed makes every run generate the same content; the summary's RowCounts gives the rows
// written to each table, which the tests compare against.
TCatalogueSummary MakeCatalogue(const QTemporaryDir& dir, int32_t entries = 40) {
  TCatalogueContentOptions options;
  options.Entries = entries;
  options.Seed = 7;
  return CreateCatalogue((ExeDir(dir) + kDatabaseFileName).toStdString(), options);
}

// A failing QVERIFY here returns only from this helper, not from the calling test, although the
// failure is still recorded.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The title of entry `id` of table `table` as the file on disk holds it now: the file is copied
// and the copy read through a database of its own, sharing nothing with the running catalogue.
std::string TitleOnDisk(const QTemporaryDir& dir, const char* table, int id) {
  const QString db = ExeDir(dir) + kDatabaseFileName;
  const QString copy = ExeDir(dir) + "copy.edb";
  // A leftover copy is removed first, because QFile::copy does not overwrite an existing file.
  QFile::remove(copy);
  // The placeholder strings make the caller's comparison fail instead of stopping the test.
  if (!QFile::copy(db, copy)) return "<no copy>";
  auto database = TCatalogueDatabase::Open(copy.toStdString(), kCataloguePassword);
  TCatalogueTableAccess access(*database, table, true);
  // Physical rows are scanned one by one until the ID matches; no index is used.
  for (int32_t phys = 0; phys < access.RowCount(); ++phys) {
    const TCatalogueRow row = access.ReadRow(phys);
    if (row.Find("ID")->AsInteger() == id) return row.Find("Titel")->ToString();
  }
  return "<no row>";
}

}  // namespace

class CatalogueDatasetsTest : public QObject {
  Q_OBJECT

 private slots:
  // The journal records the status texts and any message texts in the order they arrive, so a
  // successful sequence ends with the options status and contains no "Tables not open..." message.
  void openSequenceOpensEveryTableAndList() {
    QTemporaryDir dir;
    const TCatalogueSummary summary = MakeCatalogue(dir);
    QStringList journal;
    ScopedMessageHook hook([&](const QString& text) { journal << "message " + text; });
    CatalogueDatasets catalogue;
    QVERIFY(RunOpenSequence(catalogue, ExeDir(dir),
                            [&](const QString& text) { journal << "status " + text; }));
    QVERIFY(!journal.contains("message Tables not open..."));
    QCOMPARE(journal.last(), QStringLiteral("status Load Options..."));
    QCOMPARE(catalogue.DatabaseFileName(), (ExeDir(dir) + kDatabaseFileName).toStdString());
    QVERIFY(catalogue.Database().Connected());

    // Every table the sequence names is open; the master tables show all their rows.
    for (const char* name : {"cheat", "walk", "konsole", "own", "lager", "lagerw", "lagerk",
                             "lagero", "lagerf", "lagerwf", "lagerkf", "lagerof", "favorit",
                             "favoritw", "favoritc", "favorito", "urlman", "options"}) {
      QVERIFY2(catalogue.Table(name)->Active(), name);
    }
    // Only the entry tables and urlman are compared with the generated counts; the attachment
    // tables follow their current master entry, as the test further down shows.
    for (const char* name : {"cheat", "walk", "konsole", "own", "urlman"})
      QCOMPARE(catalogue.Table(name)->RecordCount(), summary.RowCounts.at(name));
    // Each title list holds the rows of its table.
    for (const char* list : {"Cheatsql", "walk1", "konsole1", "ownsql", "linksql"}) {
      // TitleListTable maps each list name to the table it lists, and that table's generated count
      // is what the list must hold.
      const std::string table(CatalogueDatasets::TitleListTable(list));
      QVERIFY2(catalogue.TitleList(list)->Active(), list);
      QCOMPARE(catalogue.TitleList(list)->RecordCount(), summary.RowCounts.at(table));
    }
  }

  void rowSourceReadsWithoutMovingTheCursor() {
    QTemporaryDir dir;
    MakeCatalogue(dir);
    CatalogueDatasets catalogue;
    QVERIFY(RunOpenSequence(catalogue, ExeDir(dir), {}));
    TDataSet& list = *catalogue.TitleList("Cheatsql");
    TEasyTable& cheat = *catalogue.Table("cheat");
    DatasetRowSource rows(list);
    DatasetRowSource table(cheat);
    QVERIFY(rows.RowCount() > 3);

    list.First();
    cheat.Last();
    const int list_recno = list.RecNo();
    const int cheat_recno = cheat.RecNo();
    std::set<int> ids;
    for (int row = rows.RowCount() - 1; row >= 0; --row) {
      // Field names match without regard to case ("id", "TITEL"); ID comes back as an int and
      // Titel as a string.
      const QVariant id = rows.Value(row, "id");
      QCOMPARE(id.typeId(), QMetaType::Int);
      QVERIFY(id.toInt() > 0);
      ids.insert(id.toInt());
      QCOMPARE(rows.Value(row, "TITEL"), rows.Value(row, "Titel"));
      QCOMPARE(rows.Value(row, "Titel").typeId(), QMetaType::QString);
    }
    // As many distinct IDs as rows, so no row was read twice.
    QCOMPARE(static_cast<int>(ids.size()), rows.RowCount());
    QCOMPARE(list.RecNo(), list_recno);
    QCOMPARE(cheat.RecNo(), cheat_recno);
    // Out of range and unknown fields are null.
    QVERIFY(rows.Value(-1, "Titel").isNull());
    QVERIFY(rows.Value(rows.RowCount(), "Titel").isNull());
    QVERIFY(rows.Value(0, "NoSuchField").isNull());
    QCOMPARE(rows.Value(0, "ADate").typeId(), QMetaType::QDate);

    // Locating an entry of the list in the table reads the same row.
    const int row = rows.RowCount() / 2;
    const int id = rows.Value(row, "ID").toInt();
    // Locate moves the table's cursor to the record with that ID, and FieldValue then reads the
    // current record; its values must equal the list's values for the same row.
    QVERIFY(table.Locate(id));
    QCOMPARE(table.FieldValue("id").toInt(), id);
    QCOMPARE(table.FieldValue("titel"), rows.Value(row, "Titel"));
    QCOMPARE(table.FieldValue("Text"), rows.Value(row, "Text"));
    // A failed Locate returns false and leaves the cursor on the record the previous Locate found.
    QVERIFY(!table.Locate(999999));
    QCOMPARE(table.FieldValue("id").toInt(), id);
  }

  void attachmentTablesFollowTheirEntryTable_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("link");
    // Each row gives the master table, its attachment table and the link field as that table
    // spells it.
    QTest::newRow("lager") << "cheat"
                           << "lager"
                           << "ID";
    QTest::newRow("lagerf") << "cheat"
                            << "lagerf"
                            << "id";
    QTest::newRow("lagerw") << "walk"
                            << "lagerw"
                            << "id";
    QTest::newRow("lagerwf") << "walk"
                             << "lagerwf"
                             << "ID";
    QTest::newRow("lagerkf") << "konsole"
                             << "lagerkf"
                             << "ID";
    QTest::newRow("lagero") << "own"
                            << "lagero"
                            << "ID";
  }

  void attachmentTablesFollowTheirEntryTable() {
    QFETCH(QString, master);
    QFETCH(QString, detail);
    QFETCH(QString, link);
    QTemporaryDir dir;
    // 80 entries, so that several masters have attachments to walk through.
    const TCatalogueSummary summary = MakeCatalogue(dir, 80);
    CatalogueDatasets catalogue;
    QVERIFY(RunOpenSequence(catalogue, ExeDir(dir), {}));
    TEasyTable& m = *catalogue.Table(master.toStdString());
    TEasyTable& d = *catalogue.Table(detail.toStdString());
    DatasetRowSource detail_rows(d);
    // Walking the master shows each entry's own attachments; together they are all rows.
    int seen = 0;
    // For each master record, every detail row carries that master's ID in its link field. The
    // counts summed over all masters equal the detail table's total, so no attachment is missed or
    // shown under two entries.
    for (m.First(); !m.Eof(); m.Next()) {
      // A temporary row source over the master reads its current record's ID.
      const QVariant id = DatasetRowSource(m).FieldValue("ID");
      for (int row = 0; row < detail_rows.RowCount(); ++row)
        QCOMPARE(detail_rows.Value(row, link.toStdString()), id);
      seen += detail_rows.RowCount();
    }
    QCOMPARE(seen, summary.RowCounts.at(detail.toStdString()));
  }

  void unusableDatabaseGivesTablesNotOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("header overwritten") << "header";
    QTest::newRow("wrong password") << "password";
  }

  void unusableDatabaseGivesTablesNotOpen() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString db = ExeDir(dir) + kDatabaseFileName;
    // "missing" writes nothing, so no file exists; "garbage" is 20000 bytes of 'x'.
    if (kind == "garbage") WriteAll(db, QByteArray(20000, 'x'));
    if (kind == "truncated" || kind == "header") {
      MakeCatalogue(dir, 8);
      QByteArray bytes = ReadAll(db);
      // A real catalogue with its last two thirds cut off, or with its first 512 bytes
      // overwritten.
      if (kind == "truncated")
        bytes.truncate(bytes.size() / 3);
      else
        bytes.replace(0, 512, QByteArray(512, '\xA5'));
      WriteAll(db, bytes);
    }
    if (kind == "password") {
      // A database that opens only with a different password.
      TCatalogueDatabase::Create(db.toStdString(), "another");
      QVERIFY(QFileInfo::exists(db));
    }

    QStringList messages;
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    {
      CatalogueDatasets catalogue;
      QVERIFY(!RunOpenSequence(catalogue, ExeDir(dir), {}));
      QCOMPARE(messages, QStringList{"Tables not open..."});
      QVERIFY(!catalogue.Table("cheat")->Active());
      // Closing what never opened is quiet.
      CloseTablesOnClose(catalogue);
    }
    QCOMPARE(messages, QStringList{"Tables not open..."});
    // The sequence leaves the file as it found it: it exists for every kind except "missing", and
    // no file is created there.
    QCOMPARE(QFileInfo::exists(db), kind != "missing");

    // The program goes on: the main window starts with empty lists.
    messages.clear();
    // The main window runs the same open on start-up, shows the same single message, and starts
    // with an empty cheat list.
    TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
    QCOMPARE(messages, QStringList{"Tables not open..."});
    QVERIFY(!form.TablesOpen());
    QCOMPARE(form.List(ViewCode::PcCheats)->model()->rowCount(), 0);
  }

  // The container opens but one table inside it does not: the tables before it stay open,
  // the rest of the sequence is skipped, and the program goes on.
  void damagedTableStopsTheSequenceThere_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("records file missing") << "missing";
    QTest::newRow("records file header overwritten") << "header";
  }

  void damagedTableStopsTheSequenceThere() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    MakeCatalogue(dir, 20);
    {
      auto database = TCatalogueDatabase::Open((ExeDir(dir) + kDatabaseFileName).toStdString(),
                                               kCataloguePassword);
      // konsole's records file is changed inside the container before the sequence runs; the
      // database is destroyed when the block ends.
      TAbstractPlainFileSystem* files = database->Store().GetFileStore(kFileStoreDatabase);
      QVERIFY(files != nullptr);
      if (kind == "missing") {
        QVERIFY(files->DeleteFile("konsole.dat"));
      } else {
        TAbstractFile* f = files->OpenFile("konsole.dat", false, false, false);
        const std::vector<uint8_t> junk(300, 0xA5);
        // 300 bytes of 0xA5 are written from offset 0, over the start of the file.
        f->Seek(0, 0);
        f->WriteBuffer(junk);
        files->CloseFile(f);
      }
    }
    QStringList journal;
    ScopedMessageHook hook([&](const QString& text) { journal << "message " + text; });
    {
      CatalogueDatasets catalogue;
      QVERIFY(!RunOpenSequence(catalogue, ExeDir(dir),
                               [&](const QString& text) { journal << "status " + text; }));
      // The statuses stop after the two tables that opened (cheat and walk), and the single
      // message follows; no later step reports a status.
      QCOMPARE(journal, QStringList({"status Prepare Base...", "status Load Base...",
                                     "status Load PC-Cheats...", "status Load PC-Walkthrough...",
                                     "message Tables not open..."}));
      QVERIFY(catalogue.Table("cheat")->Active());
      QVERIFY(catalogue.Table("walk")->Active());
      QVERIFY(!catalogue.Table("konsole")->Active());
      QVERIFY(!catalogue.Table("own")->Active());
      // The title list comes after the failing table in the sequence, so it stays closed.
      QVERIFY(!catalogue.TitleList("Cheatsql")->Active());
      // Closing after a partial open closes the tables that did open.
      CloseTablesOnClose(catalogue);
      QVERIFY(!catalogue.Table("cheat")->Active());
    }
    journal.clear();
    TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
    QCOMPARE(journal, QStringList{"message Tables not open..."});
    QVERIFY(!form.TablesOpen());
  }

  void mainWindowShowsTheCatalogue() {
    QTemporaryDir dir;
    const TCatalogueSummary summary = MakeCatalogue(dir);
    QStringList messages;
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
    QVERIFY(messages.isEmpty());
    QVERIFY(form.TablesOpen());
    const std::pair<ViewCode, const char*> pages[] = {{ViewCode::PcCheats, "cheat"},
                                                      {ViewCode::PcWalkthrough, "walk"},
                                                      {ViewCode::Console, "konsole"},
                                                      {ViewCode::OwnBase, "own"},
                                                      {ViewCode::Links, "urlman"}};
    for (const auto& [view, table] : pages) {
      QTableView* list = form.List(view);
      QVERIFY(list != nullptr);
      QCOMPARE(list->model()->rowCount(), summary.RowCounts.at(table));
    }
    // dynamic_cast to a reference throws std::bad_cast if the catalogue is not a
    // CatalogueDatasets; after a successful open its flush timer is running.
    QVERIFY(dynamic_cast<CatalogueDatasets&>(form.Catalogue()).FlushTimerActive());
  }

  // A change with nothing after it: the write-behind log holds it until the catalogue's flush
  // timer writes it out.
  void changeReachesTheDiskWithinTwoSeconds_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("cheat") << "cheat";
    QTest::newRow("own") << "own";
  }

  void changeReachesTheDiskWithinTwoSeconds() {
    QFETCH(QString, table);
    const std::string name = table.toStdString();
    QTemporaryDir dir;
    MakeCatalogue(dir);
    // Messages are swallowed so that none reaches a dialog.
    ScopedMessageHook hook([](const QString&) {});
    TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
    QVERIFY(form.TablesOpen());
    TEasyTable& t = *dynamic_cast<CatalogueDatasets&>(form.Catalogue()).Table(name);
    // The last record is edited, and its ID locates the same row in the copy on disk.
    t.Last();
    const int id = t.FieldByName("ID").AsInteger();
    const std::string title = "Flushed entry " + std::to_string(id);
    // The new title must not already be on disk, otherwise the check would pass without any write.
    QVERIFY(TitleOnDisk(dir, name.c_str(), id) != title);

    QElapsedTimer clock;
    clock.start();
    t.Edit();
    t.FieldByName("Titel").SetAsString(title);
    t.Post();
    // at_once only records whether Post already wrote the change; it is reported, not checked.
    const bool at_once = TitleOnDisk(dir, name.c_str(), id) == title;
    while (clock.elapsed() < 2000 && TitleOnDisk(dir, name.c_str(), id) != title) QTest::qWait(50);
    const qint64 waited = clock.elapsed();
    QCOMPARE(TitleOnDisk(dir, name.c_str(), id), title);
    // The elapsed time is printed on failure, so a slow write shows how long it took.
    QVERIFY2(waited <= 2000, qPrintable(QString::number(waited)));
    qInfo("on disk after %lld ms%s", waited, at_once ? " (written at once)" : "");
  }
};

QTEST_MAIN(CatalogueDatasetsTest)
#include "catalogue_datasets_qtest.moc"
