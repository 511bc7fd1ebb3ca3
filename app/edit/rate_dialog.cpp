/*
 * Builds the rating dialog around one pending rating, which the star buttons change and only "OK"
 * writes into the entry. The constructor seeds the pending rating from the entry's `rate`. Each
 * button routes its star count through Choose, which updates the stars and the caller's callback
 * at once. OkClick then writes the rating to the edit buffer and accepts.
 */
#include "app/edit/rate_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/edit/rating_stars.h"
#include "app/main/row_source.h"

namespace hv {

TRateDialog::TRateDialog(CatalogueTable& entry, std::function<void(int)> on_rating, QWidget* parent)
    : QDialog(parent), entry_(entry), on_rating_(std::move(on_rating)) {
  setObjectName(QStringLiteral("Trate"));
  setWindowTitle(QStringLiteral(" Rateing"));
  // A stored rate outside 0..5 is pulled into range, so 7 starts at five stars and -1 at none.
  pending_ = std::clamp(entry_.FieldValue("rate").toInt(), 0, TRatingStars::kMaxStars);

  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Rating "), this);
  auto* group_layout = new QVBoxLayout(group);
  auto* choices = new QHBoxLayout;
  // Six buttons, 0 to kMaxStars inclusive, each stored at the index of its star count so
  // RatingButton can look it up directly.
  for (int stars = 0; stars <= TRatingStars::kMaxStars; ++stars) {
    const QString caption =
        stars == 0 ? QStringLiteral("No Rating") : QStringLiteral("%1 Star").arg(stars);
    auto* button = new QPushButton(caption, group);
    connect(button, &QPushButton::clicked, this, [this, stars] { Choose(stars); });
    rating_buttons_[static_cast<size_t>(stars)] = button;
    choices->addWidget(button);
  }
  group_layout->addLayout(choices);
  stars_ = new TRatingStars(QStringLiteral("...no rateing..."), group);
  stars_->SetRating(pending_);
  group_layout->addWidget(stars_);
  layout->addWidget(group);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &TRateDialog::OkClick);
  buttons->addWidget(ok_);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
}

QPushButton* TRateDialog::RatingButton(int stars) const {
  if (stars < 0 || stars > TRatingStars::kMaxStars) return nullptr;
  return rating_buttons_[static_cast<size_t>(stars)];
}

void TRateDialog::Choose(int stars) {
  pending_ = stars;
  stars_->SetRating(stars);
  if (on_rating_) on_rating_(stars);
}

void TRateDialog::OkClick() {
  // An entry already in edit state keeps its buffer; otherwise Edit opens one before the rating is
  // written into it.
  if (!entry_.Editing()) entry_.Edit();
  entry_.SetFieldValue("rate", pending_);
  accept();
}

}  // namespace hv
