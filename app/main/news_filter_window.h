// Tpcfilter, the What's New window (" What's New Pussycat?"): lists the entries of the page
// it was opened on that were added ("New Cheats") or updated ("Cheats Update") on or after
// a chosen date.
//
// A date picker (today at opening) with the chosen date after "Date >=", the two buttons,
// the list " Choose System " (console cheats only: "All Systems" or one system), the
// catalogue box, "Close", the labels "Date of registry: ", "Date of Update: ", "Last Edit: "
// with the selected entry's dates, the result list and a status bar (filter_results.h).
// Dates are compared as day numbers: whole days since 30 December 1899, the form of
// `AponDate` and `UponDate`. The results come in the order the table gives them.
#pragma once

#include <QDate>
#include <QStringList>

#include "app/main/filter_results.h"

class QComboBox;
class QDateEdit;
class QPushButton;

namespace hv {

// Whole days from 30 December 1899 to `date`.
int DayNumber(const QDate& date);
// The statement of "New Cheats" (`updated` false) or "Cheats Update" (true) on `view` from
// day `day`; `system` narrows the console page unless it is "All Systems".
QString NewsStatement(ViewCode view, bool updated, int day, const QString& system);
// The entries of " Choose System ", "All Systems" first.
QStringList NewsSystems();

class Tpcfilter final : public TFilterWindow {
  Q_OBJECT

 public:
  Tpcfilter(TFilterWindowContext context, QWidget* parent = nullptr);

  QDateEdit* DatePicker;
  QLabel* DateText;  // the chosen date as a short date, after "Date >="
  QPushButton* NewCheatsButton;
  QPushButton* UpdatesButton;
  QComboBox* SystemList;  // " Choose System "; enabled on the console page only
  QPushButton* CloseButton;
  // Values of "Date of registry: ", "Date of Update: ", "Last Edit: ".
  std::array<QLabel*, 3> DateLabels{};

  // The chosen date's day number, as decimal text in the statements.
  int Day() const { return day_; }
  // The date picker's change: keeps the date text and the day number.
  void ChooseDate(const QDate& date);
  // "New Cheats" (false) and "Cheats Update" (true).
  void RunNews(bool updated);

 protected:
  void ClearDetails() override;
  void ShowRowDetails(int row) override;

 private:
  int day_ = 0;
};

}  // namespace hv
