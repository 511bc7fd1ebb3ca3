// Tcheatgros, the quick view "Show Cheat ": the body of one entry in a large read-only view
// (970 x 729) with "Save", "Print", "Search" and "Close".
//
// The caption names the catalogue the entry comes from (the quick-view source: 1 PC cheats,
// 2 walkthroughs, 3 console, 4 own base) and its title. "Print" asks for a printer and prints
// the text with the footer of the 2011 edition; "Search" opens a find dialog whose "Find
// Next" searches case-sensitively forwards from the end of the selection and beeps when
// nothing follows. "Save" stays disabled until saving as text is available.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace hv {

class Tcheatgros : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 970;
  static constexpr int kHeight = 729;

  Tcheatgros(int source, const QString& title, const QString& text, QWidget* parent = nullptr);

  // "HintVault-DataBase - PC Cheat - " and its siblings; empty for an unknown source.
  static QString CaptionPrefix(int source);

  QPlainTextEdit* TextView() const { return memo_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* PrintButton() const { return print_; }
  QPushButton* SearchButton() const { return search_; }

  // The text as printed: the body, then the footer lines.
  QString PrintableText() const;
  // Prints PrintableText() on `printer`.
  void PrintTo(QPrinter& printer) const;
  // One "find next": selects the next occurrence after the selection and focuses the view;
  // beeps and returns false when there is none.
  bool FindNext(const QString& what);

 public slots:
  void PrintClick();
  void SearchClick();

 private:
  QPlainTextEdit* memo_;
  QPushButton* save_;
  QPushButton* print_;
  QPushButton* search_;
  QDialog* find_dialog_ = nullptr;  // created on the first "Search", owned by this window
};

// Adds the text views' "copy" and "Select all" pop-up to `view`.
void AddCopySelectAllMenu(QPlainTextEdit* view);
// Adds the editors' "cut ", "copy", "paste" and "Select all" pop-up to `view`.
void AddEditMenu(QPlainTextEdit* view);

}  // namespace hv
