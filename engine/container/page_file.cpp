/*
 * Implements the page file: the byte layouts of the 32-byte page header and the 256-byte container
 * header, the two data checksums, and TPageFileManager, which creates or opens a container and
 * moves pages through its change journal. Every read, write and resize goes through journal_, so
 * uncommitted pages are seen before the underlying file. A page write first seals its data
 * (encrypt, then checksum), and a read checks the checksum before it decrypts. A bitset of pages
 * found sound and unencrypted, plus a write counter, are kept in step: each write or size change
 * clears marks and bumps the counter.
 */
#include "engine/container/page_file.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "engine/container/crc16.h"
#include "engine/container/little_endian.h"

namespace hv {
namespace {

// Post-increment on a process-wide atomic, so concurrent constructors still get distinct values;
// the first manager gets 1.
uint64_t NextIdentity() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

// Decode refuses any image whose first eight bytes differ from these.
constexpr char kSignature[8] = {'A', 'A', 'S', 'F', 'S', 'S', 'G', 'N'};
constexpr const char* kCorruptedHeader =
    "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.";

// XOR of the 61 little-endian words from offset 12 to 255. It skips the signature (0..7) and the
// stored checksum (8..11), so Encode can write the checksum last without changing the sum.
uint32_t HeaderChecksum(std::span<const uint8_t, kContainerHeaderSize> image) {
  uint32_t sum = 0;
  for (int offset = 12; offset < kContainerHeaderSize; offset += 4)
    sum ^= ReadLE<uint32_t>(&image[offset]);
  return sum;
}

// Only the text after the last '/' is kept: "dir/a.db" gives "a.db", and a path without '/' comes
// back whole.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An unknown mode gives {0, 0}, which the creating constructor refuses because 0 is below
// kMinPageSize.
TPageLayout PageLayoutForMode(int mode) {
  switch (mode) {
    case dfmCompact:
      return {544, 2};
    case dfmNormal:
      return {4096, 8};
    case dfmLarge:
      return {8192, 16};
    default:
      return {0, 0};
  }
}

// ---------------------------------------------------------------- headers

void TPageHeader::Encode(std::span<uint8_t, kPageHeaderSize> out) const {
  // Zeroing first keeps the 21 reserved bytes (11..31) at zero whatever the buffer held before.
  std::memset(out.data(), 0, out.size());
  WriteLE<int32_t>(&out[0], LinkPageNo);
  WriteLE<uint32_t>(&out[4], DataChecksum);
  out[8] = PageType;
  out[9] = EncryptionType;
  out[10] = ChecksumType;
}

// The reserved bytes are not read, so whatever is stored there is lost on a decode-encode round
// trip.
TPageHeader TPageHeader::Decode(std::span<const uint8_t, kPageHeaderSize> in) {
  TPageHeader header;
  header.LinkPageNo = ReadLE<int32_t>(&in[0]);
  header.DataChecksum = ReadLE<uint32_t>(&in[4]);
  header.PageType = in[8];
  header.EncryptionType = in[9];
  header.ChecksumType = in[10];
  return header;
}

std::array<uint8_t, kContainerHeaderSize> TESFSHeader::Encode() const {
  // Zero-initialised, so the checksum slot and every byte past the Encrypted flag (225..255) are
  // written as zero.
  std::array<uint8_t, kContainerHeaderSize> image{};
  std::memcpy(image.data(), kSignature, 8);
  // The float's bit pattern is stored as a little-endian 32-bit word; Decode reverses it with the
  // same bit_cast.
  WriteLE<uint32_t>(&image[12], std::bit_cast<uint32_t>(Version));
  WriteLE<int32_t>(&image[16], PageSize);
  WriteLE<int32_t>(&image[20], ExtentPageCount);
  WriteLE<int32_t>(&image[24], FirstExtentPageNo);
  WriteLE<int32_t>(&image[28], GAMPageCount);
  WriteLE<int32_t>(&image[32], PFSPageCount);
  WriteLE<int32_t>(&image[36], DIRPageCount);
  WriteLE<int32_t>(&image[40], FirstDIRPageNo);
  WriteLE<int32_t>(&image[44], DIRItemCount);
  WriteLE<int32_t>(&image[48], PageCount);
  std::memcpy(&image[52], PasswordRecord.data(), PasswordRecord.size());
  image[224] = Encrypted;
  // Computed only after every field is in the image, so the checksum covers the final bytes.
  WriteLE<uint32_t>(&image[8], HeaderChecksum(image));
  return image;
}

std::optional<TESFSHeader> TESFSHeader::Decode(std::span<const uint8_t, kContainerHeaderSize> in) {
  // Both failures give nullopt rather than an exception; LoadHeader checks the layout fields and
  // raises.
  if (std::memcmp(in.data(), kSignature, 8) != 0) return std::nullopt;
  if (ReadLE<uint32_t>(&in[8]) != HeaderChecksum(in)) return std::nullopt;
  TESFSHeader header;
  header.Version = std::bit_cast<float>(ReadLE<uint32_t>(&in[12]));
  header.PageSize = ReadLE<int32_t>(&in[16]);
  header.ExtentPageCount = ReadLE<int32_t>(&in[20]);
  header.FirstExtentPageNo = ReadLE<int32_t>(&in[24]);
  header.GAMPageCount = ReadLE<int32_t>(&in[28]);
  header.PFSPageCount = ReadLE<int32_t>(&in[32]);
  header.DIRPageCount = ReadLE<int32_t>(&in[36]);
  header.FirstDIRPageNo = ReadLE<int32_t>(&in[40]);
  header.DIRItemCount = ReadLE<int32_t>(&in[44]);
  header.PageCount = ReadLE<int32_t>(&in[48]);
  std::memcpy(header.PasswordRecord.data(), &in[52], header.PasswordRecord.size());
  header.Encrypted = in[224];
  return header;
}

// Type 0 counts only whole 4-byte words: 10 bytes give 2 words, and the last 2 bytes are ignored.
// Type 1 is CRC-16/ARC zero-extended. Any other type yields 0.
uint32_t ComputeChecksum(uint8_t checksum_type, std::span<const uint8_t> data) {
  if (checksum_type == 0) {
    const size_t words = data.size() / 4;
    // Reading each word as little-endian keeps the result equal to the little-endian path on any
    // byte order.
    if constexpr (std::endian::native != std::endian::little) {
      uint32_t sum = 0;
      for (size_t i = 0; i < words; ++i) sum ^= ReadLE<uint32_t>(&data[i * 4]);
      return sum;
    }
    // On a little-endian machine the XOR of 64-bit words folds into the XOR of their
    // 32-bit halves; the loop vectorises.
    const size_t pairs = words / 2;
    uint64_t wide = 0;
    for (size_t i = 0; i < pairs; ++i) {
      uint64_t word;
      std::memcpy(&word, &data[i * 8], 8);
      wide ^= word;
    }
    // The low half of `wide` holds the XOR of the even words and the high half that of the odd
    // ones; XOR-ing the halves gives all words. With 12 bytes there are 3 words and 1 pair, so the
    // word at offset 8 is added below.
    uint32_t sum = static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
    if (words % 2 != 0) sum ^= ReadLE<uint32_t>(&data[pairs * 8]);
    return sum;
  }
  if (checksum_type == 1) return Crc16Arc(data);
  return 0;
}

// Types above 1 are never verified, so such a page always passes whatever DataChecksum holds.
bool VerifyChecksum(uint8_t checksum_type, std::span<const uint8_t> data, uint32_t stored) {
  if (checksum_type > 1) return true;
  return ComputeChecksum(checksum_type, data) == stored;
}

// ---------------------------------------------------------------- TPageFileManager

TPageFileManager::TPageFileManager(const std::string& file_name, uint32_t mode,
                                   std::string_view password, std::string_view question,
                                   std::string_view answer, bool in_memory, int32_t page_size,
                                   int32_t extent_page_count, int64_t part_size)
    : file_name_(file_name), in_memory_(in_memory), identity_(NextIdentity()) {
  // Only the exact value 0xFFFF creates; every other mode opens an existing file.
  const bool create = mode == kOpenModeCreate;
  if (create) {
    // An existing container takes its layout from its header, so only creating checks it.
    if (page_size < kMinPageSize) {
      throw std::runtime_error("TPageFileManager.Create - page size should be >= " +
                               std::to_string(kMinPageSize) + "bytes .");
    }
    if (extent_page_count < 1) {
      throw std::runtime_error("TPageFileManager.Create - extent page count should be >= 1 Page.");
    }
    read_only_ = false;
    exclusive_ = true;
    header_ = TESFSHeader{};
    header_.PageSize = page_size;
    header_.ExtentPageCount = extent_page_count;
    header_.FirstExtentPageNo = 1;
    header_.PageCount = 1;
    if (!password.empty()) {
      // Built before the file is touched, so that a refused password leaves the disk as it was.
      BuildPasswordRecord(header_.PasswordRecord, password, question, answer);
      header_.Encrypted = 1;
    }
    file_ = std::make_unique<TESFSHugeFile>(file_name_, part_size, in_memory_, true, false);
    // A journal of an earlier container of that name must never roll the new one back.
    if (!in_memory_) RemoveDiskFile(TChangeJournal::PathFor(file_name_));
    if (!file_->InternalOpen(true, false)) {
      throw std::runtime_error("Cannot create file \"" + file_name_ + "\"");
    }
    journal_ =
        std::make_unique<TChangeJournal>(*file_, TChangeJournal::PathFor(file_name_), !in_memory_);
    journal_->SetPageSize(page_size);
    // PageCount 1 means only page 0 exists; the header goes through the journal like any page.
    SaveHeader();
  } else {
    // For example mode 0x12: low bits 2, so writable, and bit 0x10 set, so exclusive. Mode 0 opens
    // read-only and shared.
    read_only_ = (mode & 3) == 0;
    exclusive_ = (mode & 0x10) != 0;
    if (::access(file_name_.c_str(), F_OK) != 0) {
      throw std::runtime_error("File '" + file_name_ + "' not found");
    }
    file_ = std::make_unique<TESFSHugeFile>(file_name_, -1, in_memory_, exclusive_, read_only_);
    if (!file_->InternalOpen(false, true)) {
      // A writer waits for the other writer, a reader for a commit; neither came to an end.
      if (!in_memory_ && (read_only_ ? TESFSDiskFile::ChangeLockHeld(file_name_, false)
                                     : TESFSDiskFile::WriterLockHeld(file_name_))) {
        throw std::runtime_error(kLockedMessage);
      }
      throw std::runtime_error("File " + BaseName(file_name_) + " has corrupted header.");
    }
    journal_ = std::make_unique<TChangeJournal>(*file_, TChangeJournal::PathFor(file_name_),
                                                !in_memory_ && !read_only_);
    // Recovery comes before LoadHeader, so the header read is the one left after any rollback.
    rolled_back_ = journal_->Recover();
    LoadHeader();
    journal_->SetPageSize(header_.PageSize);
  }
  // A wrong password does not raise; container_key_ just stays null, and encrypted pages then fail
  // with -12 unless the caller passes a key.
  if (IsEncrypted()) {
    if (auto key = OpenPasswordRecord(header_.PasswordRecord, password)) {
      container_key_ = std::make_unique<TRijndaelCipher>(*key);
    }
  }
}

TPageFileManager::~TPageFileManager() {
  if (!journal_) return;
  try {
    while (journal_->Depth() > 0) journal_->End();
    journal_->Commit();
  } catch (...) {
    // Closing never raises; an uncommitted change is rolled back at the next open.
  }
}

void TPageFileManager::LoadHeader() {
  std::array<uint8_t, kContainerHeaderSize> image{};
  // Read through the journal, so a header written but not yet committed is the one loaded; a short
  // read counts as corruption.
  if (journal_->Read(0, image) != kContainerHeaderSize) throw std::runtime_error(kCorruptedHeader);
  auto header = TESFSHeader::Decode(image);
  // A header whose layout fields cannot describe pages is as unusable as a bad checksum.
  if (!header || header->PageSize < kMinPageSize || header->ExtentPageCount < 1 ||
      header->PageCount < 1) {
    throw std::runtime_error(kCorruptedHeader);
  }
  header_ = *header;
}

void TPageFileManager::SaveHeader() {
  // Read-only openers return silently, so callers need not check before changing counters.
  if (read_only_) return;
  const auto image = header_.Encode();
  // Page 0 loses its sound mark and the write counter moves, like any other page write.
  ForgetSoundPages(0, 1);
  if (journal_->Write(0, image) != static_cast<int64_t>(image.size())) {
    throw std::runtime_error("TESFSHugeFile.WriteBuffer - Stream write error");
  }
}

bool TPageFileManager::ReadPage(int32_t page_no, TPageHeader& header, std::span<uint8_t> data,
                                const TRijndaelCipher* key, int32_t length) {
  last_error_ = 0;
  // -1 means a full page of data: with PageSize 4096 that is 4064 bytes.
  if (length == -1) length = PageDataSize();
  if (length < 0 || length > PageDataSize()) {
    throw std::out_of_range("TPageFileManager.ReadPage - invalid data length.");
  }
  // With length 0 the data span may be empty, because only the header is read.
  if (length > 0) {
    if (data.data() == nullptr || data.empty()) {
      throw std::runtime_error("TPageFileManager.ReadPage - pData is nil.");
    }
    if (data.size() < static_cast<size_t>(length)) {
      throw std::out_of_range("TPageFileManager.ReadPage - data buffer too small.");
    }
  }
  // Header and data in one transfer.
  io_buffer_.resize(static_cast<size_t>(kPageHeaderSize + length));
  int64_t got = 0;
  try {
    // The offset is computed in 64 bits: page 600000 at 8192 bytes is 4,915,200,000, beyond int32.
    // A negative page_no leaves got at 0 and fails with -7.
    if (page_no >= 0) got = journal_->Read(static_cast<int64_t>(page_no) * PageSize(), io_buffer_);
  } catch (const std::runtime_error&) {  // position beyond the end of the stream
    got = 0;
  }
  if (got < kPageHeaderSize) {
    last_error_ = kErrHeaderReadShort;
    return false;
  }
  header = TPageHeader::Decode(
      std::span<const uint8_t, kPageHeaderSize>(io_buffer_.data(), kPageHeaderSize));
  // A header-only read does no checksum or decryption.
  if (length == 0) return true;
  if (got < kPageHeaderSize + length) {
    last_error_ = kErrDataReadShort;
    return false;
  }
  const auto bytes = data.first(static_cast<size_t>(length));
  // Copied into the caller's buffer first, so decryption happens there and io_buffer_ keeps the
  // stored bytes.
  std::memcpy(bytes.data(), io_buffer_.data() + kPageHeaderSize, bytes.size());
  return CheckPageData(header, bytes, key);
}

bool TPageFileManager::CheckPageData(const TPageHeader& header, std::span<uint8_t> data,
                                     const TRijndaelCipher* key) {
  // The checksum covers the stored, possibly encrypted bytes, matching SealPageData, which
  // checksums after encrypting.
  if (!VerifyChecksum(header.ChecksumType, data, header.DataChecksum)) {
    last_error_ = kErrChecksum;
    return false;
  }
  if (header.EncryptionType == 0) return true;
  // A caller's key overrides the container key, so pages sealed under another key string can be
  // read.
  const TRijndaelCipher* cipher = key != nullptr ? key : container_key_.get();
  if (header.EncryptionType != 1 || cipher == nullptr) {
    last_error_ = kErrDecrypt;
    return false;
  }
  cipher->DecryptBuffer(data);
  return true;
}

bool TPageFileManager::SealPageData(TPageHeader& header, std::span<uint8_t> data,
                                    const TRijndaelCipher* key) {
  // Encryption comes before the checksum, the reverse of CheckPageData's order.
  if (header.EncryptionType == 1) {
    const TRijndaelCipher* cipher = key != nullptr ? key : container_key_.get();
    if (cipher == nullptr) {
      last_error_ = kErrEncrypt;
      return false;
    }
    cipher->EncryptBuffer(data);
  } else if (header.EncryptionType != 0) {
    throw std::runtime_error("TPageFileManager.EncodeBuffer - Unknown encryption type");
  }
  header.DataChecksum = ComputeChecksum(header.ChecksumType, data);
  return true;
}

bool TPageFileManager::ReadPageRun(int32_t first_page, std::span<uint8_t> raw) {
  last_error_ = 0;
  int64_t got = 0;
  try {
    // Pages are not checked here; the caller splits the run and checks each page.
    if (first_page >= 0) got = journal_->Read(static_cast<int64_t>(first_page) * PageSize(), raw);
  } catch (const std::runtime_error&) {  // position beyond the end of the stream
    got = 0;
  }
  if (got == static_cast<int64_t>(raw.size())) return true;
  // The error shows how far the transfer got: fewer than 32 bytes is -7, anything short of the
  // whole run is -9.
  last_error_ = got < kPageHeaderSize ? kErrHeaderReadShort : kErrDataReadShort;
  return false;
}

std::span<const uint8_t> TPageFileManager::ViewPageRun(int32_t first_page, size_t count) {
  if (first_page < 0 || count == 0) return {};
  // Pages waiting for the commit are newer than the stream shows.
  if (journal_->Covers(static_cast<int64_t>(first_page) * PageSize(),
                       count * static_cast<size_t>(PageSize()))) {
    return {};
  }
  return file_->View(static_cast<int64_t>(first_page) * PageSize(),
                     count * static_cast<size_t>(PageSize()));
}

bool TPageFileManager::CheckPlainPageData(int32_t page_no, const TPageHeader& header,
                                          std::span<const uint8_t> data) {
  if (!VerifyChecksum(header.ChecksumType, data, header.DataChecksum)) {
    last_error_ = kErrChecksum;
    return false;
  }
  if (header.EncryptionType != 0) {
    last_error_ = kErrDecrypt;
    return false;
  }
  // The bitset grows on demand: page 130 lands in word 2, bit 2.
  if (page_no >= 0) {
    const auto word = static_cast<size_t>(page_no) / 64;
    if (word >= sound_plain_pages_.size()) sound_plain_pages_.resize(word + 1, 0);
    sound_plain_pages_[word] |= uint64_t{1} << (static_cast<size_t>(page_no) % 64);
  }
  return true;
}

void TPageFileManager::ForgetSoundPages(int64_t first_page, int64_t count) {
  // Counted even when no bit is set, because WriteCount together with Identity names the stream's
  // contents.
  ++write_count_;  // every write and size change passes here
  const auto known = static_cast<int64_t>(sound_plain_pages_.size()) * 64;
  const int64_t end = std::min(known, first_page + count);
  // Only bits inside the bitset are cleared; pages beyond it were never marked, and a negative
  // start is clamped to 0.
  for (int64_t page = std::max<int64_t>(first_page, 0); page < end; ++page) {
    sound_plain_pages_[static_cast<size_t>(page / 64)] &= ~(uint64_t{1} << (page % 64));
  }
}

bool TPageFileManager::WritePageRun(int32_t first_page, std::span<const uint8_t> raw) {
  last_error_ = 0;
  if (first_page < 0) {
    last_error_ = kErrHeaderWriteShort;
    return false;
  }
  // Rounded up to whole pages: 4097 bytes with PageSize 4096 drops the marks of 2 pages. This
  // happens before the write, so a failed write still drops them.
  ForgetSoundPages(first_page, (static_cast<int64_t>(raw.size()) + PageSize() - 1) / PageSize());
  const int64_t put = journal_->Write(static_cast<int64_t>(first_page) * PageSize(), raw);
  if (put == static_cast<int64_t>(raw.size())) return true;
  last_error_ = put < kPageHeaderSize ? kErrHeaderWriteShort : kErrDataWriteShort;
  return false;
}

bool TPageFileManager::WritePage(int32_t page_no, TPageHeader& header, std::span<uint8_t> data,
                                 const TRijndaelCipher* key, int32_t length) {
  last_error_ = 0;
  if (length == -1) length = PageDataSize();
  if (length < 0 || length > PageDataSize()) {
    throw std::out_of_range("TPageFileManager.WritePage - invalid data length.");
  }
  // Without data only the 32-byte header is written, carrying the DataChecksum the caller already
  // holds.
  const bool with_data = !data.empty() && length > 0;
  std::span<uint8_t> bytes;
  if (with_data) {
    if (data.size() < static_cast<size_t>(length)) {
      throw std::out_of_range("TPageFileManager.WritePage - data buffer too small.");
    }
    bytes = data.first(static_cast<size_t>(length));
    if (!SealPageData(header, bytes, key)) return false;
  }
  if (page_no < 0) {
    last_error_ = kErrHeaderWriteShort;
    return false;
  }
  // Header and data in one transfer.
  io_buffer_.resize(kPageHeaderSize + bytes.size());
  header.Encode(std::span<uint8_t, kPageHeaderSize>(io_buffer_.data(), kPageHeaderSize));
  if (!bytes.empty()) std::memcpy(io_buffer_.data() + kPageHeaderSize, bytes.data(), bytes.size());
  // Marks are forgotten before the write, so a partial write cannot leave a stale sound mark.
  ForgetSoundPages(page_no, 1);
  const int64_t put = journal_->Write(static_cast<int64_t>(page_no) * PageSize(), io_buffer_);
  if (put < kPageHeaderSize) {
    last_error_ = kErrHeaderWriteShort;
    return false;
  }
  if (put < static_cast<int64_t>(io_buffer_.size())) {
    last_error_ = kErrDataWriteShort;
    return false;
  }
  return true;
}

bool TPageFileManager::AddPages(int32_t n) {
  try {
    // Computed in 64 bits: PageCount 10, n 3, PageSize 4096 gives 53248 bytes.
    const int64_t target = (static_cast<int64_t>(header_.PageCount) + n) * PageSize();
    // Resizing changes which bytes pages hold, so every sound mark goes and the counter moves.
    sound_plain_pages_.clear();
    ++write_count_;
    journal_->SetSize(target);
    // PageCount only grows when the stream reports exactly the target size.
    if (journal_->Size() != target) return false;
    header_.PageCount += n;
    try {
      SaveHeader();
    } catch (const std::exception&) {
      header_.PageCount -= n;  // the header on disk still holds the old count
      return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPageFileManager::SetStreamSize(int64_t bytes) {
  sound_plain_pages_.clear();
  ++write_count_;
  try {
    // The journal's own result is returned; an exception becomes false.
    return journal_->SetSize(bytes);
  } catch (const std::exception&) {
    return false;
  }
}

bool TPageFileManager::Flush() {
  return journal_->Commit();
}

bool TPageFileManager::CheckPassword(std::string_view password) const {
  // An unencrypted container accepts any password, empty included.
  if (!IsEncrypted()) return true;
  return OpenPasswordRecord(header_.PasswordRecord, password).has_value();
}

}  // namespace hv
