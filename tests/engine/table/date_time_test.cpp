/*
 * Tests the calendar, timestamp and number-text routines that the table engine uses. Day numbers
 * count 0001-01-01 as day 1, and a TDateTime counts days from 1899-12-30 with the time of day as
 * the fraction. A timestamp splits a TDateTime into a day number and milliseconds since midnight.
 * The formatting and parsing tests use pinned format settings; a test that needs different
 * separators or date orders edits a copy of PinnedSettings and installs it with SetFormatSettings.
 */
#include "engine/table/date_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "pinned_locale.h"

namespace hv {
namespace {

class DateTimeTest : public ::testing::Test {
 protected:
  // Pinned before each test, so the expected strings below (day-first "7/5/2016", '/' and ':'
  // separators, '.' as decimal point) are compared against one known set of settings.
  void SetUp() override { testing::PinLocale(); }
};

// A rejected date is reported with its text but is not fatal, so the calling test goes on with the
// value left in result, which starts at 0.
TDateTime Date(int y, int m, int d) {
  TDateTime result = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, result)) << y << "-" << m << "-" << d;
  return result;
}

// Milliseconds default to 0, so Time(13, 45, 0) is exactly 13:45:00.
TDateTime Time(int h, int n, int s, int ms = 0) {
  TDateTime result = 0;
  EXPECT_TRUE(TryEncodeTime(h, n, s, ms, result));
  return result;
}

TEST_F(DateTimeTest, DayNumbers) {
  const struct {
    int y, m, d;
    // Year 1 has 365 days, so 0001-12-31 is day 365 and 0002-01-01 is day 366. Day 693594 is
    // 1899-12-30, where TDateTime is 0. 1900-03-01 is 61 days later (2 + 31 + 28), so no
    // 1900-02-29 is counted.
    int32_t day;
  } cases[] = {{1, 1, 1, 1},           {1, 12, 31, 365},       {2, 1, 1, 366},
               {1899, 12, 30, 693594}, {1900, 3, 1, 693655},   {2000, 2, 29, 730179},
               {2016, 5, 17, 736101},  {9999, 12, 31, 3652059}};
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumberFromDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    DateFromDayNumber(c.day, y, m, d);
    // Packed as yyyymmdd, so a wrong round trip shows the whole date in a single failure.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  EXPECT_EQ(Date(1899, 12, 30), 0.0);
  // Two days after 1899-12-30, so TDateTime 2.0.
  EXPECT_EQ(Date(1900, 1, 1), 2.0);
}

// Day numbers far outside the years 1 to 9999 (damaged or computed values) still map to a
// proleptic date and back, and each next day is the calendar's next day; the day of the
// week follows the day number.
TEST_F(DateTimeTest, EveryDayNumberHasItsDate) {
  // The starts include INT32_MIN and INT32_MAX - 800, so the 800-day walks reach both ends of the
  // int32 range. 146097 is the number of days in a 400-year Gregorian cycle.
  const int32_t starts[] = {INT32_MIN, -800000000, -146097 * 3 - 1, -1,         0,
                            693594,    3652059,    11967900,        2000000000, INT32_MAX - 800};
  for (const int32_t start : starts) {
    int y = 0, m = 0, d = 0;
    DateFromDayNumber(start, y, m, d);
    // The counter is 64-bit so the loop bound is computed without int32 overflow. The largest day
    // + 1 reached is INT32_MAX.
    for (int64_t n = start; n < static_cast<int64_t>(start) + 800; ++n) {
      const auto day = static_cast<int32_t>(n);
      // y, m and d are carried over from the previous step, not recomputed. This checks that
      // DayNumberFromDate agrees with the chain of successor dates built by DateFromDayNumber.
      ASSERT_EQ(DayNumberFromDate(y, m, d), day) << y << "-" << m << "-" << d;
      int ny = 0, nm = 0, nd = 0;
      DateFromDayNumber(day + 1, ny, nm, nd);
      const bool same_month = ny == y && nm == m && nd == d + 1;
      // A step into a new month must land on day 1, either of the next month in the same year or
      // of January after a December.
      const bool next_month =
          nd == 1 && ((ny == y && nm == m + 1) || (ny == y + 1 && nm == 1 && m == 12));
      ASSERT_TRUE(same_month || next_month)
          << y << "-" << m << "-" << d << " then " << ny << "-" << nm << "-" << nd;
      y = ny, m = nm, d = nd;
    }
  }
  // 1899-12-30 was a Saturday, so were the days whole weeks before and after it.
  for (const double weeks : {0.0, 1.0, -1.0, -100000.0, 100000.0, 1.0e8})
    EXPECT_EQ(FormatDateTime("dddd", weeks * 7), "Saturday") << weeks;
  // Day -1 is 1899-12-29, one day before a Saturday.
  EXPECT_EQ(FormatDateTime("ddd", -1.0), "Fri");
}

