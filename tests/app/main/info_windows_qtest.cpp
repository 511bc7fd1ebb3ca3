// The Info menu's windows: Cheat Stats over a small generated catalogue and the History Log
// over usage logs written here.
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/main/bar_chart.h"
#include "app/main/cheat_stats_window.h"
#include "app/main/history_log_window.h"
#include "app/usage_log.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

// Tests of the Info menu's windows, driven either through the main window or built directly.
// InfoItem finds an entry of the "Info" menu by its text, and triggering it opens a modal dialog
// that the test inspects inside p.on_modal, since the dialog is only alive during that call. The
// History Log tests build Thistory over a log file in a temporary directory. A RecordingServices
// object collects the error messages the window reports. SumUsageLog and RunSecondsPerDay are also
// checked on their own with hand-made lines.
QAction* InfoItem(const SmallProgram& p, const QString& text) {
  for (QAction* menu : p.form->menuBar()->actions()) {
    if (menu->text() != QLatin1String("Info")) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == text) return item;
    }
  }
  return nullptr;
}

// Returns -1 when no label carries that line text, so a missing line is told apart from a real
// count of zero.
int Count(const Tcheatstats& stats, const char* line) {
  QLabel* label = stats.CountLabel(QLatin1String(line));
  return label ? label->text().toInt() : -1;
}

// QVERIFY returns only from this helper on failure; the failure is still recorded, but the calling
// test carries on.
void WriteLog(const QString& path, const QStringList& lines) {
  QVERIFY(SaveTextLines(path, lines));
}

}  // namespace

class InfoWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void CheatStatsCountsEveryCatalogueAndSystem();
  void HistoryLogSums_data();
  void HistoryLogSums();
  void MalformedLineKeepsThePanel();
  void RunTimePerDay();
  void HistoryLogFromTheMenu();
};

// The expected counts are taken from the row sources themselves, so the test holds for whatever
// the generated catalogue contains; listed adds up the per-system lines the window shows.
void InfoWindowsTest::CheatStatsCountsEveryCatalogueAndSystem() {
  SmallProgram p;
  // One console entry of a system the window does not list: it counts in "Console" only.
  std::shared_ptr<DatasetRowSource> konsole = p.Rows("konsole");
  konsole->Insert();
  konsole->SetFieldValue("Titel", QStringLiteral("Pong"));
  konsole->SetFieldValue("System", QStringLiteral("Atari"));
  konsole->Post();

  std::map<QString, int> per_system;
  for (int r = 0; r < konsole->RowCount(); ++r)
    ++per_system[konsole->Value(r, "System").toString()];
  // If every listed system had entries, per_system would hold at least as many keys as
  // kStatsSystems, so this guarantees that at least one line shows a zero count.
  QVERIFY(per_system.size() < kStatsSystems.size());  // some systems have no entries

  int listed = 0;
  p.on_modal = [&](QDialog& dialog) {
    auto& stats = static_cast<Tcheatstats&>(dialog);
    QCOMPARE(stats.windowTitle(), QStringLiteral("Cheat Stats"));
    QCOMPARE(Count(stats, "PC-Cheats"), p.Rows("cheat")->RowCount());
    QCOMPARE(Count(stats, "Walkthroughs"), p.Rows("walk")->RowCount());
    QCOMPARE(Count(stats, "Own Base"), p.Rows("own")->RowCount());
    QCOMPARE(Count(stats, "Console"), konsole->RowCount());
    for (const TStatsSystem& s : kStatsSystems) {
      const auto found = per_system.find(QLatin1String(s.system));
      const int expected = found == per_system.end() ? 0 : found->second;
      QCOMPARE(Count(stats, s.label), expected);
      listed += expected;
    }
    QCOMPARE(Count(stats, "Nintendo64"), -1);  // the line reads "Nintendo 64"
    QCOMPARE(Count(stats, "Total Cheats"), Count(stats, "PC-Cheats") +
                                               Count(stats, "Walkthroughs") +
                                               Count(stats, "Console") + Count(stats, "Own Base"));
    QCOMPARE(stats.Chart()->BarValues().size(), kStatsSystems.size());
    QCOMPARE(stats.Chart()->BarValues().at(1).first, QStringLiteral("Nintendo 64"));
  };
  QAction* item = InfoItem(p, QStringLiteral("Cheat Stats"));
  QVERIFY(item && item->isEnabled());
  item->trigger();
  // Exactly one modal window was opened, recorded by its class name.
  QCOMPARE(p.services.modal_windows, QStringList{QStringLiteral("Tcheatstats")});
  QCOMPARE(listed, konsole->RowCount() - 1);  // all but the Atari entry
}

// The "no log" and "empty log" rows differ only in whether the file exists. In the last row, "a
// note" has no bar and adds nothing, while "x|y| -2" adds -2, so the sum is 7 - 2 = 5.
void InfoWindowsTest::HistoryLogSums_data() {
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<bool>("file");
  QTest::addColumn<QString>("panel");
  QTest::newRow("two runs") << QStringList{UsageLogLine("16.01.08", "14:03:22", 125),
                                           UsageLogLine("16.01.09", "09:00:00", 30)}
                            << true << " Total Sum: 155 s";
  QTest::newRow("no log") << QStringList{} << false << " Total Sum: 0 s";
  QTest::newRow("empty log") << QStringList{} << true << " Total Sum: 0 s";
  QTest::newRow("lines without bar, blanks before the number")
      << QStringList{"a note", "  16.01.08   |  14:03:22   |     7", "x|y| -2"} << true
      << " Total Sum: 5 s";
}

