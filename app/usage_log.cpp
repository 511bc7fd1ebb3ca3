/*
 * Turns run times into usage-log fields and moves text lines between disk and memory. A run start
 * is kept as a day fraction; RunLengthSeconds turns two fractions into whole seconds.
 * FormatTimeOfDay walks a time format character by character, taking it from the engine's settings
 * when none is given. LoadTextLines and SaveTextLines carry text between Windows-1252 bytes and
 * QString through UTF-8 std::strings and the engine's AnsiToUtf8 and Utf8ToAnsi.
 */
#include "app/usage_log.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/container/locale_text.h"

namespace hv {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Rounds to the nearest whole number, halves to even.
long long RoundHalfEven(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
  if (std::fabs(r - v) == 0.5) {
    // nearbyint honours the current rounding mode; pin ties to even whatever it is.
    const double lower = std::floor(v);
    // At an exact tie the parity of the floor decides: 2.5 floors to 2, even, giving 2; 3.5 floors
    // to 3, odd, giving 4.
    return static_cast<long long>(std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0);
  }
  return static_cast<long long>(r);
}

QString TwoDigits(int v) {
  return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

double TimeOfDayFraction(const QTime& time) {
  return time.msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0);
}

long long RunLengthSeconds(double run_start_time, double now_time) {
  long long seconds = RoundHalfEven((now_time - run_start_time) * kSecondsPerDay);
  // Start 0.99 and now 0.01: the first result is -84672, so this gives 0.02 * 86400 = 1728
  // seconds.
  if (seconds < 0) seconds = RoundHalfEven((now_time + 1.0 - run_start_time) * kSecondsPerDay);
  return seconds;
}

QString FormatRunStartDate(const QDate& date) {
  return TwoDigits(date.year() % 100) + QLatin1Char('.') + TwoDigits(date.month()) +
         QLatin1Char('.') + TwoDigits(date.day());
}

QString FormatTimeOfDay(double time_of_day, const QString& format) {
  long long ms = std::llround(time_of_day * kSecondsPerDay * 1000.0);
  // The clamp keeps the fields within 0:00:00.000 to 23:59:59.999 when the fraction is negative or
  // rounds up to a full day.
  ms = std::clamp(ms, 0LL, 86399999LL);
  const int hour = static_cast<int>(ms / 3600000);
  const int minute = static_cast<int>(ms / 60000 % 60);
  const int second = static_cast<int>(ms / 1000 % 60);
  const bool twelve_hour = format.contains(QLatin1String("AMPM"), Qt::CaseInsensitive) ||
                           format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
  // Hours 0 and 12 show as 12, 13 as 1; AM or PM is still chosen from hour, not shown_hour.
  const int shown_hour = twelve_hour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;

  QString out;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    auto run_of = [&](QChar ch) {
      qsizetype n = 0;
      while (i + n < format.size() && format[i + n].toLower() == ch) ++n;
      return n;
    };
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const qsizetype end = format.indexOf(c, i + 1);
      // Without a closing quote the rest of the format is copied literally and i moves past its
      // end, ending the loop.
      const qsizetype stop = end < 0 ? format.size() : end;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
    } else if (format.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
      out += hour < 12 ? QLatin1String("AM") : QLatin1String("PM");
      i += 4;
    } else if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      const QString word = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
      // The case of the first letter sets the case of the word: "AM/PM" gives "AM", "am/pm" gives
      // "am".
      out += format[i].isUpper() ? word.toUpper() : word;
      i += 5;
    } else if (c.toLower() == QLatin1Char('h')) {
      const qsizetype n = run_of(QLatin1Char('h'));
      // One h gives 9; two or more give 09.
      out += n >= 2 ? TwoDigits(shown_hour) : QString::number(shown_hour);
      i += n;
    } else if (c.toLower() == QLatin1Char('n')) {
      const qsizetype n = run_of(QLatin1Char('n'));
      out += n >= 2 ? TwoDigits(minute) : QString::number(minute);
      i += n;
    } else if (c.toLower() == QLatin1Char('s')) {
      const qsizetype n = run_of(QLatin1Char('s'));
      out += n >= 2 ? TwoDigits(second) : QString::number(second);
      i += n;
    } else {
      // Narrow and ordinary no-break spaces that some locales put before the day period
      // become plain blanks: the log is single-byte text.
      out += (c == QChar(0x202F) || c == QChar(0x00A0)) ? QLatin1Char(' ') : c;
      ++i;
    }
  }
  return out;
}

QString FormatTimeOfDay(double time_of_day) {
  return FormatTimeOfDay(time_of_day, QString::fromStdString(FormatSettings().LongTimeFormat));
}

QString UsageLogLine(const QString& start_date, const QString& start_time, long long seconds) {
  return QStringLiteral("  ") + start_date + QStringLiteral("   |  ") + start_time +
         QStringLiteral("   |  ") + QString::number(seconds);
}

std::optional<QStringList> LoadTextLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  const QString text =
      QString::fromStdString(AnsiToUtf8(std::string_view(bytes.constData(), bytes.size())));
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << text.mid(start, i - start);
    // CR directly followed by LF is one line end; "a\r\n\nb" gives "a", "" and "b".
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // Text after the last line end becomes the final line.
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

bool SaveTextLines(const QString& path, const QStringList& lines) {
  std::string bytes;
  for (const QString& line : lines) {
    // toStdString gives UTF-8, the form Utf8ToAnsi takes.
    bytes += Utf8ToAnsi(line.toStdString());
    bytes += "\r\n";
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file in place; cancelWriting discards what was written.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace hv
