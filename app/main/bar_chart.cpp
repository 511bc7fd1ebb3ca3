/*
 * Draws a bar chart from a list of name and value pairs. The setters only store their input and
 * call update(), and every paint works everything out again from the stored bars. The largest
 * value, never below 0, sets the scale: in Rows each bar's length is value / largest of the room
 * left between the names and the value texts, and in Columns each bar's height is the same share
 * of the area below the "max" text. sizeHint grows with the number of bars in Rows and is fixed in
 * Columns.
 */
#include "app/main/bar_chart.h"

#include <QPainter>
#include <algorithm>

namespace hv {

namespace {

const QColor kBarColour(64, 110, 180);
const QColor kAxisColour(120, 120, 120);

}  // namespace

TBarChart::TBarChart(Layout layout, QWidget* parent) : QWidget(parent), layout_(layout) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TBarChart::SetBars(Bars bars) {
  bars_ = std::move(bars);
  update();
}

void TBarChart::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

QSize TBarChart::sizeHint() const {
  const int line = fontMetrics().height();
  // Rows needs one text line per bar plus two more; five bars with a 16-pixel font line give 260
  // by 112.
  if (layout_ == Rows) return {260, line * (static_cast<int>(bars_.size()) + 2)};
  return {420, 140};
}

void TBarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const QFontMetrics metrics = fontMetrics();
  const int line = metrics.height();
  QRect area = rect().adjusted(6, 4, -6, -4);
  if (!caption_.isEmpty()) {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area.left(), area.top() + metrics.ascent(), caption_);
    // The caption takes one text line plus 4 pixels off the top of the drawing area.
    area.setTop(area.top() + line + 4);
  }
  double most = 0;
  // most starts at 0, so all-negative or all-zero values leave most at 0 and no bar is drawn.
  for (const auto& bar : bars_) most = std::max(most, bar.second);
  // With no bars, or no room left, only the background and the caption are painted.
  if (bars_.empty() || area.width() <= 0 || area.height() <= 0) return;

  if (layout_ == Rows) {
    int name_width = 0;
    for (const auto& bar : bars_)
      name_width = std::max(name_width, metrics.horizontalAdvance(bar.first));
    const int value_width =
        metrics.horizontalAdvance(QString::number(static_cast<long long>(most))) + 6;
    const int left = area.left() + name_width + 6;
    const int length = std::max(1, area.right() - left - value_width);
    // Each row is one text line high but shrinks to fit the area, never below 4: an area 100 high
    // with 10 bars and a 16-pixel line gives 10.
    const int pitch = std::max(4, std::min(line, area.height() / static_cast<int>(bars_.size())));
    int y = area.top();
    for (const auto& [name, value] : bars_) {
      painter.setPen(palette().color(QPalette::Text));
      painter.drawText(QRect(area.left(), y, name_width, pitch), Qt::AlignRight | Qt::AlignVCenter,
                       name);
      const int w =
          most > 0 && value > 0 ? std::max(1, static_cast<int>(length * value / most)) : 0;
      if (w > 0) painter.fillRect(QRect(left, y + 2, w, pitch - 4), kBarColour);
      painter.drawText(QRect(left + w + 3, y, value_width, pitch), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(static_cast<long long>(value)));
      y += pitch;
    }
    painter.setPen(kAxisColour);
    // The axis runs down the left edge of the bars, from the top to just below the last row.
    painter.drawLine(left, area.top(), left, y);
    return;
  }

  // Columns: the value of the highest bar above the chart, the first and last names below.
  const int bottom = area.bottom() - line;
  // A line is left free at the top for the "max" text and one below the axis for the names.
  const int height = std::max(1, bottom - area.top() - line);
  // The slot width stays fractional so columns spread over the whole width; each column is one
  // pixel narrower than its slot, never narrower than 1.
  const double pitch = static_cast<double>(area.width()) / static_cast<double>(bars_.size());
  for (size_t i = 0; i < bars_.size(); ++i) {
    const double value = bars_[i].second;
    if (most <= 0 || value <= 0) continue;
    const int h = std::max(1, static_cast<int>(height * value / most));
    const int x = area.left() + static_cast<int>(pitch * static_cast<double>(i));
    const int w = std::max(1, static_cast<int>(pitch) - 1);
    painter.fillRect(QRect(x, bottom - h, w, h), kBarColour);
  }
  painter.setPen(kAxisColour);
  painter.drawLine(area.left(), bottom, area.right(), bottom);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(area.left(), area.top() + metrics.ascent(),
                   QStringLiteral("max %1").arg(static_cast<long long>(most)));
  painter.drawText(QRect(area.left(), bottom + 1, area.width(), line), Qt::AlignLeft,
                   bars_.front().first);
  painter.drawText(QRect(area.left(), bottom + 1, area.width(), line), Qt::AlignRight,
                   bars_.back().first);
}

}  // namespace hv
