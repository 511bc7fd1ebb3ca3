// What the query dataset hands to the table dataset: the distinct field list (one row per
// combination, through an index), and a Filter that fails at Open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table/easy_table.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

using Strings = std::vector<std::string>;

class EasyDatasetQueryExtrasTest : public testing::EasyTableTest {
 protected:
  TEasyTable& Filled() {
    TEasyTable& t = Cheat();
    Add(t, "Zelda", 3, "Tipps");
    Add(t, "Asterix", 1, "Cheats");
    Add(t, "Mario", 2, "Tipps");
    Add(t, "Banjo", 2, "Cheats");
    Add(t, "Doom", 2, "cheats");
    t.Close();
    return t;
  }
};

TEST_F(EasyDatasetQueryExtrasTest, DistinctListShowsTheFirstRowOfEachCombination) {
  TEasyTable& t = Filled();
  const struct {
    const char* index;  // order
    const char* distinct;
    int32_t skip;
    int32_t limit;
    Strings titles;
  } cases[] = {
      // Letter case counts ("Cheats" and "cheats" differ).
      {"", "art", 0, -1, {"Zelda", "Asterix", "Doom"}},
      {"@Titel", "art", 0, -1, {"Asterix", "Doom", "Mario"}},
      {"@Titel", "wieoft", 0, -1, {"Asterix", "Banjo", "Zelda"}},
      // No index on both: a temporary one is made.
      {"@Titel", "art;wieoft", 0, -1, {"Asterix", "Banjo", "Doom", "Mario", "Zelda"}},
      // Skip count and limit count the distinct rows.
      {"@Titel", "art", 1, 1, {"Doom"}},
      {"@Titel", "", 0, -1, {"Asterix", "Banjo", "Doom", "Mario", "Zelda"}},
  };
  for (const auto& c : cases) {
    t.SetIndexName(c.index);
    t.SetDistinctFields(c.distinct);
    t.SetSkipLimit(c.skip, c.limit);
    t.Open();
    EXPECT_EQ(Titles(t), c.titles) << c.index << " / " << c.distinct;
    t.Close();
  }
}

TEST_F(EasyDatasetQueryExtrasTest, DistinctListWithoutAnIndexRaises32) {
  TEasyTable& t = Filled();
  for (const char* fields : {"Text", "nosuch"}) {
    t.SetDistinctFields(fields);
    try {
      t.Open();
      ADD_FAILURE() << fields << " opened";
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), 32);
      EXPECT_EQ(std::string(e.what()).rfind("Distinct index not created. FTableName = 'cheat', "
                                            "FDistinctFields = '" +
                                                std::string(fields) + "'.",
                                            0),
                0u)
          << e.what();
    }
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(EasyDatasetQueryExtrasTest, FilterThatDoesNotParseFailsTheOpen) {
  TEasyTable& t = Filled();
  t.SetFilter("wieoft > ");
  t.SetFiltered(true);
  EXPECT_THROW(t.Open(), std::exception);
  EXPECT_FALSE(t.Active());
  t.SetFilter("nosuch = 1");
  EXPECT_THROW(t.Open(), std::exception);
  t.SetFilter("wieoft > 1");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4);
}

}  // namespace
}  // namespace hv
