// The index list: automatic and defined indexes, the sort, searches, add and delete.
#include "engine/table/index_list.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/table_exception.h"
#include "tests/engine/table/index_fake_table.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

using testing::FakeIndexTable;
using testing::FakeRecord;
using testing::IndexTestFields;
using testing::Int;
using testing::Null;
using testing::Str;

// Values follow the field order the tests rely on: Titel is field 0, Nummer is field 1, and a NULL
// memo is the third value.
FakeRecord Rec(int32_t id, std::string_view titel, TETblValue nummer) {
  return {id, {Str(titel), std::move(nummer), Null(kFtMemo)}};
}

// Copies one index's array of record positions, so that whole orders can be compared with
// EXPECT_EQ.
std::vector<int32_t> Order(const TIndexList& list, int32_t index_no) {
  return {list.Array(index_no).begin(), list.Array(index_no).end()};
}

// Runs f and returns the message of any std::exception it throws, or "(no error)" if it returns
// normally, so expected messages can sit in tables of strings.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The list takes the table in its constructor. Declaring table first makes it exist before list is
// built, and each test gets a fresh pair.
class IndexListTest : public ::testing::Test {
 protected:
  // Pins the locale so that text order, such as lower case before upper case, is the same on every
  // machine.
  void SetUp() override { testing::PinLocale(); }
  FakeIndexTable table{IndexTestFields(20)};
  TIndexList list{table};
};

TEST_F(IndexListTest, AutomaticIndexesFollowFieldOrder) {
  list.CreateAutomaticIndexes(true);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Header(i).IndexName);
  // Titel gets two indexes, the case-insensitive "@@" one before the plain one. Nummer gets one,
  // and the memo field gets none.
  EXPECT_EQ(names, (std::vector<std::string>{"@ID", "@@Titel", "@Titel", "@Nummer"}));
  EXPECT_EQ(list.Header(0).KeyFields, std::vector<int32_t>{kRecordIdField});
  EXPECT_EQ(list.Header(0).IndexOptions, kIndexUnique);
  EXPECT_EQ(list.Header(1).IndexOptions, kIndexCaseInsensitive);
  // The index-wide flag is 1, and bit 0 says the first key field also ignores case.
  EXPECT_EQ(list.Header(1).CaseInsensitiveIndex, 1);
  EXPECT_TRUE(list.Header(1).CaseInsensitiveBit(0));
  EXPECT_EQ(list.Header(2).IndexOptions, 0);
  EXPECT_FALSE(list.Header(2).CaseInsensitiveBit(0));
  // Every automatic index is built at once, even on an empty table.
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_TRUE(list.IsBuilt(i));

  // With false, only the @ID index is made.
  TIndexList only_id(table);
  only_id.CreateAutomaticIndexes(false);
  ASSERT_EQ(only_id.Count(), 1);
  EXPECT_EQ(only_id.Header(0).IndexName, "@ID");
}

TEST_F(IndexListTest, QuicksortFixesTheOrderOfEqualKeys) {
  // Nummer keys of records 0..4: 2 1 2 1 2. By hand: pivot record 2; swap 0<->4 gives
  // [4 1 2 3 0]; i stops at 2, j at 3, swap gives [4 1 3 2 0], i=3 j=2. Left [4 1 3]:
  // pivot record 1, swap 4<->3 gives [3 1 4], then 1 with itself. Right [2 0]: swap gives
  // [0 2]. Result [3 1 4 0 2]: equal keys are neither in record order nor reversed.
  const int32_t keys[] = {2, 1, 2, 1, 2};
  // IDs 1..5 land in record positions 0..4, and index arrays hold positions, not IDs.
  for (int32_t i = 0; i < 5; ++i) table.Append(Rec(i + 1, "x", Int(keys[i])));
  list.CreateAutomaticIndexes(false);
  // With only @ID present, the new index takes number 1.
  const int32_t n = list.AddIndex("ByNummer", "Nummer", "", "", 0);
  EXPECT_EQ(Order(list, n), (std::vector<int32_t>{3, 1, 4, 0, 2}));
}

