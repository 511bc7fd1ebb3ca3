// Random writes, overwrites, deletes of values and of records against an in-memory model,
// with saves, held-back writes and reopening from the files in between.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "blob_test_support.h"
#include "engine/table/blob_store.h"

namespace hv {
namespace {

using blob_test::RandomBytes;
using blob_test::TBLOBTable;
using blob_test::TextBytes;

// One variant: the compression level, whether values are encrypted, and whether writes go through
// the held log, which keeps blocks out of the .bdf until they are flushed.
struct ModelCase {
  uint8_t level;
  bool encrypted;
  bool held_log;
};

class BLOBModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(BLOBModel, RandomOperationsMatchTheModelAcrossReopen) {
  const ModelCase c = GetParam();
  TBLOBTable t(c.level, c.encrypted, "key", c.held_log);
  // The seed mixes in level and encryption, so each variant follows its own sequence and a rerun
  // repeats it exactly.
  std::mt19937 rng(20261212u + c.level * 7 + c.encrypted);
  // Model index k maps to the BLOB field fields[k], so k 0 is Memo and k 1 is Blob.
  const int32_t fields[] = {1, 3};
  // model[rec][k]: the value of BLOB field k of record rec (empty: none).
  std::vector<std::array<std::vector<uint8_t>, 2>> model;

  // An ASSERT inside the lambda returns only from the lambda. The streamed problems.front() is
  // evaluated only when the assertion fails, so an empty list is never read.
  auto check_all = [&](const char* when) {
    ASSERT_EQ(t.store->RecordCount(), static_cast<int32_t>(model.size())) << when;
    for (size_t r = 0; r < model.size(); ++r) {
      for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(t.Read(fields[k], static_cast<int32_t>(r)), model[r][k])
            << when << " record " << r << " field " << k;
      }
    }
    const auto problems = t.store->CheckConsistency();
    ASSERT_TRUE(problems.empty()) << when << ": " << problems.front();
  };

  for (int step = 0; step < 600; ++step) {
    const int op = static_cast<int>(rng() % 100);
    // An empty model always adds a slot, so the rng() % model.size() below never divides by zero.
    if (op < 15 || model.empty()) {
      t.store->aaAddBLOBRecord();
      model.push_back({});
    } else if (op < 60) {
      const auto r = static_cast<int32_t>(rng() % model.size());
      const int k = static_cast<int>(rng() % 2);
      // One write in four stores an empty value, which the model treats the same as no value. The
      // others take 1 to 2500 bytes, up to five 512-byte blocks.
      const size_t n = rng() % 4 == 0 ? 0 : 1 + rng() % 2500;
      std::vector<uint8_t> v =
          rng() % 2 ? TextBytes(n, static_cast<int>(rng() % 50)) : RandomBytes(rng, n);
      t.store->WriteBLOBValue(v, fields[k], r);
      model[static_cast<size_t>(r)][k] = std::move(v);
    } else if (op < 70) {
      const auto r = static_cast<int32_t>(rng() % model.size());
      const int k = static_cast<int>(rng() % 2);
      t.store->DeleteBLOBValue(fields[k], r);
      model[static_cast<size_t>(r)][k].clear();
    } else if (op < 82) {
      // DeleteBLOBRecord moves the last record into slot r, and copying back() and then popping
      // does the same in the model. When r is the last slot it is copied onto itself before the
      // pop.
      const auto r = static_cast<size_t>(rng() % model.size());
      t.store->DeleteBLOBRecord(static_cast<int32_t>(r));
      model[r] = model.back();
      model.pop_back();
    } else if (op < 92) {
      const auto r = static_cast<int32_t>(rng() % model.size());
      const int k = static_cast<int>(rng() % 2);
      ASSERT_EQ(t.Read(fields[k], r), model[static_cast<size_t>(r)][k]) << "step " << step;
    } else if (op < 96) {
      // Held blocks reach the .bdf before the headers that point at them are saved; with the
      // direct log, the held log has nothing to flush.
      t.held.FlushPendingWrites();
      t.store->SaveBLOBHeaders();
    } else {
      t.Reopen();
      check_all("after reopen");
    }
    // Free runs are only ever taken from the end: every block is free or used once.
    if (step % 50 == 0) check_all("periodic");
  }
  t.Reopen();
  check_all("final");
}

INSTANTIATE_TEST_SUITE_P(Variants, BLOBModel,
                         ::testing::Values(ModelCase{0, false, false}, ModelCase{1, true, true},
                                           ModelCase{2, false, true}, ModelCase{0, true, true},
                                           ModelCase{3, true, false}));

}  // namespace
}  // namespace hv
