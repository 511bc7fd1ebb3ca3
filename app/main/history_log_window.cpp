/*
 * Shows the usage log in a read-only dialog, with a bar chart of run seconds per day for the last
 * kChartDays days and a "Sum" button. The constructor loads the file once and feeds its lines both
 * to the text view and to RunSecondsPerDay. SumClick later splits the shown text again and totals
 * it with SumUsageLog, reporting the first value that is not a whole number.
 */
#include "app/main/history_log_window.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/main/bar_chart.h"
#include "app/platform_services.h"
#include "app/usage_log.h"

namespace hv {

namespace {

// The text that starts two characters after the last bar; nullopt for a line without one.
std::optional<QString> TextAfterLastBar(const QString& line) {
  // mid(bar + 2) skips the bar and the one character after it; for example, "12.03.24 | 09:15 |
  // 360" gives "360".
  const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
  if (bar < 0) return std::nullopt;
  return line.mid(bar + 2);
}

// Only leading spaces are stripped; a trailing space or a tab makes the pattern fail, so " +42"
// gives 42 but "42 " gives nullopt. Digits beyond the range of long long fail toLongLong.
std::optional<long long> WholeNumber(QString text) {
  qsizetype start = 0;
  while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;
  text = text.mid(start);
  static const QRegularExpression kNumber(QStringLiteral("^[+-]?[0-9]+$"));
  if (!kNumber.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const long long value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

// Adds up the number after each line's last bar and skips lines without a bar; an empty list gives
// 0. The first value that is not a whole number, or that would overflow the total, ends the sum
// with nullopt and puts its text in bad_text.
std::optional<long long> SumUsageLog(const QStringList& lines, QString* bad_text) {
  long long total = 0;
  for (const QString& line : lines) {
    const std::optional<QString> text = TextAfterLastBar(line);
    if (!text) continue;
    const std::optional<long long> value = WholeNumber(*text);
    if (!value || __builtin_add_overflow(total, *value, &total)) {
      if (bad_text) *bad_text = *text;
      return std::nullopt;
    }
  }
  return total;
}

// Returns one counter per day: index 0 is last_day minus (days - 1) and the last index is
// last_day. The first two-digit group of a line is read as the year after 2000, so with last_day
// 2024-03-12 and 7 days, a line "24.03.10 | x | 50" adds 50 to index 4.
std::vector<long long> RunSecondsPerDay(const QStringList& lines, const QDate& last_day, int days) {
  std::vector<long long> seconds(static_cast<size_t>(std::max(days, 0)), 0);
  // Zero or negative days give an empty vector; an invalid last_day gives all zeros.
  if (days <= 0 || !last_day.isValid()) return seconds;
  const QDate first_day = last_day.addDays(-(days - 1));
  static const QRegularExpression kLine(
      QStringLiteral("^\\s*(\\d\\d)\\.(\\d\\d)\\.(\\d\\d)\\s*\\|.*\\|\\s*([0-9]+)\\s*$"));
  for (const QString& line : lines) {
    const QRegularExpressionMatch m = kLine.match(line);
    if (!m.hasMatch()) continue;
    const QDate day(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid() || day < first_day || day > last_day) continue;
    bool ok = false;
    const long long value = m.captured(4).toLongLong(&ok);
    if (!ok) continue;
    long long& slot = seconds[static_cast<size_t>(first_day.daysTo(day))];
    // The counter saturates at the largest long long instead of wrapping around.
    if (__builtin_add_overflow(slot, value, &slot)) slot = std::numeric_limits<long long>::max();
  }
  return seconds;
}

// A missing or unreadable log leaves the text empty and every bar at zero.
Thistory::Thistory(const QString& log_path, PlatformServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setObjectName(QStringLiteral("Thistory"));
  setWindowTitle(QStringLiteral(" History Log "));
  resize(520, 520);

  auto* group = new QGroupBox(QStringLiteral(" HintVault-History "), this);
  auto* group_layout = new QGridLayout(group);
  const char* columns[] = {"Date", "Clock", "Time/ s"};
  for (int i = 0; i < 3; ++i)
    group_layout->addWidget(new QLabel(QLatin1String(columns[i]), group), 0, i);
  text_ = new QPlainTextEdit(group);
  text_->setObjectName(QStringLiteral("LogText"));
  text_->setReadOnly(true);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  group_layout->addWidget(text_, 1, 0, 1, 3);

  chart_ = new TBarChart(TBarChart::Columns, this);
  chart_->setObjectName(QStringLiteral("RunTimeChart"));
  chart_->SetCaption(QStringLiteral("Run time per day (s), last %1 days").arg(kChartDays));
  chart_->setMinimumHeight(130);

  sum_ = new QPushButton(QStringLiteral("Sum"), this);
  sum_->setObjectName(QStringLiteral("SumButton"));
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("CloseButton"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->setFrameShape(QFrame::StyledPanel);
  status_->setFrameShadow(QFrame::Sunken);
  status_->setMinimumHeight(20);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addWidget(chart_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(sum_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  connect(sum_, &QPushButton::clicked, this, &Thistory::SumClick);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  QStringList lines;
  if (QFileInfo::exists(log_path)) {
    if (std::optional<QStringList> loaded = LoadTextLines(log_path)) lines = std::move(*loaded);
  }
  text_->setPlainText(lines.join(QLatin1Char('\n')));

  const QDate today = QDate::currentDate();
  const std::vector<long long> per_day = RunSecondsPerDay(lines, today, kChartDays);
  TBarChart::Bars bars;
  for (size_t i = 0; i < per_day.size(); ++i) {
    // i = 0 is today minus (kChartDays - 1), the same indexing RunSecondsPerDay uses, so the bars
    // run from oldest to today.
    const QDate day = today.addDays(static_cast<qint64>(i) - (kChartDays - 1));
    bars.emplace_back(day.toString(QStringLiteral("dd.MM.yy")), static_cast<double>(per_day[i]));
  }
  chart_->SetBars(std::move(bars));
}

// Sums the text as it is shown in the view, not the file on disk.
void Thistory::SumClick() {
  const QString text = text_->toPlainText();
  // An empty view gives no lines rather than one empty line; both cases total 0.
  const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  QString bad;
  const std::optional<long long> total = SumUsageLog(lines, &bad);
  if (!total) {
    services_.ShowError(this, QStringLiteral("'%1' is not a valid integer value").arg(bad));
    return;
  }
  status_->setText(QStringLiteral(" Total Sum: ") + QString::number(*total) + QStringLiteral(" s"));
}

}  // namespace hv
