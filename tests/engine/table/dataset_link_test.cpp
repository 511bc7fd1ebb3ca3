// Data sources and links, DisableControls batching, master-detail over two memory
// datasets, view read access, and two datasets sharing one table.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/table/dataset.h"
#include "engine/table/memory_dataset.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/dataset_test_util.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

using testing::FillCheats;
using S = TDataSetState;

// Counts every notification a link receives.
class TCountingLink : public TDataLink {
 public:
  // One counter per overridden notification. Reset zeroes them all, and Total leaves out update
  // and browse, so the batching test can check those two apart from the others.
  int active = 0, scrolled = 0, changed = 0, record = 0, state = 0, update = 0, browse = 0;
  int last_distance = 0;
  TField* last_field = nullptr;
  void ActiveChanged() override { ++active; }
  // Keeps the distance of the latest scroll. From record 3 of 5, Last reports 2.
  void DataSetScrolled(int distance) override {
    ++scrolled;
    last_distance = distance;
  }
  void DataSetChanged() override { ++changed; }
  void RecordChanged(TField* field) override {
    ++record;
    last_field = field;
  }
  void StateChanged() override { ++state; }
  void UpdateData() override { ++update; }
  void CheckBrowseMode() override { ++browse; }
  void Reset() {
    active = scrolled = changed = record = state = update = browse = 0;
    last_distance = 0;
    last_field = nullptr;
  }
  int Total() const { return active + scrolled + changed + record + state; }
};

class DatasetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinLocale(); }
};

// The link is attached before the dataset has fields or rows, so it is inactive until FillCheats
// opens the data. The counters are then reset, so only the steps below are counted.
TEST_F(DatasetLinkTest, LinksHearScrollStateAndChanges) {
  TMemoryDataset ds;
  TDataSource source(&ds);
  TCountingLink link;
  link.SetDataSource(&source);
  EXPECT_FALSE(link.Active());
  FillCheats(ds, 5);
  EXPECT_TRUE(link.Active());
  EXPECT_GE(link.active, 1);
  link.Reset();

  ds.Next();
  ds.Next();
  EXPECT_EQ(link.scrolled, 2);
  // Each Next moves one record, so the distance is 1. Last then goes from record 3 to record 5,
  // which reports 2.
  EXPECT_EQ(link.last_distance, 1);
  ds.Last();
  EXPECT_EQ(link.last_distance, 2);
  ds.Next();  // cannot move: no scroll notice
  // The count is still the two Next calls plus Last: the blocked Next sent nothing.
  EXPECT_EQ(link.scrolled, 3);

  ds.Edit();
  EXPECT_EQ(link.state, 1);
  // The field-change notice carries the field that was set, and the check below compares it by
  // address.
  ds.FieldByName("Titel").SetAsString("x");
  EXPECT_EQ(link.record, 1);
  EXPECT_EQ(link.last_field, &ds.FieldByName("Titel"));
  // Post may send more than one changed notice, so the count is saved first and compared
  // relatively.
  int changed = link.changed;
  ds.Post();
  EXPECT_EQ(link.state, 2);
  EXPECT_EQ(link.update, 1);
  EXPECT_GT(link.changed, changed);

  int data_changes = 0, state_changes = 0;
  // The source's own callbacks are attached only now, so they count only what Delete and Close
  // cause.
  source.OnDataChange = [&](TDataSource&, TField*) { ++data_changes; };
  source.OnStateChange = [&](TDataSource&) { ++state_changes; };
  ds.Delete();
  EXPECT_GE(data_changes, 1);
  ds.Close();
  EXPECT_GE(state_changes, 1);
  EXPECT_FALSE(link.Active());

  // A disabled source passes nothing on.
  ds.Open();
  // Even with the dataset open again, a disabled source leaves the link inactive and hears no
  // scroll.
  source.SetEnabled(false);
  int before = link.scrolled;
  ds.Next();
  EXPECT_EQ(link.scrolled, before);
  EXPECT_FALSE(link.Active());
}

