/*
 * Checks TIntegerArray's editing, sorting and range errors, and the key-ordered storage and lookup
 * of TSortedPtrArray.
 */
#include "engine/container/integer_array.h"

#include <gtest/gtest.h>

#include "container_test_util.h"
#include "engine/container/sorted_ptr_array.h"

namespace hv {
namespace {

using testing::ErrorOf;

TEST(IntegerArrayTest, EditsAndSorts) {
  TIntegerArray a{5, 3, 9};
  a.Insert(1, 7);  // 5 7 3 9
  a.Move(0, 3);    // 7 3 9 5
  EXPECT_EQ(a, (TIntegerArray{7, 3, 9, 5}));
  a.Delete(1);  // 7 9 5
  a.Sort();
  EXPECT_EQ(a, (TIntegerArray{5, 7, 9}));
  a.SortDescending();
  EXPECT_EQ(a, (TIntegerArray{9, 7, 5}));
  a.DeleteLast(2);
  EXPECT_EQ(a, (TIntegerArray{9}));
  EXPECT_EQ(a.IndexOf(9), 0);
  EXPECT_EQ(a.IndexOf(4), -1);
  // Index 1 is past the single remaining element, so Delete throws std::out_of_range, and a sort
  // range past the end throws with its own message.
  EXPECT_THROW(a.Delete(1), std::out_of_range);
  EXPECT_EQ(ErrorOf([&] { a.Sort(0, 5); }), "ESFSEngine - Sorting error in TIntegerArray");
}

TEST(SortedPtrArrayTest, KeepsKeyOrderAndReportsMissingKeys) {
  TSortedPtrArray<int> t;
  EXPECT_EQ(ErrorOf([&] { t.Delete(3); }), "TSortedPtrArray.Delete - no elements in array!");
  // Keys go in unsorted, yet KeyAt returns them in ascending order.
  for (int k : {30, 10, 20}) t.Insert(k, std::make_unique<int>(k * 2));
  EXPECT_EQ(t.KeyAt(0), 10);
  EXPECT_EQ(t.KeyAt(2), 30);
  ASSERT_NE(t.Find(20), nullptr);
  EXPECT_EQ(*t.Find(20), 40);
  EXPECT_EQ(t.Find(15), nullptr);
  EXPECT_EQ(ErrorOf([&] { t.Delete(15); }),
            "TSortedPtrArray.Delete - element not found, key = 15, itemCount = 3!");
  t.Delete(20);
  EXPECT_EQ(t.Count(), 2);
  // NextHandle counts up from 0 on each call, separate from the stored items.
  EXPECT_EQ(t.NextHandle(), 0);
  EXPECT_EQ(t.NextHandle(), 1);
}

}  // namespace
}  // namespace hv
