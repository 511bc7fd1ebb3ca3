/*
 * Runs the full-text search as a scan that can be resumed. The constructor moves to the first
 * included catalogue. Each Step lazily opens that catalogue's table through OpenCurrent, tests its
 * records one at a time with TestCurrentRecord and, at end of table, closes it and moves on to the
 * next included catalogue. Only one table dataset is held in table_ at a time. An exception inside
 * a step closes it, marks the scan done and is rethrown to the caller.
 */
#include "app/catalogue/catalogue_search.h"

#include <utility>

#include "app/catalogue/catalogue_schema.h"
#include "app/text/full_text_match.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"

namespace hv {

// A value outside the four enumerators falls out of the switch and gets "", for which
// FindCatalogueTable finds no schema.
std::string_view SearchCatalogueTable(TSearchCatalogue catalogue) {
  switch (catalogue) {
    case TSearchCatalogue::PcCheats:
      return "cheat";
    case TSearchCatalogue::PcWalkthrough:
      return "walk";
    case TSearchCatalogue::Console:
      return "konsole";
    case TSearchCatalogue::OwnBase:
      return "own";
  }
  return "";
}

// With no catalogue included, current_ runs to 4 and the scan is done at once, so Step does
// nothing; Include {false, true, true, true} leaves current_ at 1, the walk table.
TFullTextScan::TFullTextScan(TFullTextRequest request, Attach attach)
    : request_(std::move(request)), attach_(std::move(attach)) {
  // Positioned before the first included catalogue; its table opens with the first step.
  current_ = 0;
  while (current_ < kSearchCatalogueCount && !request_.Include[current_]) ++current_;
  done_ = current_ >= kSearchCatalogueCount;
}

TFullTextScan::~TFullTextScan() {
  CloseCurrent();
}

void TFullTextScan::OpenCurrent() {
  const TSearchCatalogue catalogue = Current();
  const std::string_view name = SearchCatalogueTable(catalogue);
  // Dataset names are "FullText_" plus the table, e.g. "FullText_cheat"; attach_ runs before Open
  // so the dataset is connected to the database first.
  auto table = std::make_unique<TEasyTable>("FullText_" + std::string(name));
  if (attach_) attach_(*table);
  table->SetTableName(std::string(name));
  table->SetReadOnly(true);
  // The schema's open index gives the entry tables their title order, which is the order hits are
  // reported in within a catalogue.
  if (const TCatalogueTable* schema = FindCatalogueTable(name);
      schema && !schema->OpenIndex.empty())
    table->SetIndexName(std::string(schema->OpenIndex));
  table->Open();
  table->First();
  table_ = std::move(table);
  position_ = 0;
  // Snapshot taken at open, so rows posted later change the record count but not this value.
  record_count_ = table_->RecordCount();
}

void TFullTextScan::CloseCurrent() {
  if (table_) table_->Close();
  table_.reset();
}

void TFullTextScan::TestCurrentRecord(std::vector<TFullTextHit>& hits) {
  TEasyTable& t = *table_;
  // The match runs on the raw AnsiText bytes, while the hit fields below are read with AsString.
  const std::string title = t.FieldByName("Titel").Value().AnsiText();
  text_.assign(title);
  text_ += ' ';
  text_ += t.FieldByName(request_.Content ? "Text" : "Devel").Value().AnsiText();
  if (!FullTextMatches(request_.Query, text_, request_.WholeWord, request_.ExactCase)) return;

  TFullTextHit hit;
  hit.Catalogue = Current();
  hit.Title = t.FieldByName("Titel").AsString();
  hit.Body = t.FieldByName("Text").AsString();
  hit.Id = t.FieldByName("ID").AsInteger();
  switch (hit.Catalogue) {
    case TSearchCatalogue::PcCheats:
      hit.Platform = "PC";
      hit.Mark = "2";
      break;
    case TSearchCatalogue::PcWalkthrough:
      hit.Platform = "Walk-PC";
      hit.Mark = "3";
      break;
    case TSearchCatalogue::Console:
      hit.Platform = t.FieldByName("System").AsString();
      hit.Mark = "4";
      break;
    case TSearchCatalogue::OwnBase:
      hit.Platform = t.FieldByName("System").AsString();
      hit.Mark = t.FieldByName("own").AsString();
      break;
  }
  hits.push_back(std::move(hit));
}

void TFullTextScan::Step(int records, std::vector<TFullTextHit>& hits) {
  try {
    while (!done_ && records > 0) {
      if (!table_) OpenCurrent();
      // End of table is checked before any test, so an empty table is skipped without using up any
      // of the step's records.
      if (table_->Eof()) {
        // This catalogue is through: on to the next included one.
        CloseCurrent();
        do {
          ++current_;
        } while (current_ < kSearchCatalogueCount && !request_.Include[current_]);
        done_ = current_ >= kSearchCatalogueCount;
        continue;
      }
      TestCurrentRecord(hits);
      ++position_;
      ++tested_;
      --records;
      // Advances only after the record is counted, so a throw in TestCurrentRecord leaves
      // position_ and tested_ unchanged.
      table_->Next();
    }
  } catch (...) {
    CloseCurrent();
    done_ = true;
    throw;
  }
}

}  // namespace hv
