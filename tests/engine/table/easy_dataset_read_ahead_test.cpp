// Table dataset: rows read in record order are read ahead in blocks of records. What is read
// must always be what the table holds at the moment of the read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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

TEST_F(ReadAheadTest, RowsReadInRecordOrderSeeChangesMadeMeanwhile) {
  TEasyTable& reader = Cheat();
  Fill(reader, "T");
  TEasyTable& writer = Table("cheat");
  writer.Open();
  const int id = reader.FieldByName("ID").Index();
  const int titel = reader.FieldByName("Titel").Index();
  const int wieoft = reader.FieldByName("wieoft").Index();
  std::vector<TETblValue> values;
  for (int i = 0; i < kRows; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Changes to rows ahead of the reader, by another dataset and by the reader itself.
    if (i == 140) SetWieoft(writer, 150, -150);
    if (i == 300) SetWieoft(reader, 310, -310);
    if (i == 450) writer.EmptyTable();
    if (i >= 450) {
      // The row is gone with the table's records, and a read says so.
      EXPECT_THROW(reader.ReadRow(i, id), std::out_of_range);
      EXPECT_THROW(reader.ReadRow(-1, id), std::out_of_range);
      ASSERT_EQ(reader.RecordCount(), 0);
      break;
    }
    // Field by field, as a query reads its inputs, and whole rows, as a view does.
    ASSERT_EQ(reader.ReadRow(i, id).AsInteger(), i + 1);
    ASSERT_EQ(reader.ReadRow(i, titel).ToString(), "T" + std::to_string(i));
    const int expected = i == 149 ? -150 : i == 309 ? -310 : i;
    ASSERT_EQ(reader.ReadRow(i, wieoft).AsInteger(), expected);
    reader.GetRowValues(i, values);
    ASSERT_EQ(values[static_cast<size_t>(wieoft)].AsInteger(), expected);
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
