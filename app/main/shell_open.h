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
// installed hook.
void OpenInShell(const QString& address);
// Installs a hook (an empty one restores the desktop); returns the previous hook.
ShellOpenHook SetShellOpenHook(ShellOpenHook hook);

}  // namespace hv
