// Start-up and shutdown of the main window: the open sequence and its splash texts, the
// "Tables not open..." path, the logs written beside the executable, the splash window itself.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "app/catalogue_opener.h"
#include "app/catalogue_datasets.h"
#include "app/main/form1.h"
#include "app/message_box.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/usage_log.h"

using namespace hv;

namespace {

// Records every call as one line of a shared journal and fails the n-th open when asked to.
class RecordingOpener final : public CatalogueOpener {
 public:
  // The journal is held by reference, so it must outlive the opener. A fail_at_open of -1 never
  // fails, because the open counter starts at 0 and only grows.
  explicit RecordingOpener(QStringList& journal, int fail_at_open = -1)
      : journal_(journal), fail_at_open_(fail_at_open) {}

  // Journalled only, without touching the open counter, so setting the database name can never be
  // the failing step.
  void SetDatabaseFileName(const std::string& path) override {
    journal_ << QStringLiteral("database ") + QString::fromStdString(path);
  }
  // Tables and queries both go through Open and share one counter. fail_at_open therefore numbers
  // them together in call order: 0 is cheat, 4 is lager, 17 is the Cheatsql query.
  void OpenTable(std::string_view table) override {
    Open(QStringLiteral("table ") + QString::fromUtf8(table.data(), table.size()));
  }
  void OpenQuery(std::string_view query, std::string_view sql) override {
    Open(QStringLiteral("query ") + QString::fromUtf8(query.data(), query.size()) +
         QStringLiteral(": ") + QString::fromUtf8(sql.data(), sql.size()));
  }
  // Closing is journalled but never counted or failed, so the close tests see every close the form
  // issues.
  void CloseTable(std::string_view table) override {
    journal_ << QStringLiteral("close ") + QString::fromUtf8(table.data(), table.size());
  }

 private:
  // The step is written to the journal before the throw, so the failing open still appears as the
  // last open line. The post-increment makes index 0 the first open. With fail_at_open 3, cheat,
  // walk and konsole pass (counts 0 to 2) and own throws.
  void Open(const QString& what) {
    journal_ << what;
    if (opens_++ == fail_at_open_) throw std::runtime_error("cannot open");
  }

  // Shared with the splash-status and message hooks in the tests, so statuses, opens, closes and
  // messages interleave in the order they really happened.
  QStringList& journal_;
  int fail_at_open_;
  int opens_ = 0;
};

// The open sequence with every step succeeding, in the order it must run.
const QStringList kFullSequence = {
    "status Prepare Base...",
    "status Load Base...",
    "table cheat",
    "status Load PC-Cheats...",
    "table walk",
    "status Load PC-Walkthrough...",
    "table konsole",
    "status Load Konsole Cheats...",
    "table own",
    "status Load Own Base...",
    "table lager",
    "table lagerf",
    "table lagerk",
    "table lagerkf",
    "table lagerw",
    "table lagerwf",
    "table lagero",
    "table lagerof",
    "status Load Files...",
    "table urlman",
    "table favorit",
    "table favoritw",
    "table favoritc",
    "table favorito",
    "query Cheatsql: Select * from cheat order by titel",
    "query walk1: Select * from walk order by titel",
    "query konsole1: Select * from konsole order by titel",
    "query ownsql: Select * from own order by titel",
    "query linksql: Select * from urlman order by titel",
    "status Load Favourites...",
    "table options",
    "status Load last Update...",
    "status Load Options...",
};

// The closes the form issues when it is closed, in that order. The list differs from the open
// order and holds 19 entries.
const QStringList kCloseOnClose = {
    "close cheat",    "close urlman",   "close lager",   "close lagerf",  "close lagerk",
    "close lagerkf",  "close lagerw",   "close lagerwf", "close walk",    "close konsole",
    "close lagero",   "close lagerof",  "close own",     "close favorit", "close favoritw",
    "close favoritc", "close favorito", "close options", "close update"};
// The second round of closes, issued when the form is destroyed. It has 15 entries; the lagerf,
// lagerkf, lagerwf and lagerof closes do not repeat.
const QStringList kCloseOnDestroy = {
    "close cheat",    "close urlman",   "close lager",    "close lagerk",  "close lagerw",
    "close walk",     "close konsole",  "close lagero",   "close own",     "close favorit",
    "close favoritw", "close favoritc", "close favorito", "close options", "close update"};

// Absolute and ending in '/', because file names are appended directly, as in ExeDir(dir) +
// "hintvault.edb".
QString ExeDir(const QTemporaryDir& dir) {
  return QDir(dir.path()).absolutePath() + '/';
}

// A file that cannot be read yields "<missing>" rather than an empty array. This lets a comparison
// with QByteArray() prove the file exists and is empty.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening for writing truncates, and the bytes go out unchanged, so CRLF endings and single-byte
// characters reach the file as given.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A log line: two blanks, a dd.dd.dd field, three blanks, a bar, two blanks, a field starting with
// a non-blank, three blanks, a bar, two blanks, then digits only. "  16.01.08   |  14:03:22   |
// 125" matches.
const QRegularExpression kLogLine(QStringLiteral(R"(^  \d\d\.\d\d\.\d\d   \|  \S.*   \|  \d+$)"));

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows give the failing open's index among the non-status lines of kFullSequence. The indexes
  // are 0 to 3 for cheat..own, 4 to 11 for lager..lagerof, 12 for urlman, 13 to 16 for
  // favorit..favorito, 17 to 21 for the five queries and 22 for options, making 23 opens in all.
  void openSequence_data() {
    QTest::addColumn<int>("fail_at_open");
    QTest::newRow("all steps succeed") << -1;
    // Every open can fail; the rows below cover the first, a middle and the last of each kind.
    QTest::newRow("cheat fails") << 0;
    QTest::newRow("own fails") << 3;
    QTest::newRow("first attachment table fails") << 4;
    QTest::newRow("lagerof fails") << 11;
    QTest::newRow("favorito fails") << 16;
    QTest::newRow("Cheatsql fails") << 17;
    QTest::newRow("linksql fails") << 21;
    QTest::newRow("options fails") << 22;
  }

