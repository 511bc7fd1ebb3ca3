/*
 * Tests the page file manager that stores a container's pages: the byte layout of a new file,
 * argument and header validation, per-page checksums and encryption, error codes for short reads
 * and writes, containers embedded behind host bytes, containers split into parts, and in-memory
 * opening. Create builds a new file from PageLayoutForMode, while Open reopens one with fixed
 * arguments that the stored header overrides. Most cases close the manager, inspect or corrupt the
 * raw file through ReadAll and WriteAll, then reopen it to see what is detected.
 */
#include "engine/container/page_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "container_test_util.h"
#include "engine/container/crc16.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ReadAll;
using testing::ScratchDir;
using testing::U32At;
using testing::WriteAll;

// A part size of 2^40 bytes keeps every test container in a single file unless a case passes a
// smaller size.
constexpr int64_t kTestPartSize = INT64_C(1) << 40;

std::unique_ptr<TPageFileManager> Create(const std::string& path, TDatabaseFileMode mode,
                                         std::string_view password = {},
                                         int64_t part_size = kTestPartSize) {
  const TPageLayout layout = PageLayoutForMode(mode);
  return std::make_unique<TPageFileManager>(path, kOpenModeCreate, password, "", "", false,
                                            layout.PageSize, layout.ExtentPageCount, part_size);
}

// The page size 4096 and extent count 8 passed here are overridden by the header of an existing
// file. Mode 0 opens read-only, as the short-write case shows.
std::unique_ptr<TPageFileManager> Open(const std::string& path, uint32_t mode = 2,
                                       std::string_view password = {}, bool in_memory = false) {
  return std::make_unique<TPageFileManager>(path, mode, password, "", "", in_memory, 4096, 8);
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  // The value wraps modulo 256: seed 1 gives 1, 32, 63, 94, and so on.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed);
  return v;
}

// A LinkPageNo of -1 is stored as 0xFFFFFFFF on disk; the encryption and checksum types are chosen
// by the caller.
TPageHeader DataHeader(uint8_t encryption = 0, uint8_t checksum = 0) {
  TPageHeader h;
  h.LinkPageNo = -1;
  h.PageType = kPageTypeData;
  h.EncryptionType = encryption;
  h.ChecksumType = checksum;
  return h;
}

// Writes `plain` (a copy) to page `n` and returns it read back.
bool RoundTrip(TPageFileManager& pf, int32_t n, const std::vector<uint8_t>& plain,
               TPageHeader header, std::vector<uint8_t>& back) {
  // The data is copied because WritePage can leave the stored (for example, encrypted) bytes in
  // the buffer it is given.
  std::vector<uint8_t> copy = plain;
  if (!pf.WritePage(n, header, copy)) return false;
  // The buffer is zero-filled to the plain size, so a read that fills nothing shows up as a
  // mismatch.
  back.assign(plain.size(), 0);
  TPageHeader read;
  return pf.ReadPage(n, read, back);
}

TEST(PageFileTest, NewContainerIsPartHeaderPlusContainerHeader) {
  ScratchDir dir;
  for (auto mode : {dfmCompact, dfmNormal, dfmLarge}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string path = dir.File("new" + std::to_string(mode) + ".edb");
    Create(path, mode).reset();
    const auto bytes = ReadAll(path);
    // 280 bytes of part header come before a 256-byte container header; a new container has no
    // pages beyond it.
    ASSERT_EQ(bytes.size(), 536u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "AAMVHFSS");
    EXPECT_EQ(std::string(bytes.begin() + 280, bytes.begin() + 288), "AASFSSGN");
    EXPECT_EQ(U32At(bytes, 280 + 12), 0x402CCCCDu);
    EXPECT_EQ(U32At(bytes, 280 + 16), static_cast<uint32_t>(PageLayoutForMode(mode).PageSize));
    EXPECT_EQ(U32At(bytes, 280 + 20),
              static_cast<uint32_t>(PageLayoutForMode(mode).ExtentPageCount));
    EXPECT_EQ(U32At(bytes, 280 + 24), 1u);  // FirstExtentPageNo
    EXPECT_EQ(U32At(bytes, 280 + 48), 1u);  // PageCount
    EXPECT_EQ(bytes[280 + 224], 0);         // not encrypted
    uint32_t sum = 0;
    // Covers the 61 words from offset 12 to 252 of the container header; the signature and the
    // stored checksum at offset 8 lie outside this range.
    for (int at = 12; at < 256; at += 4) sum ^= U32At(bytes, 280 + at);
    EXPECT_EQ(U32At(bytes, 280 + 8), sum);

    auto pf = Open(path);
    // Open passed 4096, yet compact and large files report their own page size, read from the
    // header.
    EXPECT_EQ(pf->PageSize(), PageLayoutForMode(mode).PageSize);  // header wins over arguments
    // Each page begins with a 32-byte page header, so 4096-byte pages carry 4064 data bytes.
    EXPECT_EQ(pf->PageDataSize(), PageLayoutForMode(mode).PageSize - 32);
    EXPECT_EQ(pf->Header().PageCount, 1);
    EXPECT_FLOAT_EQ(pf->Header().Version, 2.7f);
    // An unencrypted container accepts any password.
    EXPECT_TRUE(pf->CheckPassword("anything"));
  }
}