TEST_F(IndexListTest, HalvingSearchPutsANewKeyBeforeTheFirstEqualEntryMet) {
  const int32_t keys[] = {2, 1, 2, 1, 2};
  for (int32_t i = 0; i < 5; ++i) table.Append(Rec(i + 1, "x", Int(keys[i])));
  list.CreateAutomaticIndexes(false);
  const int32_t n = list.AddIndex("ByNummer", "Nummer", "", "", 0);
  // The expected positions below depend on this exact order of equal keys, so the test stops here
  // if the order differs.
  ASSERT_EQ(Order(list, n), (std::vector<int32_t>{3, 1, 4, 0, 2}));
  struct Case {
    int32_t key;
    int32_t position;  // worked out from the probes pos = 2, then step 1
  };
  // 2: first probe (record 4) is equal -> 2. 1: probe 2 greater, probe 1 (record 1) equal
  // -> 1. 3: probes 2, 3, 4 smaller -> 5. 0: probes 2, 1, 0 greater -> 0.
  for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{3, 5}, Case{0, 0}})
    EXPECT_EQ(list.InsertionPosition(n, table.SearchKey(list, n, {Int(c.key)})), c.position)
        << c.key;

  // Between two neighbours: keys 10 20 30 40, new 25: probe 30 (back), 20 (turn), 30
  // (second turn), one more look at 20 -> after it, 2.
  FakeIndexTable four(IndexTestFields(20));
  for (int32_t i = 0; i < 4; ++i) four.Append(Rec(i + 1, "x", Int(10 * (i + 1))));
  TIndexList l4(four);
  l4.CreateAutomaticIndexes(true);
  const int32_t by = l4.FindIndex("@Nummer");
  // 2 puts the new key after 20 (array slot 1) and before 30.
  EXPECT_EQ(l4.InsertionPosition(by, four.SearchKey(l4, by, {Int(25)})), 2);
}