void InfoWindowsTest::HistoryLogSums() {
  QFETCH(QStringList, lines);
  QFETCH(bool, file);
  QFETCH(QString, panel);
  QTemporaryDir dir;
  const QString path = dir.filePath(QLatin1String(kUsageLogFileName));
  if (file) WriteLog(path, lines);
  RecordingServices services;
  Thistory window(path, services);
  QCOMPARE(window.windowTitle(), QStringLiteral(" History Log "));
  QCOMPARE(window.LogText()->toPlainText(), lines.join(QLatin1Char('\n')));
  window.SumButton()->click();
  QCOMPARE(window.StatusPanel()->text(), panel);
  // None of the rows reports an error, not even the one with no file.
  QVERIFY(services.errors.isEmpty());
}

void InfoWindowsTest::MalformedLineKeepsThePanel() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QLatin1String(kUsageLogFileName));
  WriteLog(path, {UsageLogLine("16.01.08", "14:03:22", 125)});
  RecordingServices services;
  Thistory window(path, services);
  window.SumButton()->click();
  QCOMPARE(window.StatusPanel()->text(), QStringLiteral(" Total Sum: 125 s"));
  struct Case {
    const char* line;
    const char* text;  // named in the message: from two characters after the bar
  };
  // The cases are a trailing unit, nothing after the bar, and a number beyond the integer range.
  // Each one must fail the whole sum and leave the earlier 125 in the panel.
  const Case cases[] = {
      {"  16.01.09   |  10:00:00   |  12s", " 12s"},
      {"  16.01.09   |  10:00:00   |", ""},
      {"  16.01.09   |  10:00:00   |  99999999999999999999", " 99999999999999999999"},
  };
  for (const Case& c : cases) {
    services.errors.clear();
    window.LogText()->setPlainText(UsageLogLine("16.01.08", "14:03:22", 125) + QLatin1Char('\n') +
                                   QLatin1String(c.line));
    window.SumButton()->click();
    // The quoted text starts two characters after the bar, so "|  12s" is named as " 12s" with one
    // space kept.
    QCOMPARE(services.errors,
             QStringList{QStringLiteral("'%1' is not a valid integer value").arg(c.text)});
    QCOMPARE(window.StatusPanel()->text(), QStringLiteral(" Total Sum: 125 s"));
  }
  QString bad;
  // The largest long long plus 1 overflows, so the sum fails and bad names the second line's text.
  QCOMPARE(SumUsageLog({"|  9223372036854775807", "|  1"}, &bad), std::nullopt);
  QCOMPARE(bad, QStringLiteral(" 1"));
}

// The 60-day window ends today at index 59. The two lines dated 16.03.01 give 100 + 20 = 120
// there. 2016 is a leap year, so 16.02.29 lands at 58, and 16.01.02 is 59 days back at index 0.
// The future date, the garbage line and the impossible 16.02.30 add nothing, so the total is 120 +
// 7 + 3 = 130.
void InfoWindowsTest::RunTimePerDay() {
  const QDate today(2016, 3, 1);
  const QStringList lines = {UsageLogLine("16.03.01", "10:00:00", 100),
                             UsageLogLine("16.03.01", "12:00:00", 20),
                             UsageLogLine("16.02.29", "10:00:00", 7),
                             UsageLogLine("16.01.02", "10:00:00", 3),
                             UsageLogLine("16.01.01", "10:00:00", 1000),  // 60 days back: outside
                             UsageLogLine("16.03.02", "10:00:00", 1000),  // tomorrow
                             "garbage",
                             UsageLogLine("16.02.30", "10:00:00", 1000)};
  const std::vector<long long> days = RunSecondsPerDay(lines, today, 60);
  QCOMPARE(days.size(), size_t{60});
  QCOMPARE(days[59], 120LL);
  QCOMPARE(days[58], 7LL);
  QCOMPARE(days[0], 3LL);
  long long sum = 0;
  for (long long d : days) sum += d;
  QCOMPARE(sum, 130LL);
}

// The log line is dated today in the yy.MM.dd form, so its seconds fall on the chart's last bar.
void InfoWindowsTest::HistoryLogFromTheMenu() {
  SmallProgram p;
  WriteLog(
      p.dir.filePath(QLatin1String(kUsageLogFileName)),
      {UsageLogLine(QDate::currentDate().toString(QStringLiteral("yy.MM.dd")), "10:00:00", 42)});
  QString text;
  QString panel;
  TBarChart::Bars bars;
  p.on_modal = [&](QDialog& dialog) {
    auto& history = static_cast<Thistory&>(dialog);
    text = history.LogText()->toPlainText();
    history.SumButton()->click();
    panel = history.StatusPanel()->text();
    bars = history.Chart()->BarValues();
  };
  QAction* item = InfoItem(p, QStringLiteral("History log"));
  QVERIFY(item && item->isEnabled());
  item->trigger();
  // A log line ends with the bar, two blanks and the seconds.
  QVERIFY(text.endsWith(QStringLiteral("|  42")));
  QCOMPARE(panel, QStringLiteral(" Total Sum: 42 s"));
  QCOMPARE(bars.size(), size_t{Thistory::kChartDays});
  QCOMPARE(bars.back().second, 42.0);
}

QTEST_MAIN(InfoWindowsTest)
#include "info_windows_qtest.moc"
