/*
 * Routes every request to open an address through one of two replaceable function objects. An
 * installed hook takes the address instead of the desktop. Otherwise the opener, or Qt's desktop
 * services when none is installed, tries to open it, and a failure shows a message box.
 */
#include "app/main/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/message_box.h"

namespace hv {

namespace {
ShellOpenHook& Hook() {
  // Function-local statics are created on first use, which avoids any dependence on the order of
  // static initialization.
  static ShellOpenHook hook;
  return hook;
}
DesktopOpener& Opener() {
  static DesktopOpener opener;
  return opener;
}
}  // namespace

QString NoHandlerMessage(const QString& address) {
  // The "mailto:" prefix is matched without regard to case, so "MAILTO:" also gets the mail
  // wording.
  const bool mail = address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
  return (mail ? QStringLiteral("No mail program is set up to send a mail to:\n")
               : QStringLiteral("No web browser or other program is set up to open:\n")) +
         address;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
  // Both setters move the old value out before installing the new one and return it, so tests can
  // restore it.
  DesktopOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

void OpenInShell(const QString& address) {
  if (Hook()) {
    // A hook swallows the request completely, and no message is ever shown.
    Hook()(address);
    return;
  }
  const bool opened = Opener() ? Opener()(address) : QDesktopServices::openUrl(QUrl(address));
  if (!opened) ShowMessage(NoHandlerMessage(address));
}

ShellOpenHook SetShellOpenHook(ShellOpenHook hook) {
  ShellOpenHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace hv
