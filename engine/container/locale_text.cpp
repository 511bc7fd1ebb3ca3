/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and gives locale-aware comparison, casing
 * and sort keys through ICU collators. Everything that depends on the locale sits in one immutable
 * LocaleState built by MakeState. State() builds the first one from the environment under g_mutex,
 * and SetEngineLocale or SetFormatSettings replace it whole while keeping the old one alive in
 * g_retired. Comparisons read the atomic g_current without taking the lock. Per-byte casing and
 * collation-class tables are computed once for each state, on first use.
 */
#include "engine/container/locale_text.h"

#include <unicode/coll.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace hv {
namespace {

// Code points of the Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their
// C1 control value so that every byte converts and converts back.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80..0x9F map to the code point of the same value (0xE9 gives U+00E9). Bytes
// inside that range are looked up in kHigh (0x80 gives U+20AC).
char32_t AnsiByteToCodePoint(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
}

// Reverses AnsiByteToCodePoint, with -1 meaning no byte exists. U+0100 has no byte, and neither
// does U+0080, because kHigh holds U+20AC for byte 0x80. The five C1 values kept in kHigh, such as
// U+0081, do map back.
int CodePointToAnsiByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// Picks the byte count from the code point's range. For example, U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// How the locale cases and collates each Windows-1252 character (made on first use).
struct AnsiTables {
  // Cased forms of each byte as Windows-1252 text; `*_byte` holds the single byte when the
  // form is one byte long (`*_single` set).
  std::array<std::string, 256> upper;
  std::array<std::string, 256> lower;
  std::array<uint8_t, 256> upper_byte{};
  std::array<uint8_t, 256> lower_byte{};
  std::array<bool, 256> upper_single{};
  std::array<bool, 256> lower_single{};
  // Filled by MakeAnsiTables: each byte maps to the lowest byte whose case-sensitive sort key is
  // identical to its own.
  TAnsiCharClasses classes{};
  // Bytes whose character begins a contraction (or a context rule) of the case-sensitive
  // collation: a run of characters collated as one.
  std::array<bool, 256> begins_contraction{};
};

// Everything that depends on the locale, swapped as one piece.
struct LocaleState {
  icu::Locale locale;
  std::unique_ptr<icu::Collator> case_sensitive;
  std::unique_ptr<icu::Collator> case_insensitive;
  TFormatSettings settings;
  // Mutable because the tables are filled lazily through a const LocaleState; the once_flag limits
  // that to one fill per state.
  mutable std::once_flag ansi_once;
  mutable AnsiTables ansi;
};

// Guards g_state and g_retired. State() takes it shared on its fast path and exclusively to create
// the state.
std::shared_mutex g_mutex;
std::shared_ptr<const LocaleState> g_state;
// The state in use, for the hot paths (comparisons) that should not take the lock: states
// are never freed once made (see g_retired), so the plain pointer stays valid.
std::atomic<const LocaleState*> g_current{nullptr};
// Replaced states stay alive: FormatSettings() hands out references into them.
std::vector<std::shared_ptr<const LocaleState>> g_retired;

// Converts an ICU date/time pattern into the engine's "d/m/yyyy", "h:nn:ss" notation.
std::string ConvertPattern(const icu::UnicodeString& pattern, bool is_date, char* separator) {
  // Newer locale data puts (narrow) no-break spaces before AM/PM; the formats are 8-bit text.
  icu::UnicodeString plain(pattern);
  // The replaced text is then converted to UTF-8 for the byte-wise scan below.
  plain.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
  plain.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), icu::UnicodeString(" "));
  std::string in;
  plain.toUTF8String(in);
  std::string out;
  bool quoted = false;
  // Text between apostrophes is copied one byte at a time, since run stays 1 while quoted. Outside
  // quotes, each run of the same letter becomes one engine field.
  for (size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (c == '\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    size_t run = 1;
    while (!quoted && i + run < in.size() && in[i + run] == c) ++run;
    if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      switch (c) {
        case 'y':
          // Any run of 'y' becomes "yyyy" in a date; a time pattern drops the year.
          out += is_date ? "yyyy" : "";
          break;
        case 'M':
        case 'L':
          out.append(std::min<size_t>(run, 4), 'm');
          break;
        case 'd':
          out.append(std::min<size_t>(run, 2), 'd');
          break;
        case 'H':
        case 'h':
        case 'K':
        case 'k':
          out.append(std::min<size_t>(run, 2), 'h');
          break;
        case 'm':
          // ICU 'm' means minutes and becomes 'n', because the engine notation uses 'm' for
          // months.
          out.append(std::min<size_t>(run, 2), 'n');
          break;
        case 's':
          out.append(std::min<size_t>(run, 2), 's');
          break;
        case 'a':
          out += "AMPM";
          break;
        default:
          break;  // eras, zones, weekdays: not part of the short forms
      }
    } else {
      // The first unquoted non-space literal becomes the separator. For example, "M/d/yy" converts
      // to "m/d/yyyy" with separator '/', and "h:mm:ss a" converts to "h:nn:ss AMPM" with
      // separator ':'.
      if (separator && *separator == 0 && c != ' ' && !quoted) *separator = c;
      out.append(in, i, run);
    }
    i += run;
  }
  // Trim blanks left by dropped fields.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

