// TIndexEntries: the PhysRecNo values of one index in key order (entry i is the record at
// position i), as TIndexList keeps them in memory.
//
// An array read from the index file or sorted stays one flat array, read in place. The first
// insertion or removal cuts it into blocks of about kBlockEntries entries, so that every
// later one moves the entries of one block only, not the rest of the whole array (a table
// that grows record by record would otherwise move half of every index at every insert).
// Flat() joins the blocks into one array again, once, until the next change.
//
//   TIndexEntries entries;
//   entries = std::vector<int32_t>{4, 0, 2};
//   entries.Insert(1, 7);                       // 4 7 0 2
//   const std::vector<int32_t>& all = entries.Flat();
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv {

class TIndexEntries {
 public:
  // Entries per block when an array is cut; a block growing to twice this is halved.
  static constexpr size_t kBlockEntries = 1024;

  TIndexEntries() = default;
  // Replaces every entry.
  TIndexEntries& operator=(std::vector<int32_t> entries);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int32_t operator[](size_t pos) const;
  // Replaces the entry at `pos`.
  void Set(size_t pos, int32_t value);
  // Inserts `value` before position `pos` (size(): at the end).
  void Insert(size_t pos, int32_t value);
  void Erase(size_t pos);
  void clear();
  // Position of the first entry holding `value`, -1 when none.
  int64_t Find(int32_t value) const;
  // Every entry in one array: valid until the next change.
  const std::vector<int32_t>& Flat() const;
  // The entries in one array, moved out; empty afterwards.
  std::vector<int32_t> TakeFlat();

 private:
  // Cuts the flat array into blocks.
  void Cut();
  // The block holding position `pos` (< size()) and the position within it.
  size_t BlockOf(size_t pos, size_t& offset) const;

  // Flat (blocks_ empty): flat_ holds the entries. Cut: blocks_ hold them, starts_[k] is the
  // position of block k's first entry, flat_ is empty.
  mutable std::vector<int32_t> flat_;
  mutable std::vector<std::vector<int32_t>> blocks_;
  mutable std::vector<size_t> starts_;
  size_t size_ = 0;
};

}  // namespace hv
