/*
 * Compiles a date format into a list of token and literal items once, then walks that list both to
 * parse text into a TDateTime and to render a TDateTime as text. The constructor scans the format
 * from left to right: a quoted run is a literal, otherwise the first kTokens entry that matches
 * (ignoring case) becomes a token, and any other character is a literal; neighbouring literals are
 * merged into one item. TextToDateTime moves a Reader cursor over the input one item at a time,
 * collects the date and time parts, and combines them at the end. DateTimeToText decodes the value
 * once and appends each item's text.
 */
#include "engine/sql/date_formater.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Pairs a token's upper-case spelling with its enum value; the order of kTokens decides which
// match wins.
struct TokenName {
  std::string_view text;
  TDateFormatToken token;
};

// Longer names first, so that the first match at a position is the longest.
constexpr std::array<TokenName, 28> kTokens = {{
    {"MONTH", dftMONTH}, {"YYYY", dftYYYY}, {"YEAR", dftYEAR}, {"HH12", dftHH12}, {"HH24", dftHH24},
    {"AMPM", dftAMPM},   {"MON", dftMON},   {"DDD", dftDDD},   {"DAY", dftDAY},   {"H12", dftH12},
    {"H24", dftH24},     {"ZZZ", dftZZZ},   {"YY", dftYY},     {"MM", dftMM},     {"RM", dftRM},
    {"DD", dftDD},       {"DY", dftDY},     {"DW", dftDW},     {"HH", dftHH},     {"NN", dftNN},
    {"SS", dftSS},       {"Q", dftQ},       {"M", dftM},       {"D", dftD},       {"H", dftH},
    {"N", dftN},         {"S", dftS},       {"Z", dftZ},
}};

// Months 1 to 12 as Roman numerals, indexed by month minus one for output and scanned by
// Reader::Roman for input.
constexpr std::array<std::string_view, 12> kRoman = {"I",   "II",   "III", "IV", "V",  "VI",
                                                     "VII", "VIII", "IX",  "X",  "XI", "XII"};

// Upper-cases ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through
// unchanged and never match a token letter.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Tests, ignoring case, whether the upper-case `name` starts at `pos`; the size check keeps the
// loop inside `text` as long as pos is at most text.size().
bool MatchesAt(std::string_view text, size_t pos, std::string_view name) {
  if (text.size() - pos < name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k) {
    if (Upper(text[pos + k]) != name[k]) return false;
  }
  return true;
}

// Bytes of the UTF-8 character that starts at `pos`.
size_t CharLength(std::string_view text, size_t pos) {
  // Counts the lead byte and every continuation byte (10xxxxxx) after it, stopping at the end of
  // the text.
  size_t n = 1;
  while (pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Counts characters, not bytes, so that a literal in the format moves the parse cursor over the
// same number of characters in the text.
size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) ++n;
  return n;
}

// Merges consecutive literals, so a quoted part followed by an unmatched '-' ends up as a single
// literal item.
void AddLiteral(std::vector<TDateFormatItem>& items, std::string_view text) {
  if (!items.empty() && items.back().Token == dftLiteral) {
    items.back().Text.append(text);
  } else {
    items.push_back({dftLiteral, std::string(text)});
  }
}

