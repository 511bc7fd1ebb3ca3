/*
 * Implements PlatformServices for the desktop with Qt dialogs, printing, xdg-email and the
 * shell-open helper; DesktopServices returns one static instance for the whole process. AskYesNo
 * and ShowError first check the plain message hook: when one is installed it receives the text, no
 * box appears and a question counts as No.
 */
#include "app/platform_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include "app/main/shell_open.h"
#include "app/main/text_output.h"
#include "app/message_box.h"

namespace hv {

namespace {

// True when messages go to the installed hook instead of a box (nobody could click it).
bool MessagesHooked(const QString& text) {
  // The hook can only be read by swapping it for an empty one and back; the restore follows at
  // once, because an empty hook makes ShowMessage show boxes again.
  const MessageHook previous = SetMessageHook({});
  SetMessageHook(previous);
  if (!previous) return false;
  previous(text);
  return true;
}

class TDesktopServices final : public PlatformServices {
 public:
  QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) override {
    return RunFileDialog(parent, request, false);
  }
  QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override {
    return RunFileDialog(parent, request, true);
  }
  bool PrintText(QWidget* parent, const QString& text) override {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    PrintPlainText(printer, text);
    return true;
  }
  bool PrintTextNow(const QString& text) override {
    // Without a default printer nothing is printed and false is returned.
    if (QPrinterInfo::defaultPrinter().isNull()) return false;
    QPrinter printer(QPrinterInfo::defaultPrinter());
    PrintPlainText(printer, text);
    return true;
  }
  bool SendMail(const TMailRequest& mail) override {
    // The desktop's mail program through xdg-email, which returns once the program has the
    // message (and its attachment).
    const QStringList arguments = {QStringLiteral("--utf8"),
                                   QStringLiteral("--subject"),
                                   mail.subject,
                                   QStringLiteral("--body"),
                                   mail.body,
                                   QStringLiteral("--attach"),
                                   mail.attachment,
                                   mail.to};
    // QProcess::execute gives -2 when the program cannot start and -1 when it crashes, so only an
    // exit code of 0 counts as success.
    return QProcess::execute(QStringLiteral("xdg-email"), arguments) == 0;
  }
  void OpenAddress(const QString& address) override { OpenInShell(address); }
  bool AskYesNo(QWidget* parent, const QString& text) override {
    if (MessagesHooked(text)) return false;
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kApplicationTitle), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
  }
  void ShowError(QWidget* parent, const QString& text, const QString& caption) override {
    if (MessagesHooked(text)) return;
    QMessageBox box(QMessageBox::Critical,
                    caption.isEmpty() ? QString::fromLatin1(kApplicationTitle) : caption, text,
                    QMessageBox::Ok, parent);
    box.exec();
  }
  void Beep() override { QApplication::beep(); }
  // The dialog's result code is dropped here.
  void ExecModal(QDialog& dialog) override { dialog.exec(); }

 private:
  static QString RunFileDialog(QWidget* parent, const TFileDialogRequest& request, bool save) {
    QFileDialog dialog(parent, request.caption);
    dialog.setNameFilter(request.filter);
    // Keeps the patterns visible after each filter name in the dialog's list.
    dialog.setOption(QFileDialog::HideNameFilterDetails, false);
    if (!request.default_suffix.isEmpty()) dialog.setDefaultSuffix(request.default_suffix);
    if (save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // The proposed name is preselected only for saving; an open dialog starts with no selection
      // and accepts only existing files.
      if (!request.proposed_name.isEmpty()) dialog.selectFile(request.proposed_name);
    } else {
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancel and an accepted dialog with no selected file both give an empty string, the same
    // result as cancelling.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
  }
};

}  // namespace

PlatformServices& DesktopServices() {
  static TDesktopServices services;
  return services;
}

}  // namespace hv
