// A small bar chart painted with QPainter: named values as bars, either side by side as
// columns (Columns) or one under another with their names on the left (Rows). The largest
// value fills the available length; zero and negative values draw no bar.
//
//   auto* chart = new TBarChart(TBarChart::Rows, parent);
//   chart->SetBars({{"Sega", 12}, {"Wii", 3}});
#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace hv {

class TBarChart : public QWidget {
  Q_OBJECT

 public:
  enum Layout { Columns, Rows };
  using Bars = std::vector<std::pair<QString, double>>;

  explicit TBarChart(Layout layout, QWidget* parent = nullptr);

  void SetBars(Bars bars);
  const Bars& BarValues() const { return bars_; }
  // The caption painted above the bars.
  void SetCaption(const QString& caption);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Layout layout_;
  Bars bars_;
  QString caption_;
};

}  // namespace hv
