// Memory datasets as leaves of the relational operator tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "easy_ao_fixture.h"
#include "engine/table/memory_dataset.h"

namespace hv::testing {

// Fixture that owns every memory dataset a test makes, so operator trees built over them can hold
// references to the datasets for the whole test.
class EasyAOTest : public EasyAOHelpers {
 protected:
  // A memory dataset with these columns, rows and index definitions, open.
  TMemoryDataset& MakeTable(const std::string& name, const std::vector<ColumnDef>& columns,
                            const std::vector<std::vector<TETblValue>>& rows,
                            const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
    auto dataset = std::make_unique<TMemoryDataset>(name);
    for (const ColumnDef& c : columns) dataset->FieldDefs().Add(c.name, c.type, c.size);
    for (const auto& [index, fields] : indexes) dataset->IndexDefs().Add(index, fields);
    dataset->Open();
    for (const auto& row : rows) {
      dataset->Append();
      for (size_t i = 0; i < row.size(); ++i) {
        // Values are set by position; a row shorter than the column list leaves the remaining
        // fields as Append left them.
        dataset->Fields(static_cast<int>(i)).SetValue(row[i]);
      }
      dataset->Post();
    }
    // Only the pointer moves into datasets_, so the reference returned below stays valid while the
    // fixture lives.
    datasets_.push_back(std::move(dataset));
    return *datasets_.back();
  }

  // Wraps the dataset's rows in a table leaf named after the dataset; an empty alias leaves the
  // leaf with no alias.
  static std::unique_ptr<TEasyAOTable> Leaf(TMemoryDataset& dataset,
                                            const std::string& alias = {}) {
    return std::make_unique<TEasyAOTable>(
        std::make_unique<TEasyAODataSetRows>(dataset, dataset.Name()), dataset.Name(), alias);
  }

 private:
  std::vector<std::unique_ptr<TMemoryDataset>> datasets_;
};

}  // namespace hv::testing
