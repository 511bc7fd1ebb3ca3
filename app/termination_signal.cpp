/*
 * Turns SIGTERM and SIGINT into the terminationRequested signal: the handler writes one byte into
 * a socket pair, and a notifier on the other end reads it on the event loop and emits. The handler
 * does nothing but write, and the pair is kept at file scope so the handler can reach it.
 */
#include "app/termination_signal.h"

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace hv {

namespace {
int g_signal_fds[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_fds[0], &byte, 1);
}
}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
  // When the pair cannot be made, no notifier exists and no handler is installed, so the
  // destructor returns at once.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_fds) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_signal_fds[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_signal_fds[1], &byte, 1);
    emit terminationRequested();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
  if (!notifier_) return;
  // The defaults come back before the descriptors close, so a late signal never writes to a closed
  // descriptor.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  notifier_.reset();
  ::close(g_signal_fds[0]);
  ::close(g_signal_fds[1]);
  g_signal_fds[0] = g_signal_fds[1] = -1;
}

}  // namespace hv