// DisableControls nests. Two calls need two EnableControls before anything reaches the link.
TEST_F(DatasetLinkTest, DisableControlsBatchesNotifications) {
  TMemoryDataset ds;
  FillCheats(ds, 50);
  TDataSource source(&ds);
  TCountingLink link;
  link.SetDataSource(&source);
  ds.DisableControls();
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ds.Edit();
    ds.FieldByName("wieoft").SetAsInteger(1);
    ds.Post();
  }
  // This first EnableControls only brings the nesting back to one, so no counted notice arrives.
  ds.EnableControls();
  EXPECT_EQ(link.Total(), 0);
  EXPECT_EQ(link.update, 50);  // pending edits are always collected
  // The second call ends the batch. All 50 edits reach the link as one DataSetChanged, and nothing
  // else is counted.
  ds.EnableControls();
  EXPECT_EQ(link.changed, 1);
  EXPECT_EQ(link.Total(), 1);
  EXPECT_FALSE(ds.ControlsDisabled());
  // A close and open while disabled becomes one activation notice.
  ds.DisableControls();
  // The link has seen no activation since it was attached. Close and Open inside one disabled span
  // end as a single active notice, and changed stays at the 1 from before.
  ds.Close();
  ds.Open();
  ds.EnableControls();
  EXPECT_EQ(link.active, 1);
  EXPECT_EQ(link.changed, 1);
  ds.EnableControls();  // unbalanced: ignored
}

// The dataset dies first while source and link still refer to it. The source drops its pointer and
// the link goes inactive. Then the source dies before the link, and the link forgets it.
TEST_F(DatasetLinkTest, ObjectsMayDieInAnyOrder) {
  auto link = std::make_unique<TCountingLink>();
  auto source = std::make_unique<TDataSource>();
  {
    TMemoryDataset ds;
    source->SetDataSet(&ds);
    link->SetDataSource(source.get());
    FillCheats(ds, 1);
  }
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link->Active());
  source.reset();
  EXPECT_EQ(link->DataSource(), nullptr);
  link.reset();
}

// A catalogue master (ID) and an attachment detail (ID, note).
struct MasterDetail {
  // The master and the detail carry different component names, "cheat" and "lager".
  TMemoryDataset master{"cheat"};
  TMemoryDataset detail{"lager"};
  // Members are initialised in declaration order, so master already exists when the source takes
  // its address.
  TDataSource master_source{&master};

  // The detail rows go in with keys out of order and before any link, so all four are stored. The
  // ID index and master field are set before the master source, so the filter applies from the
  // first link onwards.
  MasterDetail() {
    FillCheats(master, 3);
    detail.FieldDefs().Add("ID", kFtInteger);
    detail.FieldDefs().Add("note", kFtMemo);
    detail.Open();
    for (auto [id, note] :
         std::vector<std::pair<int, const char*>>{{1, "a1"}, {2, "b1"}, {1, "a2"}, {3, "c1"}}) {
      detail.AppendRecord({id, note});
    }
    detail.SetIndexFieldNames("ID");
    detail.SetMasterFields("ID");
    detail.SetMasterSource(&master_source);
  }
  // Reads column 1 (note) of each visible detail row by position through ReadRow, so the detail
  // cursor does not move.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (int i = 0; i < detail.RecordCount(); ++i) notes.push_back(detail.ReadRow(i, 1).ToString());
    return notes;
  }
};

using Notes = std::vector<std::string>;

