// The two password prompts the storage engine asks through its callbacks.
//
// TPassDialog ("Table authentication") asks for the password of a table: the table name in the
// centred label lbName, the masked edit Pass, "OK" (default) and "Cancel"; 216 x 118 client
// pixels, centred on the screen. The container file prompt is the plain one-line input box
// captioned "Password for " and the quoted path, with the prompt "Enter password: ".
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

namespace hv {

class TPassDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 216;
  static constexpr int kClientHeight = 118;
  static constexpr int kMaxPasswordLength = 255;

  // password: receives the typed text (UTF-8) when the dialog is closed with OK.
  TPassDialog(const QString& table_name, std::string& password, QWidget* parent = nullptr);

  QLabel* lbName;
  QLabel* Label1;  // "Password:"
  QLineEdit* Pass;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  // OK: copies the typed text, cut to 255 characters, into the password.
  void cbOkClick();

  std::string& password_;
};

// Shows TPassDialog for a table; true and the password filled in when closed with OK.
bool AskTablePassword(const std::string& table_name, std::string& password);

// Shows the container file prompt; true and the password filled in when confirmed.
bool AskContainerFilePassword(const std::string& path, std::string& password);

}  // namespace hv
