/*
 * Builds a small dialog that mails the current entry's body, with a footer, as an attached text
 * file. The title box starts with the entry's "Titel" and names the attachment; the body is read
 * from the entry's "Text" when Send is pressed. SendClick writes the file into a temporary folder
 * and hands it to the platform's mail service, then removes the file. Errors are shown through the
 * platform services.
 */
#include "app/main/send_window.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/main/row_source.h"
#include "app/main/shell_open.h"
#include "app/main/text_output.h"
#include "app/platform_services.h"

namespace hv {

TSendWindow::TSendWindow(CatalogueTable& entry, PlatformServices& services, QWidget* parent)
    : QDialog(parent), entry_(entry), services_(services) {
  setObjectName(QStringLiteral("Tsend"));
  setWindowTitle(QStringLiteral("Send to a Friend"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  recipient_ = new QLineEdit(this);
  recipient_->setPlaceholderText(QStringLiteral("friend@example.org"));
  subject_ = new QLineEdit(QStringLiteral("New Cheat from HintVault-DataBase 2016"), this);
  // Read once, when the window is built; what the user types in the box is what later names the
  // file.
  title_ = new QLineEdit(entry_.FieldValue("Titel").toString(), this);
  form->addRow(QStringLiteral("Email:"), recipient_);
  form->addRow(QStringLiteral("Subject:"), subject_);
  form->addRow(QStringLiteral("Title:"), title_);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  send_ = new QPushButton(QStringLiteral("Send"), this);
  // Enter in any box triggers Send.
  send_->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addStretch();
  buttons->addWidget(send_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // A single space keeps the status line at text height before any message appears.
  status_ = new QLabel(QStringLiteral(" "), this);
  status_->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(status_);
  connect(send_, &QPushButton::clicked, this, &TSendWindow::SendClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, sizeHint().height());
}

QString TSendWindow::AttachmentName(const QString& title) {
  const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
  // The part after the last full stop is replaced: "Game.v2" gives "Game.txt", "Game" gives
  // "Game.txt", and an empty title gives ".txt".
  return (dot < 0 ? title : title.left(dot)) + QStringLiteral(".txt");
}

QString TSendWindow::MailBody() {
  return QStringLiteral("Hi i found this Cheat\non HintVault-DataBase 2016\n") +
         QString::fromLatin1(kProductSite) + QStringLiteral("\n   \n");
}

void TSendWindow::SendClick() {
  if (recipient_->text().isEmpty()) {
    status_->setText(QStringLiteral(" No Email!"));
    return;
  }
  // The folder and everything in it are removed when `folder` goes out of scope at the end of this
  // method.
  QTemporaryDir folder;
  const QString name = AttachmentName(title_->text());
  QString error = folder.errorString();
  // A title with a folder separator names no file in the folder.
  const bool valid_name = !name.contains(QLatin1Char('/')) && name != QLatin1String(".txt");
  // When the name is rejected, its message replaces the folder's error text.
  if (!valid_name) error = QStringLiteral("Cannot create file '%1'").arg(name);
  const QString path = folder.filePath(name);
  const QString body = entry_.FieldValue("Text").toString();
  if (!folder.isValid() || !valid_name ||
      !WriteWindowsTextFile(path, TextWithFooter(body, kSendFooterYear), &error)) {
    services_.ShowError(this, error);
    return;
  }
  const bool sent = services_.SendMail({recipient_->text(), subject_->text(), MailBody(), path});
  // The file is removed as soon as SendMail returns, whether or not the mail was sent.
  QFile::remove(path);
  if (!sent) {
    services_.ShowError(this, QStringLiteral("Error while trying to send email"),
                        QStringLiteral("Error"));
    return;
  }
  // The recipient is cleared only after a successful send; on failure the window stays open with
  // the address kept.
  recipient_->clear();
  accept();
}

}  // namespace hv
