/*
 * Drives the main window through a scripted tour when environment variables ask for it. It
 * measures the wall and CPU time of page switches, list navigation and the other tours, and saves
 * screenshots of each page. A TWindowTour parented to the window filters its events, and the first
 * Show starts Run on the next event-loop turn. Each measurement follows the same order: watch the
 * widget that will repaint, act, wait for that widget's Paint event, then report. The window is
 * closed when the tour ends.
 */
#include "app/main/window_tour.h"

#include <unistd.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/edit/add_favourites_tour.h"
#include "app/edit/editor_tour.h"
#include "app/exchange/exchange_tour.h"
#include "app/links/link_tour.h"
#include "app/main/form1.h"
#include "app/main/full_text_tour.h"
#include "app/main/search_tour.h"
#include "app/main/skin_tour.h"

namespace hv {

namespace {

int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  // Seconds are scaled by 10^9 in 64 bits: 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double Ms(int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

// Seconds since this process started, from the kernel's start time of the process.
double ProcessAgeSeconds() {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return -1;
  char buffer[1024] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  // fread leaves one byte free, so the text always ends in a terminator and can be scanned as a C
  // string.
  buffer[n] = '\0';
  // Field 22 (start time in clock ticks since boot) counts from after the command name,
  // which ends at the last ')'.
  const char* p = std::strrchr(buffer, ')');
  if (p == nullptr) return -1;
  unsigned long long start_ticks = 0;
  int field = 2;
  // Field 2 is the command name ending at p. Each later space starts the next field, so after the
  // 20th space field is 22, the number following it is read and the loop stops.
  for (const char* q = p + 1; *q && field < 22; ++q) {
    if (*q == ' ') ++field;
    if (field == 22) start_ticks = std::strtoull(q + 1, nullptr, 10);
  }
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  // Time since boot minus start ticks over ticks per second gives the age: 120.0 s since boot and
  // 11500 ticks at 100 per second give 5.0 s.
  return Ms(ClockNs(CLOCK_BOOTTIME)) / 1000.0 - static_cast<double>(start_ticks) / ticks;
}

class TWindowTour final : public QObject {
 public:
  TWindowTour(TForm1& form, const TTourClock& created, QString shots, bool timing)
      : QObject(&form),
        form_(form),
        created_(created),
        constructed_(TTourClock::Now()),
        shots_(std::move(shots)),
        timing_(timing) {
    // Filtering the window itself catches its first Show; the form as parent ties the tour's
    // lifetime to the window.
    form_.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ && event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      shown_at_ = TTourClock::Now();
      // The first paint of the PC list ends the start.
      Watch(form_.List(ViewCode::PcCheats)->viewport());
      // A zero-delay timer lets the Show finish before the tour, which pumps events itself,
      // begins.
      QTimer::singleShot(0, this, [this] { Run(); });
    }
    // painted_ flips only for the widget currently watched; returning false lets every event
    // through unchanged.
    if (watched == watched_ && event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  void Watch(QWidget* widget) {
    // Only one widget is watched at a time. If that widget was deleted, QPointer has cleared
    // watched_ and the removal is skipped.
    if (watched_) watched_->removeEventFilter(this);
    watched_ = widget;
    painted_ = false;
    if (widget) widget->installEventFilter(this);
  }

  // Handles events until the watched widget has been painted (or 10 s have passed).
  void WaitPainted() {
    QElapsedTimer limit;
    limit.start();
    while (!painted_ && limit.elapsed() < 10'000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!painted_) std::fprintf(stderr, "timing: (nothing was painted within 10 s)\n");
    // The paint event is delivered inside the repaint; let it finish and flush.
    QApplication::processEvents();
  }

  // Handles events for `ms` milliseconds (lazy layouts and repaints catch up).
  static void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  void Report(const char* what, const TTourClock& from, const TTourClock& to,
              const QString& extra = {}) {
    std::fprintf(stderr, "timing: %-34s wall %8.1f ms  cpu %8.1f ms%s\n", what,
                 Ms(to.wall_ns - from.wall_ns), Ms(to.cpu_ns - from.cpu_ns),
                 extra.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + extra));
  }

  // When the view has no list, the search result view is the widget that repaints.
  QWidget* PaintTarget(ViewCode view) {
    if (QTableView* list = form_.List(view)) return list->viewport();
    return form_.SearchResults->viewport();
  }

  // Selects a row of the list as a click on it does.
  void SelectRow(ViewCode view, int row) {
    QTableView* list = form_.List(view);
    if (list == nullptr || list->model()->rowCount() == 0) return;
    // A row past the end is clamped to the last row: row 2 on a two-row list selects row 1.
    row = std::min(row, list->model()->rowCount() - 1);
    // The title column (after the flag picture, if any), so the list does not scroll sideways.
    const int column = list->model()->columnCount() > 1 &&
                               list->model()->headerData(0, Qt::Horizontal).toString().isEmpty()
                           ? 1
                           : 0;
    const QModelIndex index = list->model()->index(row, column);
    list->scrollTo(index);
    list->setCurrentIndex(index);
    // ListClick comes after the current index has moved, the order a real click gives.
    form_.ListClick(view);
    list->setFocus();
  }

  void Run() {
    // Wait for the first paint of the PC list.
    WaitPainted();
    const TTourClock first_paint = TTourClock::Now();
    if (timing_) {
      // created_ to constructed_ covers building the window, before it was shown.
      Report("window created (catalogue opened)", created_, constructed_);
      Report("shown until PC list painted", shown_at_, first_paint,
             QStringLiteral("rows %1, process age %2 s")
                 .arg(form_.List(ViewCode::PcCheats)->model()->rowCount())
                 .arg(ProcessAgeSeconds(), 0, 'f', 2));
      // The timed tours share this object's select, wait and report steps through EditorSteps.
      Timings();
      TimeEditors(form_, EditorSteps());
      TimeSearches(form_, EditorSteps());
      TimeFullTextSearch(form_, EditorSteps());
      TimeSkins(form_, EditorSteps());
    }
    if (!shots_.isEmpty()) {
      Pictures();
      TakeEditorPictures(form_, EditorSteps(), shots_);
      TakeAddAndFavouritesPictures(form_, EditorSteps(), shots_);
      TakeSearchPictures(form_, EditorSteps(), shots_);
      TakeFullTextPictures(form_, EditorSteps(), shots_);
      TakeSkinPictures(form_, EditorSteps(), shots_);
      TakeExchangePictures(form_, EditorSteps(), shots_);
      TakeLinkPictures(form_, EditorSteps(), shots_);
    }
    // Closing ends the tour in both modes.
    form_.close();
  }

  void Timings() {
    // Index 0 comes last, after the other pages, so entering it is a real page change.
    for (int i : {1, 2, 3, 4, 5, 0}) {
      const ViewCode view = kMainPages[static_cast<size_t>(i)].view;
      // Watching before the switch means the paint the switch causes cannot be missed.
      Watch(PaintTarget(view));
      const TTourClock t0 = TTourClock::Now();
      form_.PageControl->setCurrentIndex(i);
      WaitPainted();
      // The label is held in a QByteArray so its char pointer stays valid for Report.
      const QByteArray name =
          QStringLiteral("enter page %1 (%2)")
              .arg(i + 1)
              .arg(QString::fromLatin1(kMainPages[static_cast<size_t>(i)].caption).trimmed())
              .toUtf8();
      Report(name.constData(), t0, TTourClock::Now());
    }

    QTableView* pc = form_.List(ViewCode::PcCheats);
    const int rows = pc->model()->rowCount();
    // With an empty PC list, none of the list measurements below can run.
    if (rows == 0) return;
    Watch(pc->viewport());
    TTourClock t0 = TTourClock::Now();
    SelectRow(ViewCode::PcCheats, 2);
    WaitPainted();
    Report("select a PC row (click)", t0, TTourClock::Now());

    // A click far down locates its row in the cheat table by ID.
    Watch(pc->viewport());
    t0 = TTourClock::Now();
    SelectRow(ViewCode::PcCheats, rows - 1);
    WaitPainted();
    Report("select the last PC row (click)", t0, TTourClock::Now(),
           QStringLiteral("status \"%1\"").arg(form_.StatusPanels[0]->text()));

    // The list goes to the top first, with its repaint handled, so the timed jump covers the whole
    // list.
    pc->scrollToTop();
    QApplication::processEvents();
    Watch(pc->viewport());
    t0 = TTourClock::Now();
    pc->scrollToBottom();
    WaitPainted();
    Report("PC list: jump to the end", t0, TTourClock::Now());

    SelectRow(ViewCode::PcCheats, 0);
    QApplication::processEvents();
    Watch(pc->viewport());
    t0 = TTourClock::Now();
    // sendEvent delivers press and release synchronously, before WaitPainted starts.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(pc, &end);
    QKeyEvent end_up(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(pc, &end_up);
    WaitPainted();
    Report("PC list: Ctrl+End", t0, TTourClock::Now(),
           QStringLiteral("status \"%1\"").arg(form_.StatusPanels[0]->text()));

    // Page Down from the top, 50 times.
    SelectRow(ViewCode::PcCheats, 0);
    QApplication::processEvents();
    int64_t worst = 0;
    t0 = TTourClock::Now();
    for (int i = 0; i < 50; ++i) {
      // Each step watches anew because Watch resets painted_; worst keeps the slowest single step
      // in nanoseconds.
      Watch(pc->viewport());
      const int64_t s = ClockNs(CLOCK_MONOTONIC);
      QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QApplication::sendEvent(pc, &down);
      QKeyEvent down_up(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
      QApplication::sendEvent(pc, &down_up);
      WaitPainted();
      worst = std::max(worst, ClockNs(CLOCK_MONOTONIC) - s);
    }
    TTourClock t1 = TTourClock::Now();
    Report("PC list: 50 x Page Down", t0, t1,
           QStringLiteral("mean %1 ms, worst %2 ms")
               .arg(Ms(t1.wall_ns - t0.wall_ns) / 50, 0, 'f', 1)
               .arg(Ms(worst), 0, 'f', 1));

    // Dragging the thumb from the top to the bottom in 200 steps.
    QScrollBar* bar = pc->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    constexpr int kSteps = 200;
    worst = 0;
    t0 = TTourClock::Now();
    for (int i = 1; i <= kSteps; ++i) {
      Watch(pc->viewport());
      const int64_t s = ClockNs(CLOCK_MONOTONIC);
      // The product is taken in 64 bits so that a large maximum times up to 200 cannot overflow
      // int; step 100 of 200 lands at half the maximum.
      bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * i / kSteps));
      WaitPainted();
      worst = std::max(worst, ClockNs(CLOCK_MONOTONIC) - s);
    }
    t1 = TTourClock::Now();
    Report("PC list: 200 thumb drags to end", t0, t1,
           QStringLiteral("mean %1 ms, worst %2 ms")
               .arg(Ms(t1.wall_ns - t0.wall_ns) / kSteps, 0, 'f', 1)
               .arg(Ms(worst), 0, 'f', 1));
  }

  // The steps capture this, so they are valid only while the tour object lives.
  TEditorTourSteps EditorSteps() {
    TEditorTourSteps steps;
    steps.select_row = [this](ViewCode view, int row) { SelectRow(view, row); };
    steps.wait_painted = [this](QWidget& widget) {
      Watch(&widget);
      // update() forces a repaint so the wait ends even when nothing else changed.
      widget.update();
      WaitPainted();
    };
    steps.save_picture = [](QWidget& window, const QString& file) { SavePicture(window, file); };
    steps.report = [](const char* what, double wall_ms, const QString& extra) {
      // These reports carry only wall time, unlike Report, which also prints CPU time.
      std::fprintf(stderr, "timing: %-34s wall %8.1f ms%s\n", what, wall_ms,
                   extra.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + extra));
    };
    return steps;
  }

