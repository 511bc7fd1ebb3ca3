// The usage log and the search history: two plain-text files beside the executable.
//
// cheatlog.txt gets one line per finished run:
//   "  " + start date "y.mm.dd" + "   |  " + start time (long time format) + "   |  " + seconds
// e.g. "  16.01.08   |  14:03:22   |  125". suchlog.txt holds one search text per line,
// newest first. Both files are written whole at shutdown as Windows-1252 text with CR LF line
// ends (an empty list gives an empty file) and read back with any line-end convention.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace hv {

inline constexpr char kUsageLogFileName[] = "cheatlog.txt";
inline constexpr char kSearchHistoryFileName[] = "suchlog.txt";

// A time of day as a fraction of a day (0 <= t < 1), as the run start is kept.
double TimeOfDayFraction(const QTime& time);

// Length of a run in whole seconds from two times of day: (now - start) * 86400, rounded to
// the nearest whole number with halves to even. A negative result means midnight was passed;
// then (now + 1 - start) * 86400 is used, rounded the same way. As only times of day are
// compared, a run longer than a day counts just the part beyond the whole days.
long long RunLengthSeconds(double run_start_time, double now_time);

// "y.mm.dd": two-digit year, month and day separated by full stops (2016-01-08 -> "16.01.08").
QString FormatRunStartDate(const QDate& date);

// A time of day formatted with a long time format in the engine's notation ("h", "hh", "n",
// "nn", "s", "ss", "AMPM", "am/pm"; other characters are copied, text in quotes literally).
QString FormatTimeOfDay(double time_of_day, const QString& long_time_format);
// The same with the process-wide long time format of the engine's locale settings.
QString FormatTimeOfDay(double time_of_day);

// One usage-log line from its three fields.
QString UsageLogLine(const QString& start_date, const QString& start_time, long long seconds);

// Lines of a text file, split at CR LF, LF or CR (a final line end adds no empty line), decoded
// from Windows-1252. Returns nullopt when the file is missing or cannot be read.
std::optional<QStringList> LoadTextLines(const QString& path);
// Writes every line followed by CR LF, encoded as Windows-1252, replacing the file. Returns
// false when the file cannot be written.
bool SaveTextLines(const QString& path, const QStringList& lines);

}  // namespace hv
