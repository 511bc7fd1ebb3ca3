/*
 * Keeps an index's entries either as one flat vector or as a list of blocks with a parallel vector
 * of block start positions. Each mutation first turns the flat form into blocks (Cut), then edits
 * one block and shifts the starts of the blocks after it. Reads in the block form find a position
 * through BlockOf's binary search over starts_. Flat and TakeFlat join the blocks back, and
 * assigning a vector resets to the flat form; size_ is kept in step in both forms.
 */
#include "engine/table/index_entries.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace hv {

TIndexEntries& TIndexEntries::operator=(std::vector<int32_t> entries) {
  blocks_.clear();
  starts_.clear();
  flat_ = std::move(entries);
  size_ = flat_.size();
  return *this;
}

// starts_ is sorted and starts_[0] is 0, so upper_bound lands just past the last block starting at
// or before pos; with starts {0, 1024, 2048}, pos 1500 finds 2048, so k = 1 and offset = 476.
size_t TIndexEntries::BlockOf(size_t pos, size_t& offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
  const auto k = static_cast<size_t>(after - starts_.begin()) - 1;
  offset = pos - starts_[k];
  return k;
}

int32_t TIndexEntries::operator[](size_t pos) const {
  // pos must be below size(); of the accessors only Set, Insert and Erase test their position.
  if (blocks_.empty()) return flat_[pos];
  size_t offset = 0;
  const size_t k = BlockOf(pos, offset);
  return blocks_[k][offset];
}

void TIndexEntries::Set(size_t pos, int32_t value) {
  if (pos >= size_) throw std::out_of_range("TIndexEntries::Set - position out of range");
  if (blocks_.empty()) {
    flat_[pos] = value;
    return;
  }
  size_t offset = 0;
  const size_t k = BlockOf(pos, offset);
  blocks_[k][offset] = value;
}

void TIndexEntries::Cut() {
  blocks_.clear();
  starts_.clear();
  // Example: 2500 entries give blocks of 1024, 1024 and 452 at starts 0, 1024 and 2048.
  for (size_t at = 0; at < flat_.size(); at += kBlockEntries) {
    const size_t end = std::min(flat_.size(), at + kBlockEntries);
    starts_.push_back(at);
    blocks_.emplace_back(flat_.begin() + static_cast<ptrdiff_t>(at),
                         flat_.begin() + static_cast<ptrdiff_t>(end));
    // Reserving the split size lets a block grow until it is halved without reallocating.
    blocks_.back().reserve(2 * kBlockEntries);
  }
  // An empty array still gets one empty block at start 0, so an Insert at the end has a block to
  // go to.
  if (blocks_.empty()) {
    starts_.push_back(0);
    blocks_.emplace_back().reserve(2 * kBlockEntries);
  }
  flat_ = {};
}

void TIndexEntries::Insert(size_t pos, int32_t value) {
  if (pos > size_) throw std::out_of_range("TIndexEntries::Insert - position out of range");
  if (blocks_.empty()) Cut();
  size_t k = 0;
  size_t offset = 0;
  // Appending goes to the end of the last block directly, because BlockOf only takes positions
  // below size().
  if (pos == size_) {
    k = blocks_.size() - 1;
    offset = blocks_[k].size();
  } else {
    k = BlockOf(pos, offset);
  }
  std::vector<int32_t>& block = blocks_[k];
  block.insert(block.begin() + static_cast<ptrdiff_t>(offset), value);
  ++size_;
  for (size_t j = k + 1; j < starts_.size(); ++j) ++starts_[j];
  // The new block's start comes from starts_[k], which the shift above leaves alone: a block at
  // start 1024 that reaches 2048 entries splits into 1024 entries there and a new block at 2048.
  if (block.size() >= 2 * kBlockEntries) {
    // Halved: the second half becomes a block of its own after it.
    const size_t half = block.size() / 2;
    std::vector<int32_t> tail(block.begin() + static_cast<ptrdiff_t>(half), block.end());
    tail.reserve(2 * kBlockEntries);
    block.resize(half);
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(k + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(k + 1), starts_[k] + half);
  }
}

void TIndexEntries::Erase(size_t pos) {
  if (pos >= size_) throw std::out_of_range("TIndexEntries::Erase - position out of range");
  if (blocks_.empty()) Cut();
  size_t offset = 0;
  const size_t k = BlockOf(pos, offset);
  std::vector<int32_t>& block = blocks_[k];
  block.erase(block.begin() + static_cast<ptrdiff_t>(offset));
  --size_;
  for (size_t j = k + 1; j < starts_.size(); ++j) --starts_[j];
  // The last block stays even when empty, which keeps starts_ non-empty with starts_[0] = 0 for
  // BlockOf.
  if (block.empty() && blocks_.size() > 1) {
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(k));
    starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(k));
  }
}

void TIndexEntries::clear() {
  blocks_.clear();
  starts_.clear();
  flat_.clear();
  size_ = 0;
}

int64_t TIndexEntries::Find(int32_t value) const {
  if (blocks_.empty()) {
    const auto it = std::find(flat_.begin(), flat_.end(), value);
    return it == flat_.end() ? -1 : static_cast<int64_t>(it - flat_.begin());
  }
  for (size_t k = 0; k < blocks_.size(); ++k) {
    const auto it = std::find(blocks_[k].begin(), blocks_[k].end(), value);
    if (it != blocks_[k].end()) return static_cast<int64_t>(starts_[k] + (it - blocks_[k].begin()));
  }
  return -1;
}

// Though const, this replaces the blocks with the joined array, so the next Insert or Erase cuts
// it again.
const std::vector<int32_t>& TIndexEntries::Flat() const {
  if (!blocks_.empty()) {
    flat_.clear();
    flat_.reserve(size_);
    for (const std::vector<int32_t>& block : blocks_)
      flat_.insert(flat_.end(), block.begin(), block.end());
    blocks_.clear();
    starts_.clear();
  }
  return flat_;
}

std::vector<int32_t> TIndexEntries::TakeFlat() {
  Flat();
  // clear() then resets size_ and the members to the empty flat state.
  std::vector<int32_t> out = std::move(flat_);
  clear();
  return out;
}

}  // namespace hv
