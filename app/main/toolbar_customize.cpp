/*
 * Stores the set of hidden tool bar buttons as a sorted list of action object names in an INI file
 * in the executable's directory. It also offers a checklist dialog whose items carry those names.
 * The dialog takes a hidden set and Hidden() gives back one of the same form, so LoadHiddenTools
 * output can go in and Hidden() output can go to SaveHiddenTools.
 */
#include "app/main/toolbar_customize.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QVBoxLayout>

namespace hv {

namespace {
constexpr char kHiddenKey[] = "Toolbar/hidden";
}  // namespace

QString ProgramSettingsFile(const QString& exe_dir) {
  return exe_dir + QStringLiteral("hintvault.ini");
}

QSet<QString> LoadHiddenTools(const QString& exe_dir) {
  const QSettings settings(ProgramSettingsFile(exe_dir), QSettings::IniFormat);
  const QStringList names = settings.value(QLatin1String(kHiddenKey)).toStringList();
  // A missing key gives an empty list and so an empty set; duplicate names in the stored list
  // collapse into one.
  return {names.begin(), names.end()};
}

void SaveHiddenTools(const QString& exe_dir, const QSet<QString>& hidden) {
  QSettings settings(ProgramSettingsFile(exe_dir), QSettings::IniFormat);
  QStringList names(hidden.begin(), hidden.end());
  // QSet has no fixed order; sorting writes the same list for the same set on every save.
  names.sort();
  settings.setValue(QLatin1String(kHiddenKey), names);
  // sync() writes at once so that status() reports a write failure, which is only logged.
  settings.sync();
  if (settings.status() != QSettings::NoError)
    qWarning("The tool bar settings cannot be written to %s",
             qPrintable(ProgramSettingsFile(exe_dir)));
}

TCustomizeToolbar::TCustomizeToolbar(const std::vector<std::pair<QAction*, QString>>& buttons,
                                     const QSet<QString>& hidden, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("CustomizeToolbar"));
  setWindowTitle(QStringLiteral("Customize Toolbar"));
  resize(300, 400);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Buttons shown on the tool bar:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("Buttons"));
  for (const auto& [action, name] : buttons) {
    auto* item = new QListWidgetItem(action->icon(), name, list_);
    // The object name, not the shown name, is what Hidden() returns and what the stored set holds.
    item->setData(Qt::UserRole, action->objectName());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(hidden.contains(action->objectName()) ? Qt::Unchecked : Qt::Checked);
  }
  layout->addWidget(list_);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

QSet<QString> TCustomizeToolbar::Hidden() const {
  QSet<QString> hidden;
  for (int i = 0; i < list_->count(); ++i) {
    const QListWidgetItem* item = list_->item(i);
    if (item->checkState() == Qt::Unchecked) hidden.insert(item->data(Qt::UserRole).toString());
  }
  return hidden;
}

}  // namespace hv
