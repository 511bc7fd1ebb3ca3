// The page file of a container: the logical stream of a TESFSHugeFile cut into pages of one
// fixed size.
//
// Page 0 holds the 256-byte container header (the rest of page 0 is unused). Every other page
// n occupies the stream bytes [n * PageSize, (n + 1) * PageSize): a 32-byte page header and
// PageDataSize = PageSize - 32 bytes of data. A page's data is checked with its checksum type
// and, with encryption type 1, encrypted with TRijndaelCipher under a key string (the
// container key when the caller passes none).
//
// Page operations return false and leave a negative LastError():
//   -7 header read short, -8 header write short, -9 data read short, -10 data write short,
//   -11 checksum mismatch, -12 decryption failed, -13 encryption failed.
// There is no page cache in this layer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/change_journal.h"
#include "engine/container/cipher.h"
#include "engine/container/huge_file.h"
#include "engine/container/password_record.h"

namespace hv {

// Page layout of a new container.
enum TDatabaseFileMode : uint8_t { dfmCompact = 0, dfmNormal = 1, dfmLarge = 2 };

struct TPageLayout {
  int32_t PageSize;
  int32_t ExtentPageCount;
};
// dfmCompact 544/2, dfmNormal 4096/8, dfmLarge 8192/16; any other value {0, 0}.
TPageLayout PageLayoutForMode(int mode);

inline constexpr int32_t kContainerHeaderSize = 256;
inline constexpr int32_t kPageHeaderSize = 32;
inline constexpr int32_t kMinPageSize = 544;
inline constexpr uint32_t kOpenModeCreate = 0xFFFF;

// Page types.
inline constexpr uint8_t kPageTypeDIR = 1;
inline constexpr uint8_t kPageTypeGAM = 2;
inline constexpr uint8_t kPageTypeSGAM = 3;
inline constexpr uint8_t kPageTypePFS = 4;
inline constexpr uint8_t kPageTypeUFPM = 5;
inline constexpr uint8_t kPageTypeData = 6;

// Page file error codes (LastError).
inline constexpr int kErrHeaderReadShort = -7;
inline constexpr int kErrHeaderWriteShort = -8;
inline constexpr int kErrDataReadShort = -9;
inline constexpr int kErrDataWriteShort = -10;
inline constexpr int kErrChecksum = -11;
inline constexpr int kErrDecrypt = -12;
inline constexpr int kErrEncrypt = -13;

// The 32-byte page header, decoded. The 21 reserved bytes are written as zero.
struct TPageHeader {
  int32_t LinkPageNo = 0;      // next page of a chain; -1 in data pages and at a UFPM chain end
  uint32_t DataChecksum = 0;   // of the stored (possibly encrypted) data bytes
  uint8_t PageType = 0;        // kPageType*
  uint8_t EncryptionType = 0;  // 0 none, 1 Rijndael
  uint8_t ChecksumType = 0;    // 0 XOR of 32-bit words, 1 CRC-16, other: none

  void Encode(std::span<uint8_t, kPageHeaderSize> out) const;
  static TPageHeader Decode(std::span<const uint8_t, kPageHeaderSize> in);
};

// The container header (page 0), decoded. Parts above change the counters here and call
// TPageFileManager::SaveHeader.
struct TESFSHeader {
  float Version = 2.7f;
  int32_t PageSize = 0;
  int32_t ExtentPageCount = 0;
  int32_t FirstExtentPageNo = 1;
  int32_t GAMPageCount = 0;
  int32_t PFSPageCount = 0;
  int32_t DIRPageCount = 0;
  int32_t FirstDIRPageNo = 0;
  int32_t DIRItemCount = 0;
  int32_t PageCount = 1;  // high-water mark, page 0 included
  TPasswordRecord PasswordRecord{};
  uint8_t Encrypted = 0;

