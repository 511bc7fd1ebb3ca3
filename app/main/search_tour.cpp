/*
 * Drives the main window's title search, the console platform list and the two filter windows,
 * both to save screenshots and to time them. Input goes through the real widgets (key events,
 * button clicks, page switches), and every measured step ends only when the affected list has been
 * painted. TimeRuns is the shared timing loop: each run has an untimed preparation that resets the
 * list, then the timed step. Both entry points clear the lists they use before returning; the
 * filter windows live in nested scopes so that each one is destroyed before the next step.
 */
#include "app/main/search_tour.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "app/edit/editor_tour.h"
#include "app/main/form1.h"
#include "app/main/news_filter_window.h"
#include "app/main/sort_by_window.h"

namespace hv {

namespace {

// Must stay even, because the median averages the two middle entries.
constexpr int kRuns = 20;

double NowMs() {
  // A steady clock, so changes to the wall clock cannot distort a measurement.
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Enter in the title search box, as the user presses it.
void PressEnter(QLineEdit& box) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers synchronously, so the box has handled the press before the release is sent
  // and before this returns.
  QApplication::sendEvent(&box, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&box, &release);
}

// Runs `step` kRuns times (after `prepare`, untimed) until `painted` was painted; reports the
// median and the worst.
void TimeRuns(const TEditorTourSteps& steps, const char* what, QWidget& painted,
              const std::function<void()>& prepare, const std::function<void()>& step,
              const std::function<QString()>& extra) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    // Pending events from the preparation are handled before the clock starts, so their painting
    // is not counted.
    QApplication::processEvents();
    const double t0 = NowMs();
    step();
    steps.wait_painted(painted);
    ms.push_back(NowMs() - t0);
  }
  std::sort(ms.begin(), ms.end());
  // With 20 sorted times the median is the mean of entries 9 and 10, and the last entry is the
  // worst.
  const double median = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
  // `extra` is called after the final run, so its row count describes the last result.
  steps.report(what, median,
               QStringLiteral("median of %1, worst %2 ms, %3")
                   .arg(kRuns)
                   .arg(ms.back(), 0, 'f', 1)
                   .arg(extra()));
}

int Rows(TForm1& form, ViewCode view) {
  return form.List(view)->model()->rowCount();
}

void ClearPage(TForm1& form, ViewCode view) {
  form.PageControl->setCurrentIndex(form.PageIndex(view));
  // Switches to the page first, so the Clear command applies to that page's list.
  form.ClearButton->trigger();
  QApplication::processEvents();
}

void ShowFilterWindow(const TEditorTourSteps& steps, QDialog& window) {
  window.show();
  window.raise();
  QApplication::processEvents();
  steps.wait_painted(window);
}

void SelectResult(TFilterWindow& window, int row) {
  QTableView* list = window.ResultList();
  if (list->model()->rowCount() == 0) return;
  // The wanted row is clamped to the last one (asking for row 2 of 2 rows selects row 1) and
  // scrolled into view before it is made current.
  const QModelIndex index = list->model()->index(std::min(row, list->model()->rowCount() - 1), 1);
  list->scrollTo(index);
  list->setCurrentIndex(index);
  window.ShowSelection();
}

TFilterWindowContext Context(TForm1& form) {
  // Taken from the form at the time of the call, so callers pick the page before building a
  // window.
  return {form.CurrentView, form.Services, form.OpenEditor, form.ExecModal};
}

}  // namespace

void TakeSearchPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  // The console page on one platform with a search.
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Console));
  QApplication::processEvents();
  form.ChoosePlatform(QStringLiteral("Playstation 2"));
  form.TitleSearchBox->setText(QStringLiteral("a"));
  PressEnter(*form.TitleSearchBox);
  // A row is selected so that the picture shows a highlighted result.
  steps.select_row(ViewCode::Console, 2);
  steps.wait_painted(*form.List(ViewCode::Console)->viewport());
  steps.save_picture(form, dir + QStringLiteral("/console-search.png"));
  ClearPage(form, ViewCode::Console);

  // The page is switched before the window is built, so its context is taken while this page is
  // shown.
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  {
    TSortby window(Context(form), &form);
    ShowFilterWindow(steps, window);
    window.ConditionButtons[static_cast<size_t>(TFilterCondition::WithPicture)]->click();
    SelectResult(window, 2);
    steps.wait_painted(*window.ResultList()->viewport());
    steps.save_picture(window, dir + QStringLiteral("/filter-condition.png"));
  }
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Console));
  QApplication::processEvents();
  {
    Tpcfilter window(Context(form), &form);
    ShowFilterWindow(steps, window);
    // The date is relative to today, so the window has recent entries to show on any day.
    window.DatePicker->setDate(QDate::currentDate().addYears(-12));
    window.NewCheatsButton->click();
    SelectResult(window, 2);
    steps.wait_painted(*window.ResultList()->viewport());
    steps.save_picture(window, dir + QStringLiteral("/whats-new.png"));
  }
  // Leaves the PC page shown, as at the start.
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
}

