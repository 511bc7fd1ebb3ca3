// Tgameinfo, " Change Gameinfos ": the developer of an entry's game and its homepage.
//
//   TGameInfoDialog dialog(entry, this);
//   services.ExecModal(dialog);
//
// The boxes "Developer:" and "url:" start with the entry's `Devel` and `Devurl`; an entry
// without a homepage shows "http://" to type behind. "OK" writes both fields into the entry's
// edit buffer (putting the entry into edit state first when it is not), an empty box and a
// homepage left at "http://" as an empty field, then clears the boxes and closes; storing the entry
// is left to the editor. "Close" closes without writing.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace hv {

class CatalogueTable;

class TGameInfoDialog : public QDialog {
  Q_OBJECT

 public:
  // What the homepage box shows for an entry without one.
  static constexpr const char* kEmptyAddress = "http://";

  explicit TGameInfoDialog(CatalogueTable& entry, QWidget* parent = nullptr);

  QLineEdit* DeveloperBox() const { return developer_; }
  QLineEdit* UrlBox() const { return url_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  void OkClick();

  CatalogueTable& entry_;
  QLineEdit* developer_;
  QLineEdit* url_;
  QPushButton* ok_;
  QPushButton* close_;
};

}  // namespace hv
