/*
 * Shows one stored picture in a resizable dialog. The bytes are decoded once into picture_ and
 * shown unscaled in a scroll area. The window size is worked out from the picture plus the frame,
 * margins and button row, within fixed limits. Catalogue numbers 1 to 4 choose the caption and the
 * object name.
 */
#include "app/edit/picture_window.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace hv {

// Bytes that QImage cannot decode give a null pixmap, and the window then shows an empty area.
QPixmap DecodePicture(const QByteArray& bytes) {
  const QImage image = QImage::fromData(bytes);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// Any number outside 1 to 4 gives an empty caption; ClassName behaves the same way.
QString TPictureWindow::Caption(int catalogue) {
  switch (catalogue) {
    case 1:
      return QStringLiteral("Screenshot");
    case 2:
      return QStringLiteral("Walkthrough Picture");
    case 3:
    case 4:
      return QStringLiteral("Game Picture");
    default:
      return {};
  }
}

QString TPictureWindow::ClassName(int catalogue) {
  switch (catalogue) {
    case 1:
      return QStringLiteral("Tshowpic");
    case 2:
      return QStringLiteral("Tshowpicw");
    case 3:
      return QStringLiteral("Tshowpick");
    case 4:
      return QStringLiteral("Tshowpicko");
    default:
      return {};
  }
}

TPictureWindow::TPictureWindow(int catalogue, const QByteArray& picture, QWidget* parent)
    : QDialog(parent), picture_(DecodePicture(picture)) {
  setObjectName(ClassName(catalogue));
  setWindowTitle(Caption(catalogue));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  auto* area = new QScrollArea(this);
  auto* view = new QLabel(area);
  view->setPixmap(picture_);
  view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  area->setWidget(view);
  area->setWidgetResizable(true);  // a small picture sits top left, a large one scrolls
  layout->addWidget(area, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // The picture with the view's frame, the margins and the button row around it.
  const QMargins margins = layout->contentsMargins();
  const int frame = 2 * area->frameWidth();
  const int width = picture_.width() + frame + margins.left() + margins.right();
  const int height = picture_.height() + frame + margins.top() + margins.bottom() +
                     layout->spacing() + cancel_->sizeHint().height();
  // A picture cut in one direction brings a scroll bar that takes room in the other.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  // A picture wider than kMaxWidth gets a horizontal scroll bar, so its height grows by the bar's
  // extent before clamping. A picture taller than kMaxHeight likewise grows in width.
  const bool scrolls_across = width > kMaxWidth;
  const bool scrolls_down = height > kMaxHeight;
  // The lower bounds of 240 and 120 keep the window of a tiny or undecodable picture at least 240
  // by 120.
  resize(std::clamp(width + (scrolls_down ? bar : 0), 240, kMaxWidth),
         std::clamp(height + (scrolls_across ? bar : 0), 120, kMaxHeight));
}

}  // namespace hv
