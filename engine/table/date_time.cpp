/*
 * Converts between the engine's date-time number (days since 1899-12-30 with the time as a
 * fraction), day-number and millisecond timestamps, calendar fields, and locale-dependent text,
 * and also converts floats and integers to and from text. Calendar arithmetic goes through
 * std::chrono after shifting years or days by whole 400-year cycles into chrono's range. Parsing
 * moves a small Scanner cursor through ScanDate and ScanTime, whose field order and separators
 * come from FormatSettings(). FormatDateTime walks a format string once and recurses for the long
 * 'd' run. The Try functions leave result untouched on failure, and the Str functions wrap them
 * and throw std::runtime_error.
 */
#include "engine/table/date_time.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

// English names, indexed by month - 1 and by weekday with 0 = Sunday; they do not follow
// FormatSettings().
constexpr std::array<std::string_view, 12> kShortMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kShortDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The proleptic Gregorian calendar of std::chrono. Its years reach only +-32 767 while day
// numbers reach +-5.8 million years, so whole 400-year cycles (the calendar repeats after
// each, 146 097 days) are taken off before and put back after.
constexpr int64_t kCycleYears = 400;
constexpr int64_t kCycleDays = 146097;

// Division rounding toward negative infinity: FloorDiv(-1, 400) is -1 where a / b gives 0, so a
// negative year or day count maps into the cycle below it and the remainder stays non-negative.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Day number 1 = 0001-01-01, day 0 of the system clock is 1970-01-01.
constexpr int64_t kDayNumberOffset = 719163;
// Checks the offset at compile time: 0001-01-01 lies 719 162 days before 1970-01-01, which makes
// it day number 1.
static_assert(std::chrono::sys_days{std::chrono::year{1} / 1 / 1}.time_since_epoch().count() ==
              1 - kDayNumberOffset);

// Day number 719 163 becomes 1970-01-01, the system clock's day 0.
std::chrono::sys_days SysDaysOf(int32_t day_number) {
  return std::chrono::sys_days{std::chrono::days{day_number - kDayNumberOffset}};
}

// NaN becomes 0, values beyond the int32 range saturate at its ends, and the rest truncate toward
// zero (-2.7 gives -2).
int32_t ClampToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Local calendar year of the present moment, from POSIX localtime_r; used for dates typed without
// a year and for the two-digit year window.
int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm_now{};
  localtime_r(&now, &tm_now);
  return tm_now.tm_year + 1900;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares ASCII letters without regard to case; true only when the whole prefix fits in text from
