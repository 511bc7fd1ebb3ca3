/*
 * Runs the full-text search by script to take pictures and timings. TourTerm picks the search
 * word. RunSearch sets the mode and the term, triggers "Search" and spins a local event loop until
 * Finished; meanwhile a 1 ms timer measures the longest gap between its runs. TakeFullTextPictures
 * and TimeFullTextSearch build on RunSearch and use TEditorTourSteps to wait for painting, save
 * pictures and report results.
 */
#include "app/main/full_text_tour.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/edit/editor_tour.h"
#include "app/main/form1.h"
#include "app/main/full_text_search.h"
#include "app/main/text_windows.h"

namespace hv {

namespace {

constexpr int kRuns = 5;

// HV_TOUR_SEARCH_TERM wins when it is set. Otherwise the function takes the first word of at least
// four characters in column 1 of the PC cheats list's first row, splitting on runs of non-word
// characters; "Doom II: Hell on Earth" gives "Doom". If no word qualifies, it falls back to
// "cheat".
QString TourTerm(TForm1& form) {
  const QString term = qEnvironmentVariable("HV_TOUR_SEARCH_TERM");
  if (!term.isEmpty()) return term;
  // The PC page is shown and pending events are handled before its list model is read.
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  const QString title = form.List(ViewCode::PcCheats)->model()->index(0, 1).data().toString();
  static const QRegularExpression kNonWord(QStringLiteral("\\W+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  for (const QString& word : title.split(kNonWord))
    if (word.size() >= 4) return word;
  return QStringLiteral("cheat");
}

// Runs a search of `term` until its end; the wall time and the longest event-loop gap.
struct TRun {
  double ms = 0;
  double worst_gap_ms = 0;
};

TRun RunSearch(TForm1& form, TFullTextSearch& search, const QString& term, bool content) {
  search.ByContent->setChecked(content);
  search.ByTitle->setChecked(!content);
  form.FullTextSearchBox->setEditText(term);
  QApplication::processEvents();
  QElapsedTimer clock;
  QElapsedTimer gap;
  double worst = 0;
  QTimer ticker;
  ticker.setInterval(1);
  // Each tick records the time since the previous tick. Because the timer fires only when the loop
  // is free, the longest interval shows how long a slice held the loop.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worst = std::max(worst, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  QEventLoop loop;
  QObject::connect(&search, &TFullTextSearch::Finished, &loop, &QEventLoop::quit);
  clock.start();
  gap.start();
  ticker.start();
  form.FullTextSearchButton->trigger();
  // A search the trigger did not start, such as one for a blank term, leaves Running false and the
  // wait is skipped.
  if (search.Running()) loop.exec();
  const double ms = clock.nsecsElapsed() / 1e6;
  ticker.stop();
  // The gap still open at the end of the search is counted too.
  return {ms, std::max(worst, gap.nsecsElapsed() / 1e6)};
}

}  // namespace

void TakeFullTextPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  TFullTextSearch* search = form.FullTextSearch();
  if (!search) return;
  const QString term = TourTerm(form);
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::SearchEngine));
  QApplication::processEvents();
  RunSearch(form, *search, term, true);
  QTableWidget& grid = *form.SearchResults;
  // Picks row 1, the second hit, or row 0 when the grid has a single row.
  const int row = std::min(1, grid.rowCount() - 1);
  grid.setCurrentCell(row, 0);
  // setCurrentCell does not emit cellClicked, so the signal is emitted here to run SelectRow and
  // fill the preview.
  emit grid.cellClicked(row, 0);
  steps.wait_painted(form);
  steps.save_picture(form, dir + QStringLiteral("/search-engine.png"));

  std::unique_ptr<TTextWindow> info = MakeTextWindow(TTextWindowKind::SearchHelp, &form);
  info->show();
  steps.wait_painted(*info);
  steps.save_picture(*info, dir + QStringLiteral("/search-info.png"));
  info->close();
}

void TimeFullTextSearch(TForm1& form, const TEditorTourSteps& steps) {
  TFullTextSearch* search = form.FullTextSearch();
  if (!search) return;
  const QString term = TourTerm(form);
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::SearchEngine));
  QApplication::processEvents();
  // Times content mode first, then title mode, kRuns runs each.
  for (const bool content : {true, false}) {
    std::vector<TRun> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(RunSearch(form, *search, term, content));
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.ms < b.ms; });
    double worst_gap = 0;
    for (const TRun& run : runs) worst_gap = std::max(worst_gap, run.worst_gap_ms);
    // After sorting by time, runs[kRuns / 2] is the median, index 2 of 5. The gap reported is the
    // worst over all runs, and the count comes from the status panel as the last run left it.
    steps.report(content ? "full-text search, content" : "full-text search, title",
                 runs[kRuns / 2].ms,
                 QStringLiteral("median of %1, term %2, %3, longest event-loop gap %4 ms")
                     .arg(kRuns)
                     .arg(term, form.StatusPanels[0]->text().trimmed())
                     .arg(worst_gap, 0, 'f', 1));
  }
}

}  // namespace hv
