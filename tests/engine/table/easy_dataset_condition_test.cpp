// The record condition of the table dataset (the WHERE of a one-table query): without a
// limit it runs over the records in record order, read in blocks past the record page
// cache, and must see exactly what the cache holds (pending writes, moved records); with a
// limit it runs in index order. Also the BLOB values of fetched rows after records moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/table/easy_table.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

class EasyDatasetConditionTest : public testing::EasyTableTest {
 protected:
  static std::string Name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "t%05d", i);
    return buf;
  }
};

TEST_F(EasyDatasetConditionTest, ConditionSeesCurrentRecordsOverSeveralBlocks) {
  TEasyTable& t = Cheat();
  // More records than one read block, so the scan crosses block ends.
  constexpr int kCount = 2600;
  std::map<std::string, int> model;  // Titel -> wieoft
  for (int i = 0; i < kCount; ++i) {
    Add(t, Name(i), i % 7);
    model[Name(i)] = i % 7;
  }
  // Changes still pending in the write-behind log, and deletes that move the last record.
  t.SetIndexName("@Titel");
  for (int i : {5, 1100, 2047, 2599}) {
    ASSERT_TRUE(t.Locate("Titel", Name(i)));
    t.Edit();
    t.FieldByName("wieoft").SetAsInteger(6);
    t.FieldByName("Text").SetAsString("body " + Name(i));
    t.Post();
    model[Name(i)] = 6;
  }
  for (int i : {0, 1024, 2000}) {
    ASSERT_TRUE(t.Locate("Titel", Name(i)));
    t.Delete();
    model.erase(Name(i));
  }
  const int wieoft = t.FieldByName("wieoft").Index();
  t.SetRecordCondition(
      [&t, wieoft](int32_t phys) { return t.ReadStoredValue(phys, wieoft).AsInteger() >= 5; });
  std::vector<std::string> want;
  for (const auto& [titel, w] : model)
    if (w >= 5) want.push_back(titel);
  t.Refresh();
  EXPECT_EQ(Titles(t), want);

  // With a limit: the first rows in index order.
  t.SetSkipLimit(2, 5);
  t.Refresh();
  EXPECT_EQ(Titles(t), std::vector<std::string>(want.begin() + 2, want.begin() + 7));
  t.SetSkipLimit(0, -1);

  // A range on the wieoft index: only records in it are tested.
  t.SetIndexName("@wieoft");
  TETblValue four, five;
  four.SetInteger(4);
  five.SetInteger(5);
  t.SetRange({four}, {five});
  std::vector<std::string> got = Titles(t);
  std::sort(got.begin(), got.end());
  std::vector<std::string> fives;
  for (const auto& [titel, w] : model)
    if (w == 5) fives.push_back(titel);
  EXPECT_EQ(got, fives);

  // BLOB values of fetched rows belong to their own record, also after records moved.
  t.CancelRange();
  t.SetRecordCondition({});
  t.SetIndexName("@Titel");
  ASSERT_EQ(t.RecordCount(), static_cast<int>(model.size()));
  std::vector<TETblValue> values;
  const int text = t.FieldByName("Text").Index();
  const int titel = t.FieldByName("Titel").Index();
  int bodies = 0;
  for (int i = 0; i < t.RecordCount(); ++i) {
    t.GetRowValues(i, values);
    if (values[static_cast<size_t>(text)].IsNull()) continue;
    EXPECT_EQ(values[static_cast<size_t>(text)].ToString(),
              "body " + values[static_cast<size_t>(titel)].ToString());
    ++bodies;
  }
  EXPECT_EQ(bodies, 4);
}

}  // namespace
}  // namespace hv
