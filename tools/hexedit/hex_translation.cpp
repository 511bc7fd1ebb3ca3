/*
 * Builds the hex editor's character-translation tables once, from ICU single-byte converters, and
 * answers display, entry, code-page conversion and lower-case queries by indexing them. Every path
 * first brings a byte to a Windows-1252 byte value, then goes on to Unicode or to another set.
 * Tables() holds the only instance in a function-local static, so the first call of any public
 * function opens the four converters and later calls only read the shared tables.
 */
#include "tools/hexedit/hex_translation.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <map>
#include <stdexcept>
#include <string>

namespace hv {
namespace {

// Unicode of every byte of a single-byte code page; U+FFFF where the page has no character.
std::array<char32_t, 256> SingleByteToUnicode(const char* converterName) {
  std::array<char32_t, 256> result{};
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(converterName, &status);
  if (U_FAILURE(status) || conv == nullptr) {
    // This runs inside the static initialisation in Tables(), so the exception leaves the first
    // public call, and the language retries construction on the next call.
    throw std::runtime_error(std::string("Code page converter missing: ") + converterName);
  }
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    UChar out[4];
    status = U_ZERO_ERROR;
    ucnv_reset(conv);
    // Each byte is converted alone after a reset, so no converter state carries over between
    // bytes. A result that is not exactly one UTF-16 unit, or that is U+FFFD or 0x1A, counts as
    // missing; byte 0x1A is exempt from that test and keeps its own result.
    const int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &status);
    result[b] = (U_SUCCESS(status) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A) || b == 0x1A
                    ? static_cast<char32_t>(out[0])
                    : 0xFFFF;
  }
  ucnv_close(conv);
  return result;
}

struct TTables {
  std::array<char32_t, 256> ansi{};
  std::map<char32_t, uint8_t> unicodeToAnsi;
  TByteTable macDisplay{}, macEntry{}, ebcdicDisplay{}, ebcdicEntry{}, oemToAnsi{}, ansiToOem{};
  TByteTable lower{};

  TTables() {
    ansi = SingleByteToUnicode("windows-1252");
    // The five bytes Windows-1252 leaves unassigned keep their C1 control, as Windows does.
    for (int b = 0; b < 256; ++b) {
      if (ansi[b] == 0xFFFF) ansi[b] = static_cast<char32_t>(b);
      // emplace keeps the first byte for a Unicode value, so a duplicate never replaces an earlier
      // mapping.
      unicodeToAnsi.emplace(ansi[b], static_cast<uint8_t>(b));
    }
    const auto mac = SingleByteToUnicode("macintosh");
    const auto ebcdic = SingleByteToUnicode("ibm-37");
    const auto oem = SingleByteToUnicode("ibm-850");
    std::map<char32_t, uint8_t> unicodeToOem;
    for (int b = 0; b < 256; ++b) unicodeToOem.emplace(oem[b], static_cast<uint8_t>(b));
    for (int b = 0; b < 256; ++b) {
      const auto u8 = static_cast<uint8_t>(b);
      // Mac bytes from 128 up keep their Unicode character only when Windows-1252 has it;
      // otherwise they store 0 (no character).
      macDisplay[b] = b < 128 ? u8 : ToAnsi(mac[b], 0);
      // When two Mac bytes give the same ANSI byte, the later one wins here. EBCDIC below keeps
      // the first one instead.
      if (b >= 128 && macDisplay[b] != 0) macEntry[macDisplay[b]] = u8;
      // An EBCDIC byte whose character is ANSI 0 also stores 0, so it reads as "no character".
      // EntryByte and ConvertCodePageByte therefore special-case ANSI 0.
      ebcdicDisplay[b] = ToAnsi(ebcdic[b], 0);
      if (ebcdicDisplay[b] != 0 && ebcdicEntry[ebcdicDisplay[b]] == 0)
        ebcdicEntry[ebcdicDisplay[b]] = u8;
      oemToAnsi[b] = b < 128 ? u8 : ToAnsi(oem[b], '?');
      const auto it = unicodeToOem.find(ansi[b]);
      ansiToOem[b] = b < 128 ? u8 : (it != unicodeToOem.end() ? it->second : '?');
      // Lower case goes through Unicode and back, for example ANSI 0xC9 (É) gives U+00E9 and then
      // 0xE9. When the lower-case letter is not in Windows-1252, the byte maps to itself.
      lower[b] = ToAnsi(u_tolower(static_cast<UChar32>(ansi[b])), u8);
    }
    // Run after the loop, so a high Mac byte that displays as an ASCII character cannot take over
    // the entry for that ASCII byte.
    for (int b = 0; b < 128; ++b) macEntry[b] = static_cast<uint8_t>(b);
  }

