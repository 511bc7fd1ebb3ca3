// Where the started program keeps its catalogue and logs. An installed layout (prefix/bin
// with the program, prefix/share/hintvault with the catalogue): with a read-only bin folder
// the catalogue is copied into the XDG data folder and the logs are written there, nothing
// beside the program, and the installed catalogue is left as it was; a second start uses the
// same files. With a writable bin folder (a portable copy) everything stays beside the
// program and no data folder is made.
//
// Only the start-up runs: the program is started offscreen, waits for "running" and is asked
// to stop. When the tests run as root (whom no folder mode stops), the program runs as the
// user nobody, so that a read-only folder is read-only for it.
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_opener.h"
#include "app/usage_log.h"

using namespace hv;

namespace {

constexpr uid_t kNobody = 65534;

QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/hintvault");
}

// Hands `path` to the user the program runs as (nobody when the tests run as root).
void GiveToProgramUser(const QString& path) {
  if (::geteuid() == 0)
    QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
}

QByteArray Checksum(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int LineCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(file.readAll().count("\r\n"));
}

QStringList FileNames(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// An installed layout in a temporary folder the program's user can reach.
struct Layout {
  QTemporaryDir root;
  QString bin, share, data, runtime, home;

  // A read-only bin folder is made writable again, so the temporary folder can go.
  ~Layout() {
    if (!bin.isEmpty())
      QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  bool Make() {
    if (!root.isValid()) return false;
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::ExeGroup);
    bin = root.filePath(QStringLiteral("prefix/bin"));
    share = root.filePath(QStringLiteral("prefix/share/hintvault"));
    data = root.filePath(QStringLiteral("data"));
    runtime = root.filePath(QStringLiteral("runtime"));
    home = root.filePath(QStringLiteral("home"));
    for (const QString& d : {bin, share, data, runtime, home})
      if (!QDir().mkpath(d)) return false;
    const QString program = bin + QStringLiteral("/hintvault");
    if (!QFile::copy(ProgramPath(), program)) return false;
    QFile::setPermissions(program,
                          QFile::permissions(ProgramPath()) | QFile::ExeOther | QFile::ReadOther);
    TCatalogueContentOptions options;
    options.Entries = 120;
    options.Seed = 5;
    CreateCatalogue((share + QLatin1Char('/') + QLatin1String(kDatabaseFileName)).toStdString(),
                    options);
    QFile::setPermissions(share + QLatin1Char('/') + QLatin1String(kDatabaseFileName),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& d : {data, runtime, home}) GiveToProgramUser(d);
    return true;
  }

  QString InstalledCatalogue() const {
    return share + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
  }
};

// Starts the program of `layout` up to "running" and stops it; the output for messages.
void StartAndStop(const Layout& layout, int run) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HV_REPORT_EVENTS"), QStringLiteral("1"));
  env.insert(QStringLiteral("HV_SPLASH_WAIT_MS"), QStringLiteral("0"));
  env.insert(QStringLiteral("HV_INSTANCE_KEY"),
             QStringLiteral("data-folder-") + layout.root.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), layout.runtime);
  env.insert(QStringLiteral("XDG_DATA_HOME"), layout.data);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), layout.home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), layout.home + QStringLiteral("/.cache"));
  env.insert(QStringLiteral("HOME"), layout.home);
  process.setProcessEnvironment(env);
  const QString program = layout.bin + QStringLiteral("/hintvault");
  if (::geteuid() == 0) {
    process.start(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
         QStringLiteral("--clear-groups"), QStringLiteral("--"), program});
  } else {
    process.start(program, {});
  }
  QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
  QByteArray out;
  QDeadlineTimer deadline(120000);
  while (!out.contains("\nrunning\n") && !deadline.hasExpired() &&
         process.state() == QProcess::Running) {
    process.waitForReadyRead(200);
    out += process.readAllStandardOutput();
  }
  QVERIFY2(out.contains("\nrunning\n"),
           qPrintable(QStringLiteral("run %1:\n").arg(run) + out + process.readAllStandardError()));
  QVERIFY2(!out.contains("message: "), out.constData());
  process.terminate();
  QVERIFY(process.waitForFinished(60000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
}

}  // namespace

class DataFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!QFileInfo::exists(ProgramPath()))
      QSKIP(qPrintable("the program is not built beside the test: " + ProgramPath()));
  }

  void readOnlyProgramFolderKeepsTheFilesInTheDataFolder() {
    Layout layout;
    QVERIFY(layout.Make());
    QVERIFY(QFile::setPermissions(
        layout.bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QByteArray installed = Checksum(layout.InstalledCatalogue());
    const QString data = layout.data + QStringLiteral("/hintvault/");

    for (int run = 1; run <= 2; ++run) {
      StartAndStop(layout, run);
      if (QTest::currentTestFailed()) return;
      QCOMPARE(FileNames(layout.bin), QStringList{QStringLiteral("hintvault")});
      QVERIFY(QFileInfo::exists(data + QLatin1String(kDatabaseFileName)));
      QVERIFY(QFileInfo::exists(data + QLatin1String(kSearchHistoryFileName)));
      QCOMPARE(LineCount(data + QLatin1String(kUsageLogFileName)), run);
      QCOMPARE(Checksum(layout.InstalledCatalogue()), installed);
    }
  }

  void writableProgramFolderKeepsTheFilesBesideTheProgram() {
    Layout layout;
    QVERIFY(layout.Make());
    GiveToProgramUser(layout.bin);
    StartAndStop(layout, 1);
    if (QTest::currentTestFailed()) return;
    const QString beside = layout.bin + QLatin1Char('/');
    QVERIFY(QFileInfo::exists(beside + QLatin1String(kDatabaseFileName)));
    QVERIFY(QFileInfo::exists(beside + QLatin1String(kSearchHistoryFileName)));
    QCOMPARE(LineCount(beside + QLatin1String(kUsageLogFileName)), 1);
    QVERIFY(!QFileInfo::exists(layout.data + QStringLiteral("/hintvault")));
  }
};

QTEST_MAIN(DataFolderTest)
#include "data_folder_qtest.moc"
