// Program entry. The start-up sequence lives in app/startup.*; this file only hands over.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle("  HintVault-DataBase 2016");
  w.resize(935, 705);
  w.show();
  return app.exec();
}
