/*
 * Draws one gold star pixmap and shows up to five copies of it in a row, with a text label in
 * their place when the rating is zero. SetRating alone clamps the rating and switches the labels
 * between hidden and shown, and VisibleStars reads that state back.
 */
#include "app/edit/rating_stars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv {

QPixmap StarPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Ten corners, alternating between the outer and the inner circle, the first one at the top.
  const double centre = size / 2.0;
  // Half a pixel less than half the size keeps the 1-pixel rim inside the square; for size 20 the
  // centre is 10, outer 9.5 and inner 3.8.
  const double outer = size / 2.0 - 0.5;
  const double inner = outer * 0.4;
  QPolygonF corners;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    // Starting at -pi/2 puts corner 0 at the top; each step turns pi/5 (36 degrees), so ten steps
    // go once round.
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    corners << QPointF(centre + radius * std::cos(angle), centre + radius * std::sin(angle));
  }
  painter.setPen(QPen(QColor(0xB8, 0x86, 0x0B), 1.0));  // dark goldenrod rim
  painter.setBrush(QColor(0xFF, 0xD7, 0x00));           // gold
  painter.drawPolygon(corners);
  return pixmap;
}

TRatingStars::TRatingStars(const QString& no_rating_text, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  const QPixmap star = StarPixmap(kStarSize);
  for (QLabel*& label : stars_) {
    label = new QLabel(this);
    label->setPixmap(star);
    label->setFixedSize(kStarSize, kStarSize);
    layout->addWidget(label);
  }
  no_rating_ = new QLabel(no_rating_text, this);
  layout->addWidget(no_rating_);
  layout->addStretch();
  SetRating(0);
}

void TRatingStars::SetRating(int stars) {
  rating_ = std::clamp(stars, 0, kMaxStars);
  // Label i is shown only while i is below the rating: rating 3 shows labels 0 to 2 and hides 3
  // and 4.
  for (int i = 0; i < kMaxStars; ++i) stars_[static_cast<size_t>(i)]->setHidden(i >= rating_);
  no_rating_->setHidden(rating_ != 0);
}

int TRatingStars::VisibleStars() const {
  return static_cast<int>(
      std::count_if(stars_.begin(), stars_.end(), [](const QLabel* s) { return !s->isHidden(); }));
}

}  // namespace hv
