// Usage log and search history: line format, run lengths, file round trips.
#include "app/usage_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hv {
namespace {

// Converts a clock time into the day fraction that RunLengthSeconds and FormatTimeOfDay take,
// where a whole day is 1.0, as the HalvesRoundToEven cases show by dividing seconds by 86400.
double At(int h, int m, int s, int ms = 0) {
  return TimeOfDayFraction(QTime(h, m, s, ms));
}

// Each field is preceded by two spaces and followed by three spaces before the bar, and the time
// text passes through unchanged, so "9:00:01 AM" keeps its suffix.
TEST(UsageLogLine, FieldsAndSeparators) {
  EXPECT_EQ(UsageLogLine("16.01.08", "14:03:22", 125).toStdString(),
            "  16.01.08   |  14:03:22   |  125");
  EXPECT_EQ(UsageLogLine("99.12.31", "9:00:01 AM", 0).toStdString(),
            "  99.12.31   |  9:00:01 AM   |  0");
}

// Only the last two digits of the year are kept, so 2000 and 2109 both wrap into the range 00 to
// 99.
TEST(UsageLogLine, StartDateIsTwoDigitYearMonthDay) {
  EXPECT_EQ(FormatRunStartDate(QDate(2016, 1, 8)).toStdString(), "16.01.08");
  EXPECT_EQ(FormatRunStartDate(QDate(2000, 12, 31)).toStdString(), "00.12.31");
  EXPECT_EQ(FormatRunStartDate(QDate(2109, 7, 4)).toStdString(), "09.07.04");
}

// "h" pads nothing while "hh" pads to two digits, "nn" is minutes, "AMPM" or "am/pm" switches to a
// 12-hour clock whose marker keeps the token's case, and quoted text is copied as is; midnight
// therefore prints as 12 AM.
TEST(UsageLogLine, StartTimeFollowsLongTimeFormat) {
  struct Case {
    double time;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {At(14, 3, 22), "hh:nn:ss", "14:03:22"},
      {At(9, 5, 7), "h:nn:ss", "9:05:07"},
      {At(9, 5, 7), "hh:nn:ss", "09:05:07"},
      {At(0, 0, 0), "h:nn:ss AMPM", "12:00:00 AM"},
      {At(12, 30, 0), "h:nn:ss AMPM", "12:30:00 PM"},
      {At(23, 59, 59), "h:nn:ss am/pm", "11:59:59 pm"},
      {At(14, 3, 22), "h.n.s", "14.3.22"},
      {At(8, 0, 0), "hh'h'nn", "08h00"},
      {At(13, 4, 5), "h:nn:ss\u202FAMPM", "1:04:05 PM"},  // ICU puts a narrow no-break space there
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTimeOfDay(c.time, QString::fromUtf8(c.format)).toStdString(), c.text)
        << c.format;
}

// Both times are only times of day, so a "now" below "start" counts as the next day: 23:59:50 to
// 0:00:20 gives 30, and 0:00:01 to 0:00:00 gives 86399.
TEST(RunLength, Seconds) {
  struct Case {
    const char* what;
    double start;
    double now;
    long long seconds;
  };
  // Whole days cannot be seen, so a run of one day plus 100 seconds reports 100, and 0.3 s across
  // midnight rounds to 0.
  const Case cases[] = {
      {"plain run", At(14, 3, 22), At(14, 5, 27), 125},
      {"passing midnight", At(23, 59, 50), At(0, 0, 20), 30},
      {"under half a second", At(10, 0, 0), At(10, 0, 0, 400), 0},
      {"no time at all", At(10, 0, 0), At(10, 0, 0), 0},
      {"just over half a second", At(10, 0, 0), At(10, 0, 0, 600), 1},
      {"more than a day: only the part beyond whole days", At(10, 0, 0), At(10, 1, 40), 100},
      {"just before midnight to just after", At(23, 59, 59, 900), At(0, 0, 0, 200), 0},
      {"almost a whole day", At(0, 0, 1), At(0, 0, 0), 86399},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLengthSeconds(c.start, c.now), c.seconds) << c.what;
}

TEST(RunLength, HalvesRoundToEven) {
  // Runs starting at midnight whose length times 86400 comes out as exactly x.5.
  const std::pair<double, long long> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {4.5, 4}};
  for (const auto& [length, seconds] : cases) {
    // Guards that dividing by 86400 and multiplying back gives exactly x.5, so a failure below
    // reflects the rounding rule and not floating-point drift; 2.5 gives 2 and 3.5 gives 4.
    ASSERT_EQ(length / 86400.0 * 86400.0, length);
    EXPECT_EQ(RunLengthSeconds(0.0, length / 86400.0), seconds) << length;
  }
}

