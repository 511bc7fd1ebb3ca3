// The life of the process: refuse to run twice, show the splash window while the main window
// is created (which opens the catalogue), run the message loop, and let the main window write
// its logs when it is destroyed.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace hv {

struct StartupOptions {
  // Pause after the splash window is first painted.
  int splash_wait_ms = 1000;
  // Group of copies that exclude each other; empty means this user and this executable
  // directory (SingleInstance::DefaultInstanceKey).
  QString instance_key;
  // For scripted runs and tests: messages go to standard output as "message: TEXT" instead of
  // message boxes, and the steps of the start-up are printed as "splash: TEXT", "running",
  // "raise: restored", "raise: top", "second copy".
  bool report_events = false;

  // Defaults, changed by HV_SPLASH_WAIT_MS, HV_INSTANCE_KEY and HV_REPORT_EVENTS=1.
  static StartupOptions FromEnvironment();
};

// Makes the root directory the current directory; done first, while the program starts. The
// program names every file it keeps with the executable directory in full, so this changes
// nothing for them; folder choosers start from the root.
void SetCurrentDirectoryToRoot();

// The directory of the executable with a trailing separator.
QString ExecutableDirectory();

// What raising a window did.
enum class RaiseResult { Restored, BroughtToTop };
// Restores the window when it is minimised, otherwise brings it to the top.
RaiseResult RaiseMainWindow(QWidget& window);

// Runs the program on an existing application object; returns when the main window has been
// closed, or at once when another copy is running (which is then raised).
int RunProgram(QApplication& app, const StartupOptions& options);

}  // namespace hv
