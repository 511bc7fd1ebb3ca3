// The program run as real processes: a second copy raises the first and ends before any window
// of its own; a socket left by a killed copy does not stop the next start; a run writes its
// logs beside the executable and reports "Tables not open..." without a database.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

#include "app/single_instance.h"

namespace {

constexpr int kStartTimeoutMs = 60000;  // sanitizer builds start slowly on a busy machine

// A copy of the program in a private folder, so its logs land there.
class ProgramCopy {
 public:
  ProgramCopy() {
    const QString built = QCoreApplication::applicationDirPath() + "/hintvault";
    ok_ = QFile::exists(built) && QFile::copy(built, Path());
  }
  bool ok() const { return ok_ && dir_.isValid(); }
  QString Dir() const { return dir_.path(); }
  QString Path() const { return dir_.filePath("hintvault"); }

 private:
  QTemporaryDir dir_;
  bool ok_ = false;
};

class Run {
 public:
  Run(const QString& program, const QString& key, bool report_events = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (report_events) env.insert("HV_REPORT_EVENTS", "1");
    env.insert("HV_SPLASH_WAIT_MS", "0");
    env.insert("HV_INSTANCE_KEY", key);
    process_.setProcessEnvironment(env);
    process_.setProgram(program);
    process_.start();
  }
  ~Run() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits until the program has printed the line; true when it did.
  bool WaitForLine(const QString& line, int timeout_ms = kStartTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Lines().contains(line)) {
      if (process_.state() == QProcess::NotRunning || timer.elapsed() > timeout_ms) {
        out_ += process_.readAllStandardOutput();
        return Lines().contains(line);
      }
      process_.waitForReadyRead(100);
      out_ += process_.readAllStandardOutput();
    }
    return true;
  }
  QStringList Lines() const { return QString::fromUtf8(out_).split('\n', Qt::SkipEmptyParts); }
  QProcess& process() { return process_; }
  bool Finish(int timeout_ms = kStartTimeoutMs) {
    const bool done = process_.waitForFinished(timeout_ms);
    out_ += process_.readAllStandardOutput();
    return done;
  }

 private:
  QProcess process_;
  QByteArray out_;
};

QString UniqueKey() {
  return "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void secondCopyRaisesFirstAndEnds() {
    ProgramCopy copy;
    QVERIFY2(copy.ok(), "the program hintvault must be built next to this test");
    const QString key = UniqueKey();

    Run first(copy.Path(), key);
    QVERIFY2(first.WaitForLine("running"), qPrintable(first.Lines().join('\n')));

    Run second(copy.Path(), key);
    QVERIFY(second.Finish());
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    // It ended before any window: no splash status, no message, no main window.
    QCOMPARE(second.Lines(), QStringList{"second copy"});
    QVERIFY2(first.WaitForLine("raise: top", 20000), qPrintable(first.Lines().join('\n')));

    // Asked to stop from outside, the first copy closes as if the user had closed it.
    first.process().terminate();
    QVERIFY(first.Finish());
    QCOMPARE(first.process().exitCode(), 0);
  }

  void firstRunReportsMissingDatabaseAndWritesLogs() {
    ProgramCopy copy;
    QVERIFY2(copy.ok(), "the program hintvault must be built next to this test");
    Run run(copy.Path(), UniqueKey());
    QVERIFY2(run.WaitForLine("running"), qPrintable(run.Lines().join('\n')));
    const QString cwd =
        QFileInfo(QStringLiteral("/proc/%1/cwd").arg(run.process().processId())).symLinkTarget();
    if (!cwd.isEmpty()) QCOMPARE(cwd, QStringLiteral("/"));
    run.process().terminate();
    QVERIFY(run.Finish());
    QCOMPARE(run.process().exitCode(), 0);
    QCOMPARE(run.Lines(),
             QStringList({"splash:  Connecting HintVault....", "splash: Prepare Base...",
                          "splash: Load Base...", "message: Tables not open...", "running"}));
    // The database was not invented; the logs were written beside the executable, not in the
    // current directory (which the program set to the root).
    QVERIFY(!QFile::exists(copy.Dir() + "/hintvault.edb"));
    QFile log(copy.Dir() + "/cheatlog.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 1);
    QFile history(copy.Dir() + "/suchlog.txt");
    QVERIFY(history.open(QIODevice::ReadOnly));
    QCOMPARE(history.size(), 0);
  }

  void socketOfKilledCopyDoesNotBlockTheNextStart() {
    ProgramCopy copy;
    QVERIFY2(copy.ok(), "the program hintvault must be built next to this test");
    const QString key = UniqueKey();
    {
      Run crashed(copy.Path(), key);
      QVERIFY(crashed.WaitForLine("running"));
      crashed.process().kill();  // no clean-up: its socket stays behind
      QVERIFY(crashed.Finish());
    }
    Run next(copy.Path(), key);
    QVERIFY2(next.WaitForLine("running"), qPrintable(next.Lines().join('\n')));
    next.process().terminate();
    QVERIFY(next.Finish());
  }

  void stopRequestWhileMessageBoxWaits() {
    // Without event reporting the program shows "Tables not open..." in a real message box
    // and waits for a click. Asked to stop then, it dismisses the box, closes the main window
    // and still writes its logs.
    ProgramCopy copy;
    QVERIFY2(copy.ok(), "the program hintvault must be built next to this test");
    const QString key = UniqueKey();
    Run run(copy.Path(), key, /*report_events=*/false);
    // Once the copy answers on its socket it is past the single-instance check.
    const QString server = hv::SingleInstance(key).ServerName();
    auto answers = [&server] {
      QLocalSocket probe;
      probe.connectToServer(server);
      return probe.waitForConnected(100);
    };
    QTRY_VERIFY_WITH_TIMEOUT(answers(), kStartTimeoutMs);
    QTest::qWait(1500);  // give it time to reach the message box
    run.process().terminate();
    QVERIFY(run.Finish());
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), 0);
    QFile log(copy.Dir() + "/cheatlog.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 1);
  }

  void claimInProcess() {
    // Two claims with one key in one process: the second finds the first.
    const QString key = UniqueKey();
    hv::SingleInstance first(key);
    QSignalSpy raised(&first, &hv::SingleInstance::raiseRequested);
    QVERIFY(first.Claim());
    hv::SingleInstance other_key(UniqueKey());
    QVERIFY(other_key.Claim());
    QCOMPARE(raised.count(), 0);
    // Claim() blocks while it talks to the server, so the second claim runs on another thread.
    bool second_claimed = true;
    std::unique_ptr<QThread> thread(QThread::create([&] {
      hv::SingleInstance second(key);
      second_claimed = second.Claim();
    }));
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
    QVERIFY(!second_claimed);
    QTRY_COMPARE(raised.count(), 1);
    QVERIFY(first.ServerName() != other_key.ServerName());
  }

  void defaultKeyDependsOnUserAndFolder() {
    using hv::SingleInstance;
    QCOMPARE(SingleInstance(SingleInstance::DefaultInstanceKey("/opt/a/")).ServerName(),
             SingleInstance(SingleInstance::DefaultInstanceKey("/opt/a")).ServerName());
    QVERIFY(SingleInstance(SingleInstance::DefaultInstanceKey("/opt/a/")).ServerName() !=
            SingleInstance(SingleInstance::DefaultInstanceKey("/opt/b/")).ServerName());
    QVERIFY(SingleInstance::DefaultInstanceKey("/opt/a/").contains(QDir::homePath()));
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_qtest.moc"
