/*
 * Maps between Windows-1252 bytes and Unicode characters with one 32-entry table for 0x80..0x9F;
 * every other byte is the character of the same value. Encoding searches that table in reverse,
 * and Utf16ToCp1252 runs each UTF-16 unit through the encoder, turning surrogates and characters
 * without a byte into the replacement.
 */
#include "app/text/windows_1252.h"

#include <algorithm>
#include <array>

namespace hv {

namespace {

// Windows-1252 0x80..0x9F.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // Only 0x80..0x9F and characters from 0x100 up reach here; entry i stands for byte 0x80 + i, so
  // a miss means no byte exists.
  const auto it = std::find(kCp1252High.begin(), kCp1252High.end(), cp);
  return it == kCp1252High.end() ? -1 : 0x80 + static_cast<int>(it - kCp1252High.begin());
}

std::string Utf16ToCp1252(std::u16string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A surrogate pair (or a lone half) has no Windows-1252 form: one replacement.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      ++i;
    // After the skip above, a pair still has its high half in unit, so it yields one replacement;
    // a lone half yields one as well.
    const int byte = (unit >= 0xD800 && unit <= 0xDFFF) ? -1 : UnicodeToCp1252(unit);
    out += byte < 0 ? replacement : static_cast<char>(byte);
  }
  return out;
}

}  // namespace hv