// Pads with leading zeros up to `digits` and keeps longer numbers whole: Padded(7, 2) is "07" and
// Padded(12345, 4) is "12345".
std::string Padded(int value, size_t digits) {
  std::string s = std::to_string(value);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

// Reads the text of a date being parsed.
class Reader {
 public:
  // Holds only a view, so the parsed text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // `count` characters (fewer at the end of the text).
  std::string_view Take(size_t count) {
    // Advances by whole UTF-8 characters, so a multi-byte character is never split.
    const size_t start = pos_;
    for (size_t k = 0; k < count && pos_ < text_.size(); ++k) pos_ += CharLength(text_, pos_);
    return text_.substr(start, pos_ - start);
  }
  // The first character, then further ones up to `max` only while they are digits.
  int Digits(size_t max) {
    // The first character is taken whether or not it is a digit. Later characters are taken only
    // while they are digits, counted in bytes against `max`: with max 2, "123" yields 12 and "5."
    // yields 5.
    const size_t start = pos_;
    if (pos_ < text_.size()) pos_ += CharLength(text_, pos_);
    while (pos_ < text_.size() && pos_ - start < max && IsDigit(text_[pos_])) ++pos_;
    return Number(text_.substr(start, pos_ - start));
  }
  // Conversion errors from StrToInt pass through to the caller of TextToDateTime.
  int Number(std::string_view digits) const { return StrToInt(digits); }
  int Roman() {
    // Keeps the longest numeral that matches at the cursor, so "VIII" reads as 8 rather than 5,
    // and "XII" as 12 rather than 10.
    size_t best = 0;
    int month = 0;
    for (size_t k = 0; k < kRoman.size(); ++k) {
      const std::string_view r = kRoman[k];
      if (r.size() > best && MatchesAt(text_, pos_, r)) {
        best = r.size();
        month = static_cast<int>(k) + 1;
      }
    }
    if (month == 0) {
      throw std::runtime_error("'" + std::string(text_.substr(pos_)) +
                               "' is not a valid Roman month");
    }
    pos_ += best;
    return month;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// A quote with no closing partner makes the rest of the format one literal. A quote followed
// directly by its partner adds an empty literal.
TDateFormater::TDateFormater(std::string_view format) {
  size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos];
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, pos + 1);
      const size_t end = close == std::string_view::npos ? format.size() : close;
      AddLiteral(items_, format.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? format.size() : close + 1;
      continue;
    }
    bool matched = false;
    for (const TokenName& t : kTokens) {
      if (MatchesAt(format, pos, t.text)) {
        // The item keeps the token as it was written in the format, case included.
        items_.push_back({t.token, std::string(format.substr(pos, t.text.size()))});
        pos += t.text.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      // A character that starts no token is copied whole as a literal, even when it is a
      // multi-byte character.
      const size_t n = CharLength(format, pos);
      AddLiteral(items_, format.substr(pos, n));
      pos += n;
    }
  }
}

TDateTime TDateFormater::TextToDateTime(std::string_view text) const {
  Reader in(text);
  // Parts the format does not mention stay 0. A date is encoded only when year, month and day are
  // all non-zero, so a time-only format yields a pure time value.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  int ampm = 0;  // 0 none, 1 AM, 2 PM
  for (const TDateFormatItem& item : items_) {
    switch (item.Token) {
      case dftYYYY:
      case dftYEAR:
        year = in.Number(in.Take(4));
        break;
      case dftYY:
        year = in.Number(in.Take(2));
        // Two-digit years pivot at 30: "29" gives 2029 and "30" gives 1930.
        year += year < 30 ? 2000 : 1900;
        break;
      case dftMM:
      case dftM:
        month = in.Digits(2);
        break;
      case dftRM:
        month = in.Roman();
        break;
      case dftDD:
      case dftD:
        day = in.Digits(2);
        break;
      case dftHH12:
      case dftHH24:
      case dftHH:
      case dftH12:
      case dftH24:
      case dftH:
        hour = in.Digits(2);
        break;
      case dftNN:
      case dftN:
        minute = in.Digits(2);
        break;
      case dftSS:
      case dftS:
        second = in.Digits(2);
        break;
      case dftZZZ:
      case dftZ:
        msec = in.Digits(3);
        break;
      case dftAMPM: {
        const std::string_view word = in.Take(2);
        if (word.size() == 2 && Upper(word[0]) == 'P' && Upper(word[1]) == 'M') {
          ampm = 2;
        } else if (word.size() == 2 && Upper(word[0]) == 'A' && Upper(word[1]) == 'M') {
          ampm = 1;
        } else {
          throw ETblException(2146, {std::string(word)});
        }
        break;
      }
      case dftQ:
        // A quarter does not decide the date; its digit is passed over.
        in.Take(1);
        break;
      case dftMONTH:
      case dftMON:
      case dftDDD:
      case dftDAY:
      case dftDY:
      case dftDW:
      case dftLiteral:
        // Names and literals are not checked against the text. The cursor only skips as many
        // characters as the item had in the format, so MONTH skips five characters whatever the
        // month is called.
        in.Take(CharCount(item.Text));
        break;
    }
  }
  // 12 PM is noon and 12 AM midnight; "PM" adds 12 to the hours 0 to 11 only.
  if (ampm == 2 && hour < 12) hour += 12;
  if (ampm == 1 && hour == 12) hour = 0;
  TDateTime date = 0;
  if (year != 0 && month != 0 && day != 0 && !TryEncodeDate(year, month, day, date)) {
    throw std::runtime_error("Invalid argument to date encode");
  }
  TDateTime time = 0;
  if (!TryEncodeTime(hour, minute, second, msec, time)) {
    throw std::runtime_error("Invalid argument to time encode");
  }
  // For a date before the zero point the time part is subtracted, so the value's distance from
  // that day still grows with the hour.
  return date >= 0 ? date + time : date - time;
}

std::string TDateFormater::DateTimeToText(TDateTime value) const {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  // The value is decoded once; day_number feeds DDD and DW.
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  const int64_t day_number = DateTimeToTimeStamp(value).Date;
  // Rejecting months outside 1 to 12 keeps the kRoman index in range for RM.
  if (month < 1 || month > 12) throw std::runtime_error("Invalid argument to date decode");
  std::string out;
  for (const TDateFormatItem& item : items_) {
    switch (item.Token) {
      case dftYYYY:
      case dftYEAR:
        out += Padded(year, 4);
        break;
      case dftYY:
        out += Padded(year % 100, 2);
        break;
      case dftQ:
        out += std::to_string((month - 1) / 3 + 1);
        break;
      case dftMONTH:
        out += FormatDateTime("mmmm", value);
        break;
      case dftMON:
        out += FormatDateTime("mmm", value);
        break;
      case dftMM:
        out += Padded(month, 2);
        break;
      case dftM:
        out += std::to_string(month);
        break;
      case dftRM:
        out += kRoman[static_cast<size_t>(month - 1)];
        break;
      case dftDDD:
        // Day of the year is the day's number minus the number of 1 January, plus one: 1 February
        // gives 32.
        out += std::to_string(day_number - DayNumberFromDate(year, 1, 1) + 1);
        break;
      case dftDD:
        out += Padded(day, 2);
        break;
      case dftD:
        out += std::to_string(day);
        break;
      case dftDAY:
        out += FormatDateTime("dddd", value);
        break;
      case dftDY:
        out += FormatDateTime("ddd", value);
        break;
      case dftDW:
        // day number 1 (0001-01-01) was a Monday
        out += std::to_string(((day_number - 1) % 7 + 7) % 7 + 1);
        break;
      case dftHH12:
      case dftHH:
        out += Padded(hour % 12, 2);
        break;
      case dftHH24:
        out += Padded(hour, 2);
        break;
      case dftH12:
      case dftH:
        out += std::to_string(hour % 12);
        break;
      case dftH24:
        out += std::to_string(hour);
        break;
      case dftNN:
        out += Padded(minute, 2);
        break;
      case dftN:
        out += std::to_string(minute);
        break;
      case dftSS:
        out += Padded(second, 2);
        break;
      case dftS:
        out += std::to_string(second);
        break;
      case dftZZZ:
        out += Padded(msec, 3);
        break;
      case dftZ:
        out += std::to_string(msec);
        break;
      case dftAMPM:
        // Decided from the 24-hour value, so 12:00 to 23:59 are PM.
        out += hour < 12 ? "AM" : "PM";
        break;
      case dftLiteral:
        out += item.Text;
        break;
    }
  }
  return out;
}

}  // namespace hv
