// TRatingStars: an entry's rating as a row of gold stars, from the left, one to five.
//
//   auto* stars = new TRatingStars(QStringLiteral("No rateing"), this);
//   stars->SetRating(3);   // three stars, no label
//   stars->SetRating(0);   // no star, the label "No rateing"
//
// The editor shows the entry's rating with it, the rating dialog the rating being chosen.
#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QPixmap;

namespace hv {

class TRatingStars : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxStars = 5;
  static constexpr int kStarSize = 20;  // width and height of one star picture in pixels

  explicit TRatingStars(const QString& no_rating_text, QWidget* parent = nullptr);

  // Shows `stars` stars (clamped to 0..5); for 0 the no-rating label instead.
  void SetRating(int stars);
  int Rating() const { return rating_; }
  // Stars currently shown (not hidden).
  int VisibleStars() const;
  QLabel* NoRatingLabel() const { return no_rating_; }

 private:
  std::array<QLabel*, kMaxStars> stars_{};
  QLabel* no_rating_;
  int rating_ = 0;
};

// One gold five-pointed star on a transparent square of `size` pixels.
QPixmap StarPixmap(int size);

}  // namespace hv
