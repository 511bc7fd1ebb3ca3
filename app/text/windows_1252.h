// Windows-1252, the code page of the stored text and of text files written for the platform
// the catalogue format comes from. The five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the C1 control of the same value, as that platform converts them.
#pragma once

#include <string>
#include <string_view>

namespace hv {

// The character of a Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a character, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char32_t cp);
// UTF-16 text as Windows-1252 bytes; a character without a Windows-1252 form (a surrogate
// pair counts as one) becomes `replacement`.
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');

}  // namespace hv