  // 256 bytes with "AASFSSGN" and a freshly computed HeaderChecksum.
  std::array<uint8_t, kContainerHeaderSize> Encode() const;
  // Returns nullopt unless the signature and the checksum match.
  static std::optional<TESFSHeader> Decode(std::span<const uint8_t, kContainerHeaderSize> in);
};

// Checksum of `data` with checksum type 0 (XOR of the little-endian 32-bit words; trailing
// bytes ignored) or 1 (CRC-16/ARC, zero-extended). `ok` semantics: see VerifyChecksum.
uint32_t ComputeChecksum(uint8_t checksum_type, std::span<const uint8_t> data);
// True when `stored` matches; any checksum type other than 0 and 1 always passes.
bool VerifyChecksum(uint8_t checksum_type, std::span<const uint8_t> data, uint32_t stored);

class TPageFileManager {
 public:
  // `mode` kOpenModeCreate (0xFFFF) creates (always exclusive and writable); any other value
  // opens: read-only when its two low bits are 0, exclusive when bit 0x10 is set.
  // Create (only then are the layout arguments checked): page_size >= 544 ("TPageFileManager.Create
  // - page size should be >= 544bytes .") and extent_page_count >= 1 ("TPageFileManager.Create -
  // extent page count should be >= 1 Page."); with a non-empty password the header gets Encrypted =
  // 1 and a password record built from password, question and answer. The new container is 280 +
  // 256 bytes long. Open: raises "File '<name>' not found", "File <name without directory> has
  // corrupted header." or "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is
  // corrupted."; page size and extent size come from the header. When the container is encrypted
  // and `password` opens its record, the container key is derived; otherwise there is none (whether
  // the password is right is the caller's check, see CheckPassword).
  // `part_size` -1 detects it; an existing container always uses the PartSize of its first
  // part header. Errors are std::runtime_error with the messages above.
  TPageFileManager(const std::string& file_name, uint32_t mode, std::string_view password,
                   std::string_view question, std::string_view answer, bool in_memory,
                   int32_t page_size, int32_t extent_page_count, int64_t part_size = -1);
  ~TPageFileManager();
  TPageFileManager(const TPageFileManager&) = delete;
  TPageFileManager& operator=(const TPageFileManager&) = delete;

  // Reads and checks page 0 into Header() (exception on a bad header as above).
  void LoadHeader();
  // Writes Header() at offset 0 with a fresh checksum; does nothing when read-only.
  void SaveHeader();