TEST(PageFileTest, ArgumentAndHeaderErrors) {
  ScratchDir dir;
  const std::string path = dir.File("e.edb");
  EXPECT_EQ(ErrorOf([&] {
              // 543 is one byte below the smallest allowed page size.
              TPageFileManager(path, kOpenModeCreate, "", "", "", false, 543, 2, kTestPartSize);
            }),
            "TPageFileManager.Create - page size should be >= 544bytes .");
  EXPECT_EQ(ErrorOf([&] {
              TPageFileManager(path, kOpenModeCreate, "", "", "", false, 544, 0, kTestPartSize);
            }),
            "TPageFileManager.Create - extent page count should be >= 1 Page.");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ErrorOf([&] { Open(path); }), "File '" + path + "' not found");
  // The password is 33 characters long; the following check shows that it is refused before any
  // file exists.
  EXPECT_EQ(ErrorOf([&] { Create(path, dfmNormal, std::string(33, 'x')); }),
            "Password length should be shorter then 32");
  EXPECT_FALSE(std::filesystem::exists(path));  // refused before the file is touched

  Create(path, dfmNormal).reset();
  const auto good = ReadAll(path);
  // One flipped byte anywhere in the checksummed range or the signature is refused.
  for (size_t at : {0u, 7u, 12u, 16u, 48u, 60u, 224u, 230u, 255u}) {
    SCOPED_TRACE(at);
    auto bad = good;
    bad[280 + at] ^= 0x01;
    WriteAll(path, bad);
    EXPECT_EQ(ErrorOf([&] { Open(path); }),
              "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.");
  }
  // A checksum-valid header with an impossible page size is refused the same way.
  {
    auto bad = good;
    // The page size becomes 16 (bytes 16 to 19 are read as a little-endian word), and the checksum
    // is recomputed, so only the size check can reject the header.
    bad[280 + 16] = 0x10;
    bad[280 + 17] = 0;
    uint32_t sum = 0;
    for (int at = 12; at < 256; at += 4) sum ^= U32At(bad, 280 + at);
    for (int i = 0; i < 4; ++i) bad[280 + 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    WriteAll(path, bad);
    EXPECT_EQ(ErrorOf([&] { Open(path); }),
              "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.");
  }
  auto bad = good;
  // Damage to the part header gives a different message, one that names the file.
  bad[2] = 'X';  // part signature
  WriteAll(path, bad);
  EXPECT_EQ(ErrorOf([&] { Open(path); }), "File e.edb has corrupted header.");
  // 400 bytes is less than the 536 a whole header needs.
  WriteAll(path, std::vector<uint8_t>(good.begin(), good.begin() + 400));
  EXPECT_EQ(ErrorOf([&] { Open(path); }),
            "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.");
}

