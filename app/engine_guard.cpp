/*
 * Connects engine error messages to the window layer in three ways. One report shows a box at
 * once. A notice shows each distinct message once, after the current event. A box takes over the
 * data manager's error handler for its lifetime.
 */
#include "app/engine_guard.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/platform_services.h"
#include "engine/table/data_manager.h"

namespace hv {

EngineErrorReport ShowErrorNow(PlatformServices& services, QWidget* parent) {
  // The report keeps a reference to `services`, which must outlive it.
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

TDataManagerErrorBox::TDataManagerErrorBox(std::function<void(const QString&)> show)
    : show_(std::move(show)) {
  SetDataManagerErrorHandler([box = QPointer<TDataManagerErrorBox>(this)](const std::string& text) {
    const QString message = QString::fromStdString(text);
    // Loop level 0 means no event loop runs on the owning thread, as while closing at exit, so a
    // queued call would never run.
    if (QThread::currentThread() == box->thread() && box->thread()->loopLevel() == 0) {
      box->show_(message);
      return;
    }
    QMetaObject::invokeMethod(
        box.data(),
        [box, message] {
          if (box) box->show_(message);
        },
        Qt::QueuedConnection);
  });
}

TDataManagerErrorBox::~TDataManagerErrorBox() {
  SetDataManagerErrorHandler({});
}

}  // namespace hv
