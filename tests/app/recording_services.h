// A PlatformServices fake for window tests: file dialogs answer with prepared paths, questions
// with prepared answers, and every request is recorded in the order it came.
#pragma once

#include <QDialog>
#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "app/platform_services.h"

namespace hv {

class RecordingServices final : public PlatformServices {
 public:
  // Answers of the next file dialogs (an empty path: the user cancels); a dialog without a
  // prepared answer is cancelled.
  std::deque<QString> file_answers;
  // Answers of the next Yes/No questions; a question without one is answered No.
  std::deque<bool> question_answers;
  // Whether the default printer and the mail program are there.
  bool has_printer = true;
  bool mail_works = true;
  // Runs on every modal window instead of waiting for it (it may click, then close it).
  std::function<void(QDialog&)> on_modal;

  // What happened, in order.
  std::vector<TFileDialogRequest> file_dialogs;
  QStringList printed;      // through the print dialog
  QStringList printed_now;  // on the default printer at once
  std::vector<TMailRequest> mails;
  QStringList attachments;  // the attached files' contents when the mail was handed over
  QStringList addresses;
  QStringList questions;
  QStringList errors;
  QStringList error_captions;
  int beeps = 0;
  QStringList modal_windows;  // object names of the windows shown

  QString OpenFileName(QWidget*, const TFileDialogRequest& request) override {
    return Answer(request);
  }
  QString SaveFileName(QWidget*, const TFileDialogRequest& request) override {
    return Answer(request);
  }
  bool PrintText(QWidget*, const QString& text) override {
    printed << text;
    return true;
  }
  bool PrintTextNow(const QString& text) override {
    if (!has_printer) return false;
    printed_now << text;
    return true;
  }
  bool SendMail(const TMailRequest& mail) override {
    mails.push_back(mail);
    QFile file(mail.attachment);
    attachments << (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll())
                                                   : QStringLiteral("(no file)"));
    return mail_works;
  }
  void OpenAddress(const QString& address) override { addresses << address; }
  bool AskYesNo(QWidget*, const QString& text) override {
    questions << text;
    if (question_answers.empty()) return false;
    const bool answer = question_answers.front();
    question_answers.pop_front();
    return answer;
  }
  void ShowError(QWidget*, const QString& text, const QString& caption) override {
    errors << text;
    error_captions << caption;
  }
  void Beep() override { ++beeps; }
  void ExecModal(QDialog& dialog) override {
    modal_windows << dialog.objectName();
    if (on_modal) on_modal(dialog);
  }

 private:
  QString Answer(const TFileDialogRequest& request) {
    file_dialogs.push_back(request);
    if (file_answers.empty()) return {};
    QString path = std::move(file_answers.front());
    file_answers.pop_front();
    return path;
  }
};

}  // namespace hv
