// UTF-8, the form text has at the engine's and the program's interfaces.
#pragma once

#include <string>

namespace hv {

// Appends the UTF-8 bytes of the character `cp` (up to U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace hv
