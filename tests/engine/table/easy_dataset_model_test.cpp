// Table dataset: the Filter language on a table, and two datasets on one table (one
// filtered, one ordered by Titel) driven through random changes and checked against a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "easy_table_fixture.h"

namespace hv::testing {
namespace {

TEST_F(EasyTableTest, FilterTextSelectsTheVisibleRecords) {
  TEasyTable& t = Cheat();
  Add(t, "Doom", 5, "Cheats");
  Add(t, "Myst", 1, "Cheats2");
  Add(t, "Axe", 9, "Tips");
  Add(t, "Blood", 3, "cheats");
  Add(t, "", 2, "Tips");  // NULL title
  struct Case {
    const char* filter;
    uint32_t options;
    std::vector<std::string> titles;  // in ID order
  };
  // Titles are listed in ID order, with IDs 1 to 5 in the order added. The default prefix compare
  // lets 'Cheats' also take "Cheats2". Case-insensitive compare adds "cheats" as well. "Titel <>
  // ''" leaves out the NULL title.
  const std::vector<Case> cases = {
      {"art = 'Cheats'", 0, {"Doom", "Myst"}},  // prefix comparison by default
      {"art = 'Cheats'", foNoPartialCompare, {"Doom"}},
      {"art = 'cheats'", foCaseInsensitive, {"Doom", "Myst", "Blood"}},
      {"wieoft > 2 and not (art = 'Tips')", 0, {"Doom", "Blood"}},
      {"[wieoft] <= 2 or Titel = 'Axe'", 0, {"Myst", "Axe", ""}},
      {"Titel is null", 0, {""}},
      {"Titel <> ''", 0, {"Doom", "Myst", "Axe", "Blood"}},
      {"Titel like '%o%'", 0, {"Doom", "Blood"}},
      {"ID >= 4", 0, {"Blood", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Filtering is switched off before the text and options change, and switching it back on
    // applies the new filter.
    t.SetFiltered(false);
    t.SetFilter(c.filter);
    t.SetFilterOptions(c.options);
    t.SetFiltered(true);
    EXPECT_EQ(Titles(t), c.titles);
  }
  // A syntax error throws std::runtime_error and an unknown field throws ETblException. The last
  // valid filter, "ID >= 4", stays set.
  EXPECT_THROW(t.SetFilter("wieoft >"), std::runtime_error);
  EXPECT_THROW(t.SetFilter("nosuch = 1"), ETblException);
  // Filtering is still on, so the new text takes effect at once, with the options (0) left from
  // the last case.
  t.SetFilter("wieoft = 1");
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Myst"}));
  // A record posted that leaves the filter leaves the list.
  t.First();
  t.Edit();
  t.FieldByName("wieoft").SetAsInteger(4);
  t.Post();
  // Myst was the only visible record and now has wieoft 4, so nothing is visible.
  EXPECT_EQ(t.RecordCount(), 0);

  // Find first / next with the filter while not filtered: exact comparisons.
  t.SetFiltered(false);
  t.SetFilter("art = 'Tips'");
  ASSERT_TRUE(t.FindFirst());
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Axe");
  ASSERT_TRUE(t.FindNext());
  EXPECT_TRUE(t.FieldByName("Titel").IsNull());
  EXPECT_FALSE(t.FindNext());
  ASSERT_TRUE(t.FindPrior());
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Axe");
  t.SetFilter("art = 'Cheats'");
  ASSERT_TRUE(t.FindLast());
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Doom");  // Cheats2 is not an exact match
  // A trailing * turns the exact match into a prefix match, so the last record found is Myst,
  // whose art is "Cheats2".
  t.SetFilter("art = 'Cheats*'");
  ASSERT_TRUE(t.FindLast());
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Myst");
}

// The model: RecordID -> (Titel, art, wieoft).
struct ModelRow {
  std::string titel;
  std::string art;
  int wieoft;
};

TEST_F(EasyTableTest, TwoDatasetsOnOneTableFollowRandomChanges) {
  TEasyTable& byTitel = Cheat();
  // Both datasets are opened on table "cheat": one is ordered by the Titel index, and the other is
  // filtered and stays in record-ID order.
  byTitel.SetIndexFieldNames("Titel");
  TEasyTable& filtered = Table("cheat");
  filtered.SetFilter("art = 'Cheats' and wieoft >= 3");
  filtered.SetFiltered(true);
  filtered.Open();
  std::map<int, ModelRow> model;
  // The fixed seed makes every run perform the same sequence of changes.
  std::mt19937 random(20261212);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> arts = {"Cheats", "Cheats2", "Tips", "Walk"};

  auto check = [&](int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Ordered by Titel (ties by ID in the index? not guaranteed: compare as multisets per key).
    std::vector<std::pair<std::string, int>> expect_titel;
    std::vector<int> expect_filtered;
    for (const auto& [id, row] : model) {
      expect_titel.emplace_back(row.titel, id);
      // The expected rows use a prefix test because the filter's 'Cheats' uses the default prefix
      // compare and so also takes "Cheats2".
      if (row.art.rfind("Cheats", 0) == 0 && row.wieoft >= 3) expect_filtered.push_back(id);
    }
    ASSERT_EQ(byTitel.RecordCount(), static_cast<int>(model.size()));
    std::vector<std::pair<std::string, int>> got_titel;
    for (int i = 0; i < byTitel.RecordCount(); ++i) {
      // The columns are read by position: 0 is ID, 1 is Titel, 2 is art and 3 is wieoft.
      got_titel.emplace_back(byTitel.ReadRow(i, 1).ToString(), byTitel.ReadRow(i, 0).AsInteger());
      ASSERT_EQ(model.count(got_titel.back().second), 1u)
          << "row " << i << " ID " << got_titel.back().second;
      const ModelRow& row = model.at(got_titel.back().second);
      ASSERT_EQ(byTitel.ReadRow(i, 3).AsInteger(), row.wieoft);
      ASSERT_EQ(byTitel.ReadRow(i, 2).ToString(), row.art);
    }
    // Titles must not decrease by AnsiCompareStr, but ties may come in any ID order, so the pairs
    // are then compared sorted.
    for (size_t i = 1; i < got_titel.size(); ++i) {
      ASSERT_LE(AnsiCompareStr(got_titel[i - 1].first, got_titel[i].first), 0) << i;
    }
    std::sort(got_titel.begin(), got_titel.end());
    std::sort(expect_titel.begin(), expect_titel.end());
    ASSERT_EQ(got_titel, expect_titel);
    std::vector<int> got_filtered;
    for (int i = 0; i < filtered.RecordCount(); ++i)
      got_filtered.push_back(filtered.ReadRow(i, 0).AsInteger());
    ASSERT_EQ(got_filtered, expect_filtered);  // record-ID order
  };

  for (int step = 0; step < 300; ++step) {
    // Each change goes through a randomly chosen dataset, so the other one must pick it up from
    // the shared table.
    TEasyTable& ds = pick(2) == 0 ? byTitel : filtered;
    const int action = pick(10);
    SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action) +
                 (&ds == &byTitel ? " byTitel" : " filtered"));
    // An empty dataset can only append. Titles from 40 values produce duplicate keys in the Titel
    // order.
    if (action < 4 || ds.RecordCount() == 0) {
      ModelRow row{"T" + std::to_string(pick(40)), arts[static_cast<size_t>(pick(4))], pick(6)};
      ds.Append();
      ds.FieldByName("Titel").SetAsString(row.titel);
      ds.FieldByName("art").SetAsString(row.art);
      ds.FieldByName("wieoft").SetAsInteger(row.wieoft);
      ds.Post();
      // The new record is the table's last ID (it may have left the filtered list).
      const int id = ds.DataManager()->Header().LastAutoInc;
      // Locate fails when the new record does not pass the filter.
      if (ds.Locate("ID", id)) {
        ASSERT_EQ(ds.FieldByName("Titel").AsString(), row.titel);
      }
      ASSERT_EQ(model.count(id), 0u);
      model[id] = row;
    } else if (action < 8) {
      // RecNo counts from 1, so pick covers every row.
      ds.SetRecNo(1 + pick(ds.RecordCount()));
      const int id = ds.FieldByName("ID").AsInteger();
      ds.Edit();
      ASSERT_EQ(model.count(id), 1u) << "edit of unknown ID " << id;
      ModelRow& row = model.at(id);
      if (pick(2) == 0) {
        row.titel = "T" + std::to_string(pick(40));
        ds.FieldByName("Titel").SetAsString(row.titel);
      }
      if (pick(2) == 0) {
        row.art = arts[static_cast<size_t>(pick(4))];
        ds.FieldByName("art").SetAsString(row.art);
      }
      row.wieoft = pick(6);
      ds.FieldByName("wieoft").SetAsInteger(row.wieoft);
      ds.Post();
      ASSERT_EQ(ds.FieldByName("ID").AsInteger() == id,
                ds.RecordCount() > 0 && ds.Locate("ID", id));
    } else {
      const int n = ds.RecordCount();
      const int pos = pick(n);
      ds.SetRecNo(pos + 1);
      const int id = ds.FieldByName("ID").AsInteger();
      ds.Delete();
      model.erase(id);
      ASSERT_EQ(ds.RecordCount(), n - 1);
      if (n > 1) {
        // After a delete the cursor moves to the following row, or to the new last row. For
        // example, with n = 5 and pos = 4, RecNo becomes 4.
        ASSERT_EQ(ds.RecNo(), std::min(pos, n - 2) + 1);
      }
    }
    check(step);
    // The loop stops at the first fatal failure so that later steps do not pile up follow-on
    // failures.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Everything survives closing and reopening.
  byTitel.Close();
  filtered.Close();
  byTitel.Open();
  filtered.Open();
  check(-1);
}

}  // namespace
}  // namespace hv::testing
