#include "app/main/form1.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

#include "app/splash.h"
#include "app/usage_log.h"

namespace hv {

TForm1::TForm1(std::unique_ptr<CatalogueOpener> catalogue, const QString& exe_dir, QWidget* parent)
    : QMainWindow(parent), catalogue_(std::move(catalogue)), exe_dir_(exe_dir) {
  setObjectName(QStringLiteral("Form1"));
  BuildWindow();

  // The splash window stays up while the catalogue opens and shows each step.
  tables_open_ = RunOpenSequence(*catalogue_, exe_dir_, SetSplashStatus);

  RestoreLogs();
  CurrentView = ViewCode::PcCheats;
  TitleSearchBox->clear();
}

TForm1::~TForm1() {
  SaveLogs();
  CloseTablesOnDestroy(*catalogue_);
}

void TForm1::BuildWindow() {
  setWindowTitle(QStringLiteral("  HintVault-DataBase 2016"));
  resize(kWidth, kHeight);

  ToolBar1 = addToolBar(QStringLiteral("Toolbar"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  TitleSearchBox = new QLineEdit(ToolBar1);
  TitleSearchBox->setObjectName(QStringLiteral("TitleSearchBox"));
  TitleSearchBox->setFixedWidth(180);
  ToolBar1->addWidget(TitleSearchBox);
  FullTextSearchBox = new QComboBox(ToolBar1);
  FullTextSearchBox->setObjectName(QStringLiteral("FullTextSearchBox"));
  FullTextSearchBox->setEditable(true);
  FullTextSearchBox->setInsertPolicy(QComboBox::NoInsert);
  FullTextSearchBox->setFixedWidth(220);
  // The full-text box belongs to the search engine page; the window starts on PC cheats.
  ToolBar1->addWidget(FullTextSearchBox)->setVisible(false);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  for (size_t i = 0; i < kMainPages.size(); ++i) {
    Pages[i] = new QWidget(PageControl);
    Pages[i]->setObjectName(QStringLiteral("Page%1").arg(i + 1));
    PageControl->addTab(Pages[i], QString::fromLatin1(kMainPages[i].caption));
  }
  setCentralWidget(PageControl);

  constexpr int kPanelWidths[] = {110, 300};
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    if (i < 2) {
      StatusPanels[i]->setFixedWidth(kPanelWidths[i]);
      statusBar()->addWidget(StatusPanels[i]);
    } else {
      statusBar()->addWidget(StatusPanels[i], 1);
    }
  }
  CenterOnScreen();
}

void TForm1::CenterOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TForm1::RestoreLogs() {
  const QDateTime now = QDateTime::currentDateTime();
  datum = FormatRunStartDate(now.date());

  const QString log_path = exe_dir_ + QLatin1String(kUsageLogFileName);
  if (QFileInfo::exists(log_path)) {
    if (auto lines = LoadTextLines(log_path)) {
      logbuch = std::move(*lines);
    } else {
      usage_log_loaded_ = false;
      qWarning("The usage log %s cannot be read; it is left unchanged.", qUtf8Printable(log_path));
    }
  }

  RunStartTime = TimeOfDayFraction(QTime::currentTime());
  szeit = FormatTimeOfDay(RunStartTime);

  const QString history_path = exe_dir_ + QLatin1String(kSearchHistoryFileName);
  if (auto lines = LoadTextLines(history_path)) FullTextSearchBox->addItems(*lines);
  FullTextSearchBox->setCurrentIndex(-1);
}

void TForm1::SaveLogs() noexcept {
  const long long seconds = RunLengthSeconds(RunStartTime, TimeOfDayFraction(QTime::currentTime()));
  logbuch << UsageLogLine(datum, FormatTimeOfDay(RunStartTime), seconds);
  if (usage_log_loaded_) SaveTextLines(exe_dir_ + QLatin1String(kUsageLogFileName), logbuch);

  QStringList history;
  for (int i = 0; i < FullTextSearchBox->count(); ++i) history << FullTextSearchBox->itemText(i);
  SaveTextLines(exe_dir_ + QLatin1String(kSearchHistoryFileName), history);
}

void TForm1::closeEvent(QCloseEvent* event) {
  CloseTablesOnClose(*catalogue_);
  QMainWindow::closeEvent(event);
}

}  // namespace hv
