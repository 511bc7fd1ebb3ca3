// The search engine page of the main window: the "Include", "Options" and "Search by"
// groups, the search box with its history, "Search", "Stop Search", the result grid and the
// preview.
//
//   auto search = std::make_unique<TFullTextSearch>(form, catalogue);  // builds the controls
//   form.FullTextSearchBox->setEditText("+doom -demo");
//   search->Search();                         // hits arrive while the event loop runs
//
// The scan (TFullTextScan, app/catalogue/catalogue_search.h) reads the catalogue tables
// through read-only datasets of its own, in slices of at most kSliceMs between which the
// window's events run: the window repaints, "Stop Search" and every other command work
// meanwhile, and none of them moves the records the scan walks. Hits are appended to the
// grid as they are found, one row per hit, in catalogue and title order.
//
// Result grid: columns "Title", "Platform", then hidden the body, the catalogue mark ("2"
// PC, "3" walkthrough, "4" console, the own entry's `own`, "1") and the `ID`. While a search
// runs the row below the last hit is empty; a search that ends removes it and writes the
// count into status panel 0, a stopped one leaves both as they are.
//
// A new search stops the running one first; Cancel (the window closing) ends it without
// touching the page, and must run before the catalogue's database closes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/catalogue/catalogue_search.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace hv {

class CatalogueDatasets;
class TForm1;

class TFullTextSearch final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHistoryLength = 8;
  static constexpr int kSliceMs = 15;
  // Grid columns.
  enum Column { kTitle = 0, kPlatform = 1, kBody = 2, kMark = 3, kId = 4, kColumnCount = 5 };

  // Builds the page's groups into the search engine page, takes over the result grid and
  // enables "Search" and "Stop Search".
  TFullTextSearch(TForm1& form, CatalogueDatasets& catalogue);
  ~TFullTextSearch() override;

  // "Search" and Enter in the box: does nothing for a box of blanks only.
  void Search();
  // "Stop Search": the running search ends before its next record; the hits stay.
  void Stop();
  // Ends a running search at once, leaving the page as it is (the window closing).
  void Cancel();
  bool Running() const { return scan_ != nullptr; }
  // Milliseconds the last search that ran to its end took, from the click to the count.
  qint64 LastSearchMs() const { return last_search_ms_; }

  // "Include": PC cheats, PC walkthrough, console, own base.
  std::array<QCheckBox*, kSearchCatalogueCount> Include{};
  QCheckBox* WholeWord = nullptr;
  QCheckBox* ExactWord = nullptr;
  QRadioButton* ByTitle = nullptr;
  QRadioButton* ByContent = nullptr;

 signals:
  // A search ran to its end (not stopped, not cancelled).
  void Finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildOptions(QWidget* parent);
  void RunSlice();
  void ShowCatalogueStatus();
  void AppendHit(const TFullTextHit& hit);
  void Finish();
  void EndScan();
  void SelectRow(int row);
  void OpenRow(int row);

  TForm1& form_;
  CatalogueDatasets& catalogue_;
  std::unique_ptr<TFullTextScan> scan_;
  QTimer slice_timer_;
  QElapsedTimer clock_;
  int shown_catalogue_ = -1;  // the catalogue status panel 1 names
  int hits_ = 0;
  qint64 last_search_ms_ = -1;
};

}  // namespace hv
