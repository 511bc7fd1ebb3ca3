// Text and locale services of the engine.
//
// The stored formats keep single-byte text in Windows-1252 ("ANSI"): file names in a
// container directory, table and field names, String fields, passwords used as key strings.
// The engine API speaks UTF-8. Every locale-dependent behaviour (collation, casing, short
// date format, decimal separator) goes through the one process-wide setting below, which is
// initialised from the user's environment and can be pinned by tests with SetEngineLocale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hv {

// UTF-8 -> Windows-1252. A character with no Windows-1252 form becomes '?'. Malformed
// UTF-8 bytes become '?' as well.
std::string Utf8ToAnsi(std::string_view utf8);
// Windows-1252 -> UTF-8. Every byte has a form (the five unassigned bytes map to the C1
// control characters of the same value, so the conversion round-trips).
std::string AnsiToUtf8(std::string_view ansi);
// The same, appended to `out` (whose storage a caller can reuse from row to row).
void AppendAnsiToUtf8(std::string_view ansi, std::string& out);
// UTF-8 <-> UTF-16 (WideString fields are stored as UTF-16LE).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Locale-aware comparison of UTF-8 texts: negative, zero or positive.
int AnsiCompareStr(std::string_view a, std::string_view b);   // case-sensitive
int AnsiCompareText(std::string_view a, std::string_view b);  // case-insensitive
// A byte string whose order (compared as unsigned bytes, shorter first on a common
// prefix) is that of AnsiCompareStr, or of AnsiCompareText with `ignore_case`; equal keys
// mean the texts compare equal. For sorting many texts: one key each, then byte
// comparisons. Valid until the locale changes.
std::string AnsiSortKey(std::string_view utf8, bool ignore_case);
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  return AnsiCompareText(a, b) == 0;
}
// Locale-aware casing of UTF-8 text.
std::string AnsiUpperCase(std::string_view utf8);
std::string AnsiLowerCase(std::string_view utf8);

// Windows-1252 text without the detour through UTF-8, for code that runs once per row. The
// results are exactly those of the functions above on the converted text; the tables behind
// them are made once per locale from those functions.
//
// Appends Utf8ToAnsi(AnsiUpperCase(AnsiToUtf8(ansi))) to `out`, likewise for lower case:
// character by character ("ß" may become "SS"; a result without a Windows-1252 form "?").
void AppendAnsiUpperCase(std::string_view ansi, std::string& out);
void AppendAnsiLowerCase(std::string_view ansi, std::string& out);
// The collation classes of the 256 Windows-1252 characters under AnsiCompareStr: two
// characters, each taken as a text of one character, compare equal exactly when their
// classes are equal. The table of a locale stays valid after a switch to another locale,
// but describes the old one: ask again.
using TAnsiCharClasses = std::array<uint8_t, 256>;
const TAnsiCharClasses& AnsiCharClasses();
// Whether every text that begins with the Windows-1252 `ansi_prefix`, character by character
// in the sense of AnsiCharClasses (as LIKE compares), lies under AnsiCompareStr between the
// prefix itself and the prefix followed by U+FFFF (which the collation sorts above every
// other character). False when a character of the prefix's classes begins a contraction of
// the locale's collation, which could join the prefix's last character to the next.
bool AnsiPrefixBounded(std::string_view ansi_prefix);

// Number, date and time formats of the current locale, in the notation of the engine's
// formatting routines: "d", "dd", "m", "mm", "mmm", "yy", "yyyy" for dates and "h", "hh",
// "n", "nn", "s", "ss" for times.
struct TFormatSettings {
  std::string LocaleName = "en_US";  // ICU locale id
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongTimeFormat = "h:nn:ss";
};

// The process-wide settings (read-only view).
const TFormatSettings& FormatSettings();
// Replaces the settings wholesale (tests pin exact formats this way).
void SetFormatSettings(const TFormatSettings& settings);
// Switches collation, casing and format settings to an ICU locale id such as "en_US" or
// "de_DE". Called once at start-up from the environment, and by tests.
void SetEngineLocale(std::string_view icu_locale);
// The locale id taken from LC_ALL / LC_COLLATE / LANG ("en_US" when none or "C"/"POSIX").
std::string LocaleFromEnvironment();

}  // namespace hv