  // What the display shows of `window`, or what it paints when the display cannot be read.
  static void SavePicture(QWidget& window, const QString& file) {
    QPixmap picture;
    if (QScreen* screen = window.screen()) picture = screen->grabWindow(window.winId());
    if (picture.isNull()) picture = window.grab();
    if (!picture.save(file)) std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
  }

  void Pictures() {
    // mkpath creates the whole folder chain and also succeeds when the folder already exists.
    QDir().mkpath(shots_);
    for (size_t i = 0; i < kMainPages.size(); ++i) {
      const ViewCode view = kMainPages[i].view;
      form_.PageControl->setCurrentIndex(static_cast<int>(i));
      QApplication::processEvents();
      SelectRow(view, 2);
      Watch(PaintTarget(view));
      PaintTarget(view)->update();
      WaitPainted();
      // After the list paint, a further 300 ms lets delayed layouts settle before the shot.
      Settle(300);
      // Files are numbered from 1, so page1.png shows page index 0.
      SavePicture(form_, shots_ + QStringLiteral("/page%1.png").arg(i + 1));
    }
  }

  TForm1& form_;
  TTourClock created_;
  TTourClock constructed_;
  TTourClock shown_at_;
  QString shots_;
  bool timing_;
  bool shown_ = false;
  QPointer<QWidget> watched_;
  bool painted_ = false;
};

}  // namespace

// Wall time comes from the monotonic clock, CPU time from the whole process.
TTourClock TTourClock::Now() {
  return {ClockNs(CLOCK_MONOTONIC), ClockNs(CLOCK_PROCESS_CPUTIME_ID)};
}

void StartWindowTourFromEnvironment(TForm1& form, const TTourClock& created) {
  const QString shots = qEnvironmentVariable("HV_TOUR_SHOTS");
  // Timing runs only when HV_TOUR_TIMING is exactly 1; a missing or non-numeric value reads as 0.
  const bool timing = qEnvironmentVariableIntValue("HV_TOUR_TIMING") == 1;
  // Without a shot folder or timing, the window runs normally and no tour object exists.
  if (shots.isEmpty() && !timing) return;
  // The form becomes the QObject parent and deletes the tour along with itself.
  new TWindowTour(form, created, shots, timing);  // owned by the window
}

}  // namespace hv
