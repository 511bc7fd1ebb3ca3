// Table dataset: rows read in record order are read ahead in blocks of records. What is read
// must always be what the table holds at the moment of the read.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "easy_table_fixture.h"

namespace hv::testing {
namespace {

constexpr int kRows = 600;  // several blocks

class ReadAheadTest : public EasyTableTest {
 protected:
  static void Fill(TDataSet& t, const std::string& prefix) {
    for (int i = 0; i < kRows; ++i) Add(t, prefix + std::to_string(i), i);
  }
};

void SetWieoft(TEasyTable& t, int id, int wieoft) {
  ASSERT_TRUE(t.Locate("ID", id));
  t.Edit();
  t.FieldByName("wieoft").SetAsInteger(wieoft);
  t.Post();
}

// Every row in turn (read ahead in blocks), and every third row (read one by one as rows
// with gaps in rising record order are).
class ReadAheadStepTest : public ReadAheadTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReadAheadStepTest, RowsReadInRecordOrderSeeChangesMadeMeanwhile) {
  const int step = GetParam();
  TEasyTable& reader = Cheat();
  Fill(reader, "T");
  TEasyTable& writer = Table("cheat");
  writer.Open();
  const int id = reader.FieldByName("ID").Index();
  const int titel = reader.FieldByName("Titel").Index();
  const int wieoft = reader.FieldByName("wieoft").Index();
  std::vector<TETblValue> values;
  bool changed_by_writer = false;
  bool changed_by_reader = false;
  for (int i = 0; i < kRows; i += step) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Changes to rows ahead of the reader, by another dataset and by the reader itself.
    if (i >= 140 && !changed_by_writer) {
      SetWieoft(writer, 151, -151);
      changed_by_writer = true;
    }
    if (i >= 300 && !changed_by_reader) {
      SetWieoft(reader, 313, -313);
      changed_by_reader = true;
    }
    if (i >= 450) {
      writer.EmptyTable();
      // The row is gone with the table's records, and a read says so.
      EXPECT_THROW(reader.ReadRow(i, id), std::out_of_range);
      EXPECT_THROW(reader.ReadRow(-1, id), std::out_of_range);
      ASSERT_EQ(reader.RecordCount(), 0);
      break;
    }
    // Field by field, as a query reads its inputs, and whole rows, as a view does.
    ASSERT_EQ(reader.ReadRow(i, id).AsInteger(), i + 1);
    ASSERT_EQ(reader.ReadRow(i, titel).ToString(), "T" + std::to_string(i));
    const int expected = i == 150 ? -151 : i == 312 ? -313 : i;
    ASSERT_EQ(reader.ReadRow(i, wieoft).AsInteger(), expected);
    reader.GetRowValues(i, values);
    ASSERT_EQ(values[static_cast<size_t>(wieoft)].AsInteger(), expected);
    ASSERT_EQ(values[static_cast<size_t>(id)].AsInteger(), i + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadAheadStepTest, ::testing::Values(1, 3));

// Rows in an order of their own (a sorted index) whose records the record page cache does not
// hold are read one record at a time. The cache is kept small here, so most are not held.
TEST_F(ReadAheadTest, RowsReadInIndexOrderSeeChangesMadeMeanwhile) {
  TEasyTable& reader = Table("cheat");
  DefineCheat(reader);
  reader.SetAutoIndexes(true);
  reader.SetCacheEnabled(false);
  reader.CreateTable();
  reader.Open();
  // Titles whose order scatters the records: row r holds the record of the r-th key.
  std::vector<std::pair<std::string, int>> keys;
  for (int i = 0; i < kRows; ++i) {
    const std::string key = std::to_string(1000 + i * 337 % kRows);
    Add(reader, key, i);
    keys.emplace_back(key, i);
  }
  std::sort(keys.begin(), keys.end());
  reader.SetIndexFieldNames("Titel");
  TEasyTable& writer = Table("cheat");
  writer.Open();
  const int id = reader.FieldByName("ID").Index();
  const int wieoft = reader.FieldByName("wieoft").Index();
  std::vector<int> expected(kRows);
  for (int i = 0; i < kRows; ++i) expected[static_cast<size_t>(i)] = i;
  std::vector<TETblValue> values;
  for (int r = 0; r < kRows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    // Changes to records of rows ahead, by another dataset and by the reader itself.
    if (r % 97 == 5) {
      const int record = keys[static_cast<size_t>(r + 40) % kRows].second;
      SetWieoft(r % 2 ? writer : reader, record + 1, -record);
      expected[static_cast<size_t>(record)] = -record;
    }
    const int record = keys[static_cast<size_t>(r)].second;
    ASSERT_EQ(reader.ReadRow(r, id).AsInteger(), record + 1);
    ASSERT_EQ(reader.ReadRow(r, wieoft).AsInteger(), expected[static_cast<size_t>(record)]);
    reader.GetRowValues(r, values);
    ASSERT_EQ(values[static_cast<size_t>(id)].AsInteger(), record + 1);
    ASSERT_EQ(values[static_cast<size_t>(wieoft)].AsInteger(),
              expected[static_cast<size_t>(record)]);
  }
}

// One vector of values refilled row after row keeps its values' buffers: each row must read
// as it does on its own, whatever the row before held (longer, shorter, NULL, inline-short or
// larger than the room kept).
TEST_F(ReadAheadTest, RowValuesRefilledRowByRowReadAsFreshOnes) {
  TEasyTable& t = Cheat();
  const struct {
    std::string titel;
    std::string text;
  } rows[] = {
      {"A title of more than sixteen bytes", std::string(3000, 'a')},
      {"", ""},
      {"short", "x"},
      {"Another title that is long enough", std::string(100000, 'b')},
      {"b", ""},
      {"The last title, on the heap again", "ten bytes!"},
      {"", std::string(40, 'c')},
  };
  for (const auto& r : rows) {
    t.Append();
    if (!r.titel.empty()) t.FieldByName("Titel").SetAsString(r.titel);
    if (!r.text.empty()) t.FieldByName("Text").SetAsString(r.text);
    t.FieldByName("wieoft").SetAsInteger(static_cast<int>(r.text.size()));
    t.Post();
  }
  const int n = static_cast<int>(std::size(rows));
  std::vector<int> order;
  for (int i = 0; i < n; ++i) order.push_back(i);       // in record order
  for (int i = n - 1; i >= 0; --i) order.push_back(i);  // and backwards
  for (int i = 0; i < n; i += 2) order.push_back(i);    // and with gaps
  std::vector<TETblValue> values;
  for (const int i : order) {
    SCOPED_TRACE("row " + std::to_string(i));
    t.GetRowValues(i, values);
    ASSERT_EQ(values.size(), static_cast<size_t>(t.FieldCount()));
    for (int f = 0; f < t.FieldCount(); ++f) {
      const TETblValue fresh = t.ReadRow(i, f);
      const TETblValue& v = values[static_cast<size_t>(f)];
      EXPECT_EQ(v.Type(), fresh.Type()) << f;
      EXPECT_EQ(v.IsNull(), fresh.IsNull()) << f;
      EXPECT_EQ(v.ToString(), fresh.ToString()) << f;
      EXPECT_EQ(v.Size(), fresh.Size()) << f;
    }
    EXPECT_EQ(values[static_cast<size_t>(t.FieldByName("Text").Index())].ToString(),
              rows[static_cast<size_t>(i)].text);
  }
}

TEST_F(ReadAheadTest, ADatasetOpenedOnAnotherTableReadsThatTable) {
  // Two tables filled alike: their change counters run alike too.
  TEasyTable& a = Cheat("a");
  Fill(a, "A");
  a.Close();
  TEasyTable& b = Cheat("b");
  Fill(b, "B");
  b.Close();
  TEasyTable& t = Table("a");
  t.Open();
  const int titel = t.FieldByName("Titel").Index();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(t.ReadRow(i, titel).ToString(), "A" + std::to_string(i));
  t.Close();
  t.SetTableName("b");
  t.Open();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(t.ReadRow(i, titel).ToString(), "B" + std::to_string(i));
}

}  // namespace
}  // namespace hv::testing
