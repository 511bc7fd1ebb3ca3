/*
 * Drives the entry editors without a user, to save screenshots and to time opening, OK and file
 * transfer. TTourServices stands in for the platform services: file dialogs return paths queued in
 * `files`, every question is answered Yes, errors go to stderr, and modal windows go to `on_modal`
 * instead of blocking. Each run creates a TModalHandler with a lambda that works on the
 * TEntryEditor the form opens through `form.OpenEntry`. The paths must be queued before the clicks
 * that ask for a file, in the order those clicks ask.
 */
#include "app/edit/editor_tour.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "app/edit/entry_editor.h"
#include "app/edit/rate_dialog.h"
#include "app/main/form1.h"
#include "app/main/tour_support.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// Services of the walk: file dialogs answer with prepared paths, questions with Yes, modal
// windows go to a handler instead of waiting for a click.
class TTourServices final : public PlatformServices {
 public:
  // Each open or save dialog pops the front path; an empty queue answers with an empty string.
  std::deque<QString> files;
  // While this is empty, ExecModal returns at once and the dialog is never shown.
  std::function<void(QDialog&)> on_modal;

  QString OpenFileName(QWidget*, const TFileDialogRequest&) override { return Next(); }
  QString SaveFileName(QWidget*, const TFileDialogRequest&) override { return Next(); }
  // Printing and mail report failure and addresses are not opened, so the walk leaves no trace
  // outside the process.
  bool PrintText(QWidget*, const QString&) override { return false; }
  bool PrintTextNow(const QString&) override { return false; }
  bool SendMail(const TMailRequest&) override { return false; }
  void OpenAddress(const QString&) override {}
  // Any command that asks first goes ahead.
  bool AskYesNo(QWidget*, const QString&) override { return true; }
  // Written to stderr instead of a message box, so the walk never stops on an error; the caption
  // is ignored.
  void ShowError(QWidget*, const QString& text, const QString&) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  void Beep() override {}
  void ExecModal(QDialog& dialog) override {
    if (on_modal) on_modal(dialog);
  }

 private:
  QString Next() {
    if (files.empty()) return {};
    QString path = std::move(files.front());
    files.pop_front();
    return path;
  }
};

// A screenshot-like picture for the entries' picture boxes.
bool WriteSamplePicture(const QString& path) {
  // Draws a 320 by 200 sky gradient with green ground from y 150 to 200, a sun of radius 24
  // centred at (250, 50) and "Level 3" centred in the band from y 60 to 120.
  QImage image(320, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 200);
  sky.setColorAt(0, QColor(40, 80, 160));
  sky.setColorAt(1, QColor(200, 220, 255));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(60, 140, 60));
  painter.setPen(Qt::NoPen);
  painter.drawRect(0, 150, 320, 50);
  painter.setBrush(QColor(250, 210, 60));
  painter.drawEllipse(QPoint(250, 50), 24, 24);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("Sans"), 18, QFont::Bold));
  painter.drawText(QRect(0, 60, 320, 60), Qt::AlignCenter, QStringLiteral("Level 3"));
  // The painter must end before the image is saved, so the file holds the finished drawing.
  painter.end();
  return image.save(path, "PNG");
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // False on a short write as well as when the file cannot be opened.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The four pages whose editors are photographed, in this order.
constexpr ViewCode kEditorPages[] = {ViewCode::PcCheats, ViewCode::PcWalkthrough, ViewCode::Console,
                                     ViewCode::OwnBase};

}  // namespace

void TakeEditorPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  QTemporaryDir scratch;
  const QString picture = scratch.filePath(QStringLiteral("level3.png"));
  const QString file = scratch.filePath(QStringLiteral("savegame.zip"));
  if (!scratch.isValid() || !WriteSamplePicture(picture) ||
      !WriteBytes(file, QByteArray(4096, 'x'))) {
    std::fprintf(stderr, "cannot write the sample picture and file\n");
    return;
  }
  TTourServices services;
  auto shoot = [&](QDialog& window, const QString& name) {
    window.show();
    steps.wait_painted(window);
    SettleEvents(300);
    steps.save_picture(window, dir + QLatin1Char('/') + name);
  };
  TModalHandler borrowed(
      form,
      [&](QDialog& dialog) {
        auto* editor = qobject_cast<TEntryEditor*>(&dialog);
        if (editor == nullptr) return;
        editor->NoteView()->setPlainText(
            QStringLiteral("Remember: the red key opens the cellar door.\nSave before the boss."));
        // The picture comes first because LoadPictureClick asks for a file before FileToBaseClick
        // does.
        services.files = {picture, file};
        editor->LoadPictureClick();
        editor->FileToBaseClick();
        editor->AddFavouriteClick();
        editor->resize(TEntryEditor::kWidth, TEntryEditor::kHeight);
        shoot(*editor, QStringLiteral("editor-%1.png").arg(editor->objectName()));
        // Only the PC editor also gets a shot of the tab at index 2 (saved as the files picture)
        // and of its rating and statistics windows.
        if (editor->objectName() == QLatin1String("Teditpc")) {
          editor->Tabs()->setCurrentIndex(2);
          shoot(*editor, QStringLiteral("editor-Teditpc-files.png"));
          editor->Tabs()->setCurrentIndex(0);
          // The rating window gets a click on button 4 before its shot; any other child window is
          // saved as the statistics picture. Each child is closed after its shot.
          services.on_modal = [&](QDialog& child) {
            if (auto* rate = qobject_cast<TRateDialog*>(&child)) {
              rate->RatingButton(4)->click();
              shoot(child, QStringLiteral("rating.png"));
            } else {
              shoot(child, QStringLiteral("stats.png"));
            }
            child.close();
          };
          editor->RateClick();
          editor->StatsClick();
          // Cleared so that later modal windows are no longer photographed.
          services.on_modal = nullptr;
        }
        // Every editor is closed with Cancel, not OK.
        editor->CancelClick();
      },
      &services);
  for (const ViewCode view : kEditorPages) {
    form.PageControl->setCurrentIndex(form.PageIndex(view));
    // Lets the page switch be processed before row 2 is selected and the editor opened.
    QApplication::processEvents();
    steps.select_row(view, 2);
    form.OpenEntry(view);
  }
}