TEST(PageFileTest, PagesRoundTripWithEveryChecksumType) {
  ScratchDir dir;
  const std::string path = dir.File("p.edb");
  auto pf = Create(path, dfmNormal);
  // Page 0 is the header page, so adding 8 pages gives 9 pages and 9 × 4096 stream bytes.
  ASSERT_TRUE(pf->AddPages(8));
  EXPECT_EQ(pf->Header().PageCount, 9);
  EXPECT_EQ(pf->StreamSize(), 9 * 4096);
  const auto plain = Pattern(4064);
  // Types 0, 1 and 7 all round-trip the same data on page 3; type 7 is the last one written there.
  for (uint8_t type : {0, 1, 7}) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<uint8_t> back;
    TPageHeader header = DataHeader(0, type);
    ASSERT_TRUE(RoundTrip(*pf, 3, plain, header, back));
    EXPECT_EQ(back, plain);
  }
  // Stored checksum values: type 0 is the XOR of whole words, type 1 the CRC-16.
  std::vector<uint8_t> small = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF};
  TPageHeader h0 = DataHeader(0, 0);
  // Passes no cipher override and a data length of 10, so only these bytes are written and
  // checksummed.
  ASSERT_TRUE(pf->WritePage(4, h0, small, nullptr, 10));
  EXPECT_EQ(h0.DataChecksum, 3u);
  TPageHeader h1 = DataHeader(0, 1);
  ASSERT_TRUE(pf->WritePage(5, h1, small, nullptr, 10));
  EXPECT_EQ(h1.DataChecksum, Crc16Arc(small));
  EXPECT_EQ(ComputeChecksum(0, {}), 0u);
  pf.reset();

  // On disk: page n at 280 + n * PageSize; the header with its fields and zero reserved bytes.
  const auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 280u + 9 * 4096);
  const size_t at = 280 + 4 * 4096;
  // At the start of page 4: the link -1, the checksum 3 at offset 4, the page type at offset 8,
  // and zeros from offset 11 to 31.
  EXPECT_EQ(U32At(bytes, at), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(bytes, at + 4), 3u);
  EXPECT_EQ(bytes[at + 8], kPageTypeData);
  EXPECT_TRUE(std::all_of(bytes.begin() + at + 11, bytes.begin() + at + 32,
                          [](uint8_t b) { return b == 0; }));
  // Data starts 32 bytes into the page, so data byte 8 (0xFF) is at offset 40.
  EXPECT_EQ(bytes[at + 32 + 8], 0xFF);

  // PageCount survived; a corrupted data byte is caught by the checksum.
  auto corrupted = bytes;
  // Flips a data byte of page 3; its last write used checksum type 7, so the read below still
  // succeeds.
  corrupted[280 + 3 * 4096 + 32 + 100] ^= 0x40;
  WriteAll(path, corrupted);
  pf = Open(path);
  EXPECT_EQ(pf->Header().PageCount, 9);
  std::vector<uint8_t> back(4064);
  TPageHeader header;
  EXPECT_TRUE(pf->ReadPage(3, header, back));  // type 7 of the last write: never checked
  TPageHeader h = DataHeader(0, 0);
  auto copy = plain;
  // Rewriting the page with type 0 makes the same flipped byte detectable on the next open.
  ASSERT_TRUE(pf->WritePage(3, h, copy));
  pf.reset();
  corrupted = ReadAll(path);
  corrupted[280 + 3 * 4096 + 32 + 100] ^= 0x40;
  WriteAll(path, corrupted);
  pf = Open(path);
  EXPECT_FALSE(pf->ReadPage(3, header, back));
  EXPECT_EQ(pf->LastError(), kErrChecksum);
}

TEST(PageFileTest, HeaderOnlyWritesKeepData) {
  ScratchDir dir;
  auto pf = Create(dir.File("h.edb"), dfmCompact);
  ASSERT_TRUE(pf->AddPages(2));
  const auto plain = Pattern(512);
  TPageHeader header = DataHeader();
  auto copy = plain;
  ASSERT_TRUE(pf->WritePage(1, header, copy));
  const uint32_t checksum = header.DataChecksum;
  header.LinkPageNo = 2;
  // An empty span with length 0 rewrites only the header: the new link is kept, while the data and
  // its checksum stay as before.
  ASSERT_TRUE(pf->WritePage(1, header, {}, nullptr, 0));
  TPageHeader read;
  std::vector<uint8_t> back(512);
  ASSERT_TRUE(pf->ReadPage(1, read, back));
  EXPECT_EQ(read.LinkPageNo, 2);
  EXPECT_EQ(read.DataChecksum, checksum);
  EXPECT_EQ(back, plain);
  // Header only reads need no buffer; a data read without one is refused.
  EXPECT_TRUE(pf->ReadPage(1, read, {}, nullptr, 0));
  EXPECT_EQ(ErrorOf([&] { pf->ReadPage(1, read, {}); }),
            "TPageFileManager.ReadPage - pData is nil.");
  // A 10-byte buffer is smaller than the 512 data bytes of a compact page, so the read throws
  // instead of returning false.
  EXPECT_THROW(pf->ReadPage(1, read, std::span<uint8_t>(back.data(), 10)), std::out_of_range);
}

