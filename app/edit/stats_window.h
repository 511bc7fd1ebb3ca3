// Tstats, " Stats": the figures of an entry's text and how often the entry was viewed.
//
//   TStatsWindow window(CountBodyStatistics(body), entry.FieldValue("views").toInt(), this);
//   services.ExecModal(window);
//
// The group " Cheat statistic " shows the character classes ("capital letter:", "lower
// case:", "number sign:", "blank:", "special:", "other:"), the characters in all ("total:"),
// the lines ("rows:") and the words ("total words:"); the group " Cheat views " shows the
// view counter. "Close" closes the window.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace hv {

struct TBodyStatistics;

class TStatsWindow : public QDialog {
  Q_OBJECT

 public:
  TStatsWindow(const TBodyStatistics& figures, int views, QWidget* parent = nullptr);

  // The value shown beside the label `label` (as "total:"); empty for an unknown label.
  QString Figure(const QString& label) const;
  QPushButton* CloseButton() const { return close_; }

 private:
  std::vector<std::pair<QString, QLabel*>> figures_;  // label text, value label
  QPushButton* close_;
};

}  // namespace hv
