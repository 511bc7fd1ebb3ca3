/*
 * Builds the quick view dialog and the pop-up menus its text views share. The constructor fills a
 * read-only, selectable view with the entry text and wires Print and Search; Save is created
 * disabled and is not connected here. Printing goes through PrintableText, which adds the footer
 * through TextWithFooter, into a QTextDocument that uses the view's font. The find dialog is made
 * on the first Search and reused afterwards, and each find request calls FindNext.
 */
#include "app/main/quick_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/main/find_dialog.h"
#include "app/main/text_output.h"

namespace hv {

namespace {

// The menu is rebuilt on each request as a stack object, so nothing lingers between openings. The
// editable flag adds cut and paste around copy.
void AddTextMenu(QPlainTextEdit* view, bool editable) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view,
                   [view, editable](const QPoint& pos) {
                     QMenu menu(view);
                     if (editable)
                       menu.addAction(QStringLiteral("cut "), view, &QPlainTextEdit::cut);
                     menu.addAction(QStringLiteral("copy"), view, &QPlainTextEdit::copy);
                     if (editable)
                       menu.addAction(QStringLiteral("paste"), view, &QPlainTextEdit::paste);
                     menu.addAction(QStringLiteral("Select all"), view, &QPlainTextEdit::selectAll);
                     // For a scroll area, pos is in viewport coordinates, hence the mapping from
                     // the viewport to the screen.
                     menu.exec(view->viewport()->mapToGlobal(pos));
                   });
}

}  // namespace

void AddCopySelectAllMenu(QPlainTextEdit* view) {
  AddTextMenu(view, false);
}

void AddEditMenu(QPlainTextEdit* view) {
  AddTextMenu(view, true);
}

QString Tcheatgros::CaptionPrefix(int source) {
  switch (source) {
    // Sources 1 to 4 name the catalogue; any other source gives an empty string, which leaves the
    // plain caption.
    case 1:
      return QStringLiteral("HintVault-DataBase - PC Cheat - ");
    case 2:
      return QStringLiteral("HintVault-DataBase - Walkthrough - ");
    case 3:
      return QStringLiteral("HintVault-DataBase - Console Cheat - ");
    case 4:
      return QStringLiteral("HintVault-DataBase - Own Cheat - ");
    default:
      return {};
  }
}

Tcheatgros::Tcheatgros(int source, const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("cheatgros"));
  setWindowTitle(QStringLiteral("Show Cheat "));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  // Read-only but selectable by mouse and keyboard, so copying and finding still work.
  memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setPlainText(text);
  AddCopySelectAllMenu(memo_);
  layout->addWidget(memo_);

  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Save"), this);
  save_->setEnabled(false);
  print_ = new QPushButton(QStringLiteral("Print"), this);
  search_ = new QPushButton(QStringLiteral("Search"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {save_, print_, search_, close}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(print_, &QPushButton::clicked, this, &Tcheatgros::PrintClick);
  connect(search_, &QPushButton::clicked, this, &Tcheatgros::SearchClick);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  const QString prefix = CaptionPrefix(source);
  // For example, source 2 with a title gives the walkthrough prefix followed by that title.
  if (!prefix.isEmpty()) setWindowTitle(prefix + title);
}

QString Tcheatgros::PrintableText() const {
  return TextWithFooter(memo_->toPlainText(), kQuickViewFooterYear);
}

void Tcheatgros::PrintTo(QPrinter& printer) const {
  QTextDocument document;
  // Uses the view's font so the printout matches what is shown.
  document.setDefaultFont(memo_->font());
  document.setPlainText(PrintableText());
  document.print(&printer);
}

void Tcheatgros::PrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // Cancelling the print dialog prints nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

bool Tcheatgros::FindNext(const QString& what) {
  if (FindForward(*memo_, what)) return true;
  // Beeps once for each failed find; the selection is left to FindForward.
  QApplication::beep();
  return false;
}

void Tcheatgros::SearchClick() {
  // The lambda drops the result of FindNext, since the beep already reports a miss.
  if (!find_dialog_)
    find_dialog_ = MakeFindDialog(this, [this](const QString& what) { FindNext(what); });
  ShowFindDialog(*find_dialog_);
}

}  // namespace hv