  // Reads page `page_no`: its header into `header` and, unless `length` is 0, `length` data
  // bytes (-1: PageDataSize) into `data`, checked and decrypted with `key` (nullptr: the
  // container key). Raises "TPageFileManager.ReadPage - pData is nil." when data is needed and
  // `data` is empty, and std::out_of_range when `data` is shorter than `length`.
  bool ReadPage(int32_t page_no, TPageHeader& header, std::span<uint8_t> data,
                const TRijndaelCipher* key = nullptr, int32_t length = -1);
  // Writes page `page_no`. With data and length > 0 the data is encrypted IN PLACE according
  // to header.EncryptionType (pass a copy), header.DataChecksum is set from the stored bytes,
  // then header and data are written. With empty `data` or `length` 0 only the header is
  // written, with the DataChecksum the caller holds (changing a chain link).
  // An unknown encryption type raises "TPageFileManager.EncodeBuffer - Unknown encryption type".
  bool WritePage(int32_t page_no, TPageHeader& header, std::span<uint8_t> data,
                 const TRijndaelCipher* key = nullptr, int32_t length = -1);
  // Whole pages, header and data as stored, for a run of consecutive pages starting at
  // `first_page`: `raw` holds a multiple of PageSize bytes. One transfer for the run; a short
  // read fails with -9 (-7 when not even the first header arrived), a short write with -10.
  bool ReadPageRun(int32_t first_page, std::span<uint8_t> raw);
  // The same run of `count` whole pages in place, without a transfer, or an empty span when
  // the stream cannot show it so (then read it with ReadPageRun). Valid until the next write,
  // resize or close of the page file.
  std::span<const uint8_t> ViewPageRun(int32_t first_page, size_t count);
  // Checks page `page_no`'s stored data in place (no decryption): false with -11 on a checksum
  // mismatch, and with -12 when the page is encrypted (decrypt a copy with CheckPageData).
  // A page found sound is remembered until it is written or the stream resized.
  bool CheckPlainPageData(int32_t page_no, const TPageHeader& header,
                          std::span<const uint8_t> data);
  // Whether CheckPlainPageData found page `page_no` sound and unencrypted since it was last
  // written: its view need not be checked again. Only views are remembered, and a stream
  // shows views only while this opener is the file's writer, so nobody else changes the page
  // in between.
  bool KnownSoundPlainPage(int32_t page_no) const {
    const auto word = static_cast<size_t>(page_no) / 64;
    return page_no >= 0 && word < sound_plain_pages_.size() &&
           (sound_plain_pages_[word] >> (static_cast<size_t>(page_no) % 64) & 1) != 0;
  }
  // A number no other page file of this process has, and the count of writes and size
  // changes made through this one: together they name the stream's contents. They name
  // them only while this opener is the file's writer (SoleWriter), so that nobody else
  // changes the stream.
  uint64_t Identity() const { return identity_; }
  uint64_t WriteCount() const { return write_count_; }
  bool SoleWriter() { return !file_->View(0, 1).empty(); }
  bool WritePageRun(int32_t first_page, std::span<const uint8_t> raw);
  // The two halves of a page transfer, for callers that move runs. CheckPageData verifies
  // `data` (the stored bytes) against `header` and decrypts it in place (errors -11, -12).
  // SealPageData encrypts `data` in place according to header.EncryptionType and sets
  // header.DataChecksum (error -13; an unknown type raises as in WritePage).
  bool CheckPageData(const TPageHeader& header, std::span<uint8_t> data,
                     const TRijndaelCipher* key = nullptr);
  bool SealPageData(TPageHeader& header, std::span<uint8_t> data,
                    const TRijndaelCipher* key = nullptr);
  // Grows the stream to (PageCount + n) * PageSize bytes; only when the size reads back
  // exactly is PageCount raised by n and the header saved. Never raises.
  bool AddPages(int32_t n);
  // Cuts (or grows) the stream to `bytes`; PageCount is not changed. Never raises.
  bool SetStreamSize(int64_t bytes);
  int64_t StreamSize() const { return journal_->Size(); }
  // Commits the change made since the last Flush (see TChangeJournal) unless a change begun
  // with BeginChange is open. False when the change could not be made durable: the container
  // then refuses writes until it is opened again (which rolls the change back).
  bool Flush();
  // A change spanning several operations: nothing of it is committed before the outermost
  // EndChange (which returns the commit's result). Changes nest; the outer one wins.
  void BeginChange() { journal_->Begin(); }
  bool EndChange() { return journal_->End(); }
  // Gives the open change up without committing it (see TChangeJournal::Abandon).
  void AbandonChange() { journal_->Abandon(); }
  int ChangeDepth() const { return journal_->Depth(); }
  // Whether the last commit failed because another program's readers held the change lock.
  bool ChangeLockedOut() const { return journal_->LockedOut(); }
  // Whether opening found an interrupted change and rolled it back (in memory when read-only).
  bool RolledBack() const { return rolled_back_; }

  // True when the container has no password or `password` opens its password record.
  bool CheckPassword(std::string_view password) const;

  TESFSHeader& Header() { return header_; }
  const TESFSHeader& Header() const { return header_; }
  int32_t PageSize() const { return header_.PageSize; }
  int32_t PageDataSize() const { return header_.PageSize - kPageHeaderSize; }
  int32_t ExtentPageCount() const { return header_.ExtentPageCount; }
  bool IsEncrypted() const { return header_.Encrypted == 1; }
  // The container key (nullptr without password or when the password did not open it).
  const TRijndaelCipher* ContainerKey() const { return container_key_.get(); }
  int LastError() const { return last_error_; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }
  bool InMemory() const { return in_memory_; }
  const std::string& FileName() const { return file_name_; }
  TESFSHugeFile& Stream() { return *file_; }

 private:
  std::string file_name_;
  bool in_memory_;
  bool read_only_ = false;
  bool exclusive_ = true;
  TESFSHeader header_;
  std::unique_ptr<TESFSHugeFile> file_;
  std::unique_ptr<TChangeJournal> journal_;  // every transfer of pages passes it
  bool rolled_back_ = false;
  std::unique_ptr<TRijndaelCipher> container_key_;
  int last_error_ = 0;
  std::vector<uint8_t> io_buffer_;           // one page, header and data, for a single transfer
  std::vector<uint64_t> sound_plain_pages_;  // a bit per page, see KnownSoundPlainPage
  uint64_t identity_;
  uint64_t write_count_ = 0;

  void ForgetSoundPages(int64_t first_page, int64_t count);
};

}  // namespace hv