TEST_F(DatasetLinkTest, DetailFollowsMaster) {
  MasterDetail md;
  EXPECT_TRUE(md.detail.MasterLinkActive());
  // The master starts on ID 1. Rows with equal keys keep insertion order, so a1 comes before a2.
  EXPECT_EQ(md.Notes(), (Notes{"a1", "a2"}));
  md.master.Next();
  EXPECT_EQ(md.Notes(), (Notes{"b1"}));
  EXPECT_EQ(md.detail.FieldByName("note").AsString(), "b1");
  // Locate moves the master to ID 3 without Next, and the detail follows that move too.
  md.master.Locate("ID", 3);
  EXPECT_EQ(md.Notes(), (Notes{"c1"}));
  // While controls are disabled the detail still follows.
  md.master.DisableControls();
  md.master.First();
  EXPECT_EQ(md.Notes(), (Notes{"a1", "a2"}));
  md.master.EnableControls();
  // The master closes: the detail shows everything.
  md.master.Close();
  EXPECT_EQ(md.detail.RecordCount(), 4);
  md.master.Open();
  // After reopening, the master is back on its first record, ID 1.
  EXPECT_EQ(md.Notes(), (Notes{"a1", "a2"}));
  // An empty master shows the rows whose key is NULL.
  md.detail.Append();
  md.detail.FieldByName("ID").Clear();
  md.detail.FieldByName("note").SetAsString("orphan");
  md.detail.Post();
  // EmptyTable leaves the master without a current key, which the detail treats as NULL.
  md.master.EmptyTable();
  EXPECT_EQ(md.Notes(), (Notes{"orphan"}));
  // Circular links are refused.
  TDataSource detail_source(&md.detail);
  // Making the master a detail of its own detail is refused with native error 1056.
  try {
    md.master.SetMasterSource(&detail_source);
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1056);
  }
  // A source on the master itself is also refused.
  TDataSource self(&md.master);
  EXPECT_THROW(md.master.SetMasterSource(&self), ETblException);
}

TEST_F(DatasetLinkTest, NewDetailRowsTakeMasterKeyAndEditStartsRow) {
  MasterDetail md;
  // FillCheats numbers IDs from 1, so one Next lands on ID 2.
  md.master.Next();  // ID 2
  md.detail.Append();
  // Append on the detail fills the link field from the current master key.
  EXPECT_EQ(md.detail.FieldByName("ID").AsInteger(), 2);
  md.detail.FieldByName("note").SetAsString("b2");
  md.detail.Post();
  EXPECT_EQ(md.Notes(), (Notes{"b1", "b2"}));
  // A master without detail rows: Edit on the detail starts a row for it.
  md.master.Append();
  // Setting the key on an unposted master row already refilters the detail, and no detail row has
  // ID 9.
  md.master.FieldByName("ID").SetAsInteger(9);  // the detail follows the new key
  EXPECT_EQ(md.detail.RecordCount(), 0);
  // Edit on an empty detail turns into an insert, as it does on an empty dataset, and it takes the
  // master key 9.
  md.detail.Edit();
  EXPECT_EQ(md.detail.State(), S::dsInsert);
  EXPECT_EQ(md.detail.FieldByName("ID").AsInteger(), 9);
  md.detail.FieldByName("note").SetAsString("new");
  md.master.Post();  // posts the detail first
  EXPECT_EQ(md.detail.State(), S::dsBrowse);
  EXPECT_EQ(md.Notes(), (Notes{"new"}));
}

