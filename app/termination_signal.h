// Turns SIGTERM and SIGINT into a call on the event loop, so a program asked to stop from
// outside (a session ending, a script) closes its main window and writes its logs as if the
// user had closed it.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace hv {

class TerminationSignal : public QObject {
  Q_OBJECT

 public:
  // Only one object may exist at a time; it installs the handlers and restores the defaults
  // when destroyed.
  explicit TerminationSignal(QObject* parent = nullptr);
  ~TerminationSignal() override;

 signals:
  void terminationRequested();

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace hv