// pos.
bool StartsWithIgnoringCase(std::string_view text, size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[pos + i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

// Writes value in decimal, zero-padded to at least min_digits: (7, 2) gives "07", while (2024, 2)
// stays "2024".
void AppendNumber(std::string& out, int64_t value, int min_digits) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%0*lld", min_digits, static_cast<long long>(value));
  out += buf.data();
}

// A cursor over text being parsed.
struct Scanner {
  // The text is viewed, not owned, so it must outlive the scanner.
  std::string_view text;
  // Index of the next unread character; reads advance it, and the scan functions rewind it by
  // saving and restoring it.
  size_t pos = 0;

  // Only spaces count as blanks here, not tabs.
  void SkipBlanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool AtEnd() const { return pos >= text.size(); }
  // Reads up to max_digits decimal digits; false when there is none.
  bool Number(int& value, int& digits, int max_digits = 9) {
    // Blanks before the digits are skipped, so "1 / 2" scans like "1/2". Stopping at max_digits
    // leaves further digits unread: "12345" with 4 gives 1234, and the next read starts at 5.
    SkipBlanks();
    value = 0;
    digits = 0;
    // With at most 9 digits, value stays below 10^9, inside int.
    while (pos < text.size() && digits < max_digits && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  }
  // Consumes c after any blanks; on a mismatch only the blanks are consumed.
  bool Char(char c) {
    SkipBlanks();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
};

enum class DateOrder { kMDY, kDMY, kYMD };

// The first of d, m or y in the format, ignoring case, sets the order: "yyyy-mm-dd" gives kYMD,
// "d/m/yyyy" gives kDMY, and a format with none of them gives kMDY.
DateOrder ShortDateOrder(std::string_view format) {
  for (char c : format) {
    c = LowerAscii(c);
    if (c == 'd') return DateOrder::kDMY;
    if (c == 'm') return DateOrder::kMDY;
    if (c == 'y') return DateOrder::kYMD;
  }
  return DateOrder::kMDY;
}

// The separator the short date format uses between its numbers.
char ShortDateSeparator(const TFormatSettings& fs) {
  // The first character that is not a field letter, blank or quote is the separator. A '/' there
  // stands for fs.DateSeparator, so "d.m.yyyy" yields '.' while "d/m/yyyy" yields the locale's
  // separator.
  for (char c : fs.ShortDateFormat) {
    const char l = LowerAscii(c);
    if (l != 'd' && l != 'm' && l != 'y' && c != ' ' && c != '\'' && c != '"') {
      return c == '/' ? fs.DateSeparator : c;
    }
  }
  return fs.DateSeparator;
}

bool ScanDate(Scanner& s, TDateTime& result) {
  const TFormatSettings fs = FormatSettings();  // a copy: settings may be replaced meanwhile
  const char sep = ShortDateSeparator(fs);
  const DateOrder order = ShortDateOrder(fs.ShortDateFormat);
  int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
  // Two numbers of up to four digits joined by the separator are required; a third is optional.
  if (!s.Number(n1, d1, 4) || !s.Char(sep) || !s.Number(n2, d2, 4)) return false;
  int year = 0, month = 0, day = 0, year_digits = 0;
  // Saved so that a separator without a following number can be given back.
  const size_t before_third = s.pos;
  if (s.Char(sep) && s.Number(n3, d3, 4)) {
    switch (order) {
      case DateOrder::kMDY:
        month = n1, day = n2, year = n3, year_digits = d3;
        break;
      case DateOrder::kDMY:
        day = n1, month = n2, year = n3, year_digits = d3;
        break;
      case DateOrder::kYMD:
        // In year-first order the year's digit count comes from the first number.
        year = n1, month = n2, day = n3, year_digits = d1;
        break;
    }
  } else {
    // Without a third number, the text after the second is left for the caller (for example a
    // time) and the year is the current one. Year-first formats then read the pair as month then
    // day.
    s.pos = before_third;
    year = CurrentYear();
    year_digits = 4;
    if (order == DateOrder::kDMY) {
      day = n1, month = n2;
    } else {
      month = n1, day = n2;
    }
  }
  // This also applies to one-digit years; three digits such as "025" are taken as the year 25 as
  // written.
  if (year_digits <= 2) {
    // Two-digit years fall into the 100 years ending 50 years after the current year.
    const int century_base = CurrentYear() - 50;
    // With current year 2025 the base is 1975: "80" becomes 1980, while "30" becomes 1930, which
    // is below the base, so it moves to 2030.
    year += century_base / 100 * 100;
    if (year < century_base) year += 100;
  }
  // Range and calendar checks, such as rejecting 31 April, happen here.
  return TryEncodeDate(year, month, day, result);
}

// Called after an hour was read; the marker may follow blanks. Hours 0 to 12 are accepted: 12am
// becomes 0, 12pm stays 12 and 3pm becomes 15. A false return may already have consumed the
// marker, so the caller restores pos.
bool ScanAmPm(Scanner& s, int& hour) {
  s.SkipBlanks();
  bool pm = false;
  if (StartsWithIgnoringCase(s.text, s.pos, "am")) {
    s.pos += 2;
  } else if (StartsWithIgnoringCase(s.text, s.pos, "pm")) {
    s.pos += 2;
    pm = true;
  } else {
    return false;
  }
  if (hour < 0 || hour > 12) return false;
  if (pm && hour < 12) hour += 12;
  if (!pm && hour == 12) hour = 0;
  return true;
}

bool ScanTime(Scanner& s, TDateTime& result) {
  const char sep = FormatSettings().TimeSeparator;
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  // Hour, minute and second take at most two digits each, and milliseconds at most three.
  if (!s.Number(hour, digits, 2)) return false;
  bool has_minutes = false;
  if (s.Char(sep)) {
    if (!s.Number(minute, digits, 2)) return false;
    has_minutes = true;
    if (s.Char(sep)) {
      if (!s.Number(second, digits, 2)) return false;
      // Milliseconds may follow '.' or the locale's decimal separator.
      if (s.Char('.') ||
          (FormatSettings().DecimalSeparator != '.' && s.Char(FormatSettings().DecimalSeparator))) {
        if (!s.Number(msec, digits, 3)) return false;
      }
    }
  }
  // When no marker is taken (or the hour does not suit one) the position is restored, so in "13:00
  // pm" the "pm" stays unread and TryStrToTime then fails on it.
  const size_t before_ampm = s.pos;
  const bool ampm = ScanAmPm(s, hour);
  if (!ampm) s.pos = before_ampm;
  // A bare hour needs a marker: "3pm" parses, "3" does not.
  if (!has_minutes && !ampm) return false;
  return TryEncodeTime(hour, minute, second, msec, result);
}

[[noreturn]] void ThrowConvert(std::string_view text, std::string_view what) {
  throw std::runtime_error("'" + std::string(text) + "' is not a valid " + std::string(what));
}

// Unlike Scanner::SkipBlanks, this also removes tabs.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// nearbyint keeps the value as a double, so results at or beyond +-2^63 saturate and NaN gives 0.
// For example, 2.5 rounds to 2 and 3.5 to 4.
int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // Rounding to whole milliseconds first lets a value just below midnight roll into the next day
  // instead of giving 86 400 000 ms.
  const int64_t total = RoundHalfEven(value * kMSecsPerDay);
  const int64_t days = total / kMSecsPerDay;  // truncates toward zero
  int64_t msecs = total % kMSecsPerDay;
  // Truncating division gives the remainder the sign of the value, and taking its magnitude keeps
  // the time positive. For -1.25, total is -108 000 000, days is -1 and the time is 21 600 000 ms
  // (06:00), giving day number 693 593.
  if (msecs < 0) msecs = -msecs;
  TTimeStamp stamp;
  // Day numbers beyond the int32 range saturate.
  stamp.Date = ClampToInt32(static_cast<double>(kDateDelta + days));
  stamp.Time = static_cast<int32_t>(msecs);
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  // The fraction is subtracted for negative days, undoing the sign rule above: day -1 with 6 h
  // gives -1.25.
  const double days = static_cast<double>(stamp.Date) - kDateDelta;
  const double fraction = static_cast<double>(stamp.Time) / kMSecsPerDay;
  return days < 0 ? days - fraction : days + fraction;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  // A double holds this sum exactly while it stays below 2^53, which covers day numbers up to
  // about 104 million.
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  TTimeStamp stamp;
  if (std::isnan(msecs)) return stamp;
  // Uses trunc, not floor: 432 001 000 gives Date 5 and Time 1000, while a negative total gives a
  // zero or negative Date and a Time with the same sign. NaN leaves both fields 0.
  const double days = std::trunc(msecs / kMSecsPerDay);
  stamp.Date = ClampToInt32(days);
  stamp.Time = ClampToInt32(msecs - static_cast<double>(stamp.Date) * kMSecsPerDay);
  return stamp;
}

int32_t DayNumberFromDate(int year, int month, int day) {
  namespace chr = std::chrono;
  // Only the year is shifted: 2024 gives 5 cycles and chrono sees 24, while -1 gives -1 cycle and
  // chrono sees 399. The cycles are added back as 146 097 days each.
  const int64_t cycles = FloorDiv(year, kCycleYears);
  // Days past the end of the month count on into the next ones, as chrono does for a valid
  // year and month.
  const chr::sys_days first{chr::year{static_cast<int>(year - cycles * kCycleYears)} /
                            chr::month{static_cast<unsigned>(month)} / 1};
  // Counts from the first of the month and adds day - 1, so day 0 is the last day of the previous
  // month; the int64 sum is narrowed to int32.
  return static_cast<int32_t>(first.time_since_epoch().count() + (day - 1) + cycles * kCycleDays +
                              kDayNumberOffset);
}

void DateFromDayNumber(int32_t day_number, int& year, int& month, int& day) {
  namespace chr = std::chrono;
  // Days are shifted so that 1970-01-01 is 0. Removing whole cycles leaves 0 to 146 096, dates
  // from 1970 through 2369 that chrono handles, and the cycles' years are then added back.
  const int64_t days = static_cast<int64_t>(day_number) - kDayNumberOffset;
  const int64_t cycles = FloorDiv(days, kCycleDays);
  const chr::year_month_day date{chr::sys_days{chr::days{days - cycles * kCycleDays}}};
  year = static_cast<int>(static_cast<int>(date.year()) + cycles * kCycleYears);
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  namespace chr = std::chrono;
  // The year is limited to 1..9999, and year_month_day::ok rejects days past the month's end, such
  // as 29 February 1900.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
      !chr::year_month_day{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                           chr::day{static_cast<unsigned>(day)}}
           .ok()) {
    return false;
  }
  // 1899-12-30 gives 0 and 1900-01-01 gives 2.
  result = static_cast<double>(DayNumberFromDate(year, month, day) - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
      msec < 0 || msec >= 1000) {
    return false;
  }
  // 12:00:00.000 gives 43 200 000 / 86 400 000 = 0.5; the largest product, 86 399 999, fits in
  // int.
  result = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
  return true;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Goes through the timestamp, so the rounding to whole milliseconds also decides the day.
  DateFromDayNumber(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  // Time is 0 to 86 399 999 after DateTimeToTimeStamp, so hh_mm_ss splits a non-negative duration
  // below one day.
  const std::chrono::hh_mm_ss<std::chrono::milliseconds> t{
      std::chrono::milliseconds{DateTimeToTimeStamp(value).Time}};
  hour = static_cast<int>(t.hours().count());
  minute = static_cast<int>(t.minutes().count());
  second = static_cast<int>(t.seconds().count());
  msec = static_cast<int>(t.subseconds().count());
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  const TFormatSettings fs = FormatSettings();  // a copy: settings may be replaced meanwhile
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DateFromDayNumber(stamp.Date, year, month, day);
  // Day and time both come from the same rounded milliseconds, so they agree at a midnight
  // rollover.
  DecodeTime(value, hour, minute, second, msec);
  // Day of week, 0 = Sunday.
  const auto weekday = std::chrono::weekday{SysDaysOf(stamp.Date)}.c_encoding();

  bool twelve_hour = false;
  // A marker anywhere in the format switches every h field to 12-hour form, even an h placed
  // before the marker.
  for (size_t i = 0; i < format.size(); ++i) {
    if (StartsWithIgnoringCase(format, i, "am/pm") || StartsWithIgnoringCase(format, i, "ampm") ||
        StartsWithIgnoringCase(format, i, "a/p")) {
      twelve_hour = true;
    }
  }

  std::string out;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    const char l = LowerAscii(c);
    // Quoted text is copied without its quotes; an unterminated quote copies the rest of the
    // format, and i then passes the end.
    if (c == '\'' || c == '"') {
      const size_t end = format.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    if (c == '/') {
      out.push_back(fs.DateSeparator);
      ++i;
      continue;
    }
    if (c == ':') {
      out.push_back(fs.TimeSeparator);
      ++i;
      continue;
    }
    // An upper-case first letter gives AM or PM and a lower-case one gives am or pm, whatever the
    // case of the rest.
    if (StartsWithIgnoringCase(format, i, "am/pm")) {
      out += hour < 12 ? "am" : "pm";
      if (c == 'A') out = out.substr(0, out.size() - 2) + (hour < 12 ? "AM" : "PM");
      i += 5;
      continue;
    }
    if (StartsWithIgnoringCase(format, i, "a/p")) {
      out.push_back(hour < 12 ? (c == 'A' ? 'A' : 'a') : (c == 'A' ? 'P' : 'p'));
      i += 3;
      continue;
    }
    // The ampm token always writes upper case.
    if (StartsWithIgnoringCase(format, i, "ampm")) {
      out += hour < 12 ? "AM" : "PM";
      i += 4;
      continue;
    }
    // Repeated letters, in any case, form one field: "dd" and "DD" are the same token, and "mmmm"
    // is one run of 4.
    size_t run = 1;
    while (i + run < format.size() && LowerAscii(format[i + run]) == l) ++run;
    switch (l) {
      // Five or more d's insert the value formatted with the short date format.
      case 'd':
        if (run == 1)
          AppendNumber(out, day, 1);
        else if (run == 2)
          AppendNumber(out, day, 2);
        else if (run == 3)
          out += kShortDayNames[weekday];
        else if (run == 4)
          out += kLongDayNames[weekday];
        else
          out += FormatDateTime(fs.ShortDateFormat, value);
        break;
      // m is always the month; minutes use n.
      case 'm':
        if (run == 1)
          AppendNumber(out, month, 1);
        else if (run == 2)
          AppendNumber(out, month, 2);
        else if (run == 3)
          out += kShortMonthNames[month - 1];
        else
          out += kLongMonthNames[month - 1];
        break;
      case 'y':
        // yy keeps the last two digits (2024 gives 24); three or more y's give the year padded to
        // at least four digits.
        if (run <= 2)
          AppendNumber(out, year % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      // In 12-hour form, 0 and 12 both show as 12, and 13 shows as 1.
      case 'h': {
        int h = hour;
        if (twelve_hour) {
          h = hour % 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, run >= 2 ? 2 : 1);
        break;
      }
      case 'n':
        AppendNumber(out, minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, second, run >= 2 ? 2 : 1);
        break;
      // z and zz write milliseconds unpadded; zzz and longer pad to three digits.
      case 'z':
        AppendNumber(out, msec, run >= 3 ? 3 : 1);
        break;
      // Any other character, digits included, is copied as written, the whole run at once.
      default:
        out.append(format.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string DateToStr(TDateTime value) {
  return FormatDateTime(FormatSettings().ShortDateFormat, value);
}

std::string TimeToStr(TDateTime value) {
  return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

std::string DateTimeToStr(TDateTime value) {
  std::string text = DateToStr(value);
  // The time is added only when the value's rounded milliseconds are not zero, so midnight prints
  // as a bare date.
  if (DateTimeToTimeStamp(value).Time != 0) text += " " + TimeToStr(value);
  return text;
}

bool TryStrToDate(std::string_view text, TDateTime& result) {
  Scanner s{text};
  TDateTime value = 0;
  // The whole text must be a date, apart from blanks.
  if (!ScanDate(s, value)) return false;
  s.SkipBlanks();
  if (!s.AtEnd()) return false;
  result = value;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& result) {
  Scanner s{text};
  TDateTime value = 0;
  if (!ScanTime(s, value)) return false;
  s.SkipBlanks();
  if (!s.AtEnd()) return false;
  result = value;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& result) {
  Scanner s{text};
  TDateTime date = 0, time = 0;
  // Text that does not start with a date is reparsed from its start as a time alone.
  if (!ScanDate(s, date)) {
    return TryStrToTime(text, result);
  }
  s.SkipBlanks();
  // Anything after the date must be a complete time.
  if (!s.AtEnd()) {
    if (!ScanTime(s, time)) return false;
    s.SkipBlanks();
    if (!s.AtEnd()) return false;
  }
  // The time fraction takes the date's sign, as in TimeStampToDateTime: date -1 with 06:00 gives
  // -1.25.
  result = date < 0 ? date - time : date + time;
  return true;
}

TDateTime StrToDate(std::string_view text) {
  TDateTime result = 0;
  if (!TryStrToDate(text, result)) ThrowConvert(text, "date");
  return result;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime result = 0;
  if (!TryStrToTime(text, result)) ThrowConvert(text, "time");
  return result;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime result = 0;
  if (!TryStrToDateTime(text, result)) ThrowConvert(text, "date and time");
  return result;
}

std::string FloatToStr(double value) {
  // Special values and zero are handled before to_chars; -0.0 compares equal to 0 and prints "0".
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // to_chars does not depend on the C library's locale.
  std::array<char, 64> buf{};
  // Writes at most 15 significant digits without trailing zeros, switching to e-notation as
  // printf's %g does: 0.1 gives "0.1" and 1e20 gives "1e+20".
  const auto printed_end =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15).ptr;
  std::string_view printed(buf.data(), static_cast<size_t>(printed_end - buf.data()));
  std::string mantissa(printed.substr(0, printed.find('e')));
  for (char& ch : mantissa) {
    // Only the point in the mantissa takes the locale separator.
    if (ch == '.') ch = FormatSettings().DecimalSeparator;
  }
  const size_t e = printed.find('e');
  if (e == std::string_view::npos) return mantissa;
  // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7".
  std::string_view exponent = printed.substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  return mantissa + "E" + (negative ? "-" : "") + std::string(exponent);
}

bool TryStrToFloat(std::string_view text, double& result) {
  // Only the locale's separator counts as a decimal point; with ',' the text "1.5" is rejected.
  const char decimal = FormatSettings().DecimalSeparator;
  text = TrimBlanks(text);
  std::string normalised;
  normalised.reserve(text.size());
  size_t i = 0;
  // A leading '+' is dropped because from_chars does not accept one.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normalised.push_back('-');
    ++i;
  }
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    normalised.push_back(text[i++]), digits = true;
  if (i < text.size() && text[i] == decimal) {
    normalised.push_back('.');
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      normalised.push_back(text[i++]), digits = true;
  }
  // Digits before or after the separator are enough (".5" and "5." with a '.' separator), but a
  // separator or sign alone is not.
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normalised.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normalised.push_back(text[i++]);
    bool exp_digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      normalised.push_back(text[i++]), exp_digits = true;
    // An e must be followed by digits, after an optional sign.
    if (!exp_digits) return false;
  }
  // Any character left over after the number fails the parse.
  if (i != text.size()) return false;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
  // A value out of double range makes from_chars report an error, which fails the parse.
  if (ec != std::errc() || end != normalised.data() + normalised.size()) return false;
  result = value;
  return true;
}

double StrToFloat(std::string_view text) {
  double result = 0;
  if (!TryStrToFloat(text, result)) ThrowConvert(text, "floating point value");
  return result;
}

bool TryStrToInt(std::string_view text, int32_t& result) {
  // Only leading spaces are skipped; trailing blanks fail the parse.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // $ or 0x/0X after the sign selects hexadecimal, so "-$10" is -16.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, or a sign or prefix with nothing after it, fails.
  if (i >= text.size()) return false;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Stopping once past 32 bits keeps value from overflowing uint64 on long digit strings.
    if (value > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    // Decimal text must fit int32: -2147483648 is accepted, 2147483648 is not.
    if (value > (negative ? 2147483648ull : 2147483647ull)) return false;
    result =
        negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
  } else {
    // Hexadecimal text fills the 32 bits (so $FFFFFFFF is -1).
    const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
    // A sign negates the 32-bit pattern with wrap-around: "-$1" is -1 and "-$FFFFFFFF" is 1.
    result = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
  }
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t result = 0;
  if (!TryStrToInt(text, result)) ThrowConvert(text, "integer value");
  return result;
}

}  // namespace hv
