// Engine errors at the window seam.
//
// The engine reports a failure (a damaged page, a full disk, a table another program holds)
// by raising an exception whose text is the engine's message. A window must never let one
// out into Qt's event loop: that ends the program. Every window -> engine call made from a
// slot, a paint or a timer runs through RunGuarded, which hands the message to a report:
//
//   // a command the user gave: the message box comes at once
//   if (!RunGuarded(ShowErrorNow(*Services, this), [&] { table.Post(); })) return;
//
//   // a read for display: the value, or nothing when the engine raised
//   const QVariant title = RunGuarded(notice.Report(), [&] { return rows.Value(r, "titel"); })
//                              .value_or(QVariant());
//
// Reads while painting and while moving over a list meet the same damage again and again;
// they report to a TEngineErrorNotice, which shows each message once and only after the
// current event (never from inside a paint), until the window re-reads its lists (Rearm).
//
// What the engine cannot raise to a caller (a timer flush that failed, a close that could
// not store its changes) comes through the data manager's error handler, which
// TDataManagerErrorBox installs for its lifetime.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace hv {

class PlatformServices;

// Receives the engine's message of a failed call.
using EngineErrorReport = std::function<void(const QString& message)>;

// A report that shows the message in an error box over `parent` at once.
EngineErrorReport ShowErrorNow(PlatformServices& services, QWidget* parent);

// Runs `action`. When it raises, its message goes to `report` (when set) and the call
// answers false (a void action) or an empty optional (an action with a result); otherwise
// true or the result. Only std::exception and what derives from it is caught: the engine
// raises nothing else.
template <class Action>
auto RunGuarded(const EngineErrorReport& report, Action&& action) {
  using Result = std::invoke_result_t<Action&>;
  auto fail = [&report](const std::exception& e) {
    if (report) report(QString::fromUtf8(e.what()));
  };
  if constexpr (std::is_void_v<Result>) {
    try {
      action();
      return true;
    } catch (const std::exception& e) {
      fail(e);
      return false;
    }
  } else {
    try {
      return std::optional<Result>(action());
    } catch (const std::exception& e) {
      fail(e);
      return std::optional<Result>();
    }
  }
}

// Shows each engine message once: the first report of a text is shown through `show` after
// the event being handled (a paint, a key press) has returned; later reports of the same
// text are dropped until Rearm.
class TEngineErrorNotice final : public QObject {
  Q_OBJECT

 public:
  explicit TEngineErrorNotice(std::function<void(const QString&)> show, QObject* parent = nullptr);

  void Report(const QString& message);
  // A report function for RunGuarded and the list models; valid while the notice lives.
  EngineErrorReport Reporter();
  // Messages shown so far may be shown again (the window read its lists anew).
  void Rearm() { shown_.clear(); }

 private:
  std::function<void(const QString&)> show_;
  QSet<QString> shown_;
};

// Shows the messages of the data manager's error handler (data_manager.h: a failed timer
// flush, once per table until that table flushes again; a close that could not flush) through
// `show` while it lives. Inside an event loop, and from other threads, the message is shown
// after the current event (the handler runs while the engine walks its tables); when no event
// loop runs (closing at exit) at once.
class TDataManagerErrorBox final : public QObject {
  Q_OBJECT

 public:
  explicit TDataManagerErrorBox(std::function<void(const QString&)> show);
  ~TDataManagerErrorBox() override;  // the handler is removed

 private:
  std::function<void(const QString&)> show_;
};

}  // namespace hv
