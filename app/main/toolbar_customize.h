// "Customize Toolbar": the user hides and shows the tool bar's buttons. The tool bar's pop-up
// menu opens the dialog, a list of the buttons with check boxes (checked: shown). The choice
// is kept in the program's settings file beside the executable and restored at start; a
// button the user hid stays hidden on every page, one left shown appears where its page
// shows it.
#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

class QAction;
class QListWidget;

namespace hv {

// The settings file beside the executable (`exe_dir` ends in a separator).
QString ProgramSettingsFile(const QString& exe_dir);
// The object names of the buttons the user hid, as stored; empty when nothing is stored.
QSet<QString> LoadHiddenTools(const QString& exe_dir);
void SaveHiddenTools(const QString& exe_dir, const QSet<QString>& hidden);

class TCustomizeToolbar final : public QDialog {
  Q_OBJECT

 public:
  // `buttons`: each button's action and the name the list shows.
  TCustomizeToolbar(const std::vector<std::pair<QAction*, QString>>& buttons,
                    const QSet<QString>& hidden, QWidget* parent = nullptr);

  QListWidget* Buttons() const { return list_; }
  // The object names of the buttons left unchecked.
  QSet<QString> Hidden() const;

 private:
  QListWidget* list_;
};

}  // namespace hv
