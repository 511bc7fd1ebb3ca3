#include "app/main/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace hv {

namespace {
ShellOpenHook& Hook() {
  static ShellOpenHook hook;
  return hook;
}
}  // namespace

void OpenInShell(const QString& address) {
  if (Hook()) {
    Hook()(address);
    return;
  }
  QDesktopServices::openUrl(QUrl(address));
}

ShellOpenHook SetShellOpenHook(ShellOpenHook hook) {
  ShellOpenHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace hv