TEST_F(DatasetLinkTest, PendingDetailChangesPostedBeforeMasterMovesOrCancels) {
  MasterDetail md;
  std::vector<std::string> order;
  // The hooks append to one vector, so the test sees how detail posts and master actions
  // interleave.
  md.detail.AfterPost = [&](TDataSet&) { order.push_back("detail post"); };
  md.master.BeforeScroll = [&](TDataSet&) { order.push_back("master scroll"); };
  md.master.BeforeCancel = [&](TDataSet&) { order.push_back("master cancel"); };

  md.detail.Edit();
  // The detail is left modified and unposted before the master moves.
  md.detail.FieldByName("note").SetAsString("a1 changed");
  md.master.Next();
  // The detail's pending change is posted before the master's BeforeScroll fires.
  EXPECT_EQ(order, (std::vector<std::string>{"detail post", "master scroll"}));
  md.master.First();
  // Back on ID 1, the posted note is present, still ahead of a2.
  EXPECT_EQ(md.Notes(), (Notes{"a1 changed", "a2"}));

  // Master edit, detail edit, master cancel: the detail's change is kept.
  order.clear();
  md.master.Edit();
  md.detail.Edit();
  md.detail.FieldByName("note").SetAsString("kept");
  md.master.Cancel();
  // The master's Cancel first posts the detail, so the detail's edit survives, while the master's
  // own edit is cancelled.
  EXPECT_EQ(order, (std::vector<std::string>{"detail post", "master cancel"}));
  EXPECT_EQ(md.detail.FieldByName("note").AsString(), "kept");
  // An unchanged detail edit is dropped, not posted.
  order.clear();
  md.detail.Edit();
  md.master.Next();
  EXPECT_EQ(order, (std::vector<std::string>{"master scroll"}));
  EXPECT_EQ(md.detail.State(), S::dsBrowse);
}

// A thousand rows with the cursor on record 500. The scroll counter and the link are reset after
// positioning, so only the reads below are counted.
TEST_F(DatasetLinkTest, ViewReadAccessDoesNotMoveCursor) {
  TMemoryDataset ds;
  FillCheats(ds, 1000);
  TDataSource source(&ds);
  TCountingLink link;
  link.SetDataSource(&source);
  int scrolls = 0;
  ds.BeforeScroll = ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  ds.SetRecNo(500);
  scrolls = 0;
  link.Reset();
  std::vector<TETblValue> row;
  int64_t sum = 0;
  for (int pos = 0; pos < ds.RecordCount(); ++pos) {
    // The same vector is refilled for each row. Its four values are the cheat fields, with the ID
    // in column 0.
    ds.GetRowValues(pos, row);
    ASSERT_EQ(row.size(), 4u);
    sum += row[0].AsInteger();
    // FillCheats titles each row "T" followed by its ID, so position pos holds T(pos+1).
    EXPECT_EQ(ds.ReadRow(pos, 1).ToString(), "T" + std::to_string(pos + 1));
  }
  // The IDs are 1 to 1000, so they sum to 1000 * 1001 / 2 = 500500.
  EXPECT_EQ(sum, 1000 * 1001 / 2);
  EXPECT_EQ(ds.RecNo(), 500);
  // CurrentPosition is zero-based, so record 500 is position 499.
  EXPECT_EQ(ds.CurrentPosition(), 499);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(link.Total(), 0);
  // In edit state the view reads stored values and the edit buffer stays.
  ds.Edit();
  ds.FieldByName("Titel").SetAsString("editing");
  // ReadRow returns the stored "T500" for the row being edited, while the field keeps the unposted
  // "editing".
  EXPECT_EQ(ds.ReadRow(499, 1).ToString(), "T500");
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "editing");
  EXPECT_EQ(ds.State(), S::dsEdit);
  // Valid positions run from 0 to 999 here, so position 1000 is out of range, and so is column 9
  // out of the four columns.
  EXPECT_THROW(ds.ReadRow(1000, 0), std::out_of_range);
  EXPECT_THROW(ds.ReadRow(0, 9), std::out_of_range);
}

TEST_F(DatasetLinkTest, SharedTableChangesShowInOtherDataset) {
  TMemoryDataset a("a");
  FillCheats(a, 3);
  // b opens over a's table, not a copy, and has its own index on Titel.
  TMemoryDataset b(a.Table(), "b");
  b.SetIndexFieldNames("Titel");
  b.Open();
  // The titles T1, T2 and T3 sort in ID order, so the last row by title is ID 3.
  b.Last();
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 3);
  // A0 sorts before every T title. It becomes b's first row and pushes ID 3 from RecNo 3 to 4.
  a.AppendRecord({4, "A0"});
  EXPECT_EQ(b.RecordCount(), 4);
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 3);  // current record kept by bookmark
  EXPECT_EQ(b.RecNo(), 4);
  // Row ID 3 is removed through a while b is still on it.
  a.Locate("ID", 3);
  a.Delete();
  b.Next();  // the current record vanished: position kept and re-read
  EXPECT_EQ(b.RecordCount(), 3);
  // Both see each other's edits in their order.
  b.First();
  EXPECT_EQ(b.FieldByName("Titel").AsString(), "A0");
}

