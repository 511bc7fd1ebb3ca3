/*
 * Builds the four-page office dialog and its click handlers. MakePage adds a tab holding a wrapped
 * text in a vertical layout. AddButton later appends a stretch and a right-aligned button to that
 * same layout, so a page's fields must be added between the two calls. The send handlers refuse
 * blank input with a message and otherwise hand a mailto link to OpenInShell. Forum and Newsletter
 * open fixed pages under kProductSite.
 */
#include "app/main/office_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main/shell_open.h"
#include "app/message_box.h"

namespace hv {

namespace {

// Returns the page so callers can add fields and then a button below the text.
QWidget* MakePage(QTabWidget* pages, const QString& caption, const QString& text) {
  auto* page = new QWidget(pages);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(text, page);
  label->setWordWrap(true);
  layout->addWidget(label);
  pages->addTab(page, caption);
  return page;
}

QPushButton* AddButton(QWidget* page, const QString& caption) {
  auto* button = new QPushButton(caption, page);
  // The static_cast holds only for pages made by MakePage, which always installs a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  // The stretch pushes the button to the bottom of the page, below any fields added before it.
  layout->addStretch();
  layout->addWidget(button, 0, Qt::AlignRight);
  return button;
}

}  // namespace

Thvoffice::Thvoffice(Page page, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Hintvault Office"));
  resize(520, 340);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  QWidget* submit = MakePage(
      pages_, QStringLiteral("Submit a Cheat"),
      QStringLiteral("You know a cheat that is missing in the catalogue? Choose the system of "
                     "the game and press \"Send\": your mail program opens with a new message. "
                     "Write the game's title and the cheat into it - we add it to the next "
                     "update."));
  system_ = new QComboBox(submit);
  // Editable, so a system that is not in the list can be typed.
  system_->setEditable(true);
  system_->addItems({"PC",
                     "Dreamcast",
                     "DVD",
                     "Gameboy Advance",
                     "Gameboy Color",
                     "Gamecube",
                     "iPhone",
                     "N-Gage",
                     "Nintendo DS",
                     "Nintendo64",
                     "Playstation 1",
                     "Playstation 2",
                     "Playstation 3",
                     "Playstation 4",
                     "Sega",
                     "Sony PSP",
                     "Super Nintendo",
                     "Wii",
                     "Wii U",
                     "XBox",
                     "XBox 360",
                     "XBox One"});
  // Nothing is selected at opening, so currentText is empty and Send asks "Which System?" until a
  // system is chosen or typed.
  system_->setCurrentIndex(-1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("System:"), system_);
  // Added before AddButton so the field sits above the stretch and the button.
  static_cast<QVBoxLayout*>(submit->layout())->addLayout(form);
  connect(AddButton(submit, QStringLiteral("Send")), &QPushButton::clicked, this,
          &Thvoffice::SendClick);

  QWidget* proposal = MakePage(
      pages_, QStringLiteral("Proposol "),
      QStringLiteral("Ideas, wishes or criticism? Tell us what HintVault-DataBase should do "
                     "better. Enter a subject and press \"Send Message\"."));
  subject_ = new QLineEdit(proposal);
  auto* subject_form = new QFormLayout;
  subject_form->addRow(QStringLiteral("Subject:"), subject_);
  static_cast<QVBoxLayout*>(proposal->layout())->addLayout(subject_form);
  connect(AddButton(proposal, QStringLiteral("Send Message")), &QPushButton::clicked, this,
          &Thvoffice::SendMessageClick);

  QWidget* newsletter = MakePage(
      pages_, QStringLiteral("Newsletter"),
      QStringLiteral("Our newsletter tells you about new cheats, updates of the catalogue and "
                     "new editions. Press \"Subscribe\" to sign up on our web site."));
  connect(AddButton(newsletter, QStringLiteral("Subscribe")), &QPushButton::clicked, this,
          &Thvoffice::SubscribeClick);

  QWidget* forum = MakePage(
      pages_, QStringLiteral("Forum "),
      QStringLiteral("Stuck in a game? Ask the other players in the HintVault cheats forum, "
                     "or help them with your own tips."));
  connect(AddButton(forum, QStringLiteral("Forum")), &QPushButton::clicked, this,
          &Thvoffice::ForumClick);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  // Page values 0 to 3 match the tab order built above.
  pages_->setCurrentIndex(page);
}

void Thvoffice::SendMessageClick() {
  const QString subject = subject_->text();
  // A blank or whitespace-only subject stops here; otherwise the untrimmed text goes into the
  // link.
  if (subject.trimmed().isEmpty()) {
    ShowMessage(QStringLiteral("Which Subject?"));
    return;
  }
  // For example, the subject "Idea" yields mailto: followed by kContactAddress and
  // "?subject=Idea", opened by the system's mail handler.
  OpenInShell(QStringLiteral("mailto:") + QLatin1String(kContactAddress) +
              QStringLiteral("?subject=") + subject);
}

void Thvoffice::SendClick() {
  const QString system = system_->currentText();
  if (system.trimmed().isEmpty()) {
    ShowMessage(QStringLiteral("Which System?"));
    return;
  }
  // Same pattern as SendMessageClick, but sent to kSubmitAddress with the system name as the
  // subject, for example "?subject=Wii".
  OpenInShell(QStringLiteral("mailto:") + QLatin1String(kSubmitAddress) +
              QStringLiteral("?subject=") + system);
}

void Thvoffice::ForumClick() {
  // The page path is appended directly to kProductSite.
  OpenInShell(QLatin1String(kProductSite) + QStringLiteral("/cheatsforum.htm"));
}

void Thvoffice::SubscribeClick() {
  OpenInShell(QLatin1String(kProductSite) + QStringLiteral("/newlet.htm"));
}

}  // namespace hv
