// The "Building indexes..." dialog at start-up: a catalogue table whose index file is behind
// its records sorts its indexes again while it opens, and the dialog shows that table and runs up
// to 100.
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/index_progress_dialog.h"
#include "app/message_box.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/table_file.h"
#include "engine/table/easy_table.h"

using namespace hv;

namespace {

QString ExeDir(const QTemporaryDir& dir) {
  return dir.path() + QLatin1Char('/');
}

// What the dialog showed at one report, seen right after the reporter handled it.
struct Seen {
  int percent;
  bool start;
  bool finish;
  bool visible;
  QString caption;
  QString table;
  int gauge;
  bool controls_disabled;
  bool timer_fired;
};

// Wraps the handler the catalogue gave the table and notes the dialog's state at each report.
void Watch(CatalogueDatasets& catalogue, TEasyTable& table, std::vector<Seen>& seen,
           const bool& timer_fired) {
  auto original = table.OnBuildIndexesProgress;
  QVERIFY(original);
  table.OnBuildIndexesProgress = [&catalogue, &seen, &timer_fired, original](
                                     TEasyDataset& sender, int percent, bool start, bool finish) {
    original(sender, percent, start, finish);
    const TIndexProgressDialog* dialog = catalogue.IndexProgress().Dialog();
    if (dialog == nullptr) {
      seen.push_back({percent, start, finish, false, {}, {}, -1, false, timer_fired});
      return;
    }
    seen.push_back({percent, start, finish, dialog->isVisible(), dialog->windowTitle(),
                    dialog->lbTable->text(), dialog->Gauge->value(), sender.ControlsDisabled(),
                    timer_fired});
  };
}

// Leaves the index file of `table` one change behind its records: the bytes of the file are
// kept, a row is added (which rewrites the file) and the old bytes are put back. The next
// open finds the stored change counter differs and sorts every index again.
void MakeIndexFileStale(const QString& db, const std::string& table) {
  auto database = TCatalogueDatabase::Open(db.toStdString(), kCataloguePassword);
  TAbstractPlainFileSystem* files = database->Store().GetFileStore(kFileStoreDatabase);
  QVERIFY(files != nullptr);
  const std::string name = table + ".idx";
  std::vector<uint8_t> old_bytes;
  {
    TAbstractFile* f = files->OpenFile(name, false, true, false);
    old_bytes.resize(static_cast<size_t>(f->GetSize()));
    f->Seek(0, 0);
    f->ReadBuffer(old_bytes);
    files->CloseFile(f);
  }
  QVERIFY(old_bytes.size() > 100);
  {
    TCatalogueTableAccess access(*database, table, false);
    TCatalogueRow row;
    row.SetString("Titel", "Added behind the index file");
    access.AppendRow(row);
  }
  TAbstractFile* f = files->OpenFile(name, false, false, false);
  f->SetSize(0);
  f->Seek(0, 0);
  f->WriteBuffer(old_bytes);
  files->CloseFile(f);
}

}  // namespace

class IndexProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void staleIndexFileShowsTheDialogWhileTheTableSorts() {
    QTemporaryDir dir;
    const QString db = ExeDir(dir) + kDatabaseFileName;
    TCatalogueContentOptions options;
    options.Entries = 400;
    options.Seed = 3;
    const TCatalogueSummary summary = CreateCatalogue(db.toStdString(), options);
    MakeIndexFileStale(db, "walk");

    QStringList messages;
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    {
      CatalogueDatasets catalogue;
      std::vector<Seen> walk_seen;
      std::vector<Seen> cheat_seen;
      bool timer_fired = false;
      Watch(catalogue, *catalogue.Table("walk"), walk_seen, timer_fired);
      Watch(catalogue, *catalogue.Table("cheat"), cheat_seen, timer_fired);
      QTimer::singleShot(0, [&] { timer_fired = true; });

      QVERIFY(RunOpenSequence(catalogue, ExeDir(dir), {}));
      QCOMPARE(messages, QStringList());
      QCOMPARE(catalogue.Table("walk")->RecordCount(), summary.RowCounts.at("walk") + 1);

      // The tables with their index file sort nothing; walk sorts each of its indexes.
      QVERIFY(cheat_seen.empty());
      QVERIFY(!walk_seen.empty());
      int starts = 0;
      int finishes = 0;
      int intermediate = 0;
      int last_gauge = -1;
      for (const Seen& s : walk_seen) {
        QCOMPARE(s.caption, QStringLiteral("Building indexes..."));
        QCOMPARE(s.table, QStringLiteral("walk"));
        if (s.start) {
          ++starts;
          QCOMPARE(s.percent, 0);
          QVERIFY(s.visible);
          QCOMPARE(s.gauge, 0);
          QVERIFY(s.controls_disabled);
          last_gauge = 0;
        } else if (s.finish) {
          ++finishes;
          QCOMPARE(s.percent, 100);
          QVERIFY(!s.visible);
          QCOMPARE(s.gauge, 100);
          QVERIFY(!s.controls_disabled);
        } else {
          ++intermediate;
          QVERIFY(s.visible);
          QCOMPARE(s.gauge, s.percent);
          QVERIFY(s.gauge > last_gauge && s.gauge < 100);
          QVERIFY(s.controls_disabled);
          last_gauge = s.gauge;
        }
      }
      QCOMPARE(starts, finishes);
      QVERIFY(walk_seen.back().finish);
      QVERIFY(intermediate > 0);
      // Pending events ran while the table sorted.
      QVERIFY(walk_seen.back().timer_fired);
      QVERIFY(!catalogue.IndexProgress().Dialog()->isVisible());
      QVERIFY(!catalogue.Table("walk")->ControlsDisabled());
    }

    // The sorted indexes were stored: the next start sorts nothing.
    CatalogueDatasets again;
    std::vector<Seen> seen;
    bool timer_fired = false;
    Watch(again, *again.Table("walk"), seen, timer_fired);
    QVERIFY(RunOpenSequence(again, ExeDir(dir), {}));
    QVERIFY(seen.empty());
    QCOMPARE(again.IndexProgress().Dialog(), nullptr);
  }
};

QTEST_MAIN(IndexProgressDialogTest)
#include "index_progress_dialog_qtest.moc"
