#include "app/startup.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/catalogue_opener.h"
#include "app/data_folder.h"
#include "app/main/form1.h"
#include "app/message_box.h"
#include "app/single_instance.h"
#include "app/splash.h"
#include "app/termination_signal.h"

namespace hv {

namespace {

void ReportEvent(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Waits without taking user input, so the splash window still repaints.
void SplashWait(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

StartupOptions StartupOptions::FromEnvironment() {
  StartupOptions options;
  bool ok = false;
  const int wait = qEnvironmentVariableIntValue("HV_SPLASH_WAIT_MS", &ok);
  if (ok && wait >= 0) options.splash_wait_ms = wait;
  options.instance_key = qEnvironmentVariable("HV_INSTANCE_KEY");
  options.report_events = qEnvironmentVariableIntValue("HV_REPORT_EVENTS") == 1;
  return options;
}

void SetCurrentDirectoryToRoot() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::path("/"), ec);
}

QString ExecutableDirectory() {
  QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

RaiseResult RaiseMainWindow(QWidget& window) {
  if (window.isMinimized()) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.showNormal();
    return RaiseResult::Restored;
  }
  window.raise();
  window.activateWindow();
  return RaiseResult::BroughtToTop;
}

int RunProgram(QApplication& app, const StartupOptions& options) {
  const QString exe_dir = ExecutableDirectory();
  // A stop request is honoured from the first moment on.
  std::unique_ptr<TForm1> form;
  bool stop_requested = false;
  TerminationSignal termination;
  QObject::connect(&termination, &TerminationSignal::terminationRequested, &app, [&] {
    if (form && form->isVisible()) {
      form->close();
      return;
    }
    // Still starting: a message box waiting for a click is dismissed, and the main window
    // closes as soon as it is shown.
    stop_requested = true;
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  SingleInstance instance(options.instance_key.isEmpty()
                              ? SingleInstance::DefaultInstanceKey(exe_dir)
                              : options.instance_key);
  if (!instance.Claim()) {
    if (options.report_events) ReportEvent(QStringLiteral("second copy"));
    return 0;
  }

  std::optional<ScopedMessageHook> message_hook;
  if (options.report_events)
    message_hook.emplace(
        [](const QString& text) { ReportEvent(QStringLiteral("message: ") + text); });

  QObject::connect(&instance, &SingleInstance::raiseRequested, &app, [&] {
    if (!form || !form->isVisible()) return;  // still loading: the splash is in front anyway
    const RaiseResult result = RaiseMainWindow(*form);
    if (options.report_events)
      ReportEvent(result == RaiseResult::Restored ? QStringLiteral("raise: restored")
                                                  : QStringLiteral("raise: top"));
  });

  auto splash = std::make_unique<Tstartt>();
  if (options.report_events) {
    ReportEvent(QStringLiteral("splash: ") + splash->Status());
    QObject::connect(splash.get(), &Tstartt::statusChanged,
                     [](const QString& text) { ReportEvent(QStringLiteral("splash: ") + text); });
  }
  splash->show();
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  splash->repaint();
  SplashWait(options.splash_wait_ms);

  // The catalogue and the logs: beside the program, or in the user's data folder when the
  // program's folder cannot be written (an installed program).
  const DataFolder data = ResolveDataFolder(exe_dir);
  if (!data.problem.isEmpty()) qWarning("%s", qPrintable(data.problem));
  form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), data.dir);
  // The game-trainers window closes "update" when it is created; the table stays closed until
  // a page that needs it opens it.
  try {
    form->Catalogue().CloseTable("update");
  } catch (const std::exception& e) {
    qWarning("Closing table update failed: %s", e.what());
  }

  splash->hide();
  splash.reset();
  form->show();
  if (options.report_events) ReportEvent(QStringLiteral("running"));
  if (stop_requested) QTimer::singleShot(0, form.get(), &QWidget::close);

  const int result = app.exec();
  form.reset();  // writes the logs
  return result;
}

}  // namespace hv
