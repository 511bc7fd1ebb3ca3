// The program itself, started offscreen beside a freshly generated catalogue: the splash
// statuses come in their order, every table opens ("Tables not open..." never shows), the
// main window runs, and a stop request from outside ends it with its usage log written.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_opener.h"

using namespace hv;

namespace {

// The program built beside this test.
QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/hintvault");
}

// Lines the program prints with HV_REPORT_EVENTS=1 up to "running".
const QStringList kStartLines = {
    "splash:  Connecting HintVault....",
    "splash: Prepare Base...",
    "splash: Load Base...",
    "splash: Load PC-Cheats...",
    "splash: Load PC-Walkthrough...",
    "splash: Load Konsole Cheats...",
    "splash: Load Own Base...",
    "splash: Load Files...",
    "splash: Load Favourites...",
    "splash: Load last Update...",
    "splash: Load Options...",
    "running",
};

QStringList Lines(const QByteArray& out) {
  return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class StartupAcceptanceTest : public QObject {
  Q_OBJECT

 private slots:
  void startsOnAFreshCatalogueWithEveryTableOpen() {
    if (!QFileInfo::exists(ProgramPath()))
      QSKIP(qPrintable("the program is not built beside the test: " + ProgramPath()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The program keeps its files beside itself: a copy of it goes into a folder of its own.
    const QString program = dir.filePath(QStringLiteral("hintvault"));
    QVERIFY(QFile::copy(ProgramPath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(ProgramPath())));
    TCatalogueContentOptions options;
    options.Entries = 300;
    options.Seed = 11;
    CreateCatalogue(dir.filePath(QLatin1String(kDatabaseFileName)).toStdString(), options);
    QDir(dir.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HV_REPORT_EVENTS"), QStringLiteral("1"));
    env.insert(QStringLiteral("HV_SPLASH_WAIT_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("HV_INSTANCE_KEY"), QStringLiteral("acceptance-") + dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));

    QByteArray out;
    QDeadlineTimer deadline(120000);
    while (!Lines(out).contains(QStringLiteral("running")) && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
      process.waitForReadyRead(200);
      out += process.readAllStandardOutput();
    }
    const QStringList started = Lines(out);
    QVERIFY2(started.contains(QStringLiteral("running")),
             qPrintable(started.join('\n') + '\n' + process.readAllStandardError()));

    process.terminate();  // as a session ending: the main window closes and writes its logs
    QVERIFY(process.waitForFinished(60000));
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QStringList lines = Lines(out);
    QVERIFY2(!lines.contains(QStringLiteral("message: Tables not open...")),
             qPrintable(lines.join('\n')));
    QCOMPARE(lines, kStartLines);
    QFile log(dir.filePath(QStringLiteral("cheatlog.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 1);
  }
};

QTEST_MAIN(StartupAcceptanceTest)
#include "startup_acceptance_qtest.moc"
