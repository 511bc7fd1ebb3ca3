/*
 * Builds the modeless find dialog of the text windows. Its Find Next button passes the typed text
 * to a callback the caller supplies, such as FindForward on the text view.
 */
#include "app/main/find_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace hv {

bool FindForward(QPlainTextEdit& view, const QString& what) {
  // QPlainTextEdit::find searches from the cursor and selects the match. When nothing is found it
  // leaves the selection as it is.
  if (what.isEmpty() || !view.find(what, QTextDocument::FindCaseSensitively)) return false;
  view.setFocus();
  return true;
}

QDialog* MakeFindDialog(QWidget* parent, std::function<void(const QString&)> find_next) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("FindDialog"));
  dialog->setWindowTitle(QStringLiteral("Find"));
  auto* layout = new QHBoxLayout(dialog);
  layout->addWidget(new QLabel(QStringLiteral("Find what:"), dialog));
  auto* what = new QLineEdit(dialog);
  what->setObjectName(QStringLiteral("FindText"));
  layout->addWidget(what);
  auto* next = new QPushButton(QStringLiteral("Find Next"), dialog);
  // Made the default button so that Enter in the line edit also triggers Find Next.
  next->setDefault(true);
  layout->addWidget(next);
  QObject::connect(next, &QPushButton::clicked, dialog,
                   [what, find_next = std::move(find_next)] { find_next(what->text()); });
  return dialog;
}

void ShowFindDialog(QDialog& dialog) {
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

}  // namespace hv
