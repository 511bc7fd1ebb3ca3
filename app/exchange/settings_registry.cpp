/*
 * Reads an edition's values from a QSettings store opened afresh on each call, and picks the
 * registry backend at compile time: the 32-bit view of the native registry on Windows, the
 * prefix's registry file elsewhere.
 */
#include "app/exchange/settings_registry.h"

#include <QStringList>

namespace hv {

TSettingsRegistry::TSettingsRegistry(QString root, QSettings::Format format)
    : root_(std::move(root)), format_(format) {}

std::optional<TEditionValues> TSettingsRegistry::ReadEdition(int year) {
  QSettings settings(root_, format_);
  const QString group = QStringLiteral("Base%1").arg(year);
  // The group is matched without regard to case; when it is absent the edition has no values at
  // all, not even an empty set.
  if (!settings.childGroups().contains(group, Qt::CaseInsensitive)) return std::nullopt;
  settings.beginGroup(group);
  TEditionValues values;
  const QVariant zahl = settings.value(QStringLiteral("Zahl"));
  bool ok = false;
  const int n = zahl.toInt(&ok);
  // Zahl is set only when present and convertible to an integer: "42" gives 42, "abc" leaves it
  // empty although the group exists.
  if (zahl.isValid() && ok) values.Zahl = n;
  // Cheat and Pfad are copied as text whenever present, whatever type they are stored with.
  for (auto [name, slot] : {std::pair{"Cheat", &values.Cheat}, std::pair{"Pfad", &values.Pfad}}) {
    const QVariant v = settings.value(QLatin1String(name));
    if (v.isValid()) *slot = v.toString().toStdString();
  }
  return values;
}

std::string TSettingsRegistry::LocalPath(std::string_view windows_path) const {
  return std::string(windows_path);
}

std::unique_ptr<TEditionRegistry> DefaultEditionRegistry() {
#ifdef Q_OS_WIN
  return std::make_unique<TSettingsRegistry>(
      QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\hintvault"), QSettings::Registry32Format);
#else
  return std::make_unique<TPrefixRegistry>(TPrefixRegistry::DefaultPrefix());
#endif
}

}  // namespace hv