void TimeSearches(TForm1& form, const TEditorTourSteps& steps) {
  ClearPage(form, ViewCode::PcCheats);
  const int all = Rows(form, ViewCode::PcCheats);
  // An empty list would make every share below a division by zero, so nothing is timed.
  if (all == 0) return;
  QWidget& pc = *form.List(ViewCode::PcCheats)->viewport();

  // The fragments: the candidate nearest 5 % of the titles, and the rarest that finds any.
  QString common;
  QString rare;
  // Starting above the row count lets any candidate that finds at least one row become the rare
  // fragment.
  int rare_rows = all + 1;
  // Larger than any possible distance from 5 % (at most 0.95), so the first candidate always sets
  // `common`.
  double nearest = 2;
  for (const char* candidate : {"the", "of", "war", "star", "age", "man", "ra", "ar", "dragon",
                                "ii", "world", "night", "zelda", "quake", "tetris", "myst"}) {
    form.TitleSearchBox->setText(QLatin1String(candidate));
    PressEnter(*form.TitleSearchBox);
    const int rows = Rows(form, ViewCode::PcCheats);
    const double share = static_cast<double>(rows) / all;
    // Example: with 2000 titles, 150 rows is a share of 0.075, a distance of 0.025; 90 rows
    // (0.045) is only 0.005 away and wins.
    if (std::abs(share - 0.05) < nearest) {
      nearest = std::abs(share - 0.05);
      common = QLatin1String(candidate);
    }
    if (rows > 0 && rows < rare_rows) {
      rare_rows = rows;
      rare = QLatin1String(candidate);
    }
  }
  ClearPage(form, ViewCode::PcCheats);
  // If no candidate found a row, `rare` stays empty; if both searches chose the same fragment, it
  // is timed twice.
  for (const QString& fragment : {common, rare}) {
    // The byte array keeps the text alive while TimeRuns holds its char pointer.
    const QByteArray what = QStringLiteral("title search \"%1\" (Enter)").arg(fragment).toUtf8();
    TimeRuns(
        steps, what.constData(), pc, [&] { ClearPage(form, ViewCode::PcCheats); },
        [&] {
          form.TitleSearchBox->setText(fragment);
          PressEnter(*form.TitleSearchBox);
        },
        [&] {
          return QStringLiteral("%1 of %2 titles").arg(Rows(form, ViewCode::PcCheats)).arg(all);
        });
  }
  ClearPage(form, ViewCode::PcCheats);

  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Console));
  QApplication::processEvents();
  TimeRuns(
      steps, "console: a platform chosen", *form.List(ViewCode::Console)->viewport(),
      [&] { ClearPage(form, ViewCode::Console); },
      [&] { form.ChoosePlatform(QStringLiteral("Playstation 2")); },
      [&] { return QStringLiteral("%1 rows").arg(Rows(form, ViewCode::Console)); });
  // Each measurement clears its own list afterwards.
  ClearPage(form, ViewCode::Console);

  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  {
    TSortby window(Context(form), &form);
    ShowFilterWindow(steps, window);
    for (const auto condition : {TFilterCondition::ByRelease, TFilterCondition::WithPicture}) {
      const QByteArray what =
          QStringLiteral("filter \"%1\"")
              .arg(
                  QLatin1String(kFilterConditionCaptions[static_cast<size_t>(condition)]).trimmed())
              .toUtf8();
      TimeRuns(
          steps, what.constData(), *window.ResultList()->viewport(),
          [&] { window.ChooseRating(0); },
          [&] { window.ConditionButtons[static_cast<size_t>(condition)]->click(); },
          [&] { return QStringLiteral("%1 rows").arg(window.ResultList()->model()->rowCount()); });
    }
  }
  {
    Tpcfilter window(Context(form), &form);
    ShowFilterWindow(steps, window);
    // A fixed date keeps the number of rows the same from one day to the next.
    window.DatePicker->setDate(QDate(2010, 1, 1));
    TimeRuns(
        steps, "What's New: New Cheats since 2010", *window.ResultList()->viewport(),
        [&] { window.ShowNoResult(); }, [&] { window.NewCheatsButton->click(); },
        [&] { return QStringLiteral("%1 rows").arg(window.ResultList()->model()->rowCount()); });
  }
}

}  // namespace hv