  // A live Tstartt is needed so that SetSplashStatus has a current splash to forward to. Its
  // statusChanged signal and the message hook write into the same journal as the opener.
  void openSequence() {
    QFETCH(int, fail_at_open);
    QTemporaryDir dir;
    QStringList journal;
    RecordingOpener opener(journal, fail_at_open);
    Tstartt splash;
    connect(&splash, &Tstartt::statusChanged,
            [&](const QString& text) { journal << QStringLiteral("status ") + text; });
    ScopedMessageHook hook([&](const QString& text) { journal << "message " + text; });

    const bool ok = RunOpenSequence(opener, ExeDir(dir), SetSplashStatus);

    // The database name is set before any open, as the executable folder plus hintvault.edb.
    QStringList expected = {"database " + ExeDir(dir) + "hintvault.edb"};
    if (fail_at_open < 0) {
      expected += kFullSequence;
    } else {
      // The expected journal is cut right after the failing open, counting only non-status lines.
      // With fail_at_open 3 it ends "status Load Konsole Cheats...", "table own", so the "Load Own
      // Base..." status never comes, and the message follows.
      int opens = 0;
      for (const QString& step : kFullSequence) {
        expected << step;
        if (!step.startsWith("status ") && opens++ == fail_at_open) break;
      }
      expected << "message Tables not open...";
    }
    QCOMPARE(journal, expected);
    QCOMPARE(ok, fail_at_open < 0);
    // The splash window shows the last status given.
    QString last_status;
    // For a failure at 3 this yields "Load Konsole Cheats...". mid(7) strips the "status " prefix.
    for (const QString& line : expected)
      if (line.startsWith("status ")) last_status = line.mid(7);
    QCOMPARE(splash.Status(), last_status);
  }

