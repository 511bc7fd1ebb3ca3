// Runs the falling-blocks game window on its own.
#include <QApplication>

#include "tools/tetris/tetris_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  hv::Tform99 form;
  form.exec();
  return 0;
}
