// Opening web addresses and "mailto:" addresses with the user's programs. Every request goes
// through one replaceable hook so tests see the address instead of a browser starting.
#pragma once

#include <QString>
#include <functional>

namespace hv {

// The product's web site (no trailing slash) and the maker's two contact addresses.
inline constexpr char kProductSite[] = "https://www.hintvault.example";
inline constexpr char kContactAddress[] = "office@hintvault.example";
inline constexpr char kSubmitAddress[] = "submit@hintvault.example";

using ShellOpenHook = std::function<void(const QString& address)>;

// Opens `address` (a web or "mailto:" address) with the desktop's handler, or hands it to the
// installed hook. When the desktop has no program for it (no browser or mail program is set
// up), a message box says so (ShowMessage, message_box.h) with NoHandlerMessage.
void OpenInShell(const QString& address);
// Installs a hook (an empty one restores the desktop); returns the previous hook.
ShellOpenHook SetShellOpenHook(ShellOpenHook hook);

// The message when no program opens `address`.
QString NoHandlerMessage(const QString& address);
// What asks the desktop to open an address; true when a program took it. Tests replace it
// (an empty one restores QDesktopServices::openUrl); returns the previous one.
using DesktopOpener = std::function<bool(const QString& address)>;
DesktopOpener SetDesktopOpener(DesktopOpener opener);

}  // namespace hv
