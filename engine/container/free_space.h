// TFreeSpaceManager: which pages of a container are in use.
//
// Pages after the header page are grouped into extents of ExtentPageCount (E) pages; extent x
// holds the relative pages x*E .. x*E+E-1 (relative = page number - FirstExtentPageNo). Three
// bitmaps record the state, each stored in pages inside the extents it describes:
//   PFS   one bit per page,   1 = page free          (pb bytes per PFS page, xp extents each)
//   GAM   one bit per extent, 1 = extent entirely free (gb bytes per GAM page, xg extents each)
//   SGAM  one bit per extent, 1 = extent shared (mixed) and still has free pages
// With ds = PageDataSize and bits = ds*8: pb = (bits - bits mod E) / 8, xp = pb*8 / E,
// gb = (bits - bits mod xp) / 8, xg = gb*8. PFS page i is page 1 + i*xp*E, GAM page i is
// page 2 + i*xg*E and its SGAM page the next one (dfmNormal: a PFS page covers 4064 extents,
// a GAM page 32512).
//
// Pages are handed out near a hint, in whole extents (uniform) or from shared extents (mixed);
// when nothing fits the container grows by whole extents. Releasing the last pages in use cuts
// the stream; PageCount stays a high-water mark. Every change reaches the disk before GetPages
// or FreePages returns. When growing the page file fails, GetPages returns false and puts the
// in-memory state back as it was, so nothing half-done is ever written.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container/integer_array.h"
#include "engine/container/page_file.h"

namespace hv {

class TFreeSpaceManager {
 public:
  // Largest page size and extent accepted (the modes use pages of 544, 4096 and 8192 bytes
  // and extents of 1 KiB to 128 KiB); larger values in a header are taken as corruption.
  static constexpr int32_t kMaxPageSize = 1 << 20;
  static constexpr int64_t kMaxExtentBytes = int64_t{64} << 20;

  // True when pages of `page_size` bytes in extents of `extent_page_count` pages give
  // bitmaps whose PFS coverage is a whole number of bytes and whose GAM ranges start on PFS
  // ranges (true for the three modes).
  static bool LayoutSupported(int32_t page_size, int32_t extent_page_count);

  // Computes the sizes, checks them against the header and loads every bitmap page.
  // Raises "TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!" and
  // "TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!" when the header
  // counts are too small, and load errors (LoadPFS, LoadGAM).
  explicit TFreeSpaceManager(TPageFileManager& page_file);

  void LoadPFS();
  void LoadGAM();

  // Clears `pages` and appends `count` newly allocated page numbers. Uniform takes pages only
  // from entirely free extents (and leaves them owned); mixed takes from free or shared
  // extents. Returns false when the container could not grow.
  bool GetPages(int32_t count, int32_t hint, TIntegerArray& pages, bool uniform);
  // Releases the listed pages; cuts the stream when the last pages in use are released.
  void FreePages(const TIntegerArray& pages);

  // Write the PFS pages, or the GAM and SGAM pages, whose dirty flag is set.
  void SavePFS();
  void SaveGAM();

  // State, for the layers above and for tests.
  bool IsPageFree(int32_t page_no) const;
  bool GAMBit(int32_t extent) const { return Bit(gam_, extent); }
  bool SGAMBit(int32_t extent) const { return Bit(sgam_, extent); }
  // True for the PFS, GAM and SGAM pages (which no file may own).
  bool IsBitmapPage(int32_t page_no) const;
  int32_t ExtentCount() const { return extent_count_; }
  int32_t FreeExtentCount() const { return free_extents_; }
  int32_t MixedExtentCount() const { return mixed_extents_; }
  const std::vector<int32_t>& PFSPages() const { return pfs_pages_; }
  const std::vector<int32_t>& GAMPages() const { return gam_pages_; }
  int32_t PFSBytesPerPage() const { return pb_; }
  int32_t ExtentsPerPFSPage() const { return xp_; }
  int32_t GAMBytesPerPage() const { return gb_; }
  int32_t ExtentsPerGAMPage() const { return xg_; }

 private:
  static bool Bit(const std::vector<uint8_t>& map, int64_t n);
  void SetBit(std::vector<uint8_t>& map, std::vector<std::pair<uint32_t, uint8_t>>* undo, int64_t n,
              bool value);
  void SetPFS(int64_t r, bool free) { SetBit(pfs_, Undo(0), r, free); }
  // Sets both extent bits and keeps the free and mixed counts exact.
  void SetExtentState(int32_t x, bool gam, bool sgam);
  std::vector<std::pair<uint32_t, uint8_t>>* Undo(int which);
  void TakeFromExtent(int32_t x, int32_t needed, TIntegerArray& pages, bool uniform);
  int32_t AddExtents(int64_t needed, bool uniform);
  void MarkPFSDirty(int64_t r);
  void MarkGAMDirty(int32_t x);

  struct Snapshot;
  void BeginJournal(Snapshot& s);
  void Rollback(const Snapshot& s);

  TPageFileManager& file_;
  int32_t E_ = 0, first_ = 1;
  int32_t pb_ = 0, xp_ = 0, gb_ = 0, xg_ = 0;
  std::vector<uint8_t> pfs_, gam_, sgam_;
  std::vector<int32_t> pfs_pages_, gam_pages_;
  std::vector<bool> pfs_dirty_, gam_dirty_;
  int32_t extent_count_ = 0;
  int32_t free_extents_ = 0;
  int32_t mixed_extents_ = 0;
  // Undo journal of one GetPages call: (byte index, old value) per bitmap.
  bool journaling_ = false;
  std::vector<std::pair<uint32_t, uint8_t>> undo_[3];
};

}  // namespace hv