TEST(PageFileTest, EncryptedPages) {
  ScratchDir dir;
  const std::string a = dir.File("a.edb");
  const std::string b = dir.File("b.edb");
  const auto plain = Pattern(4064);
  auto pa = Create(a, dfmNormal, "Kennwort");
  // Both files use the same password, so any difference in their stored pages comes from
  // per-container keys.
  auto pb = Create(b, dfmNormal, "Kennwort");
  ASSERT_TRUE(pa->IsEncrypted());
  ASSERT_NE(pa->ContainerKey(), nullptr);
  ASSERT_TRUE(pa->AddPages(2) && pb->AddPages(2));
  for (auto* pf : {pa.get(), pb.get()}) {
    for (int n : {1, 2}) {
      TPageHeader header = DataHeader(1);
      auto copy = plain;
      ASSERT_TRUE(pf->WritePage(n, header, copy));
      EXPECT_NE(copy, plain);  // the caller's buffer holds the stored bytes
    }
  }
  pa.reset();
  pb.reset();
  const auto bytes_a = ReadAll(a);
  const auto bytes_b = ReadAll(b);
  auto page = [](const std::vector<uint8_t>& f, int n) {
    return std::vector<uint8_t>(f.begin() + 280 + n * 4096 + 32, f.begin() + 280 + (n + 1) * 4096);
  };
  // Equal plaintext under one key gives equal stored bytes on pages 1 and 2, so the page number
  // does not enter the encryption.
  EXPECT_EQ(page(bytes_a, 1), page(bytes_a, 2));  // same page written twice: same bytes
  EXPECT_NE(page(bytes_a, 1), page(bytes_b, 1));  // same password, different keys
  EXPECT_NE(page(bytes_a, 1), plain);
  // Offset 224 of the container header holds the encryption flag, which is 1 here.
  EXPECT_EQ(bytes_a[280 + 224], 1);

  {
    auto pf = Open(a, 2, "Kennwort");
    EXPECT_TRUE(pf->CheckPassword("Kennwort"));
    EXPECT_FALSE(pf->CheckPassword(""));
    std::vector<uint8_t> back(4064);
    TPageHeader header;
    ASSERT_TRUE(pf->ReadPage(1, header, back));
    EXPECT_EQ(back, plain);
    // The checksum is computed over the stored, encrypted bytes; this is what lets corruption be
    // caught without decrypting.
    EXPECT_EQ(header.DataChecksum, ComputeChecksum(0, page(bytes_a, 1)));
    // Another key decrypts to something else.
    TRijndaelCipher other(std::string(33, 'k'));
    // A cipher passed as the fourth argument replaces the container key for this one read.
    ASSERT_TRUE(pf->ReadPage(1, header, back, &other));
    EXPECT_NE(back, plain);
  }
  {
    // Without the password there is no key: encrypted pages cannot be read or written.
    auto pf = Open(a, 2, "");
    EXPECT_EQ(pf->ContainerKey(), nullptr);
    std::vector<uint8_t> back(4064);
    TPageHeader header;
    EXPECT_FALSE(pf->ReadPage(1, header, back));
    EXPECT_EQ(pf->LastError(), kErrDecrypt);
    header = DataHeader(1);
    EXPECT_FALSE(pf->WritePage(2, header, back));
    EXPECT_EQ(pf->LastError(), kErrEncrypt);
    // An unknown encryption type (5) throws, whereas a missing key only fails with kErrEncrypt.
    header = DataHeader(5);
    EXPECT_EQ(ErrorOf([&] { pf->WritePage(2, header, back); }),
              "TPageFileManager.EncodeBuffer - Unknown encryption type");
  }
  // Corruption of an encrypted page is found by the checksum before decryption.
  auto corrupted = bytes_a;
  corrupted[280 + 4096 + 32 + 5] ^= 1;
  WriteAll(a, corrupted);
  auto pf = Open(a, 2, "Kennwort");
  std::vector<uint8_t> back(4064);
  TPageHeader header;
  EXPECT_FALSE(pf->ReadPage(1, header, back));
  EXPECT_EQ(pf->LastError(), kErrChecksum);
  // The buffer is either untouched (all zeros) or holds the raw stored bytes; in either case
  // nothing was decrypted.
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 0; }) ||
              back == page(corrupted, 1));  // never decrypted
}

