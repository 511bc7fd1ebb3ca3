/*
 * Keeps a private byte copy of one field's value with a read/write position, and Read, Write, Seek
 * and Truncate work only on that copy. Write and Truncate set a written flag. Flush, which the
 * destructor also calls, turns that flag into one StoreBlobBytes call on the dataset, passing the
 * generation given at construction. The flag is cleared before that call, so a Flush that fails is
 * not retried by a later Flush or by the destructor.
 */
#include "engine/table/blob_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/table/dataset.h"

namespace hv {

TBlobStream::TBlobStream(TDataSet& dataset, int field_index, TBlobStreamMode mode,
                         std::vector<uint8_t> initial, uint64_t buffer_generation)
    : dataset_(&dataset),
      field_index_(field_index),
      mode_(mode),
      data_(std::move(initial)),
      generation_(buffer_generation) {
  // Opening for writing replaces the value at once, also when nothing is written.
  written_ = mode == TBlobStreamMode::bmWrite;
}

TBlobStream::~TBlobStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; a failing hand-back leaves the record as it was.
  }
}

size_t TBlobStream::Read(std::span<uint8_t> out) {
  // A position past the end, which Seek allows, reads nothing instead of producing a negative
  // count.
  if (position_ >= Size()) return 0;
  size_t count = std::min(out.size(), static_cast<size_t>(Size() - position_));
  std::memcpy(out.data(), data_.data() + position_, count);
  position_ += static_cast<int64_t>(count);
  return count;
}

size_t TBlobStream::Write(std::span<const uint8_t> data) {
  if (mode_ == TBlobStreamMode::bmRead) {
    throw std::runtime_error("Error in TBlobStream.Write - blob stream is read only!");
  }
  if (data.empty()) return 0;
  // Example: writing 3 bytes at position 10 of a 4-byte stream gives end 13, and the resize
  // zero-fills bytes 4 to 9 before the copy.
  size_t end = static_cast<size_t>(position_) + data.size();
  if (end > data_.size()) data_.resize(end, 0);
  std::memcpy(data_.data() + position_, data.data(), data.size());
  position_ = static_cast<int64_t>(end);
  written_ = true;
  return data.size();
}

int64_t TBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : Size();
  // Negative results clamp to 0. For example, soEnd on 8 bytes with offset -20 gives position 0.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TBlobStream::Truncate() {
  if (mode_ == TBlobStreamMode::bmRead) {
    throw std::runtime_error("Error in TBlobStream.Write - blob stream is read only!");
  }
  if (position_ < Size()) {
    data_.resize(static_cast<size_t>(position_));
    written_ = true;
  }
}

void TBlobStream::Flush() {
  if (!written_) return;
  written_ = false;
  dataset_->StoreBlobBytes(field_index_, data_, generation_);
}

}  // namespace hv