// A separator is taken only when its UTF-8 form is a single byte. A multi-byte one, such as a
// no-break space used for grouping, leaves that field as TFormatSettings sets it.
TFormatSettings SettingsForLocale(const icu::Locale& loc) {
  TFormatSettings s;
  s.LocaleName = loc.getName();
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(loc, status);
  if (U_SUCCESS(status)) {
    std::string dec, group;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(dec);
    symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol).toUTF8String(group);
    if (dec.size() == 1) s.DecimalSeparator = dec[0];
    if (group.size() == 1) s.ThousandSeparator = group[0];
  }
  std::unique_ptr<icu::DateFormat> date(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  // Only a SimpleDateFormat exposes its pattern. For any other kind of formatter, ShortDateFormat
  // and DateSeparator stay as TFormatSettings sets them.
  if (auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(date.get())) {
    icu::UnicodeString pattern;
    sdf->toPattern(pattern);
    char sep = 0;
    s.ShortDateFormat = ConvertPattern(pattern, true, &sep);
    if (sep) s.DateSeparator = sep;
  }
  std::unique_ptr<icu::DateFormat> time(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  if (auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(time.get())) {
    icu::UnicodeString pattern;
    sdf->toPattern(pattern);
    char sep = 0;
    s.LongTimeFormat = ConvertPattern(pattern, false, &sep);
    if (sep) s.TimeSeparator = sep;
  }
  return s;
}

// If the locale's collator cannot be made, the root locale's is used. TERTIARY strength tells case
// apart, and the clone at SECONDARY ignores case but still separates accents, sharing the same
// tailoring. Given settings replace the ones derived from the locale.
std::shared_ptr<const LocaleState> MakeState(const icu::Locale& loc,
                                             const TFormatSettings* settings) {
  auto st = std::make_shared<LocaleState>();
  st->locale = loc;
  UErrorCode status = U_ZERO_ERROR;
  st->case_sensitive.reset(icu::Collator::createInstance(loc, status));
  if (U_FAILURE(status) || !st->case_sensitive) {
    status = U_ZERO_ERROR;
    st->case_sensitive.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  st->case_sensitive->setStrength(icu::Collator::TERTIARY);
  st->case_insensitive.reset(st->case_sensitive->clone());
  st->case_insensitive->setStrength(icu::Collator::SECONDARY);
  st->settings = settings ? *settings : SettingsForLocale(loc);
  return st;
}

// Double-checked creation: the shared lock serves the common case, and the exclusive section
// re-tests g_state so only one thread builds the first state.
std::shared_ptr<const LocaleState> State() {
  {
    std::shared_lock lock(g_mutex);
    if (g_state) return g_state;
  }
  std::unique_lock lock(g_mutex);
  if (!g_state) {
    g_state = MakeState(icu::Locale(LocaleFromEnvironment().c_str()), nullptr);
    g_current.store(g_state.get(), std::memory_order_release);
  }
  return g_state;
}

// No lock on the hot path. Before any state exists, it falls through to State() to create one.
const LocaleState& Current() {
  const LocaleState* state = g_current.load(std::memory_order_acquire);
  return state != nullptr ? *state : *State();
}

int Sign(UCollationResult r) {
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int Compare(const icu::Collator& coll, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      coll.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  // If ICU reports a failure, the result falls back to plain byte order of the two strings.
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return Sign(r);
}

icu::UnicodeString FromUtf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// Each byte is cased by the locale through Unicode. A cased character with no Windows-1252 byte
// comes back as '?' from Utf8ToAnsi, and a form that expands gives several bytes, so that byte is
// not marked single.
void MakeAnsiTables(const LocaleState& state, AnsiTables& t) {
  std::map<std::string, uint8_t> class_of_key;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const icu::UnicodeString one = FromUtf8(AnsiToUtf8(std::string_view(&byte, 1)));
    std::string upper, lower;
    icu::UnicodeString(one).toUpper(state.locale).toUTF8String(upper);
    icu::UnicodeString(one).toLower(state.locale).toUTF8String(lower);
    t.upper[b] = Utf8ToAnsi(upper);
    t.lower[b] = Utf8ToAnsi(lower);
    t.upper_single[b] = t.upper[b].size() == 1;
    t.lower_single[b] = t.lower[b].size() == 1;
    t.upper_byte[b] = t.upper_single[b] ? static_cast<uint8_t>(t.upper[b][0]) : 0;
    t.lower_byte[b] = t.lower_single[b] ? static_cast<uint8_t>(t.lower[b][0]) : 0;
    // Equal sort keys are equal comparisons; the first character of a class names it.
    std::string key(64, '\0');
    int32_t length = state.case_sensitive->getSortKey(one, reinterpret_cast<uint8_t*>(key.data()),
                                                      static_cast<int32_t>(key.size()));
    // A 64-byte first try; a longer key is fetched again into a buffer of the reported length.
    if (length > static_cast<int32_t>(key.size())) {
      key.resize(static_cast<size_t>(length));
      length = state.case_sensitive->getSortKey(one, reinterpret_cast<uint8_t*>(key.data()),
                                                static_cast<int32_t>(key.size()));
    }
    key.resize(static_cast<size_t>(std::max(length, 0)));
    // emplace keeps the first entry for a key. Since bytes are visited in ascending order, a class
    // is named by its lowest byte: if 0x41 and 0x61 had equal keys, both would map to 0x41.
    t.classes[b] = class_of_key.emplace(key, static_cast<uint8_t>(b)).first->second;
  }
  // Without the collation's own list every character counts as beginning one.
  t.begins_contraction.fill(true);
  const auto* rules = dynamic_cast<const icu::RuleBasedCollator*>(state.case_sensitive.get());
  if (rules == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet contractions;
  ucol_getContractionsAndExpansions(rules->toUCollator(), contractions.toUSet(), nullptr, true,
                                    &status);
  if (U_FAILURE(status)) return;
  t.begins_contraction.fill(false);
  icu::UnicodeSetIterator it(contractions);
  while (it.next()) {
    const icu::UnicodeString& run = it.getString();
    // A contraction string counts by its first code point, a single element by itself. Characters
    // with no Windows-1252 byte are skipped.
    const UChar32 first = it.isString() ? run.char32At(0) : it.getCodepoint();
    const int b = first < 0 ? -1 : CodePointToAnsiByte(static_cast<char32_t>(first));
    if (b >= 0) t.begins_contraction[static_cast<size_t>(b)] = true;
  }
}

// call_once is per state, so concurrent first callers build the tables once. A state that is later
// replaced keeps its own tables.
const AnsiTables& CurrentAnsiTables() {
  const LocaleState& state = Current();
  std::call_once(state.ansi_once, [&state] { MakeAnsiTables(state, state.ansi); });
  return state.ansi;
}

// The fast path writes one byte per input byte into space resized to the input length in advance.
void AppendCased(std::string_view ansi, std::string& out, const std::array<uint8_t, 256>& bytes,
                 const std::array<bool, 256>& single, const std::array<std::string, 256>& text) {
  const size_t start = out.size();
  out.resize(start + ansi.size());
  char* dst = out.data() + start;
  for (size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<unsigned char>(ansi[i]);
    if (single[b]) {
      *dst++ = static_cast<char>(bytes[b]);
      continue;
    }
    // A character cased into several (or none): the rest goes the slow way.
    out.resize(static_cast<size_t>(dst - out.data()));
    for (size_t k = i; k < ansi.size(); ++k) out += text[static_cast<unsigned char>(ansi[k])];
    return;
  }
}

}  // namespace

// A malformed UTF-8 sequence (U8_NEXT yields a negative value) and a code point without a
// Windows-1252 byte each become a single '?'.
std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t n = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 cp;
    U8_NEXT(s, i, n, cp);
    const int b = cp < 0 ? -1 : CodePointToAnsiByte(static_cast<char32_t>(cp));
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // The extra eighth is only a size hint for characters that take several UTF-8 bytes.
  out.reserve(ansi.size() + ansi.size() / 8);
  for (const char c : ansi) AppendUtf8(out, AnsiByteToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

void AppendAnsiToUtf8(std::string_view ansi, std::string& out) {
  for (const char c : ansi) AppendUtf8(out, AnsiByteToCodePoint(static_cast<unsigned char>(c)));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  const icu::UnicodeString u = FromUtf8(utf8);
  return std::u16string(u.getBuffer(), static_cast<size_t>(u.length()));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
  return out;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return Compare(*Current().case_sensitive, a, b);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return Compare(*Current().case_insensitive, a, b);
}

// Comparing these keys byte-wise orders strings the way the chosen collator does.
std::string AnsiSortKey(std::string_view utf8, bool ignore_case) {
  const icu::Collator& coll = ignore_case ? *Current().case_insensitive : *Current().case_sensitive;
  const icu::UnicodeString text = FromUtf8(utf8);
  std::string key(64, '\0');
  int32_t length = coll.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                   static_cast<int32_t>(key.size()));
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(length));
    length = coll.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                             static_cast<int32_t>(key.size()));
  }
  // Without the terminating zero byte.
  key.resize(static_cast<size_t>(std::max(length - 1, 0)));
  return key;
}