TEST_F(DateTimeTest, InvalidDatesAndTimesAreRejected) {
  TDateTime out = 0;
  // 2015 is not divisible by 4, 2100 is divisible by 100 but not by 400, and 2400 is divisible by
  // 400. Only the last is a leap year.
  EXPECT_FALSE(TryEncodeDate(2015, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2100, 2, 29, out));
  EXPECT_TRUE(TryEncodeDate(2400, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2016, 4, 31, out));
  EXPECT_FALSE(TryEncodeDate(2016, 1, 0, out));
  EXPECT_FALSE(TryEncodeDate(2016, 1, -255, out));
  EXPECT_FALSE(TryEncodeDate(2016, 0, 1, out));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(65537, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(2016, 13, 1, out));
  // Years are limited to 1..9999, so year 0 fails just as 10000 does.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
  // Hours must be 0..23 and minutes 0..59.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(1, 60, 0, 0, out));
}

TEST_F(DateTimeTest, TimeStampsKeepTheTimeOfNegativeNumbersPositive) {
  // The integer part -1 gives the date (693594 - 1) and the fraction's magnitude 0.25 gives the
  // time (6 h). The result is not floor(-1.25) = -2 with 0.75.
  const TTimeStamp stamp = DateTimeToTimeStamp(-1.25);
  EXPECT_EQ(stamp.Date, 693593);  // 1899-12-29
  EXPECT_EQ(stamp.Time, 6 * 3600 * 1000);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(stamp), -1.25);

  const TDateTime when = Date(2016, 5, 17) + Time(13, 45, 30, 250);
  const TTimeStamp s2 = DateTimeToTimeStamp(when);
  EXPECT_EQ(s2.Date, 736101);
  // 13:45:30.250 gives (49530 s × 1000) + 250 = 49530250 ms.
  EXPECT_EQ(s2.Time, ((13 * 60 + 45) * 60 + 30) * 1000 + 250);
  // The DateTime field encoding and back.
  const double msecs = TimeStampToMSecs(s2);
  // 736101 × 86400000 is about 6.4e13, below 2^53, so the double holds the millisecond count
  // exactly and the round trip can compare integers.
  EXPECT_DOUBLE_EQ(msecs, 736101.0 * 86400000 + s2.Time);
  const TTimeStamp s3 = MSecsToTimeStamp(msecs);
  EXPECT_EQ(s3.Date, s2.Date);
  EXPECT_EQ(s3.Time, s2.Time);
}

TEST_F(DateTimeTest, Formatting) {
  const TDateTime when = Date(2016, 5, 7) + Time(9, 5, 3, 42);
  EXPECT_EQ(DateToStr(when), "7/5/2016");
  EXPECT_EQ(TimeToStr(when), "09:05:03");
  EXPECT_EQ(DateTimeToStr(when), "7/5/2016 09:05:03");
  // A whole-number value has midnight as its time, and DateTimeToStr then prints only the date.
  EXPECT_EQ(DateTimeToStr(Date(2016, 5, 7)), "7/5/2016");  // no time part shown
  // mm after a date part is the month, n is minutes, and zzz pads milliseconds to three digits (42
  // becomes 042). Single h, n and s are unpadded.
  EXPECT_EQ(FormatDateTime("dd/mm/yy h:n:s.zzz", when), "07/05/16 9:5:3.042");
  EXPECT_EQ(FormatDateTime("ddd d mmm yyyy", when), "Sat 7 May 2016");
  EXPECT_EQ(FormatDateTime("dddd, mmmm", when), "Saturday, May");
  // AMPM gives upper case and am/pm keeps its own case. Hour 0 is shown as 12.
  EXPECT_EQ(FormatDateTime("h:nn AMPM", Date(2016, 5, 7) + Time(15, 30, 0)), "3:30 PM");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", Date(2016, 5, 7) + Time(0, 10, 0)), "12:10 am");
  // Quoted text is copied literally; otherwise the d and y in "day" would be format letters.
  EXPECT_EQ(FormatDateTime("'day' d", when), "day 7");

  auto fs = testing::PinnedSettings();
  fs.DateSeparator = '.';
  fs.TimeSeparator = '-';
  SetFormatSettings(fs);
  // The '/' and ':' in a format are output as the DateSeparator and TimeSeparator from the
  // settings.
  EXPECT_EQ(FormatDateTime("d/m/yyyy hh:nn", when), "7.5.2016 09-05");
  fs.ShortDateFormat = "dd.mm.yyyy";
  SetFormatSettings(fs);
  EXPECT_EQ(DateToStr(when), "07.05.2016");
}

