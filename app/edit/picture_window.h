// The picture window of an entry: its stored picture at natural size in a scrolling view,
// "Cancel" to close. The window is resizable and can be maximised; it opens at the size of the
// picture, but at most kMaxWidth x kMaxHeight.
//
//   TPictureWindow window(catalogue, entry.FieldValue("picture").toByteArray(), this);
//   services.ExecModal(window);
//
// Caption and object name tell the catalogue (1 PC cheats, 2 walkthroughs, 3 console, 4 own
// base): "Screenshot" (Tshowpic), "Walkthrough Picture" (Tshowpicw), "Game Picture" (Tshowpick
// and Tshowpicko). Pictures are stored as the files they came from: BMP, PNG, JPEG, GIF or any
// other format Qt reads.
#pragma once

#include <QDialog>
#include <QPixmap>

class QByteArray;
class QPushButton;

namespace hv {

// The picture in `bytes`, recognised by its contents; a null pixmap when they are no picture.
QPixmap DecodePicture(const QByteArray& bytes);

class TPictureWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 1200;
  static constexpr int kMaxHeight = 760;

  TPictureWindow(int catalogue, const QByteArray& picture, QWidget* parent = nullptr);

  // Caption and object name of the window for `catalogue`; empty for an unknown catalogue.
  static QString Caption(int catalogue);
  static QString ClassName(int catalogue);

  // Natural size of the picture shown; empty when the bytes were no picture.
  QSize PictureSize() const { return picture_.size(); }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QPixmap picture_;
  QPushButton* cancel_;
};

}  // namespace hv
