// Failed timer flushes reach the error handler once per table, until a flush of that table
// succeeds again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "tests/support/full_disk.h"

namespace hv::testing {
namespace {

class FlushErrorReportTest : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    SetDataManagerErrorHandler(
        [this](const std::string& message) { messages_.push_back(message); });
  }
  void TearDown() override {
    SetDataManagerErrorHandler({});
    DataManagerTest::TearDown();
  }
  // Opens `table` with the test's clock.
  TEasyDataManager& OpenTable(const std::string& table) {
    Create(table);
    EXPECT_EQ(Open(table), 0);
    manager_->SetTickSource([this] { return now_; });
    return *manager_;
  }
  // A change, then time for the timer to find it due.
  void Change(TEasyDataManager& m, int id) {
    m.AddRecord(SampleRecord(m, id, "x", id), 0);
    now_ += 1001;
  }

  std::vector<std::string> messages_;
  uint64_t now_ = 1000000;
};

TEST_F(FlushErrorReportTest, AFailingTableIsReportedOnceUntilItsFlushSucceeds) {
  TEasyDataManager& t = OpenTable("t");
  TEasyDataManager& u = OpenTable("u");
  {
    TFullDisk full(dir_ + "/t.dat");
    ASSERT_GT(full.Descriptors(), 0u);
    Change(t, 1);
    FlushDueDataManagers();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(messages_.front().empty());
    // The timer goes on failing: no second message for the same table ...
    const size_t pending = t.PendingWrites();
    for (int tick = 0; tick < 3; ++tick) {
      now_ += 1001;
      FlushDueDataManagers();
    }
    EXPECT_EQ(messages_.size(), 1u) << pending;
    // ... while another table still flushes.
    Change(u, 1);
    EXPECT_EQ(FlushDueDataManagers(), 1u);
    EXPECT_EQ(messages_.size(), 1u);
  }
  // Writing works again: the next tick stores what is pending, and a later failure is news
  // again.
  now_ += 1001;
  FlushDueDataManagers();
  EXPECT_EQ(t.PendingWrites(), 0u);
  EXPECT_EQ(messages_.size(), 1u);
  {
    TFullDisk full(dir_ + "/t.dat");
    Change(t, 11);
    FlushDueDataManagers();
    EXPECT_EQ(messages_.size(), 2u);
  }
  // Closing stores the rest; the file holds every change.
  const std::vector<SampleRow> rows = AllRows(t);
  EXPECT_EQ(rows.size(), 2u);
  CloseAll();
  ASSERT_EQ(Open("t"), 0);
  EXPECT_EQ(AllRows(*manager_), rows);
}

}  // namespace
}  // namespace hv::testing
