// The send window: an entry's body, with the footer of the 2016 edition, sent to a friend as
// an attached text file through the user's mail program. The entry editors open it on the
// current row of their catalogue table.
//
// "Send" with an empty recipient only shows " No Email!" in the status line. Otherwise the
// file is named after the title in the title box, its extension replaced by ".txt" (the part
// after the last full stop; a title without one gets ".txt" appended); it is written with
// the body and the footer (Windows-1252, CR LF), handed to the mail program with the body
// text of the mail, then deleted, and the window closes. The file lives in a private
// temporary folder of its own (the program's folder is not writable for users), which goes
// with it. A title that makes no valid file name shows the platform's reason, and nothing is
// sent; a mail program that fails shows "Error while trying to send email" (caption "Error").
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hv {

class CatalogueTable;
class PlatformServices;

class TSendWindow : public QDialog {
  Q_OBJECT

 public:
  // `entry` stands on the row to send.
  TSendWindow(CatalogueTable& entry, PlatformServices& services, QWidget* parent = nullptr);

  // The name of the attached file for a title.
  static QString AttachmentName(const QString& title);
  // The body text of the mail.
  static QString MailBody();

  QLineEdit* RecipientBox() const { return recipient_; }
  QLineEdit* SubjectBox() const { return subject_; }
  QLineEdit* TitleBox() const { return title_; }
  QLabel* StatusLine() const { return status_; }
  QPushButton* SendButton() const { return send_; }

  void SendClick();

 private:
  CatalogueTable& entry_;
  PlatformServices& services_;
  QLineEdit* recipient_;
  QLineEdit* subject_;
  QLineEdit* title_;
  QLabel* status_;
  QPushButton* send_;
};

}  // namespace hv
