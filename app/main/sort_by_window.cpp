/*
 * Builds the filter condition dialog and turns its choices into statements that the base
 * TFilterWindow runs through RunStatement in the page's query. The free functions
 * FilterConditionStatement and RatingStatement select every row of the view's filter table that
 * meets one condition, ordered by titel. Button i maps to TFilterCondition i, and the rating
 * list's index is taken as the number of stars. The window opens with cleared panels in the
 * no-result state, and a rating of 0 returns it to that state.
 */
#include "app/main/sort_by_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/main/text_windows.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// The index equals the number of stars, because ChooseRating receives the combo box's activated
// index; the entries must therefore stay in the order 0 to 5.
constexpr const char* kRatingEntries[] = {"0 - No rating",   "1 - One star",   "2 - Two stars",
                                          "3 - Three stars", "4 - Four stars", "5 - Five stars"};

}  // namespace

QString FilterConditionStatement(ViewCode view, TFilterCondition condition) {
  const QString from = QStringLiteral("Select * from ") + FilterTableName(view);
  QString where;
  switch (condition) {
    // Flag values 0, 1 and 2 match the first three buttons in order: own added, by release, since
    // release.
    case TFilterCondition::OwnAdded:
      where = QStringLiteral(" where Flag = 0");
      break;
    case TFilterCondition::ByRelease:
      where = QStringLiteral(" where Flag = 1");
      break;
    case TFilterCondition::SinceRelease:
      where = QStringLiteral(" where Flag = 2");
      break;
    case TFilterCondition::WithNote:
      where = QStringLiteral(" where noteFlag = 'Yes'");
      break;
    case TFilterCondition::WithFile:
      where = QStringLiteral(" where FileFlag = 'Yes'");
      break;
    case TFilterCondition::WithPicture:
      where = QStringLiteral(" where GraphicFlag = 'Yes'");
      break;
  }
  // For example, WithNote on a view whose filter table is walk gives "Select * from walk where
  // noteFlag = 'Yes' order by titel".
  return from + where + QStringLiteral(" order by titel");
}

std::optional<QString> RatingStatement(ViewCode view, int stars) {
  // Any value outside 1 to 5, including 0 "No rating", gives no statement, and ChooseRating then
  // shows the no-result state.
  if (stars < 1 || stars > 5) return std::nullopt;
  return QStringLiteral("Select * from ") + FilterTableName(view) +
         QStringLiteral(" where rate = ") + QString::number(stars) +
         QStringLiteral(" order by titel");
}

TSortby::TSortby(TFilterWindowContext context, QWidget* parent)
    : TFilterWindow(std::move(context), parent) {
  setObjectName(QStringLiteral("Sortby"));
  setWindowTitle(QStringLiteral("Filter Condition"));
  resize(720, 500);

  auto* conditions = new QGroupBox(QStringLiteral(" Filter Condition "), this);
  auto* conditions_layout = new QVBoxLayout(conditions);
  // Button i runs condition i, so kFilterConditionCaptions and TFilterCondition must keep the same
  // order; object names count from 1, ConditionButton1 to ConditionButton6.
  for (size_t i = 0; i < ConditionButtons.size(); ++i) {
    ConditionButtons[i] = new QPushButton(QLatin1String(kFilterConditionCaptions[i]), conditions);
    ConditionButtons[i]->setObjectName(QStringLiteral("ConditionButton%1").arg(i + 1));
    const auto condition = static_cast<TFilterCondition>(i);
    connect(ConditionButtons[i], &QPushButton::clicked, this,
            [this, condition] { RunCondition(condition); });
    conditions_layout->addWidget(ConditionButtons[i]);
  }

  auto* rating = new QGroupBox(QStringLiteral("Best rated Games"), this);
  auto* rating_layout = new QVBoxLayout(rating);
  RatingList = new QComboBox(rating);
  RatingList->setObjectName(QStringLiteral("RatingList"));
  for (const char* entry : kRatingEntries) RatingList->addItem(QLatin1String(entry));
  // activated fires only on a user choice, including a choice of the entry already selected, so
  // every pick reruns its statement.
  connect(RatingList, &QComboBox::activated, this, &TSortby::ChooseRating);
  rating_layout->addWidget(RatingList);

  auto* system = new QGroupBox(QStringLiteral(" System "), this);
  auto* system_layout = new QVBoxLayout(system);
  // The catalogue box is provided by the base window and is placed here inside the System group.
  system_layout->addWidget(CatalogueBox());

  InfoButton = new QPushButton(QStringLiteral("Info  "), this);
  InfoButton->setObjectName(QStringLiteral("InfoButton"));
  connect(InfoButton, &QPushButton::clicked, this, &TSortby::ShowInfo);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* left = new QVBoxLayout;
  left->addWidget(conditions);
  left->addWidget(rating);
  left->addWidget(system);
  left->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(InfoButton);
  buttons->addWidget(CloseButton);
  left->addLayout(buttons);

  auto* top = new QHBoxLayout;
  top->addLayout(left);
  // Stretch factor 1 gives the result list all spare width, while the left column keeps its
  // natural size.
  top->addWidget(ResultArea(), 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(StatusBar());

  // Opening: nothing listed yet, "0 - No rating" selected.
  ClearPanels();
  // Setting the index from code does not emit activated, so no statement runs while the window
  // opens.
  RatingList->setCurrentIndex(0);
  ShowNoResult();
}

void TSortby::RunCondition(TFilterCondition condition) {
  // View() is the page the window was opened on, and it selects which table the statement reads.
  RunStatement(FilterConditionStatement(View(), condition));
}

void TSortby::ChooseRating(int stars) {
  if (const std::optional<QString> statement = RatingStatement(View(), stars)) {
    RunStatement(*statement);
  } else {
    ShowNoResult();
  }
}

void TSortby::ShowInfo() {
  // The info window lives on the stack and runs modally, so it is closed and destroyed before
  // ShowInfo returns.
  TTextWindow info(
      QStringLiteral("Filter Info"),
      QStringLiteral(
          "The filter lists the entries of the catalogue named under System that meet one "
          "condition:\n\n"
          "  Own added Cheats      entries you added yourself\n"
          "  Cheats by release     entries of the released catalogue\n"
          "  Cheats since release  entries added by updates after the release\n"
          "  Cheats with Note      entries with a note\n"
          "  Cheats with File      entries with attached files\n"
          "  Cheats with Pic       entries with a picture\n\n"
          "Best rated Games lists the entries with the chosen number of stars.\n\n"
          "Double-click an entry (or press Enter) to open it."),
      this);
  info.setObjectName(QStringLiteral("FilterInfo"));
  ExecModal(info);
}

}  // namespace hv
