/*
 * Lays out a statistics window from precomputed text figures and a view count, as two titled
 * groups of label/value rows with a Close button. A local helper builds each group and records
 * every label text with its value label. Figure later searches those records to read a shown value
 * back.
 */
#include "app/edit/stats_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/text/body_statistics.h"

namespace hv {

namespace {

// One row to show: a Latin-1 label and the number printed beside it.
struct TFigureRow {
  const char* label;
  int value;
};

}  // namespace

TStatsWindow::TStatsWindow(const TBodyStatistics& figures, int views, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Tstats"));
  setWindowTitle(QStringLiteral(" Stats"));
  auto* layout = new QVBoxLayout(this);

  // One group of label/value rows; the values right-aligned so the digits line up.
  const auto add_group = [this, layout](const QString& title,
                                        std::initializer_list<TFigureRow> rows) {
    auto* group = new QGroupBox(title, this);
    auto* grid = new QGridLayout(group);
    // Only the label column stretches, so extra width pushes the values to the right edge.
    grid->setColumnStretch(0, 1);
    int line = 0;
    for (const TFigureRow& row : rows) {
      const QString label = QString::fromLatin1(row.label);
      auto* value = new QLabel(QString::number(row.value), group);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      value->setMinimumWidth(60);
      grid->addWidget(new QLabel(label, group), line, 0);
      grid->addWidget(value, line, 1);
      // Kept in the order added; a label repeated across groups would be found at its first row
      // only.
      figures_.emplace_back(label, value);
      ++line;
    }
    layout->addWidget(group);
  };
  add_group(QStringLiteral(" Cheat statistic "), {{"capital letter:", figures.capital},
                                                  {"lower case:", figures.lower},
                                                  {"number sign:", figures.digits},
                                                  {"blank:", figures.blanks},
                                                  {"special:", figures.special},
                                                  {"other:", figures.other},
                                                  {"total:", figures.total},
                                                  {"rows:", figures.rows},
                                                  {"total words:", figures.words}});
  add_group(QStringLiteral(" Cheat views "), {{"counter:", views}});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
}

QString TStatsWindow::Figure(const QString& label) const {
  // A linear search by exact label text, as "total:"; without a match the result is an empty
  // string.
  for (const auto& [text, value] : figures_) {
    if (text == label) return value->text();
  }
  return {};
}

}  // namespace hv
