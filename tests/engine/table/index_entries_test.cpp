// TIndexEntries against a plain vector: the same entries in the same order after any mix of
// insertions, removals and replacements, across block splits and emptied blocks, whether the
// flat array is asked for in between or not.
#include "engine/table/index_entries.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace hv {
namespace {

void ExpectSame(const TIndexEntries& entries, const std::vector<int32_t>& model) {
  ASSERT_EQ(entries.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(entries[i], model[i]) << "at " << i;
}

TEST(IndexEntries, FollowsAVectorThroughEveryChange) {
  constexpr size_t kBlock = TIndexEntries::kBlockEntries;
  const struct {
    const char* what;
    size_t start;           // entries before the changes
    int inserts_per_erase;  // the mix of changes
    int flat_every;         // Flat() after this many changes (0: never)
  } cases[] = {
      {"growing from nothing", 0, 50, 0},
      {"growing past several splits", 3 * kBlock + 5, 20, 0},
      {"shrinking to nothing", 2 * kBlock, 0, 0},
      {"mixed, joined now and then", kBlock / 2, 1, 97},
      {"mixed, joined after every change", 40, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(static_cast<uint32_t>(c.start + 7));
    std::vector<int32_t> model(c.start);
    std::iota(model.begin(), model.end(), 0);
    TIndexEntries entries;
    entries = model;
    int32_t next = static_cast<int32_t>(c.start);
    const int changes = static_cast<int>(c.inserts_per_erase == 0 ? c.start + 3 : 6 * kBlock);
    for (int step = 0; step < changes; ++step) {
      const int kind = static_cast<int>(rng() % static_cast<uint32_t>(c.inserts_per_erase + 2));
      if (kind < c.inserts_per_erase || model.empty()) {
        // Appends at the end now and then, as a table does with rising keys.
        const size_t pos = rng() % 4 == 0 ? model.size() : rng() % (model.size() + 1);
        model.insert(model.begin() + static_cast<ptrdiff_t>(pos), next);
        entries.Insert(pos, next++);
      } else if (kind == c.inserts_per_erase) {
        const size_t pos = rng() % model.size();
        model.erase(model.begin() + static_cast<ptrdiff_t>(pos));
        entries.Erase(pos);
      } else {
        const size_t pos = rng() % model.size();
        model[pos] = next;
        entries.Set(pos, next++);
      }
      if (c.flat_every > 0 && step % c.flat_every == 0) ASSERT_EQ(entries.Flat(), model);
    }
    ExpectSame(entries, model);
    if (!model.empty()) {
      EXPECT_EQ(entries.Find(model.back()), static_cast<int64_t>(model.size() - 1));
      EXPECT_EQ(entries.Find(model.front()), 0);
    }
    EXPECT_EQ(entries.Find(-5), -1);
    EXPECT_EQ(entries.Flat(), model);
    EXPECT_EQ(entries.TakeFlat(), model);
    EXPECT_TRUE(entries.empty());
  }
}

TEST(IndexEntries, PositionsOutOfRangeRaise) {
  TIndexEntries entries;
  entries = std::vector<int32_t>{3, 1};
  EXPECT_THROW(entries.Insert(3, 9), std::out_of_range);
  EXPECT_THROW(entries.Erase(2), std::out_of_range);
  EXPECT_THROW(entries.Set(2, 9), std::out_of_range);
  entries.Erase(0);
  entries.Erase(0);
  EXPECT_THROW(entries.Erase(0), std::out_of_range);
  entries.Insert(0, 4);  // an emptied array takes entries again
  EXPECT_EQ(entries.Flat(), std::vector<int32_t>{4});
}

}  // namespace
}  // namespace hv
