/*
 * Builds read-only text dialogs. The constructor lays out a plain-text view above a button row
 * ending in Close. AddLinkButton inserts further buttons into that row ahead of Close.
 * MakeTextWindow picks the caption and text for each kind and adds the link button only for the
 * trainers kind. The row is found again by its object name, so the name set in the constructor and
 * the lookup must stay equal.
 */
#include "app/main/text_windows.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/shell_open.h"

namespace hv {

TTextWindow::TTextWindow(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  resize(480, 360);
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(text, this);
  text_->setReadOnly(true);
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  // AddLinkButton finds this layout by this name; renaming it here makes findChild return null
  // there.
  buttons->setObjectName(QStringLiteral("buttons"));
  // The stretch is the row's first item and pushes the buttons to the right edge, leaving Close
  // last.
  buttons->addStretch();
  close_ = new QPushButton(QStringLiteral("Close"), this);
  // Close ends the modal run through accept().
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
}

QPushButton* TTextWindow::AddLinkButton(const QString& caption, const QString& address) {
  auto* button = new QPushButton(caption, this);
  // The address is captured by value, so the lambda keeps its own copy after the argument is gone.
  connect(button, &QPushButton::clicked, this, [address] { OpenInShell(address); });
  auto* buttons = findChild<QHBoxLayout*>(QStringLiteral("buttons"));
  // count() - 1 is the index of Close, the last item, so each new button lands directly left of
  // Close and after any added earlier. With one link the row reads stretch, link, Close.
  buttons->insertWidget(buttons->count() - 1, button);
  return button;
}

std::unique_ptr<TTextWindow> MakeTextWindow(TTextWindowKind kind, QWidget* parent) {
  // The product address serves both as the Info text's last line and as the base of the trainer
  // link.
  const QString site = QString::fromLatin1(kProductSite);
  switch (kind) {
    case TTextWindowKind::Info:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Info"),
          QStringLiteral(
              "HintVault-DataBase 2016\n\n"
              "Thank you for using HintVault-DataBase!\n\n"
              "Many thanks to everybody who sent in cheats, hints and walkthroughs over the "
              "years, to the testers of every edition and to all friends of the HintVault "
              "forum. Without you this catalogue would not exist.\n\n"
              "Have fun playing!\n\n") +
              site,
          parent);
    case TTextWindowKind::SearchHelp:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Search Info"),
          QStringLiteral(
              "The search engine looks for words in the titles or in the texts of the "
              "catalogues ticked under \"Include\": PC cheats, PC walkthroughs, console "
              "cheats and your own base. \"Search by\" chooses the titles (with the "
              "developer) or the texts (with the title).\n\n"
              "Examples:\n"
              "- AGE with \"whole word\" ticked finds the entries with the word AGE, not "
              "Barrage.\n"
              "- age with \"whole word\" unticked also finds Barrage.\n"
              "- \"age of empires\" in double quotes finds these words as one sequence.\n\n"
              "Several words find the entries that hold any one of them. A word with + in "
              "front must be there (+doom +demo: both), a word with - in front must not "
              "(+doom -demo: doom without demo; -demo alone: every entry without demo).\n\n"
              "Upper and lower case do not matter (accented letters too) unless \"exact "
              "word\" is ticked. \"Stop Search\" ends a long search; the hits found so far "
              "stay in the list. Click a hit to see its text, double-click it (or type a "
              "letter) to open it."),
          parent);
    case TTextWindowKind::OwnInfo:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Own Base"),
          QStringLiteral(
              "The Own Base keeps your own cheats, hints and walkthroughs.\n\n"
              "Add entries with \"Add new Title\", take over the own base of an earlier "
              "edition with \"Take Data\", or copy an entry of the other catalogues into it "
              "with \"Clone Cheat\". Your entries stay yours: updates of the catalogue never "
              "change them."),
          parent);
    case TTextWindowKind::Trainers: {
      auto window = std::make_unique<TTextWindow>(
          QStringLiteral("Game Trainers"),
          QStringLiteral("Game trainers are small programs that run beside a game and change its "
                         "values while you play: unlimited lives, money, ammunition and more.\n\n"
                         "The trainer section of our web site collects trainers for many PC games. "
                         "Press \"Trainer Section\" to open it in your web browser."),
          parent);
      // The trainer page is the site address with "/trainers/" appended.
      window->AddLinkButton(QStringLiteral("Trainer Section"), site + QStringLiteral("/trainers/"));
      return window;
    }
  }
  // Reached only for a value outside the four enumerators; the caller then gets an empty pointer.
  return nullptr;
}

}  // namespace hv
