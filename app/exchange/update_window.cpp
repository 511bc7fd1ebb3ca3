/*
 * Builds the two update windows. Tupdateform reads the issue rows once in its constructor and
 * fills a read-only two-column table whose applied and not applied symbols it draws itself. Its
 * buttons open Tupinfo modally through PlatformServices or hand the update page address to the
 * services for the browser. The fixed texts are function-local statics built on first use and
 * returned by reference.
 */
#include "app/exchange/update_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/main/shell_open.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// A read-only plain text view, used by both windows for their fixed texts.
QPlainTextEdit* FixedText(const QString& text, QWidget* parent) {
  auto* view = new QPlainTextEdit(text, parent);
  view->setReadOnly(true);
  return view;
}

}  // namespace

QString UpdatePageAddress() {
  // Plain concatenation: no slash is added or removed between the site and the page name.
  return QLatin1String(kProductSite) + QStringLiteral("/update.htm");
}

const QString& Tupinfo::Text() {
  // Built on the first call only; the reference returned stays valid for the rest of the program.
  static const QString text = QStringLiteral(
      "This edition of HintVault-DataBase holds all cheats, walkthroughs and console cheats up "
      "to the update of January 2016. The next update issue is the one of February 2016.\n\n"
      "Every month a new update issue is published on the web site of HintVault-DataBase. "
      "Download it, start it and press its update button: it adds the new cheats and the "
      "revised ones to your DataBase and marks itself as applied, so that the update list "
      "shows it with the Yes symbol.\n\n"
      "Apply the issues in their order; an issue that is already applied changes nothing when "
      "it runs again.");
  return text;
}

Tupinfo::Tupinfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Tupinfo"));
  setWindowTitle(QStringLiteral("Update Info"));
  setModal(true);
  resize(420, 320);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Updates Info "), this);
  auto* group_layout = new QVBoxLayout(group);
  // Kept in text_ so TextView can return it.
  text_ = FixedText(Text(), group);
  group_layout->addWidget(text_);
  layout->addWidget(group);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
}

const QString& Tupdateform::HowText() {
  static const QString text = QStringLiteral(
      "Download the newest update issue from the web site of HintVault-DataBase (press "
      "\"Update\"), install it and press its own update button. It brings the new and the "
      "revised cheats into your DataBase.");
  return text;
}

const QString& Tupdateform::FrequencyText() {
  static const QString text = QStringLiteral(
      "A new update issue is released every month. The list on the left shows which issues "
      "are in your DataBase already.");
  return text;
}

QIcon Tupdateform::UpdateSymbol(bool applied) {
  // The pixmap is filled with transparency before drawing, since a new QPixmap's contents are
  // undefined.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Green for applied, red otherwise, drawn with a 2.5 pixel round pen on the 16 by 16 pixmap.
  painter.setPen(QPen(applied ? QColor(0, 140, 0) : QColor(200, 0, 0), 2.5, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
  if (applied) {
    QPainterPath check;
    // The check runs from (3, 8.5) down to (6.5, 12), then up to (13, 4).
    check.moveTo(3, 8.5);
    check.lineTo(6.5, 12);
    check.lineTo(13, 4);
    painter.drawPath(check);
  } else {
    // The cross is the two diagonals of the square from (4, 4) to (12, 12).
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  }
  // The painter is ended before the pixmap is handed to QIcon.
  painter.end();
  return QIcon(pixmap);
}

Tupdateform::Tupdateform(std::shared_ptr<const RowSource> updates, PlatformServices& services,
                         QWidget* parent)
    : QDialog(parent), updates_(std::move(updates)), services_(services) {
  setObjectName(QStringLiteral("Tupdateform"));
  setWindowTitle(QStringLiteral("HintVault-DataBase Update "));
  setModal(true);
  resize(720, 380);

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* status = new QGroupBox(QStringLiteral(" Update Status "), this);
  auto* status_layout = new QVBoxLayout(status);
  list_ = new QTableWidget(0, 2, status);
  list_->setObjectName(QStringLiteral("UpdateList"));
  list_->setHorizontalHeaderLabels({QStringLiteral("Issue"), QStringLiteral("Update")});
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->verticalHeader()->hide();
  list_->setWordWrap(false);
  list_->setColumnWidth(0, 240);
  list_->setColumnWidth(1, 60);
  list_->horizontalHeader()->setStretchLastSection(true);
  // Both icons are drawn once and shared by every row.
  const QIcon yes = UpdateSymbol(true);
  const QIcon no = UpdateSymbol(false);
  // Without a row source the list stays empty rather than failing.
  const int count = updates_ ? updates_->RowCount() : 0;
  list_->setRowCount(count);
  for (int r = 0; r < count; ++r) {
    list_->setItem(r, 0, new QTableWidgetItem(updates_->Value(r, "Issue").toString()));
    const QString ok = updates_->Value(r, "OK").toString();
    // Only the exact text "Yes" counts as applied; "yes", an empty value or anything else shows
    // the cross.
    auto* symbol = new QTableWidgetItem(ok == QLatin1String("Yes") ? yes : no, QString());
    // The raw OK value is kept in the item's user data and tooltip.
    symbol->setData(Qt::UserRole, ok);
    symbol->setToolTip(ok);
    list_->setItem(r, 1, symbol);
  }
  status_layout->addWidget(list_);
  status->setMinimumWidth(340);
  columns->addWidget(status);

  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(QStringLiteral("How can I update my data base?"), this));
  texts->addWidget(FixedText(HowText(), this));
  texts->addWidget(new QLabel(QStringLiteral("How frequently are updates released?"), this));
  texts->addWidget(FixedText(FrequencyText(), this));
  // The stretch factor of 1 gives the text column the extra width.
  columns->addLayout(texts, 1);
  layout->addLayout(columns);

  auto* buttons = new QHBoxLayout;
  auto* info = new QPushButton(QStringLiteral("Update Info"), this);
  connect(info, &QPushButton::clicked, this, &Tupdateform::UpdateInfoClick);
  auto* update = new QPushButton(QStringLiteral("Update"), this);
  update->setToolTip(QStringLiteral("Update your DataBase Base"));
  connect(update, &QPushButton::clicked, this, &Tupdateform::UpdateClick);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(info);
  buttons->addWidget(update);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
}

void Tupdateform::UpdateInfoClick() {
  Tupinfo window(this);
  services_.ExecModal(window);
}

void Tupdateform::UpdateClick() {
  // The services open the address; nothing is downloaded here.
  services_.OpenAddress(UpdatePageAddress());
}

}  // namespace hv
