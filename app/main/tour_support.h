// What the scripted walks through the windows (window_tour.h) share: lending the main window
// a handler for the modal windows its commands open, and letting events run for a while.
#pragma once

#include <functional>

class QDialog;

namespace hv {

class PlatformServices;
class TForm1;

// While it lives, the main window's modal windows go to `handler` instead of waiting for a
// click, and (when given) its platform services are `services`; both are restored after.
class TModalHandler {
 public:
  TModalHandler(TForm1& form, std::function<void(QDialog&)> handler,
                PlatformServices* services = nullptr);
  ~TModalHandler();
  TModalHandler(const TModalHandler&) = delete;
  TModalHandler& operator=(const TModalHandler&) = delete;

 private:
  TForm1& form_;
  std::function<void(QDialog&)> previous_;
  PlatformServices* previous_services_;
};

// Handles events for `ms` milliseconds (lazy layouts and repaints catch up).
void SettleEvents(int ms);

}  // namespace hv
