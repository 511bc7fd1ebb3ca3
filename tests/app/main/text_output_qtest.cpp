// Entries leaving the program as text: the file written for a saved entry, printing to a PDF
// printer, and the send window with a recording mail program.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main/row_source.h"
#include "app/main/send_window.h"
#include "app/main/text_footer.h"
#include "app/main/text_output.h"
#include "tests/app/recording_services.h"

using namespace hv;

namespace {

// Returns the marker "(missing)" instead of failing, so a failed comparison shows that the file
// was not there.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The footer as written: every line followed by CR LF.
QByteArray FooterBytes(int year) {
  // Converted with toLatin1 so the footer can be compared byte for byte with the written file.
  QByteArray bytes;
  for (const QString& line : TextFooterLines(year)) bytes += line.toLatin1() + "\r\n";
  return bytes;
}

// One row, ID 7, made current by Locate so the send window reads it.
MemoryCatalogue EntryRow(const QString& title, const QString& text) {
  MemoryCatalogue rows({"ID", "Titel", "Text"});
  rows.AppendRow({7, title, text});
  rows.Locate(7);
  return rows;
}

}  // namespace

class TextOutputTest : public QObject {
  Q_OBJECT

 private slots:
  void savedFileIsWindowsTextWithTheFooter() {
    QTemporaryDir dir;
    const QString path = dir.filePath("entry.txt");
    // The input mixes Latin-1 letters, the euro sign and Omega. In the expected bytes ü and ß are
    // kept, the euro becomes 0x80, Omega has no single byte and becomes a question mark, and a CR
    // LF ends the last body line.
    QVERIFY(
        WriteWindowsTextFile(path, TextWithFooter("Gr\u00fc\u00dfe \u20ac\r\nline \u03a9", 2015)));
    const QByteArray bytes = Bytes(path);
    QCOMPARE(bytes, QByteArray("Gr\xfc\xdf"
                               "e \x80\r\nline ?\r\n") +
                        FooterBytes(2015));
    // The footer's last line is 34 underscores.
    QVERIFY(bytes.endsWith(QByteArray(34, '_') + "\r\n"));
    QVERIFY(bytes.contains("Taken from HintVault-DataBase 2015\r\n"));
    // An existing file is replaced; a folder that is not there is reported.
    QVERIFY(WriteWindowsTextFile(path, "short"));
    QCOMPARE(Bytes(path), QByteArray("short\r\n"));
    QString error;
    // The optional error text is filled when the write fails.
    QVERIFY(!WriteWindowsTextFile(dir.filePath("no/such/folder.txt"), "x", &error));
    QVERIFY(!error.isEmpty());
  }

  void proposedNames() {
    // StemFileName drops spaces and punctuation from the title but keeps the suffix as given,
    // spaces included.
    QCOMPARE(StemFileName("Half-Life 2: Episode One", "-pccheat"),
             QStringLiteral("HalfLife2EpisodeOne-pccheat"));
    QCOMPARE(StemFileName("Gran Turismo 4", "-Playstation 2"),
             QStringLiteral("GranTurismo4-Playstation 2"));
    // AttachmentName cuts the title at its last dot and adds .txt. A title without a dot is kept
    // whole, and an empty one gives just .txt.
    const std::pair<QString, QString> attachments[] = {
        {"Doom II", "Doom II.txt"},
        {"Half-Life 2. Episode One", "Half-Life 2.txt"},
        {"v1.2.3", "v1.2.txt"},
        {"", ".txt"},
    };
    for (const auto& [title, name] : attachments)
      QCOMPARE(TSendWindow::AttachmentName(title), name);
  }

  void printingToAPdfHasBodyAndFooter() {
    // The PDF text can only be read back through pdftotext, so the test is skipped where it is
    // missing.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    PrintPlainText(printer, TextWithFooter("God mode: IDDQD\nAll weapons: IDKFA", 2015));
    QProcess pdftotext;
    pdftotext.start("pdftotext", {dir.filePath("out.pdf"), "-"});
    // Waits up to 30 seconds for the conversion.
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains("God mode: IDDQD") && text.contains("All weapons: IDKFA"),
             qPrintable(text));
    QVERIFY2(text.contains("Taken from HintVault-DataBase 2015"), qPrintable(text));
  }

  void sendWindow() {
    RecordingServices services;
    MemoryCatalogue row = EntryRow("Doom II. Hell on Earth", "IDDQD\r\nIDKFA");
    {
      TSendWindow window(row, services);
      QCOMPARE(window.TitleBox()->text(), QStringLiteral("Doom II. Hell on Earth"));
      QCOMPARE(window.SubjectBox()->text(),
               QStringLiteral("New Cheat from HintVault-DataBase 2016"));
      // A single space before anything has been reported.
      QCOMPARE(window.StatusLine()->text(), QStringLiteral(" "));
      // Without a recipient the status line says so and nothing is handed to the mail program.
      window.SendButton()->click();  // no recipient
      QCOMPARE(window.StatusLine()->text(), QStringLiteral(" No Email!"));
      QVERIFY(services.mails.empty());

      window.RecipientBox()->setText("friend@example.org");
      window.SendButton()->click();
      QCOMPARE(services.mails.size(), size_t{1});
      const TMailRequest& mail = services.mails[0];
      QCOMPARE(mail.to, QStringLiteral("friend@example.org"));
      QCOMPARE(mail.subject, QStringLiteral("New Cheat from HintVault-DataBase 2016"));
      QCOMPARE(mail.body, TSendWindow::MailBody());
      QVERIFY(mail.body.startsWith("Hi i found this Cheat\non HintVault-DataBase 2016\n"));
      QCOMPARE(QFileInfo(mail.attachment).fileName(), QStringLiteral("Doom II.txt"));
      // The attachment holds the entry text with CR LF line ends and the 2016 footer, the same
      // year as the subject.
      QCOMPARE(services.attachments[0].toLatin1(), "IDDQD\r\nIDKFA\r\n" + FooterBytes(2016));
      QVERIFY(!QFile::exists(mail.attachment));  // deleted after the mail program took it
      // A sent mail accepts the dialog and clears the recipient.
      QCOMPARE(window.result(), int(QDialog::Accepted));
      QVERIFY(window.RecipientBox()->text().isEmpty());
    }
    // A mail program that fails, and a title that names no file.
    services.mail_works = false;
    {
      TSendWindow window(row, services);
      window.RecipientBox()->setText("friend@example.org");
      window.SendButton()->click();
      // A failed send reports an error captioned Error, still deletes the attachment and rejects
      // the dialog.
      QCOMPARE(services.errors.back(), QStringLiteral("Error while trying to send email"));
      QCOMPARE(services.error_captions.back(), QStringLiteral("Error"));
      QVERIFY(!QFile::exists(services.mails.back().attachment));
      QCOMPARE(window.result(), int(QDialog::Rejected));
    }
    services.mail_works = true;
    {
      TSendWindow window(row, services);
      window.RecipientBox()->setText("friend@example.org");
      // The slash keeps the title from naming a file, so nothing is sent and the error names
      // "AC/DC Live.txt".
      window.TitleBox()->setText("AC/DC Live");
      const size_t mails = services.mails.size();
      window.SendButton()->click();
      QCOMPARE(services.mails.size(), mails);
      QVERIFY(services.errors.back().contains("AC/DC Live.txt"));
    }
  }
};

QTEST_MAIN(TextOutputTest)
#include "text_output_qtest.moc"
