// Program entry of HintVault-DataBase.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
  // The current directory is changed before the QApplication is created; options come from the
  // environment.
  hv::SetCurrentDirectoryToRoot();
  QApplication app(argc, argv);
  return hv::RunProgram(app, hv::StartupOptions::FromEnvironment());
}
