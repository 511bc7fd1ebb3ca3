/*
 * Keeps the container's page-allocation bitmaps in memory: PFS has one bit per page, GAM and SGAM
 * one bit per extent, and each is a single byte vector built by joining its bitmap pages.
 * Alongside each vector it keeps the page numbers of those bitmap pages and a dirty flag per page.
 * The constructor checks the header's layout and loads every bitmap page. GetPages and FreePages
 * then change bits, mark the owning bitmap pages dirty and write the dirty ones through SaveGAM
 * and SavePFS. GetPages journals every byte it overwrites and, together with a Snapshot of sizes
 * and counters, puts the in-memory state back when growing the page file fails.
 */
#include "engine/container/free_space.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace hv {
namespace {

// Page numbers are int32_t, so no bitmap page or allocated page may lie above this.
constexpr int64_t kMaxPageNo = std::numeric_limits<int32_t>::max();

// Per-page bitmap capacities: pb PFS bytes, xp extents per PFS page, gb GAM (and SGAM) bytes, xg
// extents per GAM page; all zero when the layout is unusable.
struct Sizes {
  int32_t pb = 0, xp = 0, gb = 0, xg = 0;
};

// Rounds a page's data bits down to whole extents for PFS, and down to whole PFS ranges for GAM.
// Example with 32512 data bits and E = 8: pb = 32512 / 8 = 4064, xp = 4064 * 8 / 8 = 4064, gb =
// (32512 - 32512 mod 4064) / 8 = 4064, xg = 32512.
Sizes ComputeSizes(int32_t page_size, int32_t extent_page_count) {
  Sizes s;
  const int64_t bits = (static_cast<int64_t>(page_size) - kPageHeaderSize) * 8;
  const int64_t e = extent_page_count;
  // A page without data bits, or an extent of no pages, leaves every size zero, which
  // LayoutSupported rejects.
  if (bits <= 0 || e < 1) return s;
  s.pb = static_cast<int32_t>((bits - bits % e) / 8);
  s.xp = static_cast<int32_t>(static_cast<int64_t>(s.pb) * 8 / e);
  if (s.xp <= 0) return s;
  s.gb = static_cast<int32_t>((bits - bits % s.xp) / 8);
  s.xg = s.gb * 8;
  return s;
}

// Every load, save and consistency failure in this file surfaces as std::runtime_error carrying
// the given message.
[[noreturn]] void Raise(const std::string& message) {
  throw std::runtime_error(message);
}

}  // namespace

// Captured by BeginJournal. AddExtents appends bitmap bytes and page entries without journaling
// them, so Rollback truncates back to these sizes and restores the counts and both header page
// counts.
struct TFreeSpaceManager::Snapshot {
  size_t pfs_bytes, gam_bytes, pfs_page_count, gam_page_count;
  int32_t extent_count, free_extents, mixed_extents, header_pfs, header_gam;
};

bool TFreeSpaceManager::LayoutSupported(int32_t page_size, int32_t extent_page_count) {
  // Out-of-range header values are rejected before any size is computed from them.
  if (page_size < kMinPageSize || page_size > kMaxPageSize || extent_page_count < 1 ||
      static_cast<int64_t>(page_size) * extent_page_count > kMaxExtentBytes) {
    return false;
  }
  const Sizes s = ComputeSizes(page_size, extent_page_count);
  // Later code divides by xp and xg (MarkGAMDirty, IsBitmapPage), so none of the sizes may be
  // zero.
  if (s.pb <= 0 || s.xp <= 0 || s.gb <= 0) return false;
  // The PFS bitmap of one page covers exactly its extents, and each GAM range begins where a
  // PFS range begins (so the first extent of a GAM range holds PFS, GAM and SGAM page).
  return static_cast<int64_t>(s.pb) * 8 == static_cast<int64_t>(s.xp) * extent_page_count &&
         s.xg % s.xp == 0;
}

TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& page_file) : file_(page_file) {
  const TESFSHeader& h = file_.Header();
  // Only FirstExtentPageNo 1 is accepted, because the fixed bitmap positions (first PFS page 1,
  // GAM 2, SGAM 3) assume the extents start right after page 0.
  if (!LayoutSupported(h.PageSize, h.ExtentPageCount) || h.FirstExtentPageNo != 1 ||
      h.PageCount < 1) {
    Raise("TFreeSpaceManager.Create - invalid page layout in the container header.");
  }
  E_ = h.ExtentPageCount;
  first_ = h.FirstExtentPageNo;
  const Sizes s = ComputeSizes(h.PageSize, h.ExtentPageCount);
  pb_ = s.pb, xp_ = s.xp, gb_ = s.gb, xg_ = s.xg;
  // Trailing pages that do not fill a whole extent are not counted: with PageCount 20 and E = 8,
  // (20 - 1) / 8 = 2 extents.
  extent_count_ = (h.PageCount - first_) / E_;
  // Each header count must cover every extent. Otherwise Bit would read the missing bits as zero,
  // which means page in use and extent neither free nor mixed.
  if (h.PFSPageCount < 0 || static_cast<int64_t>(h.PFSPageCount) * xp_ < extent_count_) {
    Raise("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
  }
  if (h.GAMPageCount < 0 || static_cast<int64_t>(h.GAMPageCount) * xg_ < extent_count_) {
    Raise("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
  }
  LoadPFS();
  LoadGAM();
  // The counts are rebuilt from the bits; from here on SetExtentState and AddExtents keep them in
  // step.
  for (int32_t x = 0; x < extent_count_; ++x) {
    if (GAMBit(x)) ++free_extents_;
    if (SGAMBit(x)) ++mixed_extents_;
  }
}

void TFreeSpaceManager::LoadPFS() {
  pfs_.clear();
  pfs_pages_.clear();
  // Only the pb_ data bytes of each page are kept, so bit n of pfs_ is relative page n across all
  // PFS pages.
  std::vector<uint8_t> buf(static_cast<size_t>(pb_));
  const int32_t count = file_.Header().PFSPageCount;
  for (int32_t i = 0; i < count; ++i) {
    // PFS page i sits at relative page i*xp*E, the first page of the range it describes.
    const int64_t page = 1 + static_cast<int64_t>(i) * xp_ * E_;
    TPageHeader hdr;
    if (page > kMaxPageNo || page >= file_.Header().PageCount ||
        !file_.ReadPage(static_cast<int32_t>(page), hdr, buf, nullptr, pb_)) {
      Raise("TFreeSpaceManager.LoadPFS - can not load page, pageNo = " + std::to_string(page));
    }
    pfs_.insert(pfs_.end(), buf.begin(), buf.end());
    pfs_pages_.push_back(static_cast<int32_t>(page));
  }
  // Freshly loaded pages match the disk, so nothing is dirty.
  pfs_dirty_.assign(pfs_pages_.size(), false);
}

void TFreeSpaceManager::LoadGAM() {
  gam_.clear();
  sgam_.clear();
  gam_pages_.clear();
  std::vector<uint8_t> buf(static_cast<size_t>(gb_));
  const int32_t count = file_.Header().GAMPageCount;
  for (int32_t i = 0; i < count; ++i) {
    // GAM page i is at relative 1 of its range and its SGAM page follows it, so both must fit
    // within int32 page numbers and below PageCount.
    const int64_t page = 2 + static_cast<int64_t>(i) * xg_ * E_;
    TPageHeader hdr;
    if (page + 1 > kMaxPageNo || page >= file_.Header().PageCount ||
        !file_.ReadPage(static_cast<int32_t>(page), hdr, buf, nullptr, gb_)) {
      Raise("TFreeSpaceManager.LoadGAM - can not load page, pageNo = " + std::to_string(page));
    }
    gam_.insert(gam_.end(), buf.begin(), buf.end());
    if (page + 1 >= file_.Header().PageCount ||
        !file_.ReadPage(static_cast<int32_t>(page + 1), hdr, buf, nullptr, gb_)) {
      Raise("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " + std::to_string(page));
    }
    // sgam_ grows in step with gam_, so both share byte offsets and one dirty flag per GAM page.
    sgam_.insert(sgam_.end(), buf.begin(), buf.end());
    gam_pages_.push_back(static_cast<int32_t>(page));
  }
  gam_dirty_.assign(gam_pages_.size(), false);
}

// Bits outside the map read as 0: a page beyond the loaded PFS counts as in use, and an extent
// beyond GAM as neither free nor mixed.
bool TFreeSpaceManager::Bit(const std::vector<uint8_t>& map, int64_t n) {
  if (n < 0 || static_cast<uint64_t>(n / 8) >= map.size()) return false;
  return (map[static_cast<size_t>(n / 8)] >> (n % 8)) & 1;
}

// Writes outside the map are dropped. The old byte is journaled only when it really changes, so
// the undo list holds one entry per change, in order.
void TFreeSpaceManager::SetBit(std::vector<uint8_t>& map,
                               std::vector<std::pair<uint32_t, uint8_t>>* undo, int64_t n,
                               bool value) {
  if (n < 0 || static_cast<uint64_t>(n / 8) >= map.size()) return;
  uint8_t& byte = map[static_cast<size_t>(n / 8)];
  const uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  const uint8_t updated =
      value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  if (updated == byte) return;
  if (undo) undo->emplace_back(static_cast<uint32_t>(n / 8), byte);
  byte = updated;
}

// Index 0 is PFS, 1 GAM, 2 SGAM. Outside a GetPages journal this returns null and changes go
// unrecorded.
std::vector<std::pair<uint32_t, uint8_t>>* TFreeSpaceManager::Undo(int which) {
  return journaling_ ? &undo_[which] : nullptr;
}

bool TFreeSpaceManager::IsPageFree(int32_t page_no) const {
  return Bit(pfs_, static_cast<int64_t>(page_no) - first_);
}

// PFS pages lie at relative multiples of xp*E, GAM and SGAM at relative 1 and 2 of each xg*E
// range. Only pages actually present count: relative xp*E is a bitmap page only once a second PFS
// page exists.
bool TFreeSpaceManager::IsBitmapPage(int32_t page_no) const {
  const int64_t r = static_cast<int64_t>(page_no) - first_;
  if (r < 0) return false;
  const int64_t pfs_span = static_cast<int64_t>(xp_) * E_;
  if (r % pfs_span == 0 && r / pfs_span < static_cast<int64_t>(pfs_pages_.size())) return true;
  const int64_t gam_span = static_cast<int64_t>(xg_) * E_;
  const int64_t in_gam = (r - 1) % gam_span;  // GAM at relative 1, SGAM at 2 of its range
  return r >= 1 && (in_gam == 0 || in_gam == 1) &&
         (r - 1) / gam_span < static_cast<int64_t>(gam_pages_.size());
}

// Counts change only on a real flip, so setting the same state twice never counts an extent twice.
void TFreeSpaceManager::SetExtentState(int32_t x, bool gam, bool sgam) {
  const bool old_gam = GAMBit(x), old_sgam = SGAMBit(x);
  if (old_gam != gam) free_extents_ += gam ? 1 : -1;
  if (old_sgam != sgam) mixed_extents_ += sgam ? 1 : -1;
  SetBit(gam_, Undo(1), x, gam);
  SetBit(sgam_, Undo(2), x, sgam);
}

// r / (xp*E) is the index of the PFS page whose range holds relative page r; indices past the
// loaded pages are ignored.
void TFreeSpaceManager::MarkPFSDirty(int64_t r) {
  const int64_t i = r / (static_cast<int64_t>(xp_) * E_);
  if (i >= 0 && static_cast<size_t>(i) < pfs_dirty_.size())
    pfs_dirty_[static_cast<size_t>(i)] = true;
}

// x / xg is the index of the GAM page, and of its SGAM page, that describes extent x.
void TFreeSpaceManager::MarkGAMDirty(int32_t x) {
  const int64_t i = x / xg_;
  if (i >= 0 && static_cast<size_t>(i) < gam_dirty_.size())
    gam_dirty_[static_cast<size_t>(i)] = true;
}

// `needed` is the total wanted in `pages`, which already holds what earlier calls took. Free pages
// are taken in order from the extent's first page, so taking the last page means every free page
// before it was taken too.
void TFreeSpaceManager::TakeFromExtent(int32_t x, int32_t needed, TIntegerArray& pages,
                                       bool uniform) {
  const int64_t first_r = static_cast<int64_t>(x) * E_;
  const int64_t last_r = first_r + E_ - 1;
  for (int64_t r = first_r; r <= last_r && pages.Count() < needed; ++r) {
    if (!Bit(pfs_, r)) continue;
    MarkPFSDirty(r);
    SetPFS(r, false);
    pages.Add(static_cast<int32_t>(r + first_));
    // Taking relative page 0 clears GAM. A mixed request marks the extent shared; a uniform one
    // keeps it owned, with SGAM clear.
    if (r == first_r) {
      SetExtentState(x, false, !uniform);
      MarkGAMDirty(x);
    }
    // The extent has no free page left: neither free nor shared.
    if (r == last_r) {
      SetExtentState(x, false, false);
      MarkGAMDirty(x);
    }
  }
}

// Appends extents after extent_count_ until they yield `needed` usable pages and returns how many
// were added, or -1 when page numbers would pass int32. An extent that starts a range not yet
// covered gets the new PFS and/or GAM and SGAM pages in its first pages instead of being free.
int32_t TFreeSpaceManager::AddExtents(int64_t needed, bool uniform) {
  TESFSHeader& h = file_.Header();
  const int32_t start = extent_count_;
  int64_t x = extent_count_;
  int64_t counted = 0;
  while (counted < needed) {
    // Page numbers are 32-bit: refuse to grow past them (three extents of headroom).
    if (first_ + (x + 3) * E_ > kMaxPageNo) return -1;
    // A new PFS page is due when x reaches the extents the existing PFS pages cover (xp *
    // PFSPageCount); GAM likewise with xg.
    const bool pfs_due = x == static_cast<int64_t>(xp_) * h.PFSPageCount;
    const bool gam_due = x == static_cast<int64_t>(xg_) * h.GAMPageCount;
    if (!pfs_due && !gam_due) {
      // An entirely free extent.
      for (int64_t r = x * E_; r < (x + 1) * E_; ++r) {
        if (!Bit(pfs_, r)) {
          SetPFS(r, true);
          MarkPFSDirty(r);
        }
      }
      SetBit(gam_, Undo(1), x, true);
      SetBit(sgam_, Undo(2), x, false);
      MarkGAMDirty(static_cast<int32_t>(x));
      counted += E_;
      ++free_extents_;
      ++x;
      continue;
    }
    int32_t f = 0;
    if (pfs_due) {
      ++h.PFSPageCount;
      // The new PFS bytes start as all free (0xFF). Appended bytes are not journaled; Rollback
      // drops them by truncating.
      pfs_.resize(pfs_.size() + static_cast<size_t>(pb_), 0xFF);
      // Gives 1 + count*xp*E, which is relative x*E, the page marked used just below.
      const int32_t page = pfs_pages_.empty() ? 1 : pfs_pages_.back() + xp_ * E_;
      pfs_pages_.push_back(page);
      pfs_dirty_.push_back(true);
      SetPFS(x * E_, false);
      f += 1;
    }
    if (gam_due) {
      ++h.GAMPageCount;
      // New GAM bytes start free and SGAM bytes clear; relative x*E+1 and x*E+2 hold the new GAM
      // and SGAM pages.
      gam_.resize(gam_.size() + static_cast<size_t>(gb_), 0xFF);
      sgam_.resize(sgam_.size() + static_cast<size_t>(gb_), 0x00);
      SetPFS(x * E_ + 1, false);
      SetPFS(x * E_ + 2, false);
      MarkPFSDirty(x * E_ + 1);
      MarkPFSDirty(x * E_ + 2);
      const int32_t page = gam_pages_.empty() ? 2 : gam_pages_.back() + xg_ * E_;
      gam_pages_.push_back(page);
      gam_dirty_.push_back(true);
      f += 2;
    }
    // g is the number of extents the f bitmap pages fill, rounded up. With E = 8 and f = 3, g = 1
    // and that extent is shared with 5 free pages; with E = 1, g = 3 and none is shared.
    const int64_t g = (f + E_ - 1) / E_;
    for (int64_t i = 0; i < g; ++i) {
      const int64_t ext = x + i;
      SetBit(gam_, Undo(1), ext, false);
      const bool shared = i == g - 1 && f % E_ != 0;
      SetBit(sgam_, Undo(2), ext, shared);
      MarkGAMDirty(static_cast<int32_t>(ext));
      if (shared) {
        ++mixed_extents_;
        // Only a mixed request can use the free rest of a shared extent, so only it counts those
        // pages toward `needed`.
        if (!uniform) counted += E_ - f % E_;
      }
    }
    x += g;
  }
  extent_count_ = static_cast<int32_t>(x);
  return extent_count_ - start;
}

// From here every SetBit on PFS, GAM or SGAM saves the byte it overwrites, until journaling_ is
// cleared.
void TFreeSpaceManager::BeginJournal(Snapshot& s) {
  s = Snapshot{pfs_.size(),
               gam_.size(),
               pfs_pages_.size(),
               gam_pages_.size(),
               extent_count_,
               free_extents_,
               mixed_extents_,
               file_.Header().PFSPageCount,
               file_.Header().GAMPageCount};
  for (auto& u : undo_) u.clear();
  journaling_ = true;
}

void TFreeSpaceManager::Rollback(const Snapshot& s) {
  // Cleared first so that no later SetBit keeps recording into this journal.
  journaling_ = false;
  std::vector<uint8_t>* maps[3] = {&pfs_, &gam_, &sgam_};
  for (int m = 0; m < 3; ++m) {
    // Entries are replayed newest first, so a byte changed several times ends with the value saved
    // at its first change, the one from before GetPages.
    for (auto it = undo_[m].rbegin(); it != undo_[m].rend(); ++it) {
      if (it->first < maps[m]->size()) (*maps[m])[it->first] = it->second;
    }
    undo_[m].clear();
  }
  // Truncating drops the bytes AddExtents appended; sgam_ always has gam_'s size.
  pfs_.resize(s.pfs_bytes);
  gam_.resize(s.gam_bytes);
  sgam_.resize(s.gam_bytes);
  pfs_pages_.resize(s.pfs_page_count);
  gam_pages_.resize(s.gam_page_count);
  // Dirty flags are cleared so no rolled-back change is ever written.
  pfs_dirty_.assign(pfs_pages_.size(), false);
  gam_dirty_.assign(gam_pages_.size(), false);
  extent_count_ = s.extent_count;
  free_extents_ = s.free_extents;
  mixed_extents_ = s.mixed_extents;
  file_.Header().PFSPageCount = s.header_pfs;
  file_.Header().GAMPageCount = s.header_gam;
}

bool TFreeSpaceManager::GetPages(int32_t count, int32_t hint, TIntegerArray& pages, bool uniform) {
  pages.Clear();
  // Flags start clear so the saves at the end write only the pages this call changed.
  pfs_dirty_.assign(pfs_pages_.size(), false);
  gam_dirty_.assign(gam_pages_.size(), false);
  if (count <= 0) return true;
  // Checked before journaling begins, so returning here changes nothing.
  if (static_cast<int64_t>(file_.Header().PageCount) + count > kMaxPageNo) return false;

  Snapshot snap;
  BeginJournal(snap);
  auto fail = [&] {
    Rollback(snap);
    pages.Clear();
    return false;
  };
  // An extent serves a uniform request only when it is entirely free; a mixed request also takes
  // from shared extents.
  auto wanted = [&](int32_t x) { return GAMBit(x) || (SGAMBit(x) && !uniform); };

  // The hint's extent is tried first. A hint below the first extent page or beyond the last extent
  // leaves h at 0.
  int32_t h = hint >= first_ ? (hint - first_) / E_ : -1;
  if (h >= 0 && h < extent_count_) {
    TakeFromExtent(h, count, pages, uniform);
  } else {
    h = 0;
  }
  bool scanned = false;
  int32_t x = h;
  // The full scan runs only when the counters say some extent can serve. When it falls short it
  // leaves x at the old extent_count_, so the pass after growing starts at the new extents.
  if ((uniform && free_extents_ > 0) || (!uniform && (mixed_extents_ > 0 || free_extents_ > 0))) {
    scanned = true;
    for (x = 0; x < extent_count_ && pages.Count() < count; ++x) {
      if (wanted(x)) TakeFromExtent(x, count, pages, uniform);
    }
  }
  if (pages.Count() < count) {
    const int32_t old_extents = extent_count_;
    const int32_t added = AddExtents(count - pages.Count(), uniform);
    // -1 means page numbers would pass int32; everything is rolled back and reported as false.
    if (added < 0) return fail();
    // Growing by nothing while pages are still missing would loop without progress, so the state
    // is rolled back before raising.
    if (added == 0) {
      Rollback(snap);
      Raise("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
    }
    // Grow to cover every new extent (also when PageCount was not on an extent boundary).
    const int64_t end = first_ + static_cast<int64_t>(extent_count_) * E_;
    // Example: with E = 8, PageCount 20 and extent_count_ going from 2 to 3, end = 1 + 3*8 = 25
    // and grow = max(8, 25 - 20) = 8.
    const int64_t grow = std::max<int64_t>(static_cast<int64_t>(E_) * (extent_count_ - old_extents),
                                           end - file_.Header().PageCount);
    if (grow > 0 && !file_.AddPages(static_cast<int32_t>(grow))) return fail();
    for (x = scanned ? x : h; x < extent_count_ && pages.Count() < count; ++x) {
      if (wanted(x)) TakeFromExtent(x, count, pages, uniform);
    }
    if (pages.Count() < count) {
      // The header already counts the new bitmap pages: write them before giving up.
      journaling_ = false;
      SaveGAM();
      SavePFS();
      Raise("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
    }
  }
  // A page at or past the high-water mark must be added to the file before it is handed out.
  int32_t largest = 0;
  for (int32_t p : pages.Items()) largest = std::max(largest, p);
  if (largest >= file_.Header().PageCount &&
      !file_.AddPages(largest - file_.Header().PageCount + 1)) {
    return fail();
  }
  // Pages below the high-water mark may lie beyond the end of a stream that FreePages cut:
  // the stream grows over them now, so that a full volume shows here and not when the pages
  // are written.
  const int64_t covered = (static_cast<int64_t>(largest) + 1) * file_.PageSize();
  if (file_.StreamSize() < covered && !file_.SetStreamSize(covered)) return fail();
  // Success: the journal is dropped, then the dirty GAM/SGAM pages and PFS pages are written.
  journaling_ = false;
  for (auto& u : undo_) u.clear();
  SaveGAM();
  SavePFS();
  return true;
}

// Not journaled: bits change directly and are saved before returning.
void TFreeSpaceManager::FreePages(const TIntegerArray& pages) {
  if (pages.Empty()) return;
  const TESFSHeader& h = file_.Header();
  pfs_dirty_.assign(pfs_pages_.size(), false);
  gam_dirty_.assign(gam_pages_.size(), false);

  // The last page in use.
  int64_t a = 0;
  // Scans down from the highest relative page that both the header and the PFS bitmap know, to the
  // first page marked in use; a stays 0 when none is.
  const int64_t top = std::min<int64_t>(static_cast<int64_t>(h.PageCount) - first_ - 1,
                                        static_cast<int64_t>(pfs_.size()) * 8 - 1);
  for (int64_t r = top; r >= 0; --r) {
    if (!Bit(pfs_, r)) {
      a = r + first_;
      break;
    }
  }

  // Sorted high to low so that the run of released pages ending at the last page in use comes
  // first, and pages of one extent sit next to each other.
  TIntegerArray sorted(pages.Items());
  sorted.SortDescending();
  int64_t b = a;
  std::vector<int32_t> extents;
  for (int32_t p : sorted.Items()) {
    // Page 0, pages beyond the high-water mark and the bitmap pages are never released.
    if (p >= h.PageCount || p < first_ || IsBitmapPage(p)) continue;
    // b follows that run downward. With a = 100 and pages {100, 99, 97}, b becomes 99, then 98,
    // and 97 leaves it, so the stream keeps pages 0..98.
    if (p >= b) b = p - 1;
    const int64_t r = static_cast<int64_t>(p) - first_;
    SetPFS(r, true);
    MarkPFSDirty(r);
    const int32_t x = static_cast<int32_t>(r / E_);
    // Equal extents are adjacent after sorting, so comparing with the last entry lists each extent
    // once.
    if (extents.empty() || extents.back() != x) extents.push_back(x);
  }
  // Only an extent that became entirely free changes state; one freed only in part keeps its GAM
  // and SGAM bits.
  for (int32_t x : extents) {
    if (x >= extent_count_) continue;
    bool all_free = true;
    for (int64_t r = static_cast<int64_t>(x) * E_; r < static_cast<int64_t>(x + 1) * E_; ++r) {
      if (!Bit(pfs_, r)) {
        all_free = false;
        break;
      }
    }
    if (!all_free) continue;
    SetExtentState(x, true, false);
    MarkGAMDirty(x);
  }
  SaveGAM();
  SavePFS();
  // Cut after the bitmaps are saved, keeping pages 0..b; the header's PageCount is not touched
  // here.
  if (b < a) file_.SetStreamSize((std::max<int64_t>(b, 0) + 1) * h.PageSize);
}

void TFreeSpaceManager::SavePFS() {
  // The flag list must match the page list one to one; a mismatch means the in-memory state is
  // inconsistent.
  if (pfs_dirty_.size() != pfs_pages_.size()) {
    Raise("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!");
  }
  std::vector<uint8_t> buf(static_cast<size_t>(pb_));
  for (size_t i = 0; i < pfs_pages_.size(); ++i) {
    if (!pfs_dirty_[i]) continue;
    // The data of PFS page i is the i-th pb_-byte slice of pfs_.
    const auto from = pfs_.begin() + static_cast<std::ptrdiff_t>(i * static_cast<size_t>(pb_));
    std::copy(from, from + pb_, buf.begin());
    TPageHeader hdr;
    hdr.LinkPageNo = 0;
    hdr.PageType = kPageTypePFS;
    if (!file_.WritePage(pfs_pages_[i], hdr, buf, nullptr, pb_)) {
      Raise("TFreeSpaceManager.SavePFS - can not save page, pageNo = " +
            std::to_string(pfs_pages_[i]));
    }
    pfs_dirty_[i] = false;
  }
}

void TFreeSpaceManager::SaveGAM() {
  if (gam_dirty_.size() != gam_pages_.size()) {
    Raise("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
  }
  std::vector<uint8_t> buf(static_cast<size_t>(gb_));
  for (size_t i = 0; i < gam_pages_.size(); ++i) {
    if (!gam_dirty_[i]) continue;
    // GAM page i and its SGAM page share this byte offset, since both maps grow in step.
    const auto off = static_cast<std::ptrdiff_t>(i * static_cast<size_t>(gb_));
    TPageHeader hdr;
    hdr.PageType = kPageTypeGAM;
    std::copy(gam_.begin() + off, gam_.begin() + off + gb_, buf.begin());
    if (!file_.WritePage(gam_pages_[i], hdr, buf, nullptr, gb_)) {
      Raise("TFreeSpaceManager.SaveGAM - can not save page, pageNo = " +
            std::to_string(gam_pages_[i]));
    }
    TPageHeader shdr;
    shdr.PageType = kPageTypeSGAM;
    std::copy(sgam_.begin() + off, sgam_.begin() + off + gb_, buf.begin());
    // The SGAM page is always the page right after its GAM page.
    if (!file_.WritePage(gam_pages_[i] + 1, shdr, buf, nullptr, gb_)) {
      Raise("TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = " +
            std::to_string(gam_pages_[i]));
    }
    // Cleared only after both writes succeed; a raise leaves the flag set.
    gam_dirty_[i] = false;
  }
}

}  // namespace hv
