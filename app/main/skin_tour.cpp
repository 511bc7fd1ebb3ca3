/*
 * Scripted steps of the window tour that drive skin changes on the main window. Choose finds an
 * entry of the menu bar's "Skins" menu by its caption and triggers it as a user would, so
 * TakeSkinPictures goes through the menu's storing path. TimeSkins calls the skin engine directly
 * and puts the engine's prior state back afterwards. TimeSwitches runs one switch kRuns times,
 * times each run until the given widget is painted, and reports the median and the worst.
 */
#include "app/main/skin_tour.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "app/edit/editor_tour.h"
#include "app/main/form1.h"
#include "app/main/skin_engine.h"
#include "app/main/skins_menu.h"

namespace hv {

namespace {

// An even count: the median is the mean of the two middle sorted samples, indices 9 and 10.
constexpr int kRuns = 20;

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The "Skins" menu's entry with `caption`, in the menu or its submenu.
QAction* SkinAction(const QMenu& menu, const QString& caption) {
  // Depth first: an entry with a submenu is searched inside rather than compared, which is how
  // "Skin Future 3" under "More Skins" is reached.
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      if (QAction* found = SkinAction(*action->menu(), caption)) return found;
    } else if (action->text() == caption) {
      return action;
    }
  }
  return nullptr;
}

void Choose(TForm1& form, const QString& caption) {
  for (QAction* menu : form.menuBar()->actions()) {
    if (menu->text() != QLatin1String("Skins") || !menu->menu()) continue;
    if (QAction* action = SkinAction(*menu->menu(), caption)) action->trigger();
  }
}

void TimeSwitches(const TEditorTourSteps& steps, const char* what, QWidget& painted,
                  const std::function<void(int run)>& step) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    // Pending events are handled before the clock starts, so earlier work is not counted in this
    // run.
    QApplication::processEvents();
    const double t0 = NowMs();
    step(i);
    steps.wait_painted(painted);
    ms.push_back(NowMs() - t0);
  }
  std::sort(ms.begin(), ms.end());
  // With 20 sorted times, ms[9] and ms[10] are averaged, and ms.back() is the worst run.
  const double median = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
  steps.report(what, median,
               QStringLiteral("median of %1, worst %2 ms").arg(kRuns).arg(ms.back(), 0, 'f', 1));
}

}  // namespace

void TakeSkinPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  steps.select_row(ViewCode::PcCheats, 2);
  const std::pair<const char*, const char*> shots[] = {
      {"Skin Dark", "skin-dark"},
      {"Skin Office 2007", "skin-office2007"},
      {"Skin Green", "skin-green"},
      {"Skin Future 3", "skin-future3"},
  };
  for (const auto& [caption, file] : shots) {
    Choose(form, QLatin1String(caption));
    steps.wait_painted(form);
    steps.save_picture(form, dir + QStringLiteral("/%1.png").arg(QLatin1String(file)));
  }
  // "Default" toggles skinning, so it is chosen only while the engine is active; choosing it with
  // skinning off would switch skinning on.
  if (TSkinEngine::Instance().Active()) Choose(form, QStringLiteral("Default"));
  steps.wait_painted(form);
  steps.save_picture(form, dir + QStringLiteral("/skin-none.png"));
}

void TimeSkins(TForm1& form, const TEditorTourSteps& steps) {
  TSkinEngine& engine = TSkinEngine::Instance();
  const bool was_active = engine.Active();
  const int was_loaded = engine.LoadedSkin();
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QWidget& list = *form.List(ViewCode::PcCheats)->viewport();
  engine.SetActive(true);
  TimeSwitches(steps, "skin: Dark / Office 2007", list,
               [&](int run) { engine.LoadSkin(run % 2 == 0 ? 0 : 3); });
  TimeSwitches(steps, "skin: off / on", list, [&](int run) { engine.SetActive(run % 2 != 0); });
  // A kBuiltInSkin state goes back through LoadDefaultSkin and any other number through LoadSkin;
  // activity is restored last so the reload does not change it.
  if (was_loaded == kBuiltInSkin) {
    engine.LoadDefaultSkin();
  } else {
    engine.LoadSkin(was_loaded);
  }
  engine.SetActive(was_active);
}

}  // namespace hv