  void databaseThatCannotBeOpened_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("not a database") << "garbage";
  }

  // Uses the real opener on a database that is absent, a folder, empty, or 5000 bytes of 'x'. Each
  // fails on the first open, right after the "Load Base..." status.
  void databaseThatCannotBeOpened() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString db = ExeDir(dir) + "hintvault.edb";
    // db is an absolute path, so the default QDir's working folder does not matter.
    if (kind == "folder") QVERIFY(QDir().mkdir(db));
    if (kind == "empty") WriteAll(db, "");
    if (kind == "garbage") WriteAll(db, QByteArray(5000, 'x'));

    QStringList journal;
    ScopedMessageHook hook([&](const QString& text) { journal << "message " + text; });
    CatalogueDatasets opener;
    const bool ok = RunOpenSequence(opener, ExeDir(dir),
                                    [&](const QString& text) { journal << "status " + text; });
    QVERIFY(!ok);
    // The name is kept even when opening fails.
    QCOMPARE(opener.DatabaseFileName(), db.toStdString());
    QCOMPARE(journal, QStringList({"status Prepare Base...", "status Load Base...",
                                   "message Tables not open..."}));
    // Nothing was created in place of the database.
    QCOMPARE(QFileInfo::exists(db), kind != "missing");
  }

  // The temporary folder holds no database, so the default opener fails. The constructor shows
  // exactly one message and still builds the whole window.
  void mainWindowStartsAfterTablesNotOpen() {
    QTemporaryDir dir;
    QStringList messages;
    ScopedMessageHook hook([&](const QString& text) { messages << text; });
    TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
    QCOMPARE(messages, QStringList{"Tables not open..."});
    QVERIFY(!form.TablesOpen());
    QCOMPARE(form.windowTitle(), QStringLiteral("  HintVault-DataBase 2016"));
    QCOMPARE(form.size(), QSize(935, 705));
    QCOMPARE(form.CurrentView, ViewCode::PcCheats);
    QCOMPARE(form.PageControl->currentIndex(), 0);
    const QStringList captions = {"PC-Cheats   ",    "PC-Walkthrough   ", "Console   ",
                                  "Search Engine  ", "Own Base ",         "Links  "};
    QCOMPARE(form.PageControl->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) QCOMPARE(form.PageControl->tabText(i), captions[i]);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Widths are checked only after the window is exposed. The third panel takes what remains of
    // the 935-pixel width, hence only a lower bound.
    QCOMPARE(form.StatusPanels[0]->width(), 110);
    QCOMPARE(form.StatusPanels[1]->width(), 300);
    QVERIFY(form.StatusPanels[2]->width() > 300);
  }

  // The recording opener never fails, so every table counts as open. The journal is cleared after
  // construction to drop the open lines, and again after close() so the destructor's closes are
  // seen alone.
  void tablesClosedOnCloseAndAgainOnDestroy() {
    QTemporaryDir dir;
    QStringList journal;
    ScopedMessageHook hook([&](const QString& text) { journal << "message " + text; });
    {
      // The form takes ownership of the opener. The opener writes into journal, which lives beyond
      // the inner scope.
      TForm1 form(std::make_unique<RecordingOpener>(journal), ExeDir(dir));
      QVERIFY(form.TablesOpen());
      form.show();
      journal.clear();
      form.close();
      QCOMPARE(journal, kCloseOnClose);
      journal.clear();
    }
    QCOMPARE(journal, kCloseOnDestroy);
  }

  // Starting from an empty folder, destroying the form writes cheatlog.txt with one CRLF-ended
  // line and an empty suchlog.txt. ReadAll returns an empty array, not "<missing>", which shows
  // the file exists. The date is taken before construction.
  void firstRunWritesOneLogLineAndEmptyHistory() {
    QTemporaryDir dir;
    ScopedMessageHook hook([](const QString&) {});
    const QString date = FormatRunStartDate(QDate::currentDate());
    { TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir)); }
    const QByteArray log = ReadAll(ExeDir(dir) + "cheatlog.txt");
    QVERIFY2(log.endsWith("\r\n"), log.constData());
    // SkipEmptyParts drops the empty piece after the final CRLF, so one line means one CRLF.
    const QStringList lines = QString::fromLatin1(log).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(kLogLine.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[0].startsWith("  " + date + "   |  ") ||
            QDate::currentDate().toString("yy.MM.dd") != date);  // midnight passed meanwhile
    // The final field of this immediately ended run is accepted as either 0 or 1.
    QVERIFY(lines[0].endsWith("|  0") || lines[0].endsWith("|  1"));
    QCOMPARE(ReadAll(ExeDir(dir) + "suchlog.txt"), QByteArray());
  }

  void laterRunAppendsAndKeepsHistory() {
    QTemporaryDir dir;
    ScopedMessageHook hook([](const QString&) {});
    // The two old lines must stay byte for byte at the front of the log.
    const QByteArray old_log =
        "  15.12.24   |  10:00:00   |  7\r\n  16.01.08   |  14:03:22   |  125\r\n";
    WriteAll(ExeDir(dir) + "cheatlog.txt", old_log);
    // The literal is split after \xDF because a hex escape would otherwise swallow the following
    // 'e'. The single bytes FC and DF come back as ü and ß (see the itemText check), so the
    // history is read as a single-byte encoding.
    WriteAll(ExeDir(dir) + "suchlog.txt",
             "zelda\r\nmario kart\r\nGr\xFC\xDF"
             "e\r\n");
    {
      TForm1 form(MakeDefaultCatalogueOpener(), ExeDir(dir));
      // Holds the two lines of the existing log.
      QCOMPARE(form.logbuch.size(), 2);
      QCOMPARE(form.FullTextSearchBox->count(), 3);
      QCOMPARE(form.FullTextSearchBox->itemText(0), QStringLiteral("zelda"));
      QCOMPARE(form.FullTextSearchBox->itemText(2), QString::fromUtf8("Grüße"));
      QCOMPARE(form.datum, FormatRunStartDate(QDate::currentDate()));
      QCOMPARE(form.szeit, FormatTimeOfDay(form.RunStartTime));
      // A search of this run goes to the top of the history.
      form.FullTextSearchBox->insertItem(0, "doom");
    }
    const QByteArray log = ReadAll(ExeDir(dir) + "cheatlog.txt");
    QVERIFY(log.startsWith(old_log));
    const QString added = QString::fromLatin1(log.mid(old_log.size()));
    QVERIFY2(added.endsWith("\r\n") && added.count("\r\n") == 1, qPrintable(added));
    // trimmed() removes the two leading blanks and the CRLF, so the blanks are put back before
    // matching kLogLine.
    QVERIFY2(kLogLine.match(added.trimmed().prepend("  ")).hasMatch(), qPrintable(added));
    // History is written top first: the item inserted at 0 leads, and the old entries follow with
    // their original bytes.
    QCOMPARE(ReadAll(ExeDir(dir) + "suchlog.txt"),
             QByteArray("doom\r\nzelda\r\nmario kart\r\nGr\xFC\xDF"
                        "e\r\n"));
  }

  // A frameless 280x336 window whose 22-pixel status strip sits at the bottom (y = 314). The
  // picture covers the whole window.
  void splashWindow() {
    Tstartt splash;
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash.size(), QSize(280, 336));
    QCOMPARE(splash.Status(), QStringLiteral(" Connecting HintVault...."));
    QCOMPARE(splash.Label2->text(), QStringLiteral("Last Modified - January 8, 2016"));
    QCOMPARE(splash.Label2->pos(), QPoint(16, 48));
    QCOMPARE(splash.Label1->pos(), QPoint(16, 32));
    QVERIFY(!splash.Label1->text().isEmpty());
    QCOMPARE(splash.Panel1->geometry(), QRect(0, 336 - 22, 280, 22));
    QCOMPARE(splash.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(splash.img->geometry(), QRect(0, 0, 280, 336));
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // Current() already points at the splash from construction, as the next test shows.
    QCOMPARE(Tstartt::Current(), &splash);
    SetSplashStatus("Load Base...");
    QCOMPARE(splash.Status(), QStringLiteral("Load Base..."));
    // The strip is painted at once: grab it and look for the black background.
    const QImage strip = splash.grab(QRect(0, 336 - 22, 280, 22)).toImage();
    // Sampled near the right end of the strip, at mid-height.
    QCOMPARE(QColor(strip.pixel(270, 11)), QColor(Qt::black));
    // The picture is not blank.
    const QImage picture = splash.grab(QRect(0, 60, 280, 250)).toImage();
    QVERIFY(picture.pixel(140, 40) != picture.pixel(140, 200));
  }

  // Current() is null before any splash exists and after the splash is destroyed. SetSplashStatus
  // then returns without effect.
  void splashStatusWithoutSplashDoesNothing() {
    QCOMPARE(Tstartt::Current(), nullptr);
    SetSplashStatus("Load Base...");  // must not crash
    {
      Tstartt splash;
      QCOMPARE(Tstartt::Current(), &splash);
    }
    QCOMPARE(Tstartt::Current(), nullptr);
  }

  // A window that is shown normally is only brought to top. A minimised one is restored.
  // QTRY_VERIFY waits because minimising and restoring take effect asynchronously.
  void raiseRestoresMinimisedWindowElseBringsToTop() {
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(RaiseMainWindow(window), RaiseResult::BroughtToTop);
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    QCOMPARE(RaiseMainWindow(window), RaiseResult::Restored);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
  }
};

// The .moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(StartupTest)
#include "startup_qtest.moc"
