// The link manager's four windows over table `urlman` (title, address, content kind, e-mail
// address, note, logo, date of registry):
//
//   Turladd     "Add a new Url": a new link from the boxes, after three checks.
//   Turledi     " Edit Url ": the current `urlman` row, which the caller located and put into
//               edit state; "OK      " posts it, "Close   " (and any other way of closing)
//               drops the pending changes.
//   Turlsortby  "Sort Url": one button per content kind filters the link list at once
//               ("art = '<kind>'"); "Default   " shows every link again.
//   Turlfavo    "Search for Favourites ": addresses found on this system (shortcut files,
//               browser bookmarks; favourite_sources.h), one of which "Add Url" takes over
//               into a new link.
//
// The windows change the table through its CatalogueTable (row_source.h) and tell their
// caller through callbacks (link_commands.h wires them to the main window), so tests drive
// them on any table.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hv {

class CatalogueTable;
class PlatformServices;

// The content kinds of a link, in list order.
inline constexpr std::array<const char*, 10> kLinkContents = {
    "Cheats", "Games", "Downloads", "Music", "Tips", "Movie", "Pics", "Infos", "Friends", "Other"};

// The link list's filter condition for a content kind: "art = '" + kind + "'" with every
// single quote of the kind doubled.
QString LinkFilterCondition(const QString& kind);

// Gives a plain-text box the context menu "cut", "copy", "paste", "Select all".
void AddNoteMenu(QPlainTextEdit* text);

class Turladd : public QDialog {
  Q_OBJECT

 public:
  // `added` runs after a link was stored (the caller refreshes the table and the list).
  Turladd(std::shared_ptr<CatalogueTable> urlman, std::function<void()> added,
          QWidget* parent = nullptr);

  // "Add Url": the checks, then a new row with today's date and no logo.
  void AddUrlClick();
  // "Close   ": the boxes reset, nothing written.
  void CloseClick();
  // Title, e-mail and notes empty, no content kind, address "http://".
  void ResetBoxes();

  QLineEdit* PageTitle;
  QLineEdit* PageUrl;
  QComboBox* PageContent;
  QLineEdit* Email;
  QPlainTextEdit* Notes;
  QPushButton* AddUrlButton;
  QPushButton* CloseButton;
  QLabel* StatusBar1;

 private:
  std::shared_ptr<CatalogueTable> urlman_;
  std::function<void()> added_;
};

class Turledi : public QDialog {
  Q_OBJECT

 public:
  Turledi(std::shared_ptr<CatalogueTable> urlman, PlatformServices& services,
          QWidget* parent = nullptr);

  // "Load": a bitmap file becomes the logo (its bytes exactly); a file that cannot be read
  // leaves the logo as it was and says so.
  void LoadClick();
  // "OK      ": the boxes into the row, the row posted, the window closed.
  void OkClick();
  // Shows the logo when `Graphicflag` is 1 and a picture, else the empty placeholder.
  void ShowLogo();
  // Any close: a row still in edit or insert state drops its changes.
  void done(int result) override;

  QLineEdit* PageTitle;
  QLineEdit* PageUrl;
  QPushButton* GoButton;  // opens the address
  QLineEdit* Email;
  QPlainTextEdit* Comments;
  QLineEdit* RegistryDate;  // read-only
  QComboBox* PageContent;
  QLabel* Logo;
  QLabel* LogoPlaceholder;
  QPushButton* LoadButton;
  QPushButton* OkButton;
  QPushButton* CloseButton;

 private:
  std::shared_ptr<CatalogueTable> urlman_;
  PlatformServices& services_;
};

class Turlsortby : public QDialog {
  Q_OBJECT

 public:
  // `set_filter(condition, on)`: the list's filter text and whether it is switched on.
  using FilterSetter = std::function<void(const QString& condition, bool on)>;
  explicit Turlsortby(FilterSetter set_filter, QWidget* parent = nullptr);

  // The content buttons in the order of kLinkContents.
  std::array<QPushButton*, kLinkContents.size()> ContentButtons{};
  QPushButton* DefaultButton;
  QPushButton* CloseButton;

 private:
  FilterSetter set_filter_;
};

// A list that draws its rows on two alternating colours and continues the stripes over the
// empty area below the last row.
class TStripedList : public QListWidget {
  Q_OBJECT

 public:
  using QListWidget::QListWidget;
  // RGB 220, 228, 245 for even rows, 238, 247, 219 for odd ones.
  static QColor StripeColour(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class Turlfavo : public QDialog {
  Q_OBJECT

 public:
  using Loader = std::function<std::vector<std::string>()>;
  // `load` finds the addresses; `add_url` opens the add window preset to an address.
  Turlfavo(Loader load, std::function<void(const QString&)> add_url, QWidget* parent = nullptr);

  // "Load your favourites": the list replaced by what `load` finds.
  void LoadClick();
  // "Add Url": the address box's text, when there is one, handed to `add_url`.
  void AddUrlClick();

  TStripedList* Favourites;
  QLineEdit* PageUrl;
  QPushButton* LoadButton;
  QPushButton* AddUrlButton;
  QPushButton* CloseButton;

 private:
  Loader load_;
  std::function<void(const QString&)> add_url_;
};

}  // namespace hv
