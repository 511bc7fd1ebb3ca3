// Filter and Filtered on a memory dataset: the text filter decides the visible list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/table/memory_dataset.h"
#include "engine/table/search_parser.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

// The dataset is indexed on Titel, so the unfiltered order is Abe(3), Doom(1), Myst(5), Quake(2),
// Zork(4). Zork's art is NULL.
class MemoryDatasetFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    links_.FieldDefs().Add("ID", kFtInteger, 0, true);
    links_.FieldDefs().Add("Titel", kFtString, 101);
    links_.FieldDefs().Add("art", kFtString, 31);
    links_.FieldDefs().Add("wieoft", kFtInteger);
    links_.SetIndexFieldNames("Titel");
    links_.Open();
    links_.AppendRecord({1, "Doom", "Cheats", 10});
    links_.AppendRecord({2, "Quake", "Cheats2", 20});
    links_.AppendRecord({3, "Abe", "Walkthrough", 30});
    links_.AppendRecord({4, "Zork", nullptr, 40});
    links_.AppendRecord({5, "Myst", "cheats", 50});
  }

  // IDs of the visible records, in order.
  std::vector<int> Visible() {
    // Walks from First to Eof, which moves the dataset's cursor.
    std::vector<int> ids;
    for (links_.First(); !links_.Eof(); links_.Next()) {
      ids.push_back(links_.FieldByName("ID").AsInteger());
    }
    return ids;
  }

  TMemoryDataset links_{"urlman"};
};

TEST_F(MemoryDatasetFilterTest, PrefixRuleShowsCheatsAndCheats2) {
  links_.SetFilter("art = 'Cheats'");
  // Setting the text alone changes nothing until Filtered is on.
  EXPECT_EQ(links_.RecordCount(), 5);  // not Filtered yet
  links_.SetFiltered(true);
  // By default a string comparison matches as a prefix and respects case: Cheats and Cheats2 pass,
  // cheats does not.
  EXPECT_EQ(links_.RecordCount(), 2);
  EXPECT_EQ(Visible(), std::vector<int>({1, 2}));  // in title order
  links_.SetFilterOptions(foNoPartialCompare);
  EXPECT_EQ(Visible(), std::vector<int>({1}));
  links_.SetFilterOptions(foNoPartialCompare | foCaseInsensitive);
  // Ignoring case lets Myst's "cheats" through as well.
  EXPECT_EQ(Visible(), std::vector<int>({1, 5}));
  links_.SetFiltered(false);
  EXPECT_EQ(Visible(), std::vector<int>({3, 1, 5, 2, 4}));
}

TEST_F(MemoryDatasetFilterTest, ChangingTheTextRefiltersAndBlankShowsAll) {
  links_.SetFiltered(true);
  EXPECT_EQ(links_.RecordCount(), 5);  // no text yet
  links_.SetFilter("wieoft >= 30 and not art is null");
  // wieoft >= 30 keeps IDs 3, 4 and 5. Zork's NULL art drops it, and title order gives Abe, Myst.
  EXPECT_EQ(Visible(), std::vector<int>({3, 5}));
  links_.SetFilter("Titel like '%o%'");
  EXPECT_EQ(Visible(), std::vector<int>({1, 4}));
  // Text of only blanks counts as no filter.
  links_.SetFilter("   ");
  EXPECT_EQ(links_.RecordCount(), 5);
}

TEST_F(MemoryDatasetFilterTest, PostedRecordsFollowTheFilter) {
  links_.SetFilter("art = 'Cheats'");
  links_.SetFiltered(true);
  links_.AppendRecord({6, "Hexen", "Cheats3", 60});
  // Cheats3 passes as a prefix match, and Hexen sorts between Doom and Quake.
  EXPECT_EQ(Visible(), std::vector<int>({1, 6, 2}));
  links_.AppendRecord({7, "Heretic", "Walk", 70});
  EXPECT_EQ(links_.RecordCount(), 3);

  // An edit that leaves the filter hides the record.
  ASSERT_TRUE(links_.Locate("ID", 6));
  links_.Edit();
  links_.FieldByName("art").SetAsString("Links");
  links_.Post();
  EXPECT_EQ(Visible(), std::vector<int>({1, 2}));

  // A change made through another dataset on the same table shows at the next call.
  TMemoryDataset other(links_.Table(), "urlman");
  other.Open();
  ASSERT_TRUE(other.Locate("ID", 7));
  other.Edit();
  other.FieldByName("art").SetAsString("Cheats!");
  other.Post();
  EXPECT_EQ(Visible(), std::vector<int>({1, 7, 2}));
}

TEST_F(MemoryDatasetFilterTest, OpensFiltered) {
  links_.Close();
  // A bracketed field name is accepted. IDs 1, 2 and 5 show in title order.
  links_.SetFilter("[ID] <= 2 or ID = 5");
  links_.SetFiltered(true);
  links_.Open();
  EXPECT_EQ(Visible(), std::vector<int>({1, 5, 2}));
}

TEST_F(MemoryDatasetFilterTest, FilterAndMasterConditionBothApply) {
  TMemoryDataset master("master");
  master.FieldDefs().Add("ID", kFtInteger);
  master.Open();
  master.AppendRecord({20});
  TDataSource source;
  source.SetDataSet(&master);
  links_.SetMasterSource(&source);
  links_.SetMasterFields("ID");
  links_.SetDetailFields("wieoft");
  links_.SetFilter("art = 'Cheats'");
  links_.SetFiltered(true);
  // The master row has ID 20, so only records with wieoft 20 qualify. Quake's Cheats2 also passes
  // the filter.
  EXPECT_EQ(Visible(), std::vector<int>({2}));
  links_.SetFilter("art = 'Walk'");
  // Walk matches Abe's Walkthrough, but Abe's wieoft is 30, not 20.
  EXPECT_EQ(links_.RecordCount(), 0);
  // Detaches the source before this local goes out of scope, while the fixture's dataset lives on.
  links_.SetMasterSource(nullptr);
}

TEST_F(MemoryDatasetFilterTest, AnInvalidFilterRaisesUntilMendedOrSwitchedOff) {
  links_.SetFiltered(true);
  try {
    links_.SetFilter("art = 'Cheats");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unterminated string 'Cheats");
  }
  // The broken text stays in force, so counting fails while Filtered is on.
  EXPECT_THROW(links_.RecordCount(), std::runtime_error);
  links_.SetFiltered(false);
  EXPECT_EQ(links_.RecordCount(), 5);

  // With Filtered off, the unknown field is not reported until Filtered is switched on.
  links_.SetFilter("nofield = 1");
  try {
    links_.SetFiltered(true);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Field not found. Table name = 'urlman', Field name = 'nofield' - Native error: "
                 "00077");
  }
  // New valid text clears the error, and Walk matches Walkthrough.
  links_.SetFilter("art = 'Walk'");
  EXPECT_EQ(Visible(), std::vector<int>({3}));

  // Opening with an invalid filter fails and leaves the dataset closed.
  links_.Close();
  links_.SetFilter("wieoft like '1%'");
  // Open applies the filter and fails, so the dataset stays inactive.
  EXPECT_THROW(links_.Open(), std::runtime_error);
  EXPECT_FALSE(links_.Active());
}

}  // namespace
}  // namespace hv