// Casing goes through State(), which takes the shared lock, unlike the comparisons that use
// Current().
std::string AnsiUpperCase(std::string_view utf8) {
  std::string out;
  FromUtf8(utf8).toUpper(State()->locale).toUTF8String(out);
  return out;
}

std::string AnsiLowerCase(std::string_view utf8) {
  std::string out;
  FromUtf8(utf8).toLower(State()->locale).toUTF8String(out);
  return out;
}

void AppendAnsiUpperCase(std::string_view ansi, std::string& out) {
  const AnsiTables& t = CurrentAnsiTables();
  AppendCased(ansi, out, t.upper_byte, t.upper_single, t.upper);
}

void AppendAnsiLowerCase(std::string_view ansi, std::string& out) {
  const AnsiTables& t = CurrentAnsiTables();
  AppendCased(ansi, out, t.lower_byte, t.lower_single, t.lower);
}

const TAnsiCharClasses& AnsiCharClasses() {
  return CurrentAnsiTables().classes;
}

// A collation class is unsafe when any of its bytes begins a contraction. The result is true only
// if no prefix character falls in an unsafe class, so an empty prefix gives true.
bool AnsiPrefixBounded(std::string_view ansi_prefix) {
  const AnsiTables& t = CurrentAnsiTables();
  std::array<bool, 256> class_unsafe{};
  for (int b = 0; b < 256; ++b) {
    if (t.begins_contraction[static_cast<size_t>(b)]) class_unsafe[t.classes[b]] = true;
  }
  for (const char c : ansi_prefix) {
    if (class_unsafe[t.classes[static_cast<unsigned char>(c)]]) return false;
  }
  return true;
}

