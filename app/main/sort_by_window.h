// TSortby, the filter condition window ("Filter Condition"): lists the entries of the page it
// was opened on (PC cheats, walkthroughs or console cheats) by origin, attachments or rating.
//
// Left: the group " Filter Condition " with six buttons, the list "Best rated Games"
// ("0 - No rating" to "5 - Five stars"), the catalogue box " System ", "Info  " (the filter
// information window) and "Close"; right: the result list; below: a status bar. Each button
// and each rating from one star up runs its statement (FilterConditionStatement) in the
// window's query of the page; "0 - No rating" closes the queries and sets the no-result flag,
// as opening the window does (filter_results.h).
#pragma once

#include <array>
#include <optional>

#include "app/main/filter_results.h"

class QComboBox;
class QPushButton;

namespace hv {

// The six conditions of the buttons, in their order.
enum class TFilterCondition { OwnAdded, ByRelease, SinceRelease, WithNote, WithFile, WithPicture };

// Captions of the six buttons, in the order of TFilterCondition.
inline constexpr std::array<const char*, 6> kFilterConditionCaptions = {
    "Own added Cheats   ",   "Cheats by release     ",  "Cheats since release",
    "Cheats with Note     ", "Cheats with File       ", "Cheats with Pic       "};

// The statement of a condition on `view` ("Select * from walk where Flag = 0 order by titel").
QString FilterConditionStatement(ViewCode view, TFilterCondition condition);
// The statement of a rating list entry; nullopt for 0, "No rating", which runs none.
std::optional<QString> RatingStatement(ViewCode view, int stars);

class TSortby final : public TFilterWindow {
  Q_OBJECT

 public:
  TSortby(TFilterWindowContext context, QWidget* parent = nullptr);

  // The buttons in the order of TFilterCondition.
  std::array<QPushButton*, 6> ConditionButtons{};
  QComboBox* RatingList;  // "Best rated Games"
  QPushButton* InfoButton;
  QPushButton* CloseButton;

  void RunCondition(TFilterCondition condition);
  // A rating list entry, 0 to 5.
  void ChooseRating(int stars);
  // "Info  ": the filter information window.
  void ShowInfo();
};

}  // namespace hv
