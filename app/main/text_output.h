// How an entry's body leaves the program as text: the body with the footer that marks its
// source, written to a text file or printed.
//
//   WriteWindowsTextFile(path, TextWithFooter(body, kMainWindowFooterYear), &error);
#pragma once

#include <QString>

class QPrinter;

namespace hv {

// The year of the footer's source line: saving and printing from the main window, the send
// window, saving and printing from the editors, printing from the quick view.
inline constexpr int kMainWindowFooterYear = 2015;
inline constexpr int kSendFooterYear = 2016;
inline constexpr int kEditorFooterYear = 2016;
inline constexpr int kQuickViewFooterYear = 2011;

// The body, a line break and the footer lines (TextFooterLines), lines joined by "\n".
QString TextWithFooter(const QString& body, int year);

// The proposed file name of a saved entry: the title stem followed by `suffix`.
QString StemFileName(const QString& title, const QString& suffix);

// Writes `text` as Windows-1252 with CR LF after every line, replacing the file. The files
// are meant for the platform the catalogue format comes from, whose editors read them so;
// a character Windows-1252 lacks becomes "?". Written beside the target first, so a failure
// leaves an existing file as it was. False, with the platform's reason in `error`, when the
// file cannot be written.
bool WriteWindowsTextFile(const QString& path, const QString& text, QString* error = nullptr);

// Prints plain text as one document on `printer`, with an empty document title.
void PrintPlainText(QPrinter& printer, const QString& text);

}  // namespace hv
