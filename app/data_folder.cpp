#include "app/data_folder.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/catalogue_opener.h"

namespace hv {

namespace {

QString WithSeparator(QString dir) {
  dir = QDir::cleanPath(dir);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

// Whether this process may create and replace files in `dir` (permissions, read-only mounts).
bool IsWritableFolder(const QString& dir) {
  return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

// Copies `from` to `to` through a temporary name, so an interrupted copy never leaves a
// truncated catalogue under the real name; the copy belongs to the user and can be written.
QString CopyCatalogue(const QString& from, const QString& to) {
  const QString part = to + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(from, part))
    return QStringLiteral("Cannot copy %1 to %2")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
  QFile::setPermissions(part,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  if (!QFile::rename(part, to)) {
    QFile::remove(part);
    return QStringLiteral("Cannot copy %1 to %2")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
  }
  return {};
}

}  // namespace

DataFolder ResolveDataFolder(const QString& exe_dir, const QString& xdg_data_home) {
  DataFolder folder;
  folder.dir = WithSeparator(exe_dir);
  if (!IsWritableFolder(folder.dir)) {
    if (xdg_data_home.isEmpty()) {
      folder.problem = QStringLiteral(
          "The folder of the program cannot be written and there is "
          "no data folder of the user");
      return folder;
    }
    folder.dir = WithSeparator(xdg_data_home + QStringLiteral("/hintvault"));
    if (!QDir().mkpath(folder.dir)) {
      folder.problem =
          QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder.dir));
      return folder;
    }
  }
  const QString catalogue = folder.dir + QLatin1String(kDatabaseFileName);
  if (QFileInfo::exists(catalogue)) return folder;
  // The catalogue an earlier installation kept beside the program (the user's entries), else
  // the installed one.
  for (const QString& source : {WithSeparator(exe_dir) + QLatin1String(kDatabaseFileName),
                                QDir::cleanPath(exe_dir + QLatin1String(kInstalledCatalogueDir) +
                                                QLatin1String(kDatabaseFileName))}) {
    if (source == catalogue || !QFileInfo::exists(source)) continue;
    folder.problem = CopyCatalogue(source, catalogue);
    folder.catalogue_copied = folder.problem.isEmpty();
    break;
  }
  return folder;
}

DataFolder ResolveDataFolder(const QString& exe_dir) {
  return ResolveDataFolder(exe_dir,
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

}  // namespace hv
