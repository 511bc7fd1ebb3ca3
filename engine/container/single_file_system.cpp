/*
 * Presents a file system stored inside one container file: a page file manager underneath, with a
 * free-space manager, a directory of entries and per-file page maps built on it, and a table of
 * open handles on top. Opening a file checks its password, optionally asking again through the
 * on_password_ callback, and stores the entry number, mode and per-file key in a handle. Reads and
 * writes turn the handle's position into page numbers from the page maps, group consecutive pages
 * into runs of up to 64 and move each run in one transfer through a shared run buffer, checking or
 * sealing every page on the way. Creates, writes, resizes, renames and deletes bump a change
 * counter that, with the page file's write count, forms the content stamp.
 */
#include "engine/container/single_file_system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/container/password_record.h"

namespace hv {
namespace {

// Opens only the header of an existing container, read-only.
std::unique_ptr<TPageFileManager> OpenHeader(const std::string& file_name,
                                             std::string_view password) {
  // The returned manager lives only as long as the caller's expression, so each IsEncrypted or
  // CheckPassword call opens and closes the file again.
  return std::make_unique<TPageFileManager>(file_name, kFileModeRead, password, "", "", false, 4096,
                                            8, -1);
}

}  // namespace

bool TESingleFileSystem::IsEncrypted(const std::string& file_name) {
  // An empty password is passed because only the encryption flag is asked for.
  return OpenHeader(file_name, {})->IsEncrypted();
}

bool TESingleFileSystem::CheckPassword(const std::string& file_name, std::string_view password) {
  return OpenHeader(file_name, password)->CheckPassword(password);
}

TESingleFileSystem::TESingleFileSystem(const std::string& file_name, uint32_t mode, bool in_memory,
                                       std::string_view password, std::string_view question,
                                       std::string_view answer, int32_t page_size,
                                       int32_t extent_page_count, int64_t part_size)
    : file_name_(file_name), mode_(mode), in_memory_(in_memory) {
  std::error_code ec;
  // An in-memory create over a file that already exists drops the create mode and opens it
  // read-write, so the password check below applies as for any open.
  if (in_memory && mode_ == kOpenModeCreate && std::filesystem::exists(file_name, ec)) {
    mode_ = kFileModeReadWrite;
  }
  // Every mode except create must pass the header's password check before any manager is built.
  if (mode_ != kOpenModeCreate && !CheckPassword(file_name, password)) {
    throw std::runtime_error(
        "TESingleFileSystem.Create - invalid password specified, file name = \"" + file_name +
        "\"");
  }
  // The layout is vetted only when both values are in range; other values go to the page file as
  // they are.
  if (mode_ == kOpenModeCreate && page_size >= kMinPageSize && extent_page_count >= 1 &&
      !TFreeSpaceManager::LayoutSupported(page_size, extent_page_count)) {
    throw std::runtime_error(
        "TESingleFileSystem.Create - unsupported page size and extent page count.");
  }
  page_file_ =
      std::make_unique<TPageFileManager>(file_name, mode_, password, question, answer, in_memory,
                                         page_size, extent_page_count, part_size);
  // The directory and the map managers share this one free-space manager, so pages they take come
  // from the same pool.
  free_space_ = std::make_unique<TFreeSpaceManager>(*page_file_);
  dir_ = std::make_unique<TDIRManager>(*page_file_, *free_space_);
  maps_ = std::make_unique<TUserFilePageMapManager>(*page_file_, *free_space_);
  // The password is kept only for an encrypted container.
  if (page_file_->IsEncrypted()) password_ = password;
}

TESingleFileSystem::~TESingleFileSystem() {
  // Handles are released before the flush; CloseEntry is not called for them here.
  handles_.Clear();
  try {
    // A read-only page file is never flushed, and any exception from Flush is swallowed so
    // destruction cannot throw.
    if (page_file_ && !page_file_->ReadOnly()) page_file_->Flush();
  } catch (...) {
    // Closing never raises; the page file closes its stream on destruction.
  }
}

const TRijndaelCipher* TESingleFileSystem::DataKey(const TUserFileHandle& h) const {
  // A per-file key from OpenEntry takes precedence; otherwise an encrypted container's key is
  // used, and nullptr means pages are stored plain.
  if (h.FileKey) return &*h.FileKey;
  return page_file_->IsEncrypted() ? page_file_->ContainerKey() : nullptr;
}

void TESingleFileSystem::Failed(int code) {
  last_error_ = code;
  // Every failure lands in last_error_; only disk-full also calls on_disk_full_, if one is set.
  if (code == kErrDiskFull && on_disk_full_) on_disk_full_(*this);
}

int32_t TESingleFileSystem::FileCreate(std::string_view path, std::string_view password,
                                       std::string_view question, std::string_view answer) {
  // Counted as a change even when it fails, so the content stamp moves on any attempt.
  ++changes_;
  last_error_ = 0;
  if (page_file_->ReadOnly()) {
    last_error_ = kErrReadOnly;
    return kErrReadOnly;
  }
  // An existing file is replaced: it is deleted first, and if that is refused (open by a handle, a
  // non-empty folder) kErrInUse is returned without creating anything.
  if (FileExists(path) && !DeleteFile(path)) return kErrInUse;
  const int32_t r = dir_->CreateFileEntry(path, password, question, answer);
  // A negative result is the directory's error; Failed records it and raises the disk-full
  // callback when it applies.
  if (r < 0) Failed(dir_->LastError());
  return r;
}

int32_t TESingleFileSystem::FileOpen(std::string_view path, uint32_t mode,
                                     std::string_view password, std::string_view question,
                                     std::string_view answer) {
  last_error_ = 0;
  std::string pw(password);
  // Create mode makes or replaces the entry with the given password, so no check or prompt
  // follows; the create's result is not looked at and OpenEntry decides below.
  if (mode == kOpenModeCreate) {
    FileCreate(path, password, question, answer);
  } else if (!dir_->CheckFilePassword(path, pw)) {
    const std::string shown(path);
    // Prompts again and again until the callback supplies a matching password or sets cancel;
    // without a callback the first pass cancels and the open returns kErrNotFound.
    for (;;) {
      bool cancel = true;  // without a prompt there is nobody to ask
      std::string asked;
      if (on_password_) {
        cancel = false;
        on_password_(*this, shown, asked, cancel);
      }
      if (cancel) return kErrNotFound;
      if (dir_->CheckFilePassword(path, asked)) {
        pw = asked;
        break;
      }
    }
  }
  std::optional<TRijndaelCipher> key;
  // OpenEntry fills key with the file's own cipher when it has one; a negative entry means the
  // path is missing or the password is refused.
  const int32_t entry = dir_->OpenEntry(path, pw, key);
  if (entry < 0) return kErrNotFound;
  auto h = std::make_unique<TUserFileHandle>();
  h->EntryNo = entry;
  h->Mode = mode;
  h->FileKey = std::move(key);
  const int32_t number = handles_.NextHandle();
  handles_.Insert(number, std::move(h));
  return number;
}

void TESingleFileSystem::FileClose(int32_t handle) {
  const TUserFileHandle* h = handles_.Find(handle);
  if (!h) return;
  // The directory's open count drops before the handle goes, which lets DeleteFile remove the
  // entry once no handle holds it.
  dir_->CloseEntry(h->EntryNo);
  handles_.Delete(handle);
}

namespace {
// Pages moved in one transfer at most (256 KB in dfmNormal).
constexpr size_t kMaxRunPages = 64;

// Length of the run of consecutive page numbers starting at pages[from], at most `limit`.
size_t RunLength(std::span<const int32_t> pages, size_t from, size_t limit) {
  // Always at least 1. Example: pages {7, 8, 9, 12} from 0 give 3; the int64 sum keeps pages[from]
  // + n from overflowing near INT32_MAX.
  size_t n = 1;
  while (from + n < pages.size() && n < limit &&
         static_cast<int64_t>(pages[from + n]) == pages[from] + static_cast<int64_t>(n))
    ++n;
  return n;
}

// Data pages are not linked to another page; the encryption flag follows whether a key is in use
// and no checksum type is set.
void FillDataPageHeader(TPageHeader& hdr, const TRijndaelCipher* key) {
  hdr.LinkPageNo = -1;
  hdr.PageType = kPageTypeData;
  hdr.EncryptionType = key ? 1 : 0;
  hdr.ChecksumType = 0;
}
}  // namespace

std::span<uint8_t> TESingleFileSystem::RunBuffer(size_t pages) {
  // The buffer only grows, so once a large run has been used smaller ones need no allocation; the
  // span stays valid until a call that grows it.
  const size_t bytes = pages * static_cast<size_t>(page_file_->PageSize());
  if (run_buffer_.size() < bytes) run_buffer_.resize(bytes);
  return std::span<uint8_t>(run_buffer_).first(bytes);
}

int64_t TESingleFileSystem::FileRead(int32_t handle, std::span<uint8_t> buffer) {
  last_error_ = 0;
  TUserFileHandle* h = handles_.Find(handle);
  if (!h) return 0;
  TDIREntry e = dir_->ReadEntry(h->EntryNo);
  // Reading from a negative position or at or past the end of file yields 0 and leaves the
  // position unchanged.
  if (h->Position < 0 || h->Position >= e.FileSize) return 0;
  const int64_t n =
      std::min<int64_t>(static_cast<int64_t>(buffer.size()), e.FileSize - h->Position);
  if (n <= 0) return 0;
  // A member array reused across reads, so no new array is built per call.
  TIntegerArray& pages = read_pages_;
  maps_->PagesOfRange(e, false, n, h->Position, pages);
  if (pages.Empty()) {
    throw std::runtime_error("TESingleFileSystem.FileRead - no pages were found by UFM.");
  }
  const int32_t ds = page_file_->PageDataSize();
  const int32_t ps = page_file_->PageSize();
  const TRijndaelCipher* key = DataKey(*h);
  // With ds 4000, position 9500 and n 3000, offset is 1500 and needed is (1500 + 3000 + 3999) /
  // 4000 = 2 pages; the list is cut to that count in case the map returned more.
  int64_t offset = h->Position % ds;
  const auto needed = static_cast<size_t>((offset + n + ds - 1) / ds);
  const std::span<const int32_t> items =
      pages.Items().first(std::min(needed, pages.Items().size()));
  int64_t copied = 0;
  bool failed = false;
  // Runs of consecutive pages are read in one transfer; a run that cannot be read whole is
  // read page by page, so that the pages before a bad one still arrive.
  // A run the stream shows in place is checked there and copied once, straight into the
  // caller's buffer (an encrypted page is decrypted in a copy of its own).
  for (size_t i = 0; i < items.size() && !failed;) {
    const size_t run = RunLength(items, i, kMaxRunPages);
    const std::span<const uint8_t> view = page_file_->ViewPageRun(items[i], run);
    if (!view.empty()) {
      for (size_t j = 0; j < run; ++j) {
        const std::span<const uint8_t> page =
            view.subspan(j * static_cast<size_t>(ps), static_cast<size_t>(ps));
        std::span<const uint8_t> data = page.subspan(kPageHeaderSize);
        const int32_t page_no = items[i + j];
        bool ok = true;
        // A page known to be sound and plain skips the check and is copied straight from the view.
        if (page_file_->KnownSoundPlainPage(page_no)) {
          // checked in an earlier read and not written since
        } else if (const TPageHeader hdr = TPageHeader::Decode(page.first<kPageHeaderSize>());
                   hdr.EncryptionType == 0) {
          ok = page_file_->CheckPlainPageData(page_no, hdr, data);
        } else {
          // The view is read-only, so encrypted data is decrypted in the run buffer's first page;
          // one page of room is enough because each page is copied out before the next.
          const std::span<uint8_t> copy = RunBuffer(1).first(data.size());
          std::memcpy(copy.data(), data.data(), data.size());
          ok = page_file_->CheckPageData(hdr, copy, key);
          data = copy;
        }
        if (!ok) {
          last_error_ = page_file_->LastError();
          failed = true;
          break;
        }
        // The first page is taken from offset, later pages from 0, and the last page takes only
        // what remains of n.
        const int64_t take = std::min<int64_t>(ds - offset, n - copied);
        std::memcpy(buffer.data() + copied, data.data() + offset, static_cast<size_t>(take));
        copied += take;
        offset = 0;
      }
      i += run;
      continue;
    }
    const std::span<uint8_t> raw = RunBuffer(run);
    // If the run cannot be read whole, each page is read on its own below, so the pages before a
    // bad one still count.
    const bool whole = page_file_->ReadPageRun(items[i], raw);
    for (size_t j = 0; j < run; ++j) {
      const std::span<uint8_t> page =
          raw.subspan(j * static_cast<size_t>(ps), static_cast<size_t>(ps));
      const std::span<uint8_t> data = page.subspan(kPageHeaderSize);
      TPageHeader hdr;
      bool ok;
      if (whole) {
        hdr = TPageHeader::Decode(page.first<kPageHeaderSize>());
        ok = page_file_->CheckPageData(hdr, data, key);
      } else {
        ok = page_file_->ReadPage(items[i + j], hdr, data, key, ds);
      }
      if (!ok) {
        last_error_ = page_file_->LastError();
        failed = true;
        break;
      }
      const int64_t take = std::min<int64_t>(ds - offset, n - copied);
      std::memcpy(buffer.data() + copied, data.data() + offset, static_cast<size_t>(take));
      copied += take;
      offset = 0;
    }
    i += run;
  }
  // Bytes copied before a failure are still returned and the position moves by them; last_error_
  // says why the read stopped.
  h->Position += copied;
  return copied;
}

int64_t TESingleFileSystem::FileWrite(int32_t handle, std::span<const uint8_t> buffer) {
  ++changes_;
  last_error_ = 0;
  TUserFileHandle* h = handles_.Find(handle);
  const auto count = static_cast<int64_t>(buffer.size());
  // An empty buffer or unknown handle writes nothing and sets no error.
  if (count <= 0 || !h) return 0;
  if (page_file_->ReadOnly()) {
    last_error_ = kErrReadOnly;
    return 0;
  }
  // Negative positions, and positions where position + count would overflow int64, are refused
  // with 0.
  if (h->Position < 0 || h->Position > std::numeric_limits<int64_t>::max() - count) return 0;
  const int32_t entry_no = h->EntryNo;
  TDIREntry e = dir_->ReadEntry(entry_no);
  int64_t old_page_count = 0;
  // old_page_count is how many data pages the file already has; pages at that index or later are
  // new and have no old content to merge.
  if (e.FirstMapPageNo != -1) {
    TIntegerArray* map = nullptr;
    TIntegerArray* data = nullptr;
    maps_->GetMaps(e, map, data);
    old_page_count = data->Count();
  }
  // New pages in the written range are not zero-filled first: they are written whole below,
  // zeros included, which leaves the same bytes with half the writes.
  TIntegerArray pages;
  if (!maps_->PagesOfRange(e, true, count, h->Position, pages, false)) {
    Failed(maps_->LastError());
    // The page lists may have changed (a map chain started); keep the entry in step.
    if (e.FirstMapPageNo != dir_->ReadEntry(entry_no).FirstMapPageNo) dir_->WriteItem(entry_no, e);
    return 0;
  }
  const int32_t ds = page_file_->PageDataSize();
  const int32_t ps = page_file_->PageSize();
  const TRijndaelCipher* key = DataKey(*h);
  // With ds 4000 and position 6000, first_index is 1 and offset 2000, so a 5000-byte write needs
  // (2000 + 5000 + 3999) / 4000 = 2 pages: 2000 bytes into page 1 and 3000 into page 2.
  const int64_t first_index = h->Position / ds;
  int64_t offset = h->Position % ds;
  const auto needed = static_cast<size_t>((offset + count + ds - 1) / ds);
  const std::span<const int32_t> items =
      pages.Items().first(std::min(needed, pages.Items().size()));
  int64_t written = 0;
  size_t done_pages = 0;  // pages written so far
  bool failed = false;
  for (size_t i = 0; i < items.size() && !failed;) {
    const size_t run = RunLength(items, i, kMaxRunPages);
    const std::span<uint8_t> raw = RunBuffer(run);
    size_t ready = 0;  // pages of the run built so far
    int64_t run_bytes = 0;
    for (; ready < run; ++ready) {
      const std::span<uint8_t> page =
          raw.subspan(ready * static_cast<size_t>(ps), static_cast<size_t>(ps));
      const std::span<uint8_t> data = page.subspan(kPageHeaderSize);
      const int64_t take = std::min<int64_t>(ds - offset, count - written - run_bytes);
      // A partial page keeps its other bytes: an existing page is read first and a new one is
      // zeroed, so bytes past the write read as zeros.
      if (take < ds) {
        if (first_index + static_cast<int64_t>(i + ready) < old_page_count) {
          TPageHeader old;
          if (!page_file_->ReadPage(items[i + ready], old, data, key, ds)) {
            last_error_ = page_file_->LastError();
            failed = true;
            break;
          }
        } else {
          std::fill(data.begin(), data.end(), 0);
        }
      }
      std::memcpy(data.data() + offset, buffer.data() + written + run_bytes,
                  static_cast<size_t>(take));
      TPageHeader hdr;
      FillDataPageHeader(hdr, key);
      if (!page_file_->SealPageData(hdr, data, key)) {
        last_error_ = page_file_->LastError();
        failed = true;
        break;
      }
      // The header is encoded into the page's front only after SealPageData has been given it.
      hdr.Encode(page.first<kPageHeaderSize>());
      run_bytes += take;
      offset = 0;
    }
    // Pages built before a failure inside this run are still written, and written and done_pages
    // count them.
    if (ready > 0) {
      if (!page_file_->WritePageRun(items[i], raw.first(ready * static_cast<size_t>(ps)))) {
        last_error_ = page_file_->LastError();
        failed = true;
        break;
      }
      written += run_bytes;
      done_pages += ready;
    }
    i += run;
  }
  if (failed) {
    // New pages that were not written must still read as zeros.
    std::vector<uint8_t> zeros(static_cast<size_t>(ds));
    // Pages from done_pages on that lie past the old end were reserved but never written; each
    // gets a plain zero page so a later read finds valid data. Existing pages keep their old
    // content.
    for (size_t k = done_pages; k < items.size(); ++k) {
      if (first_index + static_cast<int64_t>(k) < old_page_count) continue;
      std::fill(zeros.begin(), zeros.end(), 0);
      TPageHeader hdr;
      FillDataPageHeader(hdr, nullptr);
      page_file_->WritePage(items[k], hdr, zeros, nullptr, ds);
    }
  }
  h->Position += written;
  // The size only grows here; a write inside the file keeps its size.
  if (h->Position > e.FileSize) e.FileSize = h->Position;
  e.LastWriteTime = FileTimeNow();
  // The entry is written even after a failure, so the size covers exactly the bytes written.
  dir_->WriteItem(entry_no, e);
  return written;
}

int64_t TESingleFileSystem::FileSeek(int32_t handle, int64_t offset, int origin) {
  TUserFileHandle* h = handles_.Find(handle);
  if (!h) return 0;
  int64_t base = 0;
  // origin 0 counts from the start, 1 from the current position and 2 from the end of file; any
  // other origin leaves the position as it is.
  if (origin == 1) {
    base = h->Position;
  } else if (origin == 2) {
    base = dir_->ReadEntry(h->EntryNo).FileSize;
  } else if (origin != 0) {
    return h->Position;
  }
  int64_t target = 0;
  // On overflow the position stays unchanged. A negative or past-end target is accepted; reads
  // there return 0 and writes at a negative position return 0.
  if (__builtin_add_overflow(base, offset, &target)) return h->Position;
  h->Position = target;
  return target;
}

bool TESingleFileSystem::ZeroTail(const TUserFileHandle& h, TDIREntry& entry, int64_t size) {
  const int32_t ds = page_file_->PageDataSize();
  // Nothing to clear when the new size ends on a page boundary or the file has no pages.
  if (size % ds == 0 || entry.FirstMapPageNo == -1) return true;
  TIntegerArray pages;
  // Only the page holding the new end is fetched: with ds 4000 and size 10100 that is page index
  // 2, whose bytes 100 to 3999 are cleared.
  maps_->PagesOfRange(entry, false, 0, size, pages);
  if (pages.Empty()) return true;
  const TRijndaelCipher* key = DataKey(h);
  std::vector<uint8_t> page(static_cast<size_t>(ds));
  TPageHeader hdr;
  if (!page_file_->ReadPage(pages[0], hdr, page, key, ds)) return false;
  const auto from = static_cast<size_t>(size % ds);
  // A tail that is already zero needs no write.
  if (std::all_of(page.begin() + static_cast<std::ptrdiff_t>(from), page.end(),
                  [](uint8_t b) { return b == 0; })) {
    return true;
  }
  std::fill(page.begin() + static_cast<std::ptrdiff_t>(from), page.end(), 0);
  // Written back as a plain data page header, with the same key as the data.
  hdr.LinkPageNo = -1;
  hdr.PageType = kPageTypeData;
  hdr.EncryptionType = key ? 1 : 0;
  hdr.ChecksumType = 0;
  return page_file_->WritePage(pages[0], hdr, page, key, ds);
}

int64_t TESingleFileSystem::FileSetSize(int32_t handle, int64_t size) {
  ++changes_;
  last_error_ = 0;
  TUserFileHandle* h = handles_.Find(handle);
  if (!h) return kErrUnknownHandle;
  if (page_file_->ReadOnly()) {
    last_error_ = kErrReadOnly;
    return kErrReadOnly;
  }
  TDIREntry e = dir_->ReadEntry(h->EntryNo);
  const int32_t first_before = e.FirstMapPageNo;
  const int64_t old_size = e.FileSize;
  if (!maps_->Resize(e, size)) {
    Failed(maps_->LastError());
    // On failure the entry is written back only if Resize changed the first map page, keeping the
    // directory in step with the maps.
    if (e.FirstMapPageNo != first_before) dir_->WriteItem(h->EntryNo, e);
    return last_error_;
  }
  // Shrinking zeroes the bytes past the new end in its last page, so growing again later reads
  // zeros there; a failure here is recorded but the resize still stands.
  if (size < old_size && !ZeroTail(*h, e, size)) {
    last_error_ = page_file_->LastError();
  }
  e.FileSize = size;
  e.LastWriteTime = FileTimeNow();
  dir_->WriteItem(h->EntryNo, e);
  h->Position = size;
  return size;
}

bool TESingleFileSystem::FileFlush(int32_t /*handle*/) {
  // The handle is ignored and the whole page file is flushed; a read-only container counts as
  // flushed, and a failed flush is reported as kErrDataWriteShort.
  if (page_file_->ReadOnly() || page_file_->Flush()) return true;
  last_error_ = kErrDataWriteShort;
  return false;
}

bool TESingleFileSystem::DeleteFile(std::string_view path) {
  ++changes_;
  const int32_t i = dir_->FindEntry(path);
  // Refused when the path is missing, the entry is open by any handle, or the container is
  // read-only; none of these set last_error_.
  if (i < 0 || dir_->OpenCount(i) > 0 || page_file_->ReadOnly()) return false;
  TDIREntry e = dir_->ReadEntry(i);
  // A folder that still holds entries stays: its children would lose their parent.
  if (e.IsDirectory() && !dir_->Table().Children(i).empty()) return false;
  // The entry stays in the table marked deleted; all its data pages are passed to
  // DeletePagesFromEOF and its size drops to 0.
  e.Deleted = 1;
  e.LastWriteTime = e.LastAccessTime = FileTimeNow();
  if (e.FirstMapPageNo != -1) {
    TIntegerArray* map = nullptr;
    TIntegerArray* data = nullptr;
    maps_->GetMaps(e, map, data);
    maps_->DeletePagesFromEOF(e, data->Count());
  }
  e.FileSize = 0;
  dir_->WriteItem(i, e);
  return true;
}

bool TESingleFileSystem::RenameFile(std::string_view old_path, std::string_view new_path) {
  ++changes_;
  return dir_->Rename(old_path, new_path);
}

bool TESingleFileSystem::FileExists(std::string_view path) const {
  return dir_->FindEntry(path) >= 0;
}

int TESingleFileSystem::FindFirst(std::string_view path, uint32_t attributes,
                                  TESFSSearchRec& rec) const {
  return dir_->FindFirst(path, attributes, rec);
}

int TESingleFileSystem::FindNext(TESFSSearchRec& rec) const {
  return dir_->FindNext(rec);
}

void TESingleFileSystem::FindClose(TESFSSearchRec& rec) const {
  dir_->FindClose(rec);
}

std::optional<TFileStamp> TESingleFileSystem::ContentStamp(int32_t handle) {
  const TUserFileHandle* h = handles_.Find(handle);
  // A stamp is given only while the page file reports a sole writer; it joins the container
  // identity, the page file's write count plus this object's change count, and the entry number,
  // so each counted change gives a new stamp.
  if (h == nullptr || !page_file_->SoleWriter()) return std::nullopt;
  return TFileStamp{page_file_->Identity(), page_file_->WriteCount() + changes_, h->EntryNo};
}

}  // namespace hv
