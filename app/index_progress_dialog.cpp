/*
 * Shows a progress dialog while datasets rebuild their indexes. IndexProgressReporter installs a
 * callback on each attached dataset: a start call creates the dialog once, disables that dataset's
 * controls once and shows its table name; later calls move the gauge; a finish call re-enables
 * every disabled dataset and hides the dialog. Each call then serves pending events other than
 * user input.
 */
#include "app/index_progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/table/easy_dataset.h"

namespace hv {

namespace {

// Repaints and runs timers and other non-input events, so the windows stay alive while a
// table sorts.
void ServeEvents() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TIndexProgressDialog::TIndexProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("IndexProgress"));
  setWindowTitle(QStringLiteral("Building indexes..."));
  setFixedSize(300, 90);
  auto* layout = new QVBoxLayout(this);
  lbTable = new QLabel(this);
  lbTable->setObjectName(QStringLiteral("lbTable"));
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setTextVisible(true);
  layout->addWidget(lbTable);
  layout->addWidget(Gauge);
}

TIndexProgressDialog::~TIndexProgressDialog() = default;

void TIndexProgressDialog::Start(const QString& table) {
  lbTable->setText(table);
  Gauge->setValue(0);
  // Start may come again for another table while shown; the same dialog is reused with its gauge
  // back at 0.
  if (!isVisible()) show();
  repaint();
}

void TIndexProgressDialog::Progress(int percent) {
  // Out-of-range values are clamped: 130 shows 100 and -5 shows 0.
  Gauge->setValue(std::clamp(percent, 0, 100));
  Gauge->repaint();
}

void TIndexProgressDialog::Finish() {
  Gauge->setValue(100);
  hide();
}

IndexProgressReporter::IndexProgressReporter() = default;

// The datasets may be gone already: only the dialog goes.
IndexProgressReporter::~IndexProgressReporter() = default;

void IndexProgressReporter::Attach(TEasyDataset& dataset) {
  // The callback captures this, so the reporter has to outlive every dataset it is attached to.
  dataset.OnBuildIndexesProgress = [this](TEasyDataset& sender, int percent, bool start,
                                          bool finish) { Report(sender, percent, start, finish); };
}

void IndexProgressReporter::Report(TEasyDataset& dataset, int percent, bool start, bool finish) {
  // Temporary datasets neither open the dialog nor lose their controls.
  if (dataset.Temporary()) return;
  if (start) {
    if (!dialog_) dialog_ = std::make_unique<TIndexProgressDialog>();
    // A dataset that starts twice is disabled only once, so the single EnableControls in Reset
    // balances it.
    if (std::find(disabled_.begin(), disabled_.end(), &dataset) == disabled_.end()) {
      dataset.DisableControls();
      disabled_.push_back(&dataset);
    }
    dialog_->Start(QString::fromStdString(dataset.TableNameValue()));
  } else if (dialog_ && !finish) {
    dialog_->Progress(percent);
  }
  // Finish re-enables every dataset disabled so far, not only the sender.
  if (finish) Reset();
  ServeEvents();
}

void IndexProgressReporter::Reset() {
  for (TEasyDataset* dataset : disabled_) dataset->EnableControls();
  disabled_.clear();
  if (dialog_ && dialog_->isVisible()) dialog_->Finish();
}

}  // namespace hv