// Random operations on two datasets over one table (one ordered by Titel, one filtered
// to even IDs) checked against a model after every step.
TEST_F(DatasetLinkTest, RandomOperationsAgainstModel) {
  TMemoryDataset plain("plain");
  // Only plain gets field definitions; the other two open over its table.
  testing::DefineCheatFields(plain);
  plain.Open();
  TMemoryDataset sorted(plain.Table(), "sorted");
  sorted.SetIndexFieldNames("Titel");
  sorted.Open();
  TMemoryDataset even(plain.Table(), "even");
  even.Open();
  // This dataset sees only even IDs, and the check compares it with the model's even keys.
  even.OnFilterRecord = [](TDataSet& d, bool& accept) {
    accept = d.FieldByName("ID").AsInteger() % 2 == 0;
  };
  even.SetFiltered(true);

  std::map<int, std::string> model;  // ID -> Titel
  // A fixed seed repeats the same 600 steps on every run, and each failure reports its step.
  std::mt19937 rng(12345);
  int next_id = 1;
  for (int step = 0; step < 600; ++step) {
    // Ops 0 and 1 append, 2 edits and 3 deletes, so about half the steps grow the table. An empty
    // model always appends.
    int op = static_cast<int>(rng() % 4);
    // Writes alternate at random between the unordered and the ordered dataset, to check that both
    // reach the shared table.
    TMemoryDataset& ds = (rng() % 2) != 0 ? plain : sorted;
    // Only 50 distinct titles are used, so equal titles are common and the tie order gets tested.
    std::string title = "t" + std::to_string(rng() % 50);
    if (op <= 1 || model.empty()) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(next_id);
      ds.FieldByName("Titel").SetAsString(title);
      ds.Post();
      // next_id only grows, so IDs are unique and map order equals insertion order.
      model[next_id++] = title;
    } else {
      auto it = model.begin();
      // Picks an existing ID uniformly, and Locate must find it in either dataset.
      std::advance(it, static_cast<long>(rng() % model.size()));
      ASSERT_TRUE(ds.Locate("ID", it->first));
      if (op == 2) {
        ds.Edit();
        ds.FieldByName("Titel").SetAsString(title);
        ds.Post();
        it->second = title;
      } else {
        ds.Delete();
        model.erase(it);
      }
    }
    // The ordered view: titles ascending, ties in insertion (ID) order.
    std::vector<std::pair<std::string, int>> expect;
    for (auto& [id, t] : model) expect.emplace_back(t, id);
    // The map is walked in ascending ID, and stable_sort keeps that order among equal titles.
    std::stable_sort(expect.begin(), expect.end(),
                     [](auto& x, auto& y) { return x.first < y.first; });
    ASSERT_EQ(sorted.RecordCount(), static_cast<int>(model.size()));
    for (size_t i = 0; i < expect.size(); ++i) {
      // ReadRow column 0 is the ID, read by position without moving the sorted cursor.
      ASSERT_EQ(sorted.ReadRow(static_cast<int>(i), 0).AsInteger(), expect[i].second) << step;
    }
    std::vector<int> evens;
    // Navigating even applies its filter, so the walk yields only the accepted rows in table
    // order.
    for (even.First(); !even.Eof(); even.Next())
      evens.push_back(even.FieldByName("ID").AsInteger());
    std::vector<int> expect_evens;
    for (auto& [id, t] : model) {
      if (id % 2 == 0) expect_evens.push_back(id);
    }
    ASSERT_EQ(evens, expect_evens) << step;
  }
}

}  // namespace
}  // namespace hv