  uint8_t ToAnsi(char32_t u, uint8_t missing) const {
    const auto it = unicodeToAnsi.find(u);
    return it != unicodeToAnsi.end() ? it->second : missing;
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

}  // namespace

const TByteTable& MacDisplayTable() {
  return Tables().macDisplay;
}
const TByteTable& MacEntryTable() {
  return Tables().macEntry;
}
const TByteTable& EbcdicDisplayTable() {
  return Tables().ebcdicDisplay;
}
const TByteTable& EbcdicEntryTable() {
  return Tables().ebcdicEntry;
}
const TByteTable& OemToAnsiTable() {
  return Tables().oemToAnsi;
}
const TByteTable& AnsiToOemTable() {
  return Tables().ansiToOem;
}

char16_t AnsiToUnicode(uint8_t ansi) {
  return static_cast<char16_t>(Tables().ansi[ansi]);
}

int UnicodeToAnsi(char32_t ch) {
  const auto& map = Tables().unicodeToAnsi;
  const auto it = map.find(ch);
  return it != map.end() ? it->second : -1;
}

// A value of -1 for ansi means the translation has no character, and such a byte always shows
// maskChar, even with masking off. Examples are ttASCII bytes above 127, Mac bytes from 128 up
// without an ANSI match, and any EBCDIC byte whose table value is 0.
char16_t DisplayChar(uint8_t b, TTranslationType translation, bool maskWhiteSpaces,
                     char16_t maskChar) {
  const TTables& t = Tables();
  int ansi = b;
  switch (translation) {
    case ttAnsi:
      break;
    case ttDos8:
      ansi = t.oemToAnsi[b];
      break;
    case ttASCII:
      ansi = b > 127 ? -1 : t.oemToAnsi[b];
      break;
    case ttMac:
      ansi = b >= 128 && t.macDisplay[b] == 0 ? -1 : t.macDisplay[b];
      break;
    case ttEBCDIC:
      ansi = t.ebcdicDisplay[b] == 0 ? -1 : t.ebcdicDisplay[b];
      break;
  }
  if (ansi < 0 || (maskWhiteSpaces && ansi < 32)) return maskChar;
  const char16_t u = static_cast<char16_t>(t.ansi[ansi]);
  // C0/C1 controls and the unassigned bytes have no glyph of their own.
  if (maskWhiteSpaces && (u < 32 || (u >= 0x7F && u < 0xA0))) return maskChar;
  return u;
}

int EntryByte(uint8_t ansi, TTranslationType translation) {
  const TTables& t = Tables();
  switch (translation) {
    case ttAnsi:
      return ansi;
    case ttDos8:
      return t.ansiToOem[ansi];
    case ttASCII:
      return ansi < 128 ? t.ansiToOem[ansi] : -1;
    case ttMac:
      return ansi < 128 ? ansi : (t.macEntry[ansi] != 0 ? t.macEntry[ansi] : -1);
    case ttEBCDIC:
      // ANSI 0 is allowed through so that NUL can still be typed in EBCDIC, although its table
      // value reads as "no character".
      return t.ebcdicEntry[ansi] != 0 || ansi == 0 ? t.ebcdicEntry[ansi] : -1;
  }
  return -1;
}

// Converts in two steps, source byte to ANSI and then ANSI to target; cpAscii7 is read through the
// OEM table. Characters the path lacks become '?', or the EBCDIC byte of '?' when the target is
// EBCDIC. An OEM byte from 128 up also becomes '?' for cpAscii7.
uint8_t ConvertCodePageByte(uint8_t b, TCodePage from, TCodePage to) {
  const TTables& t = Tables();
  uint8_t ansi = b;
  switch (from) {
    case cpAnsi:
      break;
    case cpOem850:
    case cpAscii7:
      ansi = t.oemToAnsi[b];
      break;
    case cpMac:
      ansi = b < 128 ? b : (t.macDisplay[b] != 0 ? t.macDisplay[b] : '?');
      break;
    case cpEbcdic:
      ansi = t.ebcdicDisplay[b] != 0 || b == 0 ? t.ebcdicDisplay[b] : '?';
      break;
  }
  switch (to) {
    case cpAnsi:
      return ansi;
    case cpOem850:
      return t.ansiToOem[ansi];
    case cpAscii7:
      return t.ansiToOem[ansi] < 128 ? t.ansiToOem[ansi] : '?';
    case cpMac:
      return ansi < 128 ? ansi : (t.macEntry[ansi] != 0 ? t.macEntry[ansi] : '?');
    case cpEbcdic:
      return t.ebcdicEntry[ansi] != 0 || ansi == 0 ? t.ebcdicEntry[ansi] : t.ebcdicEntry['?'];
  }
  return ansi;
}

uint8_t AnsiLowerByte(uint8_t ansi) {
  return Tables().lower[ansi];
}

const TByteTable& AnsiLowerTable() {
  return Tables().lower;
}

}  // namespace hv
