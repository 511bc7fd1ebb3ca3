#include "engine/table/buffer_log.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/container/table_file.h"

namespace hv {

TaaBufferLogArray::TaaBufferLogArray(TAbstractFile* dat, int64_t header_size, int32_t rec_size,
                                     TAbstractFile* bdf, int32_t block_size,
                                     std::function<uint64_t()> ticks)
    : dat_(dat),
      header_size_(header_size),
      rec_size_(rec_size),
      bdf_(bdf),
      block_size_(block_size),
      ticks_(std::move(ticks)) {}

void TaaBufferLogArray::AddRecordWrite(int32_t rec_no, std::span<const uint8_t> record) {
  Entry entry;
  entry.tick = ticks_();
  entry.key = rec_no;
  entry.kind = 0;
  entry.buffer.assign(record.begin(), record.end());
  buffered_bytes_ += entry.buffer.size();
  entries_.push_back(std::move(entry));
  newest_[rec_no] = entries_.size() - 1;
}

void TaaBufferLogArray::AddBLOBWrite(std::vector<uint8_t> blocks,
                                     std::vector<TBufferLogPart> parts) {
  Entry entry;
  entry.tick = ticks_();
  entry.key = -1;
  entry.kind = 1;
  entry.buffer = std::move(blocks);
  entry.parts = std::move(parts);
  buffered_bytes_ += entry.buffer.size();
  entries_.push_back(std::move(entry));
}

std::span<const uint8_t> TaaBufferLogArray::FindRecord(int32_t rec_no) const {
  const auto it = newest_.find(rec_no);
  if (it == newest_.end()) return {};
  return entries_[it->second].buffer;
}

bool TaaBufferLogArray::IsDue(uint64_t available_memory) const {
  if (entries_.empty()) return false;
  if (available_memory > 0 && buffered_bytes_ >= available_memory / 20 + 1) return true;
  if (entries_.size() >= kMaxEntries) return true;
  return ticks_() - entries_.front().tick > kMaxAgeMs;
}

void TaaBufferLogArray::FlushBuffers() {
  // Entries before `written` are on disk; record entries at or after it may be too (written
  // ahead with a run), which only means they are written again when they stay after a failure.
  constexpr size_t kMaxRunBytes = 1 << 20;
  size_t written = 0;
  std::vector<bool> ahead(entries_.size(), false);
  std::vector<uint8_t> run;
  std::vector<size_t> members;
  try {
    for (; written < entries_.size(); ++written) {
      if (ahead[written]) continue;
      const Entry& entry = entries_[written];
      if (entry.kind == 0) {
        // The run of record entries for consecutive records from here on, BLOB entries
        // between them left for their turn.
        members.assign(1, written);
        int32_t next = entry.key + 1;
        size_t bytes = entry.buffer.size();
        for (size_t j = written + 1; j < entries_.size() && bytes < kMaxRunBytes; ++j) {
          const Entry& e = entries_[j];
          if (e.kind != 0) continue;
          if (e.key != next || e.buffer.size() != entry.buffer.size()) break;
          members.push_back(j);
          bytes += e.buffer.size();
          ++next;
        }
        dat_->Seek(static_cast<int32_t>(header_size_ + static_cast<int64_t>(entry.key) * rec_size_),
                   0);
        if (members.size() == 1) {
          dat_->WriteBuffer(entry.buffer);
        } else {
          run.clear();
          for (const size_t m : members)
            run.insert(run.end(), entries_[m].buffer.begin(), entries_[m].buffer.end());
          dat_->WriteBuffer(run);
        }
        for (const size_t m : members) {
          ahead[m] = true;
          if (record_written_) record_written_(entries_[m].key, entries_[m].buffer);
        }
        continue;
      }
      size_t offset = 0;
      for (const TBufferLogPart& part : entry.parts) {
        const int64_t bytes = static_cast<int64_t>(part.BlockCount) * block_size_;
        int64_t done = 0;
        if (bdf_ != nullptr && offset + static_cast<size_t>(bytes) <= entry.buffer.size()) {
          bdf_->Seek(static_cast<int32_t>(static_cast<int64_t>(part.FirstBlock) * block_size_), 0);
          done = bdf_->Write(
              std::span<const uint8_t>(entry.buffer.data() + offset, static_cast<size_t>(bytes)));
        }
        if (done != bytes) {
          throw std::runtime_error(
              "TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
              std::to_string(done) + ", bc = " + std::to_string(bytes));
        }
        offset += static_cast<size_t>(bytes);
      }
    }
  } catch (...) {
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(written));
    newest_.clear();
    buffered_bytes_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      buffered_bytes_ += entries_[i].buffer.size();
      if (entries_[i].kind == 0) newest_[entries_[i].key] = i;
    }
    throw;
  }
  Clear();
}

void TaaBufferLogArray::Clear() {
  entries_.clear();
  newest_.clear();
  buffered_bytes_ = 0;
}

}  // namespace hv
