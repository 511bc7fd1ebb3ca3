/*
 * Paints the splash picture in code and shows it in a frameless, always-on-top window with two
 * labels and a status strip. The constructor registers the window in a file-level pointer read by
 * Current and SetSplashStatus; the destructor clears it only if it still points at this window, so
 * destroying an older splash leaves a newer one registered. resizeEvent rescales the picture and
 * restacks the children so the strip and labels stay above it.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <cmath>

#include "app/main/skin_engine.h"

namespace hv {

namespace {
// Null when no splash exists; the most recently constructed window wins.
Tstartt* g_current_splash = nullptr;
}  // namespace

QPixmap DrawSplashPicture(QSize size) {
  QPixmap pixmap(size);
  const double w = size.width();
  const double h = size.height();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(12, 28, 64));
  sky.setColorAt(0.55, QColor(24, 70, 130));
  sky.setColorAt(1.0, QColor(6, 10, 24));
  p.fillRect(QRectF(0, 0, w, h), sky);

  // Vault door: a ring of bolts around a dial with a spoked handle.
  const QPointF centre(w / 2, h * 0.64);
  // The door radius is 27% of the width: at 280 x 336 that is 75.6 pixels, centred at (140,
  // 215.04).
  const double r = w * 0.27;
  QRadialGradient steel(centre - QPointF(r / 3, r / 3), r * 1.4);
  steel.setColorAt(0.0, QColor(230, 236, 245));
  steel.setColorAt(0.6, QColor(140, 152, 170));
  steel.setColorAt(1.0, QColor(60, 66, 80));
  p.setPen(QPen(QColor(30, 34, 44), 3));
  p.setBrush(steel);
  p.drawEllipse(centre, r, r);
  p.setBrush(QColor(70, 78, 96));
  for (int i = 0; i < 12; ++i) {
    // Twelve bolts at 30-degree steps on a circle of 0.84 r, each of radius 0.06 r.
    const double a = i * M_PI / 6;
    p.drawEllipse(centre + QPointF(std::cos(a), std::sin(a)) * r * 0.84, r * 0.06, r * 0.06);
  }
  p.setBrush(QColor(200, 160, 40));
  p.drawEllipse(centre, r * 0.42, r * 0.42);
  p.setPen(QPen(QColor(60, 45, 10), r * 0.08, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    // Three spokes 120 degrees apart starting at pi/2; with Qt's y axis pointing down, the first
    // spoke points straight down.
    const double a = M_PI / 2 + i * 2 * M_PI / 3;
    p.drawLine(centre, centre + QPointF(std::cos(a), std::sin(a)) * r * 0.7);
  }
  p.setBrush(QColor(60, 45, 10));
  p.drawEllipse(centre, r * 0.1, r * 0.1);

  // Product name.
  QFont title(QStringLiteral("Sans Serif"));
  title.setBold(true);
  // Text heights scale with the picture: 0.095 h gives 31 pixels at a height of 336, and the
  // subtitle's 0.05 h gives 16.
  title.setPixelSize(static_cast<int>(h * 0.095));
  p.setFont(title);
  const QRectF title_box(0, h * 0.2, w, h * 0.12);
  // A translucent black copy shifted by 2 pixels is drawn first, as a shadow under the gold title.
  p.setPen(QColor(0, 0, 0, 150));
  p.drawText(title_box.translated(2, 2), Qt::AlignCenter, QStringLiteral("HintVault"));
  p.setPen(QColor(255, 214, 90));
  p.drawText(title_box, Qt::AlignCenter, QStringLiteral("HintVault"));
  QFont sub = title;
  sub.setBold(false);
  sub.setPixelSize(static_cast<int>(h * 0.05));
  p.setFont(sub);
  p.setPen(QColor(220, 230, 250));
  p.drawText(QRectF(0, h * 0.31, w, h * 0.07), Qt::AlignCenter, QStringLiteral("DataBase 2016"));
  return pixmap;
}

Tstartt::Tstartt(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      img(new QLabel(this)),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Panel1(new QLabel(this)),
      picture_(DrawSplashPicture(QSize(kClientWidth, kClientHeight))) {
  setObjectName(QStringLiteral("startt"));
  setFixedSize(kClientWidth, kClientHeight);

  img->setObjectName(QStringLiteral("img"));
  img->setAlignment(Qt::AlignCenter);
  img->setGeometry(0, 0, kClientWidth, kClientHeight);

  QPalette label_palette = palette();
  label_palette.setColor(QPalette::WindowText, QColor(235, 240, 250));
  for (QLabel* label : {Label1, Label2}) {
    // The labels do not fill their background, so the picture shows through behind their text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    label->setPalette(label_palette);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
  }
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setText(QStringLiteral("Freeware by the HintVault team"));
  Label1->move(16, 32);
  Label1->adjustSize();
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setText(QStringLiteral("Last Modified - January 8, 2016"));
  Label2->move(16, 48);
  Label2->adjustSize();

  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAutoFillBackground(true);
  QPalette strip = Panel1->palette();
  strip.setColor(QPalette::Window, Qt::black);
  strip.setColor(QPalette::WindowText, Qt::white);
  Panel1->setPalette(strip);
  Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Panel1->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);
  Panel1->setText(QStringLiteral(" Connecting HintVault...."));
  // The strip keeps its own black and white under any skin.
  SetUnskinned(*Panel1, true);

  // Called directly, since it ignores its argument, to scale the picture and set the stacking
  // order before the first show.
  resizeEvent(nullptr);
  CenterOnScreen();
  g_current_splash = this;
}

Tstartt::~Tstartt() {
  if (g_current_splash == this) g_current_splash = nullptr;
}

Tstartt* Tstartt::Current() {
  return g_current_splash;
}

void Tstartt::SetStatus(const QString& text) {
  Panel1->setText(text);
  // repaint() paints at once, so the new text appears even while start-up work keeps the event
  // loop busy.
  repaint();
  emit statusChanged(text);
}

void Tstartt::CenterOnScreen() {
  // Prefers the window's own screen and falls back to the primary one; with neither, the window
  // stays where it is.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void Tstartt::resizeEvent(QResizeEvent*) {
  img->setGeometry(rect());
  // KeepAspectRatio leaves empty bands when the window is not 280 x 336; the centred label places
  // the picture between them.
  img->setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Panel1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
  Panel1->raise();
  Label1->raise();
  Label2->raise();
}

void SetSplashStatus(const QString& text) {
  if (Tstartt* splash = Tstartt::Current()) splash->SetStatus(text);
}

}  // namespace hv
