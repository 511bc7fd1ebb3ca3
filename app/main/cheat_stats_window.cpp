/*
 * Counts the catalogue's entries and shows them as a column of labelled numbers plus a chart of
 * the console systems. The constructor adds the label lines in a fixed order (four table counts,
 * one line per kStatsSystems entry, a separator, the total), records each count label under its
 * name in counts_, and then calls Count once. Count asks TCatalogueCounter for each number, writes
 * it into the matching label, feeds the per-system counts to the chart and sums the total from the
 * label texts.
 */
#include "app/main/cheat_stats_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/exchange/busy_cursor.h"
#include "app/main/bar_chart.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// Quotes are doubled so the system stays inside one string literal of the query.
QString SystemQuery(const char* system) {
  QString quoted = QLatin1String(system);
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("Select * from konsole where system = '") + quoted + QLatin1Char('\'');
}

}  // namespace

Tcheatstats::Tcheatstats(TCatalogueCounter counter, PlatformServices& services, QWidget* parent)
    : QDialog(parent), counter_(std::move(counter)), services_(services) {
  setObjectName(QStringLiteral("Tcheatstats"));
  setWindowTitle(QStringLiteral("Cheat Stats"));

  auto* group = new QGroupBox(QStringLiteral(" HintVault-DataBase Cheat Stats "), this);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(1);
  int line = 0;
  // The lambda captures line by reference, so each call takes the next grid row; the count label
  // is named "Count " plus the line's name.
  auto add_line = [&](const QString& name) {
    auto* label = new QLabel(name, group);
    auto* count = new QLabel(QStringLiteral("0"), group);
    count->setObjectName(QStringLiteral("Count ") + name);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, line, 0);
    grid->addWidget(count, line, 1);
    counts_.emplace_back(name, count);
    ++line;
  };
  for (const char* name : {"PC-Cheats", "Walkthroughs", "Own Base", "Console"})
    add_line(QLatin1String(name));
  for (const TStatsSystem& s : kStatsSystems) add_line(QLatin1String(s.label));
  // The separator takes its own grid row across both columns and is not stored in counts_.
  grid->addWidget(new QLabel(QString(34, QLatin1Char('_')), group), line++, 0, 1, 2);
  add_line(QStringLiteral("Total Cheats"));

  chart_ = new TBarChart(TBarChart::Rows, this);
  chart_->setObjectName(QStringLiteral("SystemsChart"));
  chart_->SetCaption(QStringLiteral("Console systems"));
  chart_->setMinimumWidth(300);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("CloseButton"));
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* body = new QHBoxLayout;
  body->addWidget(group);
  body->addWidget(chart_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  Count();
}

// A linear search by name that returns the first match, or nullptr when no line has that name.
QLabel* Tcheatstats::CountLabel(const QString& name) const {
  for (const auto& [line, label] : counts_) {
    if (line == name) return label;
  }
  return nullptr;
}

void Tcheatstats::Count() {
  const TBusyCursor busy;
  auto set = [this](const QString& name, int value) {
    // Dereferences without a check, so only names added in the constructor may be passed.
    CountLabel(name)->setText(QString::number(value));
  };
  TBarChart::Bars bars;
  // If any count throws, the lines not yet reached keep their earlier text, the chart shows the
  // systems counted so far and the total is not updated.
  try {
    set(QStringLiteral("PC-Cheats"), counter_.table_rows("cheat"));
    set(QStringLiteral("Walkthroughs"), counter_.table_rows("walk"));
    set(QStringLiteral("Own Base"), counter_.table_rows("own"));
    for (const TStatsSystem& s : kStatsSystems) {
      const int count = counter_.query_rows(SystemQuery(s.system));
      set(QLatin1String(s.label), count);
      bars.emplace_back(QLatin1String(s.label), count);
    }
    set(QStringLiteral("Console"), counter_.query_rows(QStringLiteral("Select * from konsole")));
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    chart_->SetBars(std::move(bars));
    return;
  }
  chart_->SetBars(std::move(bars));
  int total = 0;
  // The per-system lines are left out because each is a subset of the Console count taken from the
  // same table; for example 10 PC-Cheats, 5 Walkthroughs, 7 Console and 2 Own Base give 24.
  for (const char* name : {"PC-Cheats", "Walkthroughs", "Console", "Own Base"})
    total += CountLabel(QLatin1String(name))->text().toInt();
  set(QStringLiteral("Total Cheats"), total);
}

}  // namespace hv
