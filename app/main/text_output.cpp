/*
 * Turns an entry body into output text. The body gets the footer appended, and the result is
 * either encoded line by line into a Windows-1252 file with CR LF endings, or laid out as one
 * plain-text document for a printer. StemFileName only derives the proposed file name.
 */
#include "app/main/text_output.h"

#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include "app/main/text_footer.h"
#include "app/text/title_stem.h"
#include "app/text/windows_1252.h"

namespace hv {

QString TextWithFooter(const QString& body, int year) {
  return body + QLatin1Char('\n') + TextFooterLines(year).join(QLatin1Char('\n'));
}

QString StemFileName(const QString& title, const QString& suffix) {
  return QString::fromStdU16String(TitleStem(title.toStdU16String())) + suffix;
}

bool WriteWindowsTextFile(const QString& path, const QString& text, QString* error) {
  QString lines = text;
  // CR LF is folded before bare CR so one break never becomes two: "a\r\nb" and "a\rb" both end as
  // "a\nb".
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList split = lines.split(QLatin1Char('\n'));
  QByteArray bytes;
  for (const QString& line : split) {
    const std::string encoded = Utf16ToCp1252(line.toStdU16String());
    bytes.append(encoded.data(), static_cast<qsizetype>(encoded.size()));
    // The last line gets CR LF too, so text ending in "\n" ends the file with an empty line.
    bytes.append("\r\n");
  }
  QSaveFile file(path);
  const bool written =
      file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!written && error) *error = file.errorString();
  return written;
}

void PrintPlainText(QPrinter& printer, const QString& text) {
  printer.setDocName(QString());
  QTextDocument document;
  document.setPlainText(text);
  document.print(&printer);
}

}  // namespace hv
