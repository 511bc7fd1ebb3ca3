/*
 * Swaps the main window's modal-dialog handler and platform services for the lifetime of a guard
 * object and restores both on destruction; also pumps events for a set time.
 */
#include "app/main/tour_support.h"

#include <QApplication>
#include <QElapsedTimer>

#include "app/main/form1.h"

namespace hv {

TModalHandler::TModalHandler(TForm1& form, std::function<void(QDialog&)> handler,
                             PlatformServices* services)
    : form_(form), previous_(std::move(form.ExecModal)), previous_services_(form.Services) {
  form.ExecModal = std::move(handler);
  // A null services pointer keeps the current services.
  if (services) form.Services = services;
}

TModalHandler::~TModalHandler() {
  form_.ExecModal = std::move(previous_);
  form_.Services = previous_services_;
}

void SettleEvents(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace hv