TEST_F(DateTimeTest, ParsingFollowsTheShortDateOrder) {
  // Surrounding spaces are trimmed. Day and month order come from ShortDateFormat, which is
  // day-first here.
  EXPECT_EQ(StrToDate("17/5/2016"), Date(2016, 5, 17));
  EXPECT_EQ(StrToDate(" 1/12/1999 "), Date(1999, 12, 1));
  EXPECT_EQ(StrToDate("1/1/16"), Date(2016, 1, 1));  // two-digit years near today
  EXPECT_EQ(StrToDateTime("17/5/2016 13:45:30"), Date(2016, 5, 17) + Time(13, 45, 30));
  EXPECT_EQ(StrToDateTime("17/5/2016"), Date(2016, 5, 17));
  EXPECT_EQ(StrToTime("13:45"), Time(13, 45, 0));
  // PM adds 12 hours, and "12:00 am" is midnight, so it gives 0.0.
  EXPECT_EQ(StrToTime("1:45:10 PM"), Time(13, 45, 10));
  EXPECT_EQ(StrToTime("12:00 am"), 0.0);

  auto fs = testing::PinnedSettings();
  fs.ShortDateFormat = "m/d/yyyy";
  SetFormatSettings(fs);
  // The same digits are read month-first once ShortDateFormat puts m before d.
  EXPECT_EQ(StrToDate("5/17/2016"), Date(2016, 5, 17));
  fs.ShortDateFormat = "yyyy-mm-dd";
  SetFormatSettings(fs);
  EXPECT_EQ(StrToDate("2016-05-17"), Date(2016, 5, 17));
  fs.ShortDateFormat = "dd.mm.yyyy";
  SetFormatSettings(fs);
  EXPECT_EQ(StrToDate("17.05.2016"), Date(2016, 5, 17));
}

TEST_F(DateTimeTest, ParseErrorsNameTheText) {
  // Each message quotes the input exactly: an impossible day, a '-' separator while the pinned one
  // is '/', trailing text, and empty input.
  const std::pair<const char*, const char*> dates[] = {
      {"31/2/2016", "'31/2/2016' is not a valid date"},
      {"17-5-2016", "'17-5-2016' is not a valid date"},
      {"17/5/2016x", "'17/5/2016x' is not a valid date"},
      {"", "'' is not a valid date"},
  };
  for (const auto& [text, message] : dates) {
    try {
      StrToDate(text);
      // This line is reached only when StrToDate does not throw.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  EXPECT_THROW(StrToTime("25:00"), std::runtime_error);
  // A lone hour has no minutes, and an hour above 12 may not carry PM.
  EXPECT_THROW(StrToTime("13"), std::runtime_error);
  EXPECT_THROW(StrToTime("13:45 PM"), std::runtime_error);
  EXPECT_THROW(StrToDateTime("17/5/2016 99:00"), std::runtime_error);
}

TEST_F(DateTimeTest, FloatText) {
  // FloatToStr keeps 15 significant digits, so 0.1 + 0.2 prints as 0.3 and a 16-digit integer
  // switches to exponent form. The exponent has no '+' and no padding. Negative zero prints
  // without a sign.
  const std::pair<double, const char*> cases[] = {{1.5, "1.5"},
                                                  {-2.25, "-2.25"},
                                                  {0.0, "0"},
                                                  {-0.0, "0"},
                                                  {0.1 + 0.2, "0.3"},
                                                  {1e20, "1E20"},
                                                  {1e-5, "1E-5"},
                                                  {0.0001, "0.0001"},
                                                  {1.5e-7, "1.5E-7"},
                                                  {123456789012345.0, "123456789012345"},
                                                  {1234567890123456.0, "1.23456789012346E15"},
                                                  {100.0, "100"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text) << value;

  auto fs = testing::PinnedSettings();
  fs.DecimalSeparator = ',';
  SetFormatSettings(fs);
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  // Once the decimal separator is ',', a '.' is no longer accepted.
  EXPECT_THROW(StrToFloat("1.5"), std::runtime_error);
}

TEST_F(DateTimeTest, FloatParsing) {
  // Spaces are trimmed and an exponent is accepted. A dot with digits on only one side is fine,
  // but a lone "." or a bare "1e" is rejected.
  EXPECT_EQ(StrToFloat(" 2e3 "), 2000.0);
  EXPECT_EQ(StrToFloat("-.5"), -0.5);
  EXPECT_EQ(StrToFloat("+7."), 7.0);
  for (const char* bad : {"", "abc", "1e", "1.2.3", ".", "1 2"}) {
    EXPECT_THROW(StrToFloat(bad), std::runtime_error) << bad;
  }
  try {
    StrToFloat("abc");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}

TEST_F(DateTimeTest, IntegerParsing) {
  const std::pair<const char*, int32_t> good[] = {
      {"42", 42},   {"  -17", -17}, {"+5", 5},         {"-2147483648", INT32_MIN},
      {"$FF", 255}, {"0x10", 16},   {"$FFFFFFFF", -1}, {"2147483647", INT32_MAX}};
  for (const auto& [text, value] : good) EXPECT_EQ(StrToInt(text), value) << text;
  for (const char* bad : {"", "2147483648", "12 ", "1.5", "abc", "$", "-"}) {
    EXPECT_THROW(StrToInt(bad), std::runtime_error) << bad;
  }
  try {
    StrToInt("x1");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
  }
}

TEST_F(DateTimeTest, RoundingIsHalfToEven) {
  // Ties go to the even neighbour in both signs, and values past the int64 range saturate at
  // INT64_MAX.
  const std::pair<double, int64_t> cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2},        {-3.5, -4},
                                              {2.49, 2}, {2.51, 3}, {1e300, INT64_MAX}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

}  // namespace
}  // namespace hv
