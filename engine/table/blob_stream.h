// TBlobStream: reading and writing one BLOB field of a dataset's active record.
//
// Created by TDataSet::CreateBlobStream. The stream works on a private copy of the
// field's value:
//   bmRead       the stored (or pending) value; Write raises std::runtime_error
//                "Error in TBlobStream.Write - blob stream is read only!".
//   bmWrite      starts empty (the old value is replaced, also when nothing is written);
//                needs edit or insert state.
//   bmReadWrite  starts with the value, position 0; needs edit or insert state.
// A stream that was written hands its bytes back to the record buffer when it is
// destroyed (or on Flush): the field becomes NULL when the bytes are empty, the record
// counts as modified and the data links get RecordChanged. Nothing reaches storage before
// Post; Cancel drops it. When the dataset has meanwhile left edit/insert state or moved to
// another record, the written bytes are dropped.
// The stream must not outlive its dataset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hv {

class TDataSet;

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TBlobStream {
 public:
  TBlobStream(TDataSet& dataset, int field_index, TBlobStreamMode mode,
              std::vector<uint8_t> initial, uint64_t buffer_generation);
  TBlobStream(const TBlobStream&) = delete;
  TBlobStream& operator=(const TBlobStream&) = delete;
  ~TBlobStream();

  // Copies up to out.size() bytes from the position on; returns the count read.
  size_t Read(std::span<uint8_t> out);
  // Writes at the position (growing the stream as needed); returns data.size().
  size_t Write(std::span<const uint8_t> data);
  // New position (not below 0; a position past the end is allowed and a later Write
  // fills the gap with zeros).
  int64_t Seek(int64_t offset, TSeekOrigin origin);
  int64_t Position() const { return position_; }
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  // Cuts the stream at the position.
  void Truncate();
  // Everything, independent of the position.
  const std::vector<uint8_t>& Bytes() const { return data_; }
  TBlobStreamMode Mode() const { return mode_; }
  // Hands written bytes to the record buffer now (also done by the destructor).
  void Flush();

 private:
  TDataSet* dataset_;
  int field_index_;
  TBlobStreamMode mode_;
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
  uint64_t generation_;
  bool written_ = false;
};

}  // namespace hv