// Each test gets its own temporary directory, which QTemporaryDir removes when the fixture is
// destroyed; Bytes uses EXPECT because ASSERT cannot return a value.
class TextFiles : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QByteArray Bytes(const QString& path) const {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  void Write(const QString& path, const QByteArray& bytes) const {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir_;
};

TEST_F(TextFiles, SaveWritesCrLfLinesAsWindows1252AndReplacesTheFile) {
  const QString path = Path("cheatlog.txt");
  // The old content is longer than the new lines, so any leftover bytes would show that the file
  // was overwritten in place rather than replaced.
  Write(path, "old content that is longer than the new one\r\n");
  ASSERT_TRUE(SaveTextLines(
      path, {QStringLiteral("  16.01.08   |  14:03:22   |  125"), QString::fromUtf8("Grüße €")}));
  // Every line, the last included, ends in CR LF, and ü, ß and € become the single bytes FC, DF
  // and 80.
  EXPECT_EQ(Bytes(path), QByteArray("  16.01.08   |  14:03:22   |  125\r\nGr\xFC\xDF"
                                    "e \x80\r\n"));
}

TEST_F(TextFiles, EmptyListGivesEmptyFile) {
  const QString path = Path("suchlog.txt");
  // Writing content first shows that an empty list truncates the file instead of leaving it
  // untouched.
  Write(path, "a\r\nb\r\n");
  ASSERT_TRUE(SaveTextLines(path, {}));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(Bytes(path).size(), 0);
}

TEST_F(TextFiles, LoadSplitsAtAnyLineEnd) {
  struct Case {
    QByteArray bytes;
    QStringList lines;
  };
  // CR, LF and CR LF each end a line, a trailing terminator adds no empty line, an inner blank
  // line is kept, and bytes are read as Windows-1252.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"Gr\xFC\xDF"
       "e\r\n",
       {QString::fromUtf8("Grüße")}},
  };
  const QString path = Path("lines.txt");
  for (const Case& c : cases) {
    Write(path, c.bytes);
    const auto lines = LoadTextLines(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, c.lines) << c.bytes.toStdString();
  }
}

// Both a missing path and a directory give no value, unlike an empty file, which gives an empty
// list.
TEST_F(TextFiles, MissingFileOrFolderIsNotLoaded) {
  EXPECT_FALSE(LoadTextLines(Path("missing.txt")).has_value());
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.txt")));
  EXPECT_FALSE(LoadTextLines(Path("folder.txt")).has_value());
}

TEST_F(TextFiles, RoundTrip) {
  // Every character here exists in Windows-1252, so saving and loading gives back exactly the same
  // list, including the empty line and the surrounding blanks.
  const QStringList lines = {QStringLiteral("zelda"), QStringLiteral(""),
                             QStringLiteral("  blanks kept  "), QString::fromUtf8("Café")};
  const QString path = Path("suchlog.txt");
  ASSERT_TRUE(SaveTextLines(path, lines));
  EXPECT_EQ(LoadTextLines(path).value_or(QStringList{}), lines);
}

TEST_F(TextFiles, SaveIntoMissingFolderFails) {
  // The parent folders are not created, so the save reports failure.
  EXPECT_FALSE(SaveTextLines(Path("no/such/folder/cheatlog.txt"), {QStringLiteral("x")}));
}

}  // namespace
}  // namespace hv
