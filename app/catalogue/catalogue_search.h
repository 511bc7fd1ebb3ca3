// The full-text search over the four entry catalogues: a scan that tests every entry of the
// included catalogues with the match function (app/text/full_text_match.h) and reports the
// hits in catalogue order (PC cheats, PC walkthrough, console, own base), within a catalogue
// in title order.
//
//   TFullTextScan scan(request, [&](TEasyTable& t) { t.SetDatabaseStore(&db.Store()); });
//   std::vector<TFullTextHit> hits;
//   while (!scan.Done()) scan.Step(500, hits);
//
// The scan reads through table datasets of its own, opened read-only on the tables when
// their catalogue's turn comes and closed after it, so it never moves a cursor the windows
// use; `attach` connects each one to the database (a store, or a session and alias) before
// it opens. Changes other datasets post between two steps show at the next step: the scan
// goes on from the record it stands on, in title order, so no entry is tested twice.
//
// The tested text is the title, one blank and `Devel` (title mode) or `Text` (content mode),
// as Windows-1252 bytes. Qt-free: hvdb and the program scan with the same code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class TEasyTable;

// The catalogues in scan order.
enum class TSearchCatalogue { PcCheats = 0, PcWalkthrough = 1, Console = 2, OwnBase = 3 };
inline constexpr int kSearchCatalogueCount = 4;

struct TFullTextRequest {
  std::string Query;     // Windows-1252 bytes, as typed
  bool Content = false;  // false: title and `Devel`; true: title and `Text`
  bool WholeWord = true;
  bool ExactCase = false;
  std::array<bool, kSearchCatalogueCount> Include{true, true, true, true};
};

// One hit: the values of a result row (texts UTF-8).
struct TFullTextHit {
  TSearchCatalogue Catalogue = TSearchCatalogue::PcCheats;
  std::string Title;
  std::string Platform;  // "PC", "Walk-PC" or the entry's `System`
  std::string Body;      // `Text`
  std::string Mark;      // "2" PC, "3" walkthrough, "4" console, own: its `own` value ("1")
  int32_t Id = 0;
};

// Table name of a catalogue ("cheat", "walk", "konsole", "own").
std::string_view SearchCatalogueTable(TSearchCatalogue catalogue);

class TFullTextScan {
 public:
  using Attach = std::function<void(TEasyTable&)>;

  TFullTextScan(TFullTextRequest request, Attach attach);
  ~TFullTextScan();
  TFullTextScan(const TFullTextScan&) = delete;
  TFullTextScan& operator=(const TFullTextScan&) = delete;

  // Tests at most `records` records and appends their hits. Opening a table that does not
  // open raises the engine's error; the scan is then done.
  void Step(int records, std::vector<TFullTextHit>& hits);
  // True when every included catalogue was scanned to its end (or a step failed).
  bool Done() const { return done_; }
  // The catalogue being scanned (the next to be, before the first step); meaningless once
  // Done.
  TSearchCatalogue Current() const { return static_cast<TSearchCatalogue>(current_); }
  // Records tested in the current catalogue and its record count when its table opened.
  int Position() const { return position_; }
  int RecordCount() const { return record_count_; }
  // Counts every record tested.
  int64_t Tested() const { return tested_; }

 private:
  void OpenCurrent();
  void CloseCurrent();
  void TestCurrentRecord(std::vector<TFullTextHit>& hits);

  TFullTextRequest request_;
  Attach attach_;
  std::unique_ptr<TEasyTable> table_;  // open while its catalogue is scanned
  int current_ = -1;
  int position_ = 0;
  int record_count_ = 0;
  int64_t tested_ = 0;
  bool done_ = false;
  std::string text_;  // the tested text, reused
};

}  // namespace hv
