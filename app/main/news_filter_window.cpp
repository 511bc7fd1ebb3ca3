/*
 * Builds and runs the What's New window on the shared filter-window base. A picked date becomes a
 * day number kept in day_. The two buttons turn the view, the button, the day and the chosen
 * system into a query through NewsStatement and hand it to RunStatement. The base calls
 * ShowRowDetails and ClearDetails to fill or empty the three date labels. The buttons read day_,
 * so the constructor sets it through ChooseDate first.
 */
#include "app/main/news_filter_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/main/row_source_model.h"
#include "app/main/title_search.h"

namespace hv {

namespace {

// Day 0 of the day numbers; 31 December 1899 is day 1.
const QDate kDayZero(1899, 12, 30);

QString ShortDate(const QDate& date) {
  return QLocale().toString(date, QLocale::ShortFormat);
}

}  // namespace

int DayNumber(const QDate& date) {
  // For example, 1 January 1900 gives 2, and dates before the zero day give negative numbers.
  return static_cast<int>(kDayZero.daysTo(date));
}

QString NewsStatement(ViewCode view, bool updated, int day, const QString& system) {
  QString table = QStringLiteral("cheat");
  // PC cheats and every view not named here read the cheat table.
  if (view == ViewCode::PcWalkthrough) table = QStringLiteral("Walk");
  if (view == ViewCode::Console) table = QStringLiteral("konsole");
  QString sql = QStringLiteral("Select * from ") + table + QStringLiteral(" where ") +
                (updated ? QStringLiteral("UponDate") : QStringLiteral("AponDate")) +
                QStringLiteral(" >= ") + QString::number(day);
  // The system text goes between quotes through SqlStringBody, and the filter applies only to the
  // console table.
  if (view == ViewCode::Console && system != QLatin1String(kAllSystems))
    sql += QStringLiteral(" and system = '") + SqlStringBody(system) + QStringLiteral("'");
  return sql;
}

QStringList NewsSystems() {
  // The first entry is selected at opening. The list has no PC entry because only the console page
  // filters by system.
  return {"All Systems",   "Dreamcast",  "DVD",           "Gameboy Advance",
          "Gameboy Color", "Gamecube",   "iPhone",        "N-Gage",
          "Nintendo DS",   "Nintendo64", "Playstation 1", "Playstation 2",
          "Playstation 3", "Sega",       "Sony PSP",      "Super Nintendo",
          "Wii",           "XBox",       "XBox 360"};
}

Tpcfilter::Tpcfilter(TFilterWindowContext context, QWidget* parent)
    : TFilterWindow(std::move(context), parent) {
  setObjectName(QStringLiteral("pcfilter"));
  setWindowTitle(QStringLiteral(" What's New Pussycat?"));
  resize(720, 520);

  DatePicker = new QDateEdit(this);
  DatePicker->setObjectName(QStringLiteral("DatePicker"));
  DatePicker->setCalendarPopup(true);
  // Day numbers count from 30 December 1899; an entry without a date is never "newer" than
  // a day of the picker.
  DatePicker->setMinimumDate(kDayZero.addDays(1));
  DatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  DateText = new QLabel(this);
  DateText->setObjectName(QStringLiteral("DateText"));
  NewCheatsButton = new QPushButton(QStringLiteral("New Cheats"), this);
  NewCheatsButton->setObjectName(QStringLiteral("NewCheatsButton"));
  UpdatesButton = new QPushButton(QStringLiteral("Cheats Update"), this);
  UpdatesButton->setObjectName(QStringLiteral("UpdatesButton"));
  connect(NewCheatsButton, &QPushButton::clicked, this, [this] { RunNews(false); });
  connect(UpdatesButton, &QPushButton::clicked, this, [this] { RunNews(true); });

  auto* system_group = new QGroupBox(QStringLiteral(" Choose System "), this);
  auto* system_layout = new QVBoxLayout(system_group);
  SystemList = new QComboBox(system_group);
  SystemList->setObjectName(QStringLiteral("SystemList"));
  SystemList->addItems(NewsSystems());
  SystemList->setCurrentIndex(0);
  // Only the console catalogue has systems to choose from.
  SystemList->setEnabled(View() == ViewCode::Console);
  system_layout->addWidget(SystemList);

  auto* catalogue_group = new QGroupBox(QStringLiteral(" System "), this);
  auto* catalogue_layout = new QVBoxLayout(catalogue_group);
  // CatalogueBox and ResultArea come from the base and are only placed in the layout here.
  catalogue_layout->addWidget(CatalogueBox());

  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* dates = new QGridLayout;
  // One caption per DateLabels entry; the loop relies on both having three items.
  constexpr const char* kDateCaptions[] = {"Date of registry: ", "Date of Update: ", "Last Edit: "};
  for (size_t i = 0; i < DateLabels.size(); ++i) {
    dates->addWidget(new QLabel(QLatin1String(kDateCaptions[i]), this), static_cast<int>(i), 0);
    DateLabels[i] = new QLabel(this);
    DateLabels[i]->setObjectName(QStringLiteral("DateLabel%1").arg(i + 1));
    DateLabels[i]->setMinimumWidth(90);
    dates->addWidget(DateLabels[i], static_cast<int>(i), 1);
  }

  auto* left = new QVBoxLayout;
  left->addWidget(DatePicker);
  auto* date_line = new QHBoxLayout;
  date_line->addWidget(new QLabel(QStringLiteral("Date >="), this));
  date_line->addWidget(DateText, 1);
  left->addLayout(date_line);
  left->addWidget(NewCheatsButton);
  left->addWidget(UpdatesButton);
  left->addWidget(system_group);
  left->addWidget(catalogue_group);
  left->addLayout(dates);
  left->addStretch();
  left->addWidget(CloseButton);

  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(ResultArea(), 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(StatusBar());

  // Connected before setDate so the first date also reaches ChooseDate. The direct call after it
  // covers a picker already on today, where no change signal fires.
  connect(DatePicker, &QDateEdit::dateChanged, this, &Tpcfilter::ChooseDate);
  DatePicker->setDate(QDate::currentDate());
  ChooseDate(DatePicker->date());
  ClearPanels();
  ShowNoResult();
}

void Tpcfilter::ChooseDate(const QDate& date) {
  DateText->setText(ShortDate(date));
  // Kept so RunNews uses the last picked date without reading the picker again.
  day_ = DayNumber(date);
}

void Tpcfilter::RunNews(bool updated) {
  // The current system text is passed on every page; NewsStatement ignores it outside the console
  // view.
  RunStatement(NewsStatement(View(), updated, day_, SystemList->currentText()));
}

void Tpcfilter::ClearDetails() {
  for (QLabel* label : DateLabels) label->clear();
}

void Tpcfilter::ShowRowDetails(int row) {
  // A null field shows the given word, and any other value goes through DisplayText.
  auto date_or = [&](std::string_view field, const char* none) {
    const QVariant value = ResultValue(row, field);
    return value.isNull() ? QLatin1String(none) : DisplayText(value);
  };
  // The registry date has no fallback word; a null value is shown however DisplayText renders it.
  DateLabels[0]->setText(DisplayText(ResultValue(row, "ADate")));
  DateLabels[1]->setText(date_or("UDate", "NoUpdate"));
  DateLabels[2]->setText(date_or("EDate", "Noedit"));
}

}  // namespace hv
