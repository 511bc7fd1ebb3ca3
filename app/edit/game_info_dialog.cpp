/*
 * Dialog that edits an entry's developer and homepage fields in place. The constructor fills two
 * boxes from the entry's current fields, and OkClick writes them back into the entry's edit
 * buffer, leaving the post to the caller.
 */
#include "app/edit/game_info_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/row_source.h"

namespace hv {

TGameInfoDialog::TGameInfoDialog(CatalogueTable& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
  setObjectName(QStringLiteral("Tgameinfo"));
  setWindowTitle(QStringLiteral(" Change Gameinfos "));
  // Sets the width to 420 while keeping the current height.
  resize(420, height());

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  developer_ = new QLineEdit(entry_.FieldValue("Devel").toString(), this);
  form->addRow(QStringLiteral("Developer:"), developer_);
  const QString address = entry_.FieldValue("Devurl").toString();
  url_ = new QLineEdit(address.isEmpty() ? QString::fromLatin1(kEmptyAddress) : address, this);
  form->addRow(QStringLiteral("url:"), url_);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &TGameInfoDialog::OkClick);
  buttons->addWidget(ok_);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
}

void TGameInfoDialog::OkClick() {
  // Edit is called only when the entry is not already editing, so changes the editor has already
  // put in the buffer are kept.
  if (!entry_.Editing()) entry_.Edit();
  // An empty box empties its field, as does a homepage nobody typed behind "http://".
  const QString developer = developer_->text();
  entry_.SetFieldValue("Devel", developer.isEmpty() ? QVariant() : developer);
  const QString address = url_->text();
  const bool no_address = address.isEmpty() || address == QLatin1String(kEmptyAddress);
  entry_.SetFieldValue("Devurl", no_address ? QVariant() : address);
  developer_->clear();
  url_->clear();
  accept();
}

}  // namespace hv
