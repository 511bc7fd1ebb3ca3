// The "Building indexes..." dialog: shown while a table sorts its indexes, with the table's
// name (lbTable) and a percentage gauge.
//
//   IndexProgressReporter progress;      // lives as long as the datasets it watches
//   progress.Attach(cheat);              // cheat.OnBuildIndexesProgress now drives the dialog
//   cheat.Open();                        // a stale index file: the dialog shows 0..100
//
// Every index sort of the table reports a start (0), progress and a finish (100): the start
// shows the dialog with the table's name, progress advances the gauge, the finish sets 100 and
// hides the dialog. Meanwhile the dataset's controls are disabled. At each report pending
// window events other than user input run, so the windows repaint; user input waits until the
// sort is done, because a click could otherwise reach the table whose index is half sorted.
// Temporary tables show nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;

namespace hv {

class TEasyDataset;

class TIndexProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TIndexProgressDialog(QWidget* parent = nullptr);
  ~TIndexProgressDialog() override;

  // Shows the dialog with the table's name and the gauge at 0.
  void Start(const QString& table);
  // Advances the gauge (0..100) and repaints.
  void Progress(int percent);
  // Sets the gauge to 100 and hides the dialog.
  void Finish();

  QLabel* lbTable;
  QProgressBar* Gauge;
};

// Drives one dialog from the index-building progress of any number of datasets.
class IndexProgressReporter {
 public:
  IndexProgressReporter();
  ~IndexProgressReporter();
  IndexProgressReporter(const IndexProgressReporter&) = delete;
  IndexProgressReporter& operator=(const IndexProgressReporter&) = delete;

  // Sets the dataset's OnBuildIndexesProgress (replacing any handler there). The dataset must
  // not report after this reporter is gone.
  void Attach(TEasyDataset& dataset);
  // Handles one report of a dataset (what the attached handler calls).
  void Report(TEasyDataset& dataset, int percent, bool start, bool finish);
  // Hides the dialog and enables the controls again; for a sort that ended without its
  // finish report (an open that failed half way). Nothing happens when no sort is shown.
  void Reset();

  // The dialog, made at the first start report; nullptr before.
  TIndexProgressDialog* Dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<TIndexProgressDialog> dialog_;
  // Datasets whose controls are disabled now (every dataset on the sorting table reports).
  std::vector<TEasyDataset*> disabled_;
};

}  // namespace hv
