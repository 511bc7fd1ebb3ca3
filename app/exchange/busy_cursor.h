// The busy cursor while a command of the data exchange windows runs; the normal cursor comes
// back when the object goes, on every way out.
#pragma once

#include <QApplication>
#include <QCursor>

namespace hv {

class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace hv