TEST(PageFileTest, ShortReadsAndWritesGiveTheirCodes) {
  ScratchDir dir;
  const std::string path = dir.File("s.edb");
  // Adding 3 pages makes 4 in all (pages 0 to 3); the file is closed as soon as this statement
  // ends.
  Create(path, dfmNormal)->AddPages(3);
  {
    auto pf = Open(path);
    std::vector<uint8_t> data(4064);
    TPageHeader header;
    // Page 10 lies past the stream and page -1 lies before it; both fail already while reading the
    // page header.
    EXPECT_FALSE(pf->ReadPage(10, header, data));  // beyond the end of the stream
    EXPECT_EQ(pf->LastError(), kErrHeaderReadShort);
    EXPECT_FALSE(pf->ReadPage(-1, header, data));
    EXPECT_EQ(pf->LastError(), kErrHeaderReadShort);
    TPageHeader h = DataHeader();
    ASSERT_TRUE(pf->WritePage(3, h, data));
    ASSERT_TRUE(pf->ReadPage(3, header, data));
    EXPECT_EQ(pf->LastError(), 0);
  }
  // The cut leaves the 32-byte header of page 3 readable but only 68 of its data bytes, so the
  // data read comes up short.
  std::filesystem::resize_file(path, 280 + 3 * 4096 + 100);
  {
    auto pf = Open(path);
    std::vector<uint8_t> data(4064);
    TPageHeader header;
    EXPECT_FALSE(pf->ReadPage(3, header, data));
    EXPECT_EQ(pf->LastError(), kErrDataReadShort);
  }
  {
    // Opened read-only: writes never reach the file.
    auto pf = Open(path, 0);
    EXPECT_TRUE(pf->ReadOnly());
    std::vector<uint8_t> data(4064);
    TPageHeader header = DataHeader();
    EXPECT_FALSE(pf->WritePage(1, header, data));
    EXPECT_EQ(pf->LastError(), kErrHeaderWriteShort);
    EXPECT_FALSE(pf->AddPages(1));
    // The file size check that follows shows that neither the write nor this call changed the
    // file.
    pf->SaveHeader();  // skipped
  }
  EXPECT_EQ(std::filesystem::file_size(path), 280u + 3 * 4096 + 100);

  // A file-size limit of the process stands in for a full volume.
  auto pf = Open(path);
  // SIGXFSZ is ignored, so writing past the file-size limit fails with an error instead of ending
  // the process.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  // Page 4 starts at 280 + 4 × 4096, so the limit allows its 32-byte header and about 468 data
  // bytes: the write stops in the data, and AddPages cannot grow the file.
  limit.rlim_cur = 280 + 4 * 4096 + 500;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::vector<uint8_t> data(4064, 7);
  TPageHeader header = DataHeader();
  const bool wrote = pf->WritePage(4, header, data);
  const int write_error = pf->LastError();
  const bool grew = pf->AddPages(8);
  // The old limit and signal handler are restored before the assertions, so a failing check cannot
  // leave them changed.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(write_error, kErrDataWriteShort);
  EXPECT_FALSE(grew);
  // The failed AddPages leaves the page count at 4.
  EXPECT_EQ(pf->Header().PageCount, 4);
}

