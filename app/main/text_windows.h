// Small fixed-text windows of the main window: the information window ("?" -> "Info"), the
// search help ("Search Info"), the own-base information ("Own Info") and the game-trainers
// window (with its "Trainer Section" button). Each shows a fixed text and closes with "Close".
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace hv {

class TTextWindow : public QDialog {
  Q_OBJECT

 public:
  TTextWindow(const QString& caption, const QString& text, QWidget* parent = nullptr);

  QPlainTextEdit* TextView() const { return text_; }
  QPushButton* CloseButton() const { return close_; }
  // Adds a button left of "Close" that opens `address` in the web browser.
  QPushButton* AddLinkButton(const QString& caption, const QString& address);

 private:
  QPlainTextEdit* text_;
  QPushButton* close_;
};

enum class TTextWindowKind { Info, SearchHelp, OwnInfo, Trainers };

// Builds the window of `kind`; the caller shows it modally.
std::unique_ptr<TTextWindow> MakeTextWindow(TTextWindowKind kind, QWidget* parent);

}  // namespace hv
