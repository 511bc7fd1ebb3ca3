/*
 * Writes and reads the headers and PhysRecNo arrays of an index file in little-endian order. The
 * writers append to a caller's byte vector: AppendIndexFileHeader first, then AppendIndexHeader
 * once per index, with the arrays after that. ParseIndexFileHeaders walks the same layout with a
 * bounds-checked TReader and reports where the arrays begin, and ParseIndexArrays takes that
 * position as its offset. On both sides, the version passed in decides the name width and whether
 * the options byte is present.
 */
#include "engine/table/index_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"

namespace hv {

namespace {

template <typename T>
void Append(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  WriteLE<T>(bytes, value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads forward through a buffer; every read checks the length first.
class TReader {
 public:
  explicit TReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}
  // The remaining length is compared with n, so pos_ + n is never computed and cannot overflow.
  bool Has(size_t n) const { return pos_ <= data_.size() && data_.size() - pos_ >= n; }
  template <typename T>
  bool Read(T& value) {
    if (!Has(sizeof(T))) return false;
    value = ReadLE<T>(data_.data() + pos_);
    pos_ += sizeof(T);
    return true;
  }
  bool Bytes(size_t n, std::span<const uint8_t>& out) {
    if (!Has(n)) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  size_t Position() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

}  // namespace

size_t IndexNameWidth(double version) {
  // 21 and 256 bytes are a length byte plus 20 or 255 characters, matching MaxIndexNameLength.
  return version <= 4.499 ? 21 : 256;
}

size_t MaxIndexNameLength(double version) {
  return version <= 4.49 ? 20 : 255;
}

bool IndexFileHasOptions(double version) {
  // For 2.2 the sum is 2.201, above 2.2, so the byte is present; for 2.1 it is absent.
  return !(version + 0.001 <= 2.2);
}

void AppendIndexFileHeader(std::vector<uint8_t>& out, int32_t change_counter, int32_t header_count,
                           double version) {
  Append(out, change_counter);
  Append(out, header_count);
  Append(out, version);
}

void AppendIndexHeader(std::vector<uint8_t>& out, const IndexHeaderType& header, double version) {
  const size_t width = IndexNameWidth(version);
  // Stored as a length-prefixed short string of the Utf8ToAnsi text, cut to width - 1 bytes and
  // padded with zeros to the full width.
  std::string name = Utf8ToAnsi(header.IndexName);
  if (name.size() > width - 1) name.resize(width - 1);
  const size_t start = out.size();
  out.resize(start + width, 0);
  out[start] = static_cast<uint8_t>(name.size());
  std::memcpy(out.data() + start + 1, name.data(), name.size());

  const int32_t k = header.KeyFieldCount;
  Append(out, k);
  // at() throws std::out_of_range when KeyFields holds fewer than KeyFieldCount entries.
  for (int32_t i = 0; i < k; ++i) Append(out, header.KeyFields.at(static_cast<size_t>(i)));
  const size_t bits = static_cast<size_t>(IndexBitBytes(k));
  // Bit arrays shorter than IndexBitBytes(k) are padded with zero bytes; longer ones are cut.
  for (size_t i = 0; i < bits; ++i)
    out.push_back(i < header.AscendingBits.size() ? header.AscendingBits[i] : 0);
  for (size_t i = 0; i < bits; ++i)
    out.push_back(i < header.CaseInsensitiveBits.size() ? header.CaseInsensitiveBits[i] : 0);
  out.push_back(header.CaseInsensitiveIndex);
  out.push_back(header.DescendingIndex);
  if (IndexFileHasOptions(version)) out.push_back(header.IndexOptions);
}

TIndexFileHeaders ParseIndexFileHeaders(std::span<const uint8_t> file, double version,
                                        std::span<const FieldHeaderType> fields) {
  TIndexFileHeaders result;
  // With at least 16 bytes present, the three reads below cannot fail.
  if (file.size() < kIndexFileHeaderSize) return result;
  TReader in(file);
  int32_t count = 0;
  double stored_version = 0;
  in.Read(result.ChangeCounter);
  in.Read(count);
  in.Read(stored_version);
  if (count <= 0) return result;

  const int64_t field_count = static_cast<int64_t>(fields.size());
  // For a table of 5 fields the bound is 6 x 6 x 10 = 360 keys.
  const int64_t max_keys = (field_count + 1) * (field_count + 1) * 10;
  // Widths follow the caller's version, not the version stored in the file.
  const size_t width = IndexNameWidth(version);
  const bool has_options = IndexFileHasOptions(version);

  std::vector<IndexHeaderType> headers;
  for (int32_t i = 0; i < count; ++i) {
    IndexHeaderType h;
    std::span<const uint8_t> name;
    // Every failure returns before Headers is set, so Usable stays false while ChangeCounter and
    // AutomaticNamesRead keep what was read.
    if (!in.Bytes(width, name)) return result;
    // A length byte larger than the width allows is capped at width - 1.
    const size_t length = std::min<size_t>(name[0], width - 1);
    h.IndexName =
        AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(name.data()) + 1, length));

    int32_t k = 0;
    if (!in.Read(k)) return result;
    if (k < 1 || k > max_keys) return result;
    // Testing the bytes for all k keys before SetKeyFieldCount refuses a count the file cannot
    // hold before the header is sized by it.
    if (!in.Has(static_cast<size_t>(k) * 4)) return result;
    h.SetKeyFieldCount(k);
    for (int32_t j = 0; j < k; ++j) {
      int32_t f = 0;
      in.Read(f);
      // A key field must be the record ID or an indexable field of the table.
      if (f < kRecordIdField || f >= field_count) return result;
      // Values from kRecordIdField up to -1 skip the type test; only field numbers 0 and up are
      // checked with IsIndexableType.
      if (f >= 0 && !IsIndexableType(fields[static_cast<size_t>(f)].FieldType)) return result;
      h.KeyFields[static_cast<size_t>(j)] = f;
    }
    const size_t bits = static_cast<size_t>(IndexBitBytes(k));
    std::span<const uint8_t> asc, cis;
    if (!in.Bytes(bits, asc) || !in.Bytes(bits, cis)) return result;
    h.AscendingBits.assign(asc.begin(), asc.end());
    h.CaseInsensitiveBits.assign(cis.begin(), cis.end());
    if (!in.Read(h.CaseInsensitiveIndex) || !in.Read(h.DescendingIndex)) return result;
    if (has_options && !in.Read(h.IndexOptions)) return result;
    if (h.IsAutomatic()) ++result.AutomaticNamesRead;
    headers.push_back(std::move(h));
  }
  result.Headers = std::move(headers);
  result.ArraysOffset = in.Position();
  result.Usable = true;
  return result;
}

bool ParseIndexArrays(std::span<const uint8_t> file, size_t offset, size_t count,
                      int32_t record_count, std::vector<std::vector<int32_t>>& arrays) {
  arrays.clear();
  if (record_count < 0) return false;
  const size_t n = static_cast<size_t>(record_count);
  // Dividing instead of multiplying keeps the size test from overflowing, and max(n, 1) keeps it
  // defined when record_count is 0; for example, 3 records and 2 arrays need 24 bytes from offset.
  if (offset > file.size() || (file.size() - offset) / 4 / std::max<size_t>(n, 1) < count)
    return false;
  std::vector<uint8_t> seen(n);
  arrays.resize(count);
  const uint8_t* at = file.data() + offset;
  for (size_t i = 0; i < count; ++i, at += 4 * n) {
    std::vector<int32_t>& array = arrays[i];
    array.resize(n);
    // On a little-endian host the stored layout equals the in-memory one, so one block copy
    // replaces the per-entry reads.
    if constexpr (std::endian::native == std::endian::little) {
      if (n > 0) std::memcpy(array.data(), at, 4 * n);
    } else {
      for (size_t j = 0; j < n; ++j) {
        array[j] = ReadLE<int32_t>(at + 4 * j);
      }
    }
    // A permutation of 0 .. record_count - 1.
    std::fill(seen.begin(), seen.end(), uint8_t{0});
    // {2, 0, 1} passes and {2, 2, 0} fails at the second 2; any failure leaves arrays empty.
    for (const int32_t p : array) {
      if (p < 0 || p >= record_count || seen[static_cast<size_t>(p)]) {
        arrays.clear();
        return false;
      }
      seen[static_cast<size_t>(p)] = 1;
    }
  }
  return true;
}

}  // namespace hv