TEST(PageFileTest, EmbeddedInAHostFile) {
  ScratchDir dir;
  const std::string inner = dir.File("inner.edb");
  {
    auto pf = Create(inner, dfmCompact);
    ASSERT_TRUE(pf->AddPages(2));
    TPageHeader header = DataHeader();
    auto copy = Pattern(512);
    ASSERT_TRUE(pf->WritePage(2, header, copy));
  }
  // A host whose first 1000 bytes hold decoys: a bare "AAMV" and a part signature without a
  // container behind it, one of them straddling the search blocks is irrelevant here.
  std::vector<uint8_t> host(1000, 'h');
  // The full signature is placed at offset 100 and its first 4 bytes at offset 500; the search
  // must skip both and find the container at 1000.
  const std::string decoy = "AAMVHFSS";
  std::copy(decoy.begin(), decoy.end(), host.begin() + 100);
  std::copy(decoy.begin(), decoy.begin() + 4, host.begin() + 500);
  const auto container = ReadAll(inner);
  host.insert(host.end(), container.begin(), container.end());
  const std::string path = dir.File("host.bin");
  WriteAll(path, host);

  auto pf = Open(path);
  EXPECT_EQ(pf->Stream().EmbedOffset(), 1000);
  // The header page plus the 2 added pages.
  EXPECT_EQ(pf->Header().PageCount, 3);
  std::vector<uint8_t> back(512);
  TPageHeader header;
  ASSERT_TRUE(pf->ReadPage(2, header, back));
  EXPECT_EQ(back, Pattern(512));
  // Writing page 1 lands at 1000 + 280 + 544.
  header = DataHeader();
  auto copy = Pattern(512, 77);
  // Compact pages are 544 bytes, so page 1's data begins at 1000 + 280 + 544 + 32.
  ASSERT_TRUE(pf->WritePage(1, header, copy));
  pf.reset();
  const auto after = ReadAll(path);
  // The 1000 host bytes in front of the container stay as they were.
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1000, host.begin()));
  const auto expected = Pattern(512, 77);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + 1000 + 280 + 544 + 32));
}

TEST(PageFileTest, EmbeddedSearchFindsSignaturesAcrossBlocks) {
  ScratchDir dir;
  const std::string inner = dir.File("inner.edb");
  Create(inner, dfmCompact).reset();
  const auto container = ReadAll(inner);
  // Offsets 65533 and 131069 place the 8-byte signature across the 65536 and 131072 marks; 65535
  // leaves one byte before the mark.
  for (size_t offset : {size_t{65533}, size_t{65535}, size_t{131069}}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> host(offset, 0);
    host.insert(host.end(), container.begin(), container.end());
    const std::string path = dir.File("host" + std::to_string(offset));
    WriteAll(path, host);
    auto pf = Open(path, 0);
    EXPECT_EQ(pf->Stream().EmbedOffset(), static_cast<int64_t>(offset));
  }
}

TEST(PageFileTest, PartedContainerAndMemoryMode) {
  ScratchDir dir;
  const std::string path = dir.File("parts.edb");
  {
    auto pf = Create(path, dfmCompact, "pw", 1000);
    // Each 1000-byte part carries 720 stream bytes after its 280-byte part header, so 3808 bytes
    // fill the base file plus parts 1 to 5.
    ASSERT_TRUE(pf->AddPages(6));  // 7 * 544 = 3808 stream bytes over 6 parts of 720
    for (int n = 1; n < 7; ++n) {
      TPageHeader header = DataHeader(1);
      auto copy = Pattern(512, static_cast<uint8_t>(n));
      ASSERT_TRUE(pf->WritePage(n, header, copy));
    }
  }
  EXPECT_TRUE(std::filesystem::exists(path + "5"));
  const auto before = ReadAll(path + "5");
  {
    // In memory, the pages are read from the parts, but the later growth and write never reach
    // disk: part 5 is unchanged and no part 6 appears.
    auto pf = Open(path, 2, "pw", /*in_memory=*/true);
    for (int n = 1; n < 7; ++n) {
      std::vector<uint8_t> back(512);
      TPageHeader header;
      ASSERT_TRUE(pf->ReadPage(n, header, back)) << n;
      EXPECT_EQ(back, Pattern(512, static_cast<uint8_t>(n)));
    }
    ASSERT_TRUE(pf->AddPages(10));
    TPageHeader header = DataHeader();
    auto copy = Pattern(512);
    ASSERT_TRUE(pf->WritePage(6, header, copy));
  }
  EXPECT_EQ(ReadAll(path + "5"), before);
  EXPECT_FALSE(std::filesystem::exists(path + "6"));
  auto pf = Open(path, 2, "pw");
  EXPECT_EQ(pf->Header().PageCount, 7);
  // Cutting the stream to 1088 bytes removes the parts beyond the second one, yet PageCount keeps
  // its old value.
  ASSERT_TRUE(pf->SetStreamSize(2 * 544));
  EXPECT_FALSE(std::filesystem::exists(path + "2"));
  EXPECT_EQ(pf->Header().PageCount, 7);  // a high-water mark
}

}  // namespace
}  // namespace hv
