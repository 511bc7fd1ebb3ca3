// A PlatformServices fake for window tests: file dialogs answer with prepared paths, questions
// with prepared answers, and every request is recorded in the order it came.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

#include "app/platform_services.h"

namespace hv {

class RecordingServices final : public PlatformServices {
 public:
  // Answers of the next file dialogs (an empty path: the user cancels); a dialog without a
  // prepared answer is cancelled.
  std::deque<QString> file_answers;
  // Answers of the next Yes/No questions; a question without one is answered No.
  std::deque<bool> question_answers;
  // Runs on every modal window instead of waiting for it (it may click, then close it).
  std::function<void(QDialog&)> on_modal;

  // What happened, in order.
  std::vector<TFileDialogRequest> file_dialogs;
  QStringList printed;
  QStringList addresses;
  QStringList questions;
  QStringList errors;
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
  void OpenAddress(const QString& address) override { addresses << address; }
  bool AskYesNo(QWidget*, const QString& text) override {
    questions << text;
    if (question_answers.empty()) return false;
    const bool answer = question_answers.front();
    question_answers.pop_front();
    return answer;
  }
  void ShowError(QWidget*, const QString& text) override { errors << text; }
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
