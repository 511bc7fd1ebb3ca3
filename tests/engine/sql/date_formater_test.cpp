/*
 * Tests TDateFormater, which compiles a format string into a list of tokens and literal texts and
 * uses that list both to read text into a TDateTime and to write one out as text. Expected values
 * are built from a date part and a time part added together, and read results are compared within
 * a small tolerance. Writing uses the engine locale for month and day names, so that test fixes it
 * first. One test reads back what the same format wrote.
 */
#include "engine/sql/date_formater.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// On a date that does not encode, records a failure and returns 0, so a bad case fails instead of
// stopping the run.
TDateTime Date(int y, int m, int d) {
  TDateTime v = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, v));
  return v;
}

TDateTime Time(int h, int n, int s = 0, int z = 0) {
  TDateTime v = 0;
  EXPECT_TRUE(TryEncodeTime(h, n, s, z, v));
  return v;
}

TEST(DateFormaterTest, CompilesLongestTokensAndLiterals) {
  // The longest token wins ("yyyy", "HH24", "AMPM" each as one), and the text between tokens
  // becomes literals, with its case kept in Text.
  const TDateFormater f("yyyy-Month-'dd'DDD HH24:nn AMPM x");
  std::vector<TDateFormatToken> tokens;
  std::vector<std::string> texts;
  for (const auto& item : f.Items()) {
    tokens.push_back(item.Token);
    texts.push_back(item.Text);
  }
  EXPECT_EQ(tokens, (std::vector<TDateFormatToken>{dftYYYY, dftLiteral, dftMONTH, dftLiteral,
                                                   dftDDD, dftLiteral, dftHH24, dftLiteral, dftNN,
                                                   dftLiteral, dftAMPM, dftLiteral}));
  EXPECT_EQ(texts[3], "-dd");  // quoted text is a literal, quotes dropped
  EXPECT_EQ(texts[2], "Month");
  // "x" is no token, so it joins the preceding space in one literal.
  EXPECT_EQ(texts[11], " x");
}

struct ReadCase {
  const char* format;
  const char* text;
  TDateTime expected;
};

TEST(DateFormaterTest, TextToDateTime) {
  // The DD.MM.YY pair fixes the two-digit year split: 29 reads as 2029 and 30 as 1930. With AMPM,
  // 12 AM is 0:30 and 12 PM stays 12:30.
  const ReadCase cases[] = {
      {"DD.MM.YYYY", "05.03.2014", Date(2014, 3, 5)},
      {"D.M.YYYY", "5.3.2014", Date(2014, 3, 5)},
      {"YY", "29", 0},  // no month or day: the date part stays 1899-12-30
      {"DD.MM.YY", "01.02.29", Date(2029, 2, 1)},
      {"DD.MM.YY", "01.02.30", Date(1930, 2, 1)},
      {"DD RM YYYY", "24 XII 2015", Date(2015, 12, 24)},
      {"DD RM YYYY", "24 IV 2015", Date(2015, 4, 24)},
      {"YYYY-MM-DD HH24:NN:SS.ZZZ", "2015-06-07 13:45:30.250",
       Date(2015, 6, 7) + Time(13, 45, 30, 250)},
      {"HH:NN AMPM", "03:07 PM", Time(15, 7)},
      {"HH:NN AMPM", "03:07 AM", Time(3, 7)},
      {"HH:NN AMPM", "12:30 PM", Time(12, 30)},
      {"HH:NN AMPM", "12:30 AM", Time(0, 30)},
      {"DAY DD.MM.YYYY", "Mon 05.03.2014", Date(2014, 3, 5)},  // skips 3 characters
      {"Q/YYYY/MM/DD", "1/2014/03/05", Date(2014, 3, 5)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
    EXPECT_NEAR(TDateFormater(c.format).TextToDateTime(c.text), c.expected, 1e-9);
  }
}

TEST(DateFormaterTest, TextToDateTimeErrors) {
  // An impossible day, letters where digits belong and hour 25 each throw.
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").TextToDateTime("31.02.2014"), std::runtime_error);
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").TextToDateTime("aa.02.2014"), std::runtime_error);
  EXPECT_THROW(TDateFormater("HH:NN").TextToDateTime("25:00"), std::runtime_error);
  // A bad AM/PM word throws ETblException carrying a native error code and a message naming the
  // word found.
  try {
    TDateFormater("HH AMPM").TextToDateTime("03 XM");
    ADD_FAILURE();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 2146);
    EXPECT_STREQ(e.what(), "AM/PM word expected, but 'XM' found - Native error: 02146");
  }
}

struct WriteCase {
  const char* format;
  TDateTime value;
  const char* expected;
};

TEST(DateFormaterTest, DateTimeToText) {
  // Fixed so month and day names come out in English.
  SetEngineLocale("en_US");
  const TDateTime d = Date(2014, 3, 5) + Time(15, 7, 9, 45);  // a Wednesday
  // "DDD" is the day of the year, 31 + 28 + 5 = 64 for 5 March 2014. DW gives 3 for that
  // Wednesday, Q gives quarter 1, and the single-letter H12 and N tokens write without padding.
  const WriteCase cases[] = {
      {"HH:NN AMPM", Time(15, 7), "03:07 PM"},
      {"HH:NN AMPM", Time(9, 5), "09:05 AM"},
      {"H12:N H24", Time(15, 7), "3:7 15"},
      {"DD.MM.YYYY", d, "05.03.2014"},
      {"D.M.YY Q", d, "5.3.14 1"},
      {"RM DDD DW", d, "III 64 3"},
      {"HH24:NN:SS.ZZZ Z S", d, "15:07:09.045 45 9"},
      {"'YYYY' YEAR", d, "YYYY 2014"},
      {"MONTH MON DAY DY", d, "March Mar Wednesday Wed"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(TDateFormater(c.format).DateTimeToText(c.value), c.expected);
  }
  // what TOSTRING writes TODATE reads back
  const TDateFormater f("YYYY-MM-DD HH:NN:SS AMPM");
  // A leap day shortly after midnight, noon and the last second of a day test the AMPM round trip
  // at its edges.
  for (const TDateTime v : {Date(2020, 2, 29) + Time(0, 15), Date(1999, 12, 31) + Time(12, 0),
                            Date(2001, 7, 4) + Time(23, 59, 59)}) {
    EXPECT_NEAR(f.TextToDateTime(f.DateTimeToText(v)), v, 1e-9);
  }
}

}  // namespace
}  // namespace hv