void TimeEditors(TForm1& form, const TEditorTourSteps& steps) {
  TTourServices services;
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  steps.select_row(ViewCode::PcCheats, 2);
  QTableView* list = form.List(ViewCode::PcCheats);

  std::vector<double> open_ms, ok_ms, back_ms;
  QElapsedTimer clock;
  {
    TModalHandler borrowed(
        form,
        [&](QDialog& dialog) {
          dialog.show();
          steps.wait_painted(dialog);
          // `open_ms` runs from the loop's clock.start to the editor being painted; the clock then
          // restarts so `ok_ms` covers OkClick alone.
          open_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
          clock.restart();
          if (auto* editor = qobject_cast<TEntryEditor*>(&dialog)) editor->OkClick();
          ok_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        },
        &services);
    for (int run = 0; run < 20; ++run) {
      clock.start();
      form.OpenEntry(ViewCode::PcCheats);
      steps.wait_painted(*list->viewport());
      // `back_ms` covers the whole cycle, from opening until the list is painted again, which is
      // why `ok_ms` is reported as part of it.
      back_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
  }
  // The vector is taken by value, so sorting it leaves the caller's samples alone. With 20 samples
  // the median is element 10, the upper of the two middle values; the worst is the last element,
  // shown with one decimal.
  auto report = [&](const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    steps.report(
        what, ms[ms.size() / 2],
        QStringLiteral("median of %1, worst %2 ms").arg(ms.size()).arg(ms.back(), 0, 'f', 1));
  };
  report("editor: open until painted", open_ms);
  report("editor: OK until list painted", back_ms);
  report("editor: of which OK and close step", ok_ms);

  // A 20 MB file into the base and back to disk.
  QTemporaryDir scratch;
  const QString big = scratch.filePath(QStringLiteral("big.zip"));
  const QString back = scratch.filePath(QStringLiteral("back.zip"));
  // Filled with the xorshift32 generator (shifts 13, 17, 5), whose output is hard to compress, as
  // the comment at the loop says.
  QByteArray bytes(20 * 1024 * 1024, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {  // incompressible, as archives are
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  // If the file cannot be written, neither transfer line is reported.
  if (!WriteBytes(big, bytes)) return;
  // These stay -1 if no editor reached the handler.
  double to_base = -1, to_disk = -1;
  bool same = false;
  {
    TModalHandler borrowed(
        form,
        [&](QDialog& dialog) {
          auto* editor = qobject_cast<TEntryEditor*>(&dialog);
          if (editor == nullptr) return;
          // `big` answers FileToBaseClick's open dialog and `back` answers FileToDiskClick's save
          // dialog.
          services.files = {big, back};
          clock.start();
          editor->FileToBaseClick();
          to_base = static_cast<double>(clock.nsecsElapsed()) / 1e6;
          clock.start();
          editor->FileToDiskClick();
          to_disk = static_cast<double>(clock.nsecsElapsed()) / 1e6;
          QFile written(back);
          // Compares the file written back with the bytes in memory, which decides "bytes equal"
          // or "BYTES DIFFER".
          same = written.open(QIODevice::ReadOnly) && written.readAll() == bytes;
          editor->DeleteFilesClick();
          editor->CancelClick();
        },
        &services);
    form.OpenEntry(ViewCode::PcCheats);
  }
  steps.report("editor: 20 MB File to Base", to_base, {});
  steps.report("editor: 20 MB File to Disk", to_disk,
               same ? QStringLiteral("bytes equal") : QStringLiteral("BYTES DIFFER"));
}

}  // namespace hv
