// " History Log " of the Info menu: the lines of the usage log cheatlog.txt (usage_log.h), the
// sum of their run lengths, and the run time per day of the last kChartDays days as bars.
//
//   Thistory window(exe_dir + kUsageLogFileName, services, this);
//   services.ExecModal(window);
//
// "Sum" adds, for every line with a vertical bar, the whole number that starts two characters
// after its last bar (leading blanks allowed) and shows " Total Sum: <n> s". A line whose
// number does not convert stops the sum with a message naming the text; the status panel then
// keeps what it showed. A missing log shows an empty text and sums to 0.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace hv {

class PlatformServices;
class TBarChart;

// The sum of the run lengths of log lines; nullopt when a line's number does not convert (or
// the sum leaves the range of a 64-bit number), with that line's text after the bar in
// `bad_text`.
std::optional<long long> SumUsageLog(const QStringList& lines, QString* bad_text = nullptr);

// Seconds of run time per day for the `days` days ending with `last_day`, oldest first, from
// the log lines ("  yy.mm.dd   |  time   |  seconds"; years 00..99 are 2000..2099). Lines of
// another form and days outside the range count nothing.
std::vector<long long> RunSecondsPerDay(const QStringList& lines, const QDate& last_day, int days);

class Thistory : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kChartDays = 60;

  Thistory(const QString& log_path, PlatformServices& services, QWidget* parent = nullptr);

  // "Sum".
  void SumClick();

  QPlainTextEdit* LogText() const { return text_; }
  QLabel* StatusPanel() const { return status_; }
  QPushButton* SumButton() const { return sum_; }
  QPushButton* CloseButton() const { return close_; }
  TBarChart* Chart() const { return chart_; }

 private:
  PlatformServices& services_;
  QPlainTextEdit* text_;
  QLabel* status_;
  QPushButton* sum_;
  QPushButton* close_;
  TBarChart* chart_;
};

}  // namespace hv
