/*
 * Builds the "Convert" dialog from two identical code-page lists under a heading label, with OK
 * and Cancel buttons wired to accept and reject. Each selection change in either list calls
 * UpdateOk, which enables OK only when both lists have a selection on different rows. After the
 * dialog closes, FromCodePage and ToCodePage turn the current row of each list into a TCodePage by
 * its index, so the list order decides the mapping.
 */
#include "tools/hexedit/convert_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {
namespace {

// The item order must follow the TCodePage values, because the chosen row index is cast straight
// to the enum.
QListWidget* CodePageList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->addItems({"ANSI", "OEM Codepage 850", "ASCII 7 Bit", "MAC", "EBCDIC CP 038"});
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

}  // namespace

TForm2::TForm2(const QString& heading, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Convert");
  auto* fromBox = new QGroupBox(" From: ", this);
  auto* toBox = new QGroupBox(" To: ", this);
  fromList_ = CodePageList(fromBox);
  toList_ = CodePageList(toBox);
  (new QVBoxLayout(fromBox))->addWidget(fromList_);
  (new QVBoxLayout(toBox))->addWidget(toList_);
  okButton_ = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  okButton_->setDefault(true);
  auto* lists = new QHBoxLayout;
  lists->addWidget(fromBox);
  lists->addWidget(toBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(heading, this));
  layout->addLayout(lists);
  layout->addLayout(buttons);
  connect(fromList_, &QListWidget::itemSelectionChanged, this, &TForm2::UpdateOk);
  connect(toList_, &QListWidget::itemSelectionChanged, this, &TForm2::UpdateOk);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Called once here so OK starts disabled, since neither list has a selection yet.
  UpdateOk();
}

TCodePage TForm2::FromCodePage() const {
  // The current row is used as the enum value as it is, so row 0 ("ANSI") is the first TCodePage
  // value.
  return static_cast<TCodePage>(fromList_->currentRow());
}

TCodePage TForm2::ToCodePage() const {
  return static_cast<TCodePage>(toList_->currentRow());
}

void TForm2::UpdateOk() {
  const bool fromSet = !fromList_->selectedItems().isEmpty();
  const bool toSet = !toList_->selectedItems().isEmpty();
  // Equal rows mean the same code page on both sides, and that conversion is refused.
  okButton_->setEnabled(fromSet && toSet && fromList_->currentRow() != toList_->currentRow());
}

}  // namespace hv
