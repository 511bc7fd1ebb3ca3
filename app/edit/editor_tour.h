// The entry editors in the scripted walk through the main window (window_tour.h): pictures
// of the four editors with a picture, a note and a file on their entry, of the rating and
// statistics windows, and the timings of opening an editor and storing a large file.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace hv {

class TEntryEditor;
class TForm1;
enum class ViewCode : int;

// What the walk lends the editor tour: selecting a row of a page's list as a click does,
// waiting until a widget has been painted, and saving a picture of a window.
struct TEditorTourSteps {
  std::function<void(ViewCode view, int row)> select_row;
  std::function<void(QWidget& widget)> wait_painted;
  std::function<void(QWidget& window, const QString& file)> save_picture;
  std::function<void(const char* what, double wall_ms, const QString& extra)> report;
};

// Saves DIR/editor-Teditpc.png (and its Files tab as editor-Teditpc-files.png),
// editor-TEditwalk.png, editor-TEditkon.png, editor-TEditown.png, rating.png and stats.png.
// Each editor is opened on the third row of its page and closed with Cancel.
void TakeEditorPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

// Reports the median (and worst) of 20 runs of opening the PC cheats editor until it is
// painted and of OK until the list is painted again, then the time to store a 20 MB file with
// "File to Base" and to write it back with "File to Disk" (the file row is deleted after).
void TimeEditors(TForm1& form, const TEditorTourSteps& steps);

}  // namespace hv
