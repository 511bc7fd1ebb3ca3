// Dates, times and numbers as the table engine stores and prints them.
//
// A date-time number (TDateTime) counts days since 1899-12-30 with the time of day as the
// fraction (the number of the user interface and of SQL date arithmetic). Fields store
// other forms:
//   Date      first 4 bytes: day number, 0001-01-01 = day 1 (0 or less is NULL);
//   Time      first 4 bytes: milliseconds since midnight;
//   DateTime  double: day number * 86 400 000 + milliseconds of the day (day 0 is NULL).
// Text forms follow the process-wide FormatSettings() (short date format in the
// "d/m/yyyy" notation, long time format "h:nn:ss", decimal separator).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hv {

using TDateTime = double;

inline constexpr int32_t kMSecsPerDay = 86400000;
// Day number (0001-01-01 = 1) of 1899-12-30, the zero of TDateTime.
inline constexpr int32_t kDateDelta = 693594;

struct TTimeStamp {
  int32_t Time = 0;  // milliseconds since midnight
  int32_t Date = 0;  // day number, 0001-01-01 = 1
};

// TDateTime <-> day number and milliseconds. Negative date-time numbers keep their time
// of day as a positive fraction written with the sign of the number (-1.25 is 1899-12-29
// 06:00), as the platform's date-time numbers do.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// The DateTime field encoding: day number * 86 400 000 + milliseconds of the day.
double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double msecs);

// Proleptic Gregorian calendar. EncodeDate returns false for an invalid date.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// Day number (0001-01-01 = 1) <-> calendar date.
int32_t DayNumberFromDate(int year, int month, int day);
void DateFromDayNumber(int32_t day_number, int& year, int& month, int& day);

// Formats with the engine's notation: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz am/pm ampm, "/" = date separator, ":" = time separator, '...' and "..." literal.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date format
std::string TimeToStr(TDateTime value);      // long time format
std::string DateTimeToStr(TDateTime value);  // date, and " " + time when the time is not 0

// Locale parsing; throw std::runtime_error "'text' is not a valid date" (time, date and
// time) on failure. The order of day, month and year comes from the short date format.
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& result);
bool TryStrToTime(std::string_view text, TDateTime& result);
bool TryStrToDateTime(std::string_view text, TDateTime& result);

// Number <-> text with the locale's decimal separator. FloatToStr writes at most 15
// significant digits, in fixed notation unless the exponent needs scientific ("1E20",
// "1.5E-7"). StrToInt parses 32-bit decimal (or $hex / 0x hex) integers with an optional
// sign and leading blanks. Failures throw std::runtime_error "'text' is not a valid
// floating point value" / "'text' is not a valid integer value".
std::string FloatToStr(double value);
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& result);
int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& result);

// Rounds half to even (the platform's Round), as 64-bit.
int64_t RoundHalfEven(double value);

}  // namespace hv
