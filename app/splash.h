// The splash window Tstartt, shown while the catalogue is opened at start-up.
//
// Borderless, client area 280 x 336, centred on the screen: a picture filling the window (img,
// kept in proportion), two transparent labels over it (the maker's line at 16,32 and
// "Last Modified - January 8, 2016" at 16,48) and the black status strip Panel1 across the
// bottom 22 pixels, which starts with " Connecting HintVault....".
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace hv {

class Tstartt : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 280;
  static constexpr int kClientHeight = 336;
  static constexpr int kStatusHeight = 22;

  explicit Tstartt(QWidget* parent = nullptr);
  ~Tstartt() override;

  // The splash window that exists now, or nullptr.
  static Tstartt* Current();

  // Sets the status strip text and repaints the window at once.
  void SetStatus(const QString& text);
  QString Status() const { return Panel1->text(); }

  // Places the window in the middle of its screen.
  void CenterOnScreen();

  QLabel* img;
  QLabel* Label1;  // maker and freeware line
  QLabel* Label2;  // "Last Modified - January 8, 2016"
  QLabel* Panel1;  // status strip

 signals:
  // Emitted after every status change, with the new text.
  void statusChanged(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPixmap picture_;
};

// Sets the status text of the current splash window and repaints it at once; does nothing when
// no splash window exists.
void SetSplashStatus(const QString& text);

// The splash picture, drawn at the given size.
QPixmap DrawSplashPicture(QSize size);

}  // namespace hv
