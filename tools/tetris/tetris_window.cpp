/*
 * Builds the game dialog around one TTETRIS control and a TTetrisGame bound to its board, and
 * wires them: play buttons and arrow keys go to ButtonClick, timer1_ timeouts to TimerEvent, and
 * the game's hooks come back to sync timer1_, refresh the four figure labels and show messages.
 * The check boxes and slider write straight to the control. The Close Game button, the close event
 * and reject each stop the game and hide the preview window.
 */
#include "tools/tetris/tetris_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/tetris/tetris_preview.h"

namespace hv {

namespace {

// The title above the board: "Tetris!" in large bold italic letters, a yellow copy over a
// dark shadow.
class TetrisTitle : public QWidget {
 public:
  explicit TetrisTitle(QWidget* parent) : QWidget(parent) {
    title_font_ = font();
    title_font_.setPointSize(24);
    title_font_.setBold(true);
    title_font_.setItalic(true);
    // Six pixels above the font height leave room for the shadow, drawn 3 pixels down and right.
    setMinimumHeight(QFontMetrics(title_font_).height() + 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(title_font_);
    const QString text = QStringLiteral("Tetris!");
    painter.setPen(QColor(40, 40, 40));
    // The shadow goes first so the yellow copy is painted over it.
    painter.drawText(rect().translated(3, 3), Qt::AlignCenter, text);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(rect(), Qt::AlignCenter, text);
  }

 private:
  QFont title_font_;
};

}  // namespace

// game_ binds to tetris_->Board() in this list, which works only because tetris_ is declared
// before game_; swapping the members would dereference a null tetris_.
Tform99::Tform99(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      tetris_(new TTETRIS(this)),
      game_(tetris_->Board()) {
  setObjectName(QStringLiteral("form99"));
  setWindowTitle(QStringLiteral("HintVault Tetris!"));
  // The window takes the keys; every button, check box and the slider get NoFocus so arrows and
  // Space reach keyPressEvent instead of moving focus.
  setFocusPolicy(Qt::StrongFocus);

  // The control as the game window sets it up.
  tetris_->setObjectName(QStringLiteral("TETRIS1"));
  tetris_->SetSquareDimension(15);
  tetris_->SetShowFillColor(true);
  // The control ignores values below 3 or equal to its current one, so 10 replaces its 40 and
  // matches the slider's start.
  tetris_->SetPreviewSize(10);
  tetris_->SetRandom(MakeClockSeededRandom());
  // Routed through ShowMessage so a hook set on the window also catches the control's messages.
  tetris_->SetMessageHook([this](const QString& text) { ShowMessage(text); });

  auto* board_frame = new QFrame(this);
  board_frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  board_frame->setLineWidth(2);
  auto* frame_layout = new QVBoxLayout(board_frame);
  frame_layout->setContentsMargins(2, 2, 2, 2);
  frame_layout->addWidget(tetris_);

  auto* left = new QVBoxLayout;
  left->addWidget(new TetrisTitle(this));
  left->addWidget(board_frame, 0, Qt::AlignHCenter);
  left->addStretch();

  auto* new_game = MakePlayButton("SpeedButton7", kButtonNewGame, QStringLiteral("Start Game"));
  new_game->setText(QStringLiteral("New Game"));
  new_game->setToolButtonStyle(Qt::ToolButtonTextOnly);
  new_game->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* move_left = MakePlayButton("SpeedButton1", kButtonLeft, QStringLiteral("Move left"));
  move_left->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  auto* rotate = MakePlayButton("SpeedButton4", kButtonRotate, QStringLiteral("Rotate"));
  rotate->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  auto* move_right = MakePlayButton("SpeedButton2", kButtonRight, QStringLiteral("Move right"));
  move_right->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  auto* down = MakePlayButton("SpeedButton6", kButtonDown, QStringLiteral("Down"));
  down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

  auto* pad = new QGridLayout;
  pad->addWidget(rotate, 0, 1);
  pad->addWidget(move_left, 1, 0);
  pad->addWidget(down, 1, 1);
  pad->addWidget(move_right, 1, 2);

  auto* figures = new QGridLayout;
  const auto add_figure = [&](int row, const QString& caption, const char* name) {
    figures->addWidget(new QLabel(caption, this), row, 0);
    auto* value = new QLabel(QStringLiteral("0"), this);
    value->setObjectName(QString::fromLatin1(name));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(50);
    figures->addWidget(value, row, 1);
    return value;
  };
  lcp_ = add_figure(0, QStringLiteral("Current piece:"), "LCP");
  ldl_ = add_figure(1, QStringLiteral("Deleted lines:"), "LDL");
  lcl_ = add_figure(2, QStringLiteral("Current level:"), "LCL");
  lsco_ = add_figure(3, QStringLiteral("Score:"), "LSCO");

  auto* fill = new QCheckBox(QStringLiteral("Show fill color"), this);
  fill->setObjectName(QStringLiteral("CheckBox2"));
  // Checked before the connection, so no toggled signal is sent; the state matches
  // SetShowFillColor(true) above.
  fill->setChecked(true);
  auto* border = new QCheckBox(QStringLiteral("Show border color"), this);
  border->setObjectName(QStringLiteral("CheckBox1"));
  auto* next = new QCheckBox(QStringLiteral("Show next piece"), this);
  next->setObjectName(QStringLiteral("CheckBox3"));
  for (QCheckBox* box : {fill, border, next}) box->setFocusPolicy(Qt::NoFocus);
  // The check boxes follow the user only; when the control switches the other colour flag on
  // by itself they are not updated.
  connect(fill, &QCheckBox::toggled, this, [this](bool on) { tetris_->SetShowFillColor(on); });
  connect(border, &QCheckBox::toggled, this, [this](bool on) { tetris_->SetShowBorderColor(on); });
  connect(next, &QCheckBox::toggled, this, [this](bool on) { tetris_->SetShowNextpiece(on); });

  auto* preview_label = new QLabel(QStringLiteral("Preview size"), this);
  auto* track = new QSlider(Qt::Horizontal, this);
  track->setObjectName(QStringLiteral("TrackBar1"));
  track->setRange(10, 100);
  track->setTickInterval(5);
  track->setSingleStep(5);
  track->setPageStep(5);
  track->setTickPosition(QSlider::TicksBelow);
  // Set before connecting, so no valueChanged is forwarded; 10 is the size already given to the
  // control.
  track->setValue(10);
  track->setFocusPolicy(Qt::NoFocus);
  connect(track, &QSlider::valueChanged, this,
          [this](int value) { tetris_->SetPreviewSize(value); });

  auto* close_game = new QToolButton(this);
  close_game->setObjectName(QStringLiteral("SpeedButton8"));
  close_game->setText(QStringLiteral("Close Game"));
  close_game->setFocusPolicy(Qt::NoFocus);
  close_game->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(close_game, &QToolButton::clicked, this, &Tform99::SpeedButton8Click);

  auto* right = new QVBoxLayout;
  right->addWidget(new_game);
  right->addSpacing(8);
  right->addLayout(pad);
  right->addSpacing(8);
  right->addLayout(figures);
  right->addSpacing(8);
  right->addWidget(fill);
  right->addWidget(border);
  right->addWidget(next);
  right->addSpacing(4);
  right->addWidget(preview_label);
  right->addWidget(track);
  right->addStretch();
  right->addWidget(close_game);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(right);
  // The window takes the size its layout asks for and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  // The timer gets the game's starting interval but is not started; NewGame starts it through the
  // timer hook.
  timer1_.setInterval(game_.TimerInterval());
  connect(&timer1_, &QTimer::timeout, this, &Tform99::Timer1Timer);
  // Hooks are installed last, once timer1_ and the four labels they touch exist.
  game_.SetTimerHook([this] { SyncTimer(); });
  game_.SetFiguresHook([this] { ShowFigures(); });
  game_.SetMessageHook(
      [this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
}

Tform99::~Tform99() {
  // Stops the timer and drops the hooks that reach timer1_ and the labels, so no game call made
  // while the window is torn down touches them.
  timer1_.stop();
  game_.SetTimerHook({});
  game_.SetFiguresHook({});
}

QToolButton* Tform99::MakePlayButton(const char* name, int number, const QString& hint) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(name));
  // The number travels as a dynamic property and is read back by SpeedButtonClick, letting one
  // slot serve all five play buttons.
  button->setProperty("number", number);
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(24, 24));
  // Only the moves repeat while held; rotate, drop and New Game fire once per press.
  button->setAutoRepeat(number == kButtonLeft || number == kButtonRight);
  connect(button, &QToolButton::clicked, this, &Tform99::SpeedButtonClick);
  return button;
}

void Tform99::SetMessageHook(TTetrisMessageHook hook) {
  message_hook_ = std::move(hook);
}

void Tform99::ShowMessage(const QString& text) {
  if (message_hook_)
    message_hook_(text);
  else
    ShowTetrisMessage(this, text);
}

// The interval is copied on every call; start() runs only when inactive, since starting an active
// QTimer restarts its countdown.
void Tform99::SyncTimer() {
  timer1_.setInterval(game_.TimerInterval());
  if (game_.TimerEnabled()) {
    if (!timer1_.isActive()) timer1_.start();
  } else {
    timer1_.stop();
  }
}

void Tform99::ShowFigures() {
  const TTetrisGame::TFigures& shown = game_.Shown();
  lcp_->setText(QString::number(shown.pieces));
  ldl_->setText(QString::number(shown.deleted));
  lcl_->setText(QString::number(shown.level));
  lsco_->setText(QString::number(shown.score));
}

void Tform99::SpeedButtonClick() {
  const QObject* button = sender();
  // sender() is null when the slot is called directly rather than by a signal; such calls are
  // ignored.
  if (button == nullptr) return;
  game_.ButtonClick(button->property("number").toInt());
}

void Tform99::SpeedButton8Click() {
  game_.CloseGame();
  // close() then runs closeEvent, which stops the game again and hides the preview.
  close();
}

void Tform99::Timer1Timer() {
  game_.TimerEvent();
}

void Tform99::keyPressEvent(QKeyEvent* event) {
  // Keys without a play mapping go to QDialog, so Escape still reaches reject.
  int number = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      number = kButtonLeft;
      break;
    case Qt::Key_Right:
      number = kButtonRight;
      break;
    case Qt::Key_Up:
      number = kButtonRotate;
      break;
    case Qt::Key_Down:
    case Qt::Key_Space:
      number = kButtonDown;
      break;
    default:
      QDialog::keyPressEvent(event);
      return;
  }
  game_.ButtonClick(number);
  event->accept();
}

void Tform99::closeEvent(QCloseEvent* event) {
  game_.CloseGame();
  // The preview is a parentless tool window, so it would stay on screen unless hidden here.
  tetris_->Preview()->hide();
  QDialog::closeEvent(event);
}

void Tform99::reject() {
  // Escape ends here, so the same stop-and-hide is repeated on this path.
  game_.CloseGame();
  tetris_->Preview()->hide();
  QDialog::reject();
}

}  // namespace hv
