// Helpers for the dataset tests: a catalogue-like memory dataset and an event recorder.
#pragma once

#include <string>
#include <vector>

#include "engine/table/memory_dataset.h"

namespace hv::testing {

// ID (Integer, required), Titel (String), wieoft (Integer), Bild (Blob).
inline void DefineCheatFields(TDataSet& ds) {
  ds.FieldDefs().Add("ID", kFtInteger, 0, true);
  ds.FieldDefs().Add("Titel", kFtString, 101);
  ds.FieldDefs().Add("wieoft", kFtInteger);
  ds.FieldDefs().Add("Bild", kFtBlob);
}

// Opens `ds` with rows (id, "T<id>", id * 10) for id = 1..count.
inline void FillCheats(TMemoryDataset& ds, int count) {
  DefineCheatFields(ds);
  ds.Open();
  for (int id = 1; id <= count; ++id) {
    ds.AppendRecord({id, "T" + std::to_string(id), id * 10});
  }
  ds.First();
}

// Records the names of the dataset events in the order they fire.
class TEventLog {
 public:
  explicit TEventLog(TDataSet& ds) {
    Hook(ds.BeforeOpen, "BeforeOpen");
    Hook(ds.AfterOpen, "AfterOpen");
    Hook(ds.BeforeClose, "BeforeClose");
    Hook(ds.AfterClose, "AfterClose");
    Hook(ds.BeforeInsert, "BeforeInsert");
    Hook(ds.AfterInsert, "AfterInsert");
    Hook(ds.BeforeEdit, "BeforeEdit");
    Hook(ds.AfterEdit, "AfterEdit");
    Hook(ds.BeforePost, "BeforePost");
    Hook(ds.AfterPost, "AfterPost");
    Hook(ds.BeforeCancel, "BeforeCancel");
    Hook(ds.AfterCancel, "AfterCancel");
    Hook(ds.BeforeDelete, "BeforeDelete");
    Hook(ds.AfterDelete, "AfterDelete");
    Hook(ds.BeforeScroll, "BeforeScroll");
    Hook(ds.AfterScroll, "AfterScroll");
    Hook(ds.BeforeRefresh, "BeforeRefresh");
    Hook(ds.AfterRefresh, "AfterRefresh");
    Hook(ds.OnNewRecord, "OnNewRecord");
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events_);
    return out;
  }

 private:
  void Hook(TDataSet::TDataSetNotifyEvent& event, const char* name) {
    event = [this, name](TDataSet&) { events_.push_back(name); };
  }
  std::vector<std::string> events_;
};

}  // namespace hv::testing