TEST_F(IndexListTest, EqualKeysFirstAndLastSearch) {
  table.Append(Rec(1, "Doom", Int(1)));
  table.Append(Rec(2, "Quake", Int(2)));
  table.Append(Rec(3, "Doom", Int(3)));
  table.Append(Rec(4, "Abe", Int(4)));
  table.Append(Rec(5, "Zork", Int(5)));
  list.CreateAutomaticIndexes(true);
  const int32_t titel = list.FindIndex("@Titel");
  const TIndexKey doom = table.SearchKey(list, titel, {Str("Doom")});
  // The third argument asks for an exact match, and the fourth for the last equal entry rather
  // than the first. Sorted titles are Abe, Doom, Doom, Quake, Zork, so the Dooms take slots 1 and
  // 2.
  const int32_t first = list.FindKey(doom, titel, true, false);
  const int32_t last = list.FindKey(doom, titel, true, true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  // The order of the two equal Doom records is not fixed, so only the set of their positions, 0
  // and 2, is compared.
  std::set<int32_t> found{list.Array(titel)[static_cast<size_t>(first)],
                          list.Array(titel)[static_cast<size_t>(last)]};
  EXPECT_EQ(found, (std::set<int32_t>{0, 2}));

  // Not found: -1 when exact, else the place it would take (clamped to the last entry).
  EXPECT_EQ(list.FindKey(table.SearchKey(list, titel, {Str("Cave")}), titel, true, false), -1);
  // Inexact: Cave would go after Abe and before the first Doom, at slot 1.
  EXPECT_EQ(list.FindKey(table.SearchKey(list, titel, {Str("Cave")}), titel, false, false), 1);
  // Zzz would go at slot 5, past all five entries, and is clamped to slot 4.
  EXPECT_EQ(list.FindKey(table.SearchKey(list, titel, {Str("Zzz")}), titel, false, false), 4);
  // Partial: "Qu" finds Quake.
  const int32_t q =
      list.FindKey(table.SearchKey(list, titel, {Str("Qu")}), titel, true, false, 1, true);
  ASSERT_GE(q, 0);
  EXPECT_EQ(list.Array(titel)[static_cast<size_t>(q)], 1);
  // Record-ID lookups through index 0.
  EXPECT_EQ(list.FindKey(table.SearchKey(list, 0, {TETblValue()}, 4), 0, true, false), 3);
  EXPECT_EQ(list.FindKey(table.SearchKey(list, 0, {TETblValue()}, 9), 0, true, false), -1);
  // Position of a record, for each record in each index.
  for (int32_t i = 0; i < list.Count(); ++i)
    for (int32_t p = 0; p < 5; ++p)
      EXPECT_EQ(list.Array(i)[static_cast<size_t>(list.RecordPosition(i, p))], p);
  // RecordPosition maps a record position back to its slot, and gives -1 for a record that is not
  // in the index.
  EXPECT_EQ(list.RecordPosition(titel, 7), -1);
}

TEST_F(IndexListTest, NullsFirstAscendingLastDescending) {
  table.Append(Rec(1, "a", Int(5)));
  table.Append(Rec(2, "b", Null(kFtInteger)));
  table.Append(Rec(3, "c", Int(-3)));
  table.Append(Rec(4, "", Int(9)));
  list.CreateAutomaticIndexes(false);
  const int32_t up = list.AddIndex("Up", "Nummer", "", "", 0);
  const int32_t down = list.AddIndex("Down", "Nummer", "", "Nummer", 0);
  const int32_t all_down = list.AddIndex("AllDown", "Nummer", "", "", kIndexDescending);
  const int32_t titel_down = list.AddIndex("TitelDown", "Titel", "", "", kIndexDescending);
  // Nummer values are 5, NULL, -3 and 9. Ascending order is NULL(1), -3(2), 5(0), 9(3).
  EXPECT_EQ(Order(list, up), (std::vector<int32_t>{1, 2, 0, 3}));
  EXPECT_EQ(Order(list, down), (std::vector<int32_t>{3, 0, 2, 1}));
  EXPECT_EQ(Order(list, all_down), (std::vector<int32_t>{3, 0, 2, 1}));
  // Titles c, b, a, then the empty title last.
  EXPECT_EQ(Order(list, titel_down), (std::vector<int32_t>{2, 1, 0, 3}));
  // A descending field sets only its own bit. The index-wide flag comes from the kIndexDescending
  // option alone.
  EXPECT_EQ(list.Header(down).DescendingIndex, 0);
  EXPECT_FALSE(list.Header(down).AscendingBit(0));
  EXPECT_EQ(list.Header(all_down).DescendingIndex, 1);
}

TEST_F(IndexListTest, CaseInsensitiveAndCaseSensitiveTitleIndexes) {
  table.Append(Rec(1, "ABC", Int(0)));
  table.Append(Rec(2, "abd", Int(0)));
  table.Append(Rec(3, "abc", Int(0)));
  table.Append(Rec(4, "Abc", Int(0)));
  list.CreateAutomaticIndexes(true);
  const int32_t ci = list.FindIndex("@@Titel");
  const int32_t cs = list.FindIndex("@Titel");
  // Case-sensitive: the locale orders lower case first among equal letters.
  EXPECT_EQ(Order(list, cs), (std::vector<int32_t>{2, 3, 0, 1}));
  // Case-insensitive: abc, ABC and Abc are one key, before abd.
  EXPECT_EQ(list.Array(ci)[3], 1);
  const TIndexKey key = table.SearchKey(list, ci, {Str("aBc")});
  EXPECT_EQ(list.FindKey(key, ci, true, false), 0);
  EXPECT_EQ(list.FindKey(key, ci, true, true), 2);
  // Written as aBc, the key matches no entry in the case-sensitive index.
  EXPECT_EQ(list.FindKey(table.SearchKey(list, cs, {Str("aBc")}), cs, true, false), -1);
}

TEST_F(IndexListTest, IndexDefinitionsOfANewTable) {
  const std::vector<TIndexDef> defs = {
      {"@Ignored", "Nummer", "", "", 0},
      {.Name = "TitelNummer",
       .Fields = "titel; NUMMER",
       .DescFields = "Nummer",
       .CaseInsFields = "TITEL;Nummer"},
      {"ById", "id", "", "", kIndexDescending | kIndexCaseInsensitive},
  };
  list.CreateIndexesForNewTable(true, defs);
  // Four automatic indexes plus TitelNummer and ById. The @Ignored definition is not created.
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list.FindIndex("@Ignored"), -1);
  // Index and field names are matched ignoring case, and spaces after ';' in the field list are
  // skipped.
  const IndexHeaderType& tn = list.Header(list.FindIndex("titelnummer"));
  EXPECT_EQ(tn.KeyFields, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(tn.AscendingBit(0));
  EXPECT_FALSE(tn.AscendingBit(1));        // Nummer descending
  EXPECT_TRUE(tn.CaseInsensitiveBit(0));   // Titel ignores case
  EXPECT_FALSE(tn.CaseInsensitiveBit(1));  // Nummer is not text: no case bit
  // Case and direction are set per field here, so both index-wide flags stay 0.
  EXPECT_EQ(tn.CaseInsensitiveIndex, 0);
  EXPECT_EQ(tn.DescendingIndex, 0);
  const IndexHeaderType& by_id = list.Header(list.FindIndex("ById"));
  EXPECT_EQ(by_id.KeyFields, std::vector<int32_t>{kRecordIdField});
  EXPECT_EQ(by_id.DescendingIndex, 1);
  EXPECT_EQ(by_id.CaseInsensitiveIndex, 1);
  // The ID field is not text, so it gets no case bit, but the options and both index-wide flags
  // are still kept.
  EXPECT_FALSE(by_id.CaseInsensitiveBit(0));
  EXPECT_EQ(by_id.IndexOptions, kIndexDescending | kIndexCaseInsensitive);
}

TEST_F(IndexListTest, AddAndDeleteIndexMessages) {
  list.CreateAutomaticIndexes(true);
  const std::string add = "Error in TEasyDataManager.InternalAddIndex - ";
  const std::vector<std::string> titel{"Titel"}, none, up{"up"}, no{"no"};
  const std::vector<std::string> text{"Text"};
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty name", [&] { list.InternalAddIndex("", titel, false, false, 0, no, up); },
       add + "name is empty."},
      {"long name",
       [&] { list.InternalAddIndex(std::string(256, 'x'), titel, false, false, 0, no, up); },
       add + "name length > .253"},
      {"no fields", [&] { list.InternalAddIndex("a", none, false, false, 0, no, up); },
       add + "empty field name list"},
      {"no orders", [&] { list.InternalAddIndex("a", titel, false, false, 0, no, none); },
       add + "empty sort orders list"},
      {"exists", [&] { list.InternalAddIndex("@titel", titel, false, false, 0, no, up); },
       add + "index \"@titel\" already exists!"},
      {"blob field", [&] { list.InternalAddIndex("a", text, false, false, 0, no, up); },
       add + "unsupported field type!"},
      {"unknown field", [&] { list.AddIndex("a", "Titel;Nope", "", "", 0); },
       "Cannot add index. Field 'Nope' not found - Native error: 01067"},
      {"naming rules", [&] { list.AddIndex("a.b", "Titel", "", "", 0); },
       "Invalid index name \"a.b\". Make sure that the name doen't contain a period (.),"
       "bracket ([]) leading or trailing space, or non-printable character such as a "
       "carriage return"},
      {"delete unnamed", [&] { list.DeleteIndex(""); },
       "Error in TEasyDataManager.DeleteIndex - name is empty."},
      {"delete unknown", [&] { list.DeleteIndex("nope"); },
       "Error in TEasyDataManager.DeleteIndex - index \"nope\" doesn't exist!"},
  };
  // c.what names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message) << c.what;
  // No failing call added an index: the four automatic ones remain.
  EXPECT_EQ(list.Count(), 4);

  // An index name of at most 20 characters in tables of version 4.49 and below.
  table.headers.header.Version = 4.0;
  EXPECT_EQ(ErrorOf([&] { list.AddIndex(std::string(21, 'y'), "Titel", "", "", 0); }),
            add + "name length > .253");
  // Exactly 20 characters is accepted at that version.
  EXPECT_NO_THROW(list.AddIndex(std::string(20, 'y'), "Titel", "", "", 0));
  // Restores the version so that the later steps use the normal name length limit.
  table.headers.header.Version = 4.5;

  // Deleting moves later indexes down; the last one cannot go.
  EXPECT_EQ(list.DeleteIndex("@@TITEL"), 1);
  EXPECT_EQ(list.Header(1).IndexName, "@Titel");
  while (list.Count() > 1) list.DeleteIndex(list.Header(list.Count() - 1).IndexName);
  EXPECT_EQ(ErrorOf([&] { list.DeleteIndex("@ID"); }),
            "TEasyDataManager.DeleteIndex - last index deleted!");
  EXPECT_EQ(list.Count(), 1);
  // With one index left and the table closed, the closed-table message is the one reported.
  list.SetTableOpen(false);
  EXPECT_EQ(ErrorOf([&] { list.DeleteIndex("@ID"); }),
            "Error in TEasyDataManager.DeleteIndex - table is not opened.");
}

