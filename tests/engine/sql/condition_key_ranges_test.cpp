// The key ranges a bound one-table condition gives: only top-level AND parts comparing a
// column of the table with a constant, values brought to the column's type where the
// comparison does so anyway.
#include "engine/sql/condition_key_ranges.h"

#include "easy_ao_memory_fixture.h"

namespace hv {
namespace {

using testing::Flt;
using testing::Int;
using testing::Str;
using testing::Strings;

class ConditionKeyRangesTest : public testing::EasyAOTest {};

// "name[low,high]:type" with "(" / ")" for exclusive bounds, "-" for an absent one and the
// type code of the bound values.
std::string Describe(const TFieldDefs& fields, const TRecordKeyRange& r) {
  std::string out = fields[r.StoredField].Name;
  out += r.LowInclusive ? "[" : "(";
  out += r.Low ? r.Low->ToString() : "-";
  out += ",";
  out += r.High ? r.High->ToString() : "-";
  out += r.HighPrefix ? "..." : "";
  out += r.HighInclusive ? "]" : ")";
  const TETblValue* v = r.Low ? &*r.Low : (r.High ? &*r.High : nullptr);
  if (v != nullptr) out += ":" + std::to_string(v->Type());
  return out;
}

TEST_F(ConditionKeyRangesTest, RangesOfTopLevelComparisonsWithConstants) {
  TMemoryDataset& cheats = MakeTable(
      "cheat",
      {{"ID", kFtInteger}, {"Titel", kFtString, 40}, {"art", kFtInteger}, {"apon", kFtFloat}},
      {{Int(1), Str("Doom"), Int(2), Flt(38000.5)}});
  const struct {
    const char* where;
    Strings ranges;
  } cases[] = {
      {"Titel = 'Wii'", {"Titel[Wii,Wii]:1"}},
      {"'Wii' = Titel", {"Titel[Wii,Wii]:1"}},
      {"c.art > 3", {"art(3,-]:3"}},
      {"3 > art", {"art[-,3):3"}},
      {"art <= 3", {"art[-,3]:3"}},
      {"3 <= art", {"art[3,-]:3"}},
      {"art >= 1 and art < 5", {"art[1,-]:3", "art[-,5):3"}},
      {"art between 1 and 2", {"art[1,2]:3"}},
      // Integer constants compared with a Float column are Float values.
      {"apon between 38000 and 38001", {"apon[38000,38001]:6"}},
      {"apon = 38000", {"apon[38000,38000]:6"}},
      // The comparison compares as text: so does the range.
      {"Titel = 5", {"Titel[5,5]:1"}},
      // A Float constant with an Integer column compares as Float: the value keeps its type
      // (and the table uses no index for it).
      {"art = 1.5", {"art[1.5,1.5]:6"}},
      {"(art = 1 or art = 2) and Titel = 'x'", {"Titel[x,x]:1"}},
      {"art = 1 and (Titel = 'x' and apon < 2)", {"art[1,1]:3", "Titel[x,x]:1", "apon[-,2):6"}},
      {"art = 1 or Titel = 'x'", {}},
      {"not (art = 1)", {}},
      {"art <> 1", {}},
      {"art not between 1 and 2", {}},
      {"art between 1 and NULL", {}},
      {"art = NULL", {}},
      {"art = ID", {}},
      {"art + 0 = 1", {}},
      {"Titel like 'x%'", {"Titel[x,x...]:1"}},
      {"Titel like 'Dai_ka%a'", {"Titel[Dai,Dai...]:1"}},
      {"Titel like 'x'", {"Titel[x,x...]:1"}},
      {"Titel like '%x'", {}},
      {"Titel like '_x%'", {}},
      {"Titel not like 'x%'", {}},
      {"Titel like Titel", {}},
      {"art like '1%'", {}},
      {"Titel like NULL", {}},
      {"art in (1, 2)", {}},
      {"(art = 1) is true", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    auto op = Leaf(cheats, "c");
    op->SetCondition(Condition(c.where));
    op->Open(true);
    Strings got;
    for (const TRecordKeyRange& r : ConditionKeyRanges(*op, *op->Condition()))
      got.push_back(Describe(cheats.FieldDefs(), r));
    EXPECT_EQ(got, c.ranges);
  }
}

}  // namespace
}  // namespace hv
