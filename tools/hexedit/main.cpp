// Launcher of the hex editor window on its own; the first argument names a file to load.
#include <QApplication>

#include "tools/hexedit/hexed.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  hv::Thexed window;
  window.show();
  window.activateWindow();
  return app.exec();
}