TEST_F(IndexListTest, TemporaryIndexNames) {
  list.CreateAutomaticIndexes(false);
  std::vector<uint32_t> draws = {0x80000005u, 5u, 17u};  // 31 bits: the first two collide
  size_t next = 0;
  // A scripted random source makes the generated names predictable, and next counts the draws
  // used.
  list.SetRandom([&] { return draws[next++]; });
  EXPECT_EQ(list.CreateTemporaryIndex("Titel", "", ""), "$_IDX_5");
  // Draw 5 is already taken by $_IDX_5, so the third draw, 17, names this index.
  EXPECT_EQ(list.CreateTemporaryIndex("Nummer;Titel", "Titel", "Nummer"), "$_IDX_17");
  // Slot 2 holds the second temporary index, after @ID and $_IDX_5.
  EXPECT_TRUE(list.Header(2).IsTemporary());
  // The arguments are the fields, the case-insensitive fields, then the descending fields. Titel
  // is key field 1, and Nummer (field 0) is descending.
  EXPECT_TRUE(list.Header(2).CaseInsensitiveBit(1));
  EXPECT_FALSE(list.Header(2).AscendingBit(0));
}

TEST_F(IndexListTest, ProgressIsReportedFromStartToFinish) {
  // Scattered keys make the sort run long enough to report several steps.
  for (int32_t i = 0; i < 300; ++i) table.Append(Rec(i, "t", Int((i * 7919) % 301)));
  list.CreateAutomaticIndexes(false);
  std::vector<int32_t> seen;
  list.SetProgress([&](int32_t index_no, int32_t percent) {
    // The index being built is the new one, number 1.
    EXPECT_EQ(index_no, 1);
    seen.push_back(percent);
  });
  list.AddIndex("n", "Nummer", "", "", 0);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  // Progress starts at 0, ends at 100, and never goes back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  seen.clear();
  // With progress switched off, the handler is not called even though it is still set.
  list.SetProgressEnabled(false);
  list.AddIndex("m", "Titel", "", "", 0);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace hv
