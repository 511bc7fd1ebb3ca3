#include "app/engine_guard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/platform_services.h"

namespace hv {

EngineErrorReport ShowErrorNow(PlatformServices& services, QWidget* parent) {
  return [&services, parent](const QString& message) { services.ShowError(parent, message); };
}

TEngineErrorNotice::TEngineErrorNotice(std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent), show_(std::move(show)) {}

void TEngineErrorNotice::Report(const QString& message) {
  if (shown_.contains(message)) return;
  shown_.insert(message);
  // Not from inside the paint or key event that met the error: a message box runs its own
  // event loop, which would paint the same rows again.
  QTimer::singleShot(0, this, [this, message] {
    if (show_) show_(message);
  });
}

EngineErrorReport TEngineErrorNotice::Reporter() {
  return [notice = QPointer<TEngineErrorNotice>(this)](const QString& message) {
    if (notice) notice->Report(message);
  };
}

}  // namespace hv
