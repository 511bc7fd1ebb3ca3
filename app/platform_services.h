// What a window asks of the desktop: file dialogs, the printer, the user's handlers for web
// and "mailto:" addresses, message boxes, the beep and modal windows. Windows reach them
// through this one interface, so tests hand in a recording fake instead of real dialogs.
//
//   PlatformServices& services = DesktopServices();
//   const QString path = services.OpenFileName(this, {.filter = "Bitmaps (*.bmp)"});
//   if (path.isEmpty()) return;  // cancelled
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace hv {

// A file dialog: filters in Qt's form ("Bitmaps (*.bmp);;Pictures (*.png *.jpg)"), the
// suffix added to a name typed without one, and the name proposed in a save dialog.
struct TFileDialogRequest {
  QString caption;
  QString filter;
  QString default_suffix;
  QString proposed_name;
};

// A mail handed to the user's mail program: one recipient, subject, body and one attached
// file.
struct TMailRequest {
  QString to;
  QString subject;
  QString body;
  QString attachment;  // full path
};

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // The chosen file's full path; empty when the user cancelled.
  virtual QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
  virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
  // Asks for a printer and prints `text` as one plain-text document; false when cancelled.
  virtual bool PrintText(QWidget* parent, const QString& text) = 0;
  // Prints `text` on the default printer at once, without a dialog; false when the system
  // has no printer.
  virtual bool PrintTextNow(const QString& text) = 0;
  // Opens the user's mail program on a new message with the file attached and returns when
  // it took the message; false when no mail program could be started or it failed.
  virtual bool SendMail(const TMailRequest& mail) = 0;
  // Opens a web, "mailto:" or file address with the desktop's handler.
  virtual void OpenAddress(const QString& address) = 0;
  // A question with an information symbol and the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // A message with an error symbol and an OK button; the caption is the application title
  // unless one is given.
  virtual void ShowError(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
  // The system beep.
  virtual void Beep() = 0;
  // Shows `dialog` modally and returns when it closed.
  virtual void ExecModal(QDialog& dialog) = 0;
};

// The desktop's own services (Qt dialogs, QtPrintSupport, QDesktopServices via the shell-open
// hook, xdg-email for mail, QMessageBox, QApplication::beep). Message boxes go to the plain
// message hook when one is installed (scripted runs on a virtual display), answering
// questions with No.
PlatformServices& DesktopServices();

}  // namespace hv
