/*
 * Builds the table password dialog with fixed pixel positions and writes the typed text back
 * through a reference taken at construction; the container-file prompt is a stock input box. OK
 * first copies the text through cbOkClick and then accepts, so the caller's string changes only on
 * OK, and Cancel leaves it untouched.
 */
#include "app/pass_dialog.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>

namespace hv {

TPassDialog::TPassDialog(const QString& table_name, std::string& password, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      lbName(new QLabel(this)),
      Label1(new QLabel(QStringLiteral("Password:"), this)),
      Pass(new QLineEdit(this)),
      OKBtn(new QPushButton(QStringLiteral("OK"), this)),
      CancelBtn(new QPushButton(QStringLiteral("Cancel"), this)),
      password_(password) {
  setObjectName(QStringLiteral("PassDialog"));
  setWindowTitle(QStringLiteral("Table authentication"));
  setFixedSize(kClientWidth, kClientHeight);

  lbName->setObjectName(QStringLiteral("lbName"));
  lbName->setAlignment(Qt::AlignCenter);
  lbName->setText(table_name);
  lbName->setGeometry(8, 8, kClientWidth - 16, 18);

  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 40, 60, 21);
  Pass->setObjectName(QStringLiteral("Pass"));
  Pass->setEchoMode(QLineEdit::Password);
  Pass->setGeometry(72, 40, kClientWidth - 80, 21);

  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  OKBtn->setGeometry(28, 80, 75, 25);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(113, 80, 75, 25);
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    cbOkClick();
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The frame used for centring has the dialog's fixed size; with no primary screen the dialog
  // stays where Qt places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  Pass->setFocus();
}

void TPassDialog::cbOkClick() {
  QString text = Pass->text();
  // The limit counts UTF-16 units; when index 254 holds a high surrogate, keeping 255 units would
  // split its pair, so one unit less is kept. For example, 256 units with a pair at indices 254
  // and 255 keep 254 units.
  if (text.size() > kMaxPasswordLength) {
    qsizetype cut = kMaxPasswordLength;
    if (text[cut - 1].isHighSurrogate()) --cut;  // never split a character in two
    text.truncate(cut);
  }
  password_ = text.toStdString();
}

bool AskTablePassword(const std::string& table_name, std::string& password) {
  TPassDialog dialog(QString::fromStdString(table_name), password);
  return dialog.exec() == QDialog::Accepted;
}

bool AskContainerFilePassword(const std::string& path, std::string& password) {
  QInputDialog box;
  box.setObjectName(QStringLiteral("PasswordInputBox"));
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(QStringLiteral("Password for \"") + QString::fromStdString(path) +
                     QLatin1Char('"'));
  box.setLabelText(QStringLiteral("Enter password: "));
  // The box starts filled with the caller's current password; on cancel the string keeps that
  // value.
  box.setTextValue(QString::fromStdString(password));
  if (box.exec() != QDialog::Accepted) return false;
  password = box.textValue().toStdString();
  return true;
}

}  // namespace hv
