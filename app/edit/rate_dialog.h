// Trate, the rating dialog " Rateing" of the entry editor: the buttons "No Rating" and
// "1 Star" to "5 Star" in the group " Rating ", the stars of the rating chosen, "OK" and
// "Close".
//
//   TRateDialog dialog(entry, [&](int stars) { editor_stars->SetRating(stars); }, this);
//   services.ExecModal(dialog);
//
// The dialog starts with the entry's `rate`. A rating button makes its rating the pending one
// and reports it to `on_rating` at once, so the editor's stars follow while the dialog is
// open. "OK" writes the pending rating into the entry's edit buffer (putting the entry into
// edit state first when it is not) and closes; storing the entry is left to the editor.
// "Close" closes without writing.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QPushButton;

namespace hv {

class CatalogueTable;
class TRatingStars;

class TRateDialog : public QDialog {
  Q_OBJECT

 public:
  TRateDialog(CatalogueTable& entry, std::function<void(int)> on_rating, QWidget* parent = nullptr);

  int PendingRating() const { return pending_; }
  // The button of `stars` (0 "No Rating", 1..5 "n Star"); nullptr outside 0..5.
  QPushButton* RatingButton(int stars) const;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }
  TRatingStars* Stars() const { return stars_; }

 private:
  void Choose(int stars);
  void OkClick();

  CatalogueTable& entry_;
  std::function<void(int)> on_rating_;
  int pending_ = 0;
  std::array<QPushButton*, 6> rating_buttons_{};  // "No Rating", "1 Star" .. "5 Star"
  TRatingStars* stars_;
  QPushButton* ok_;
  QPushButton* close_;
};

}  // namespace hv