// The reference stays valid after a replacement, because replaced states are kept in g_retired.
const TFormatSettings& FormatSettings() {
  // The state object lives until replaced; callers read fields right away.
  return State()->settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
  // Keeps the current locale and rebuilds the collators. The new state builds its own Windows-1252
  // tables on first use.
  const auto current = State();
  auto next = MakeState(current->locale, &settings);
  std::unique_lock lock(g_mutex);
  // The old state is moved to g_retired rather than freed, so pointers loaded from g_current and
  // references from FormatSettings stay valid.
  if (g_state) g_retired.push_back(g_state);
  g_state = std::move(next);
  g_current.store(g_state.get(), std::memory_order_release);
}

void SetEngineLocale(std::string_view icu_locale) {
  // The new state is built before the lock is taken, so readers are blocked only during the swap.
  auto next = MakeState(icu::Locale(std::string(icu_locale).c_str()), nullptr);
  std::unique_lock lock(g_mutex);
  if (g_state) g_retired.push_back(g_state);
  g_state = std::move(next);
  g_current.store(g_state.get(), std::memory_order_release);
}

// Uses the first non-empty variable among LC_ALL, LC_COLLATE and LANG, cutting off the codeset and
// modifier: "de_DE.UTF-8@euro" gives "de_DE". "C", "POSIX", a value that is empty after the cut,
// or no variable set at all give "en_US".
std::string LocaleFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string name(v);
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX" || name.empty()) return "en_US";
    return name;
  }
  return "en_US";
}

}  // namespace hv
