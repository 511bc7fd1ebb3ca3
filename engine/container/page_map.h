// TUserFilePageMapManager: the ordered data pages of every file.
//
// A file's data pages are listed in a chain of UFPM pages starting at its entry's
// FirstMapPageNo: each holds pm = PageDataSize / 4 page numbers (1016 in dfmNormal) and links
// to the next map page (-1 ends the chain). Data page k holds file bytes k*PageDataSize up to
// (k+1)*PageDataSize - 1; a file of size n has ceil(n / PageDataSize) data pages. The lists of
// up to about 100 files stay cached, keyed by FirstMapPageNo.
//
// Growing allocates map pages (mixed, near the last map page) and data pages (near the last
// data page; whole extents once the file outgrows one extent) and zero-fills the new data
// pages. Allocation failures return false with LastError -17; a failed page write returns
// false with the page file's error. The entry passed in is updated (FirstMapPageNo); its size
// is the caller's to set and store.
#pragma once

#include <cstdint>

#include "engine/container/dir_array.h"
#include "engine/container/free_space.h"
#include "engine/container/integer_array.h"
#include "engine/container/page_file.h"
#include "engine/container/sorted_ptr_array.h"

namespace hv {

class TUserFilePageMapManager {
 public:
  static constexpr int32_t kCacheLimit = 100;
  static constexpr int64_t kAllPages = INT64_MAX;

  TUserFilePageMapManager(TPageFileManager& page_file, TFreeSpaceManager& free_space);

  // The map page and data page lists of a file (cached). Raises "TUserFilePageMapManager.GetMaps
  // - Invalid parameter FileRec.FirstMapPageNo" for a file without pages, "... - Error on
  // reading map page." and "... - Invalid page No in map chain." for a chain that ends early,
  // loops or names pages outside the container.
  void GetMaps(const TDIREntry& entry, TIntegerArray*& map_pages, TIntegerArray*& data_pages);

  // Fits the page count to `size` bytes (appending zero-filled pages or deleting from the end).
  // New pages from file page index `zero_fill_end` on are left as they are (the caller writes
  // them whole).
  bool Resize(TDIREntry& entry, int64_t size, int64_t zero_fill_end = kAllPages);
  // The data pages holding bytes [position, position + count); with `extend` the file is first
  // grown to position + count when it is shorter or has no pages. Without `zero_fill_range`
  // the new pages holding the range are not zero-filled: the caller writes them whole, with
  // zeros wherever the range does not cover them.
  bool PagesOfRange(TDIREntry& entry, bool extend, int64_t count, int64_t position,
                    TIntegerArray& pages, bool zero_fill_range = true);
  // Raises "TUserFilePageMapManager.AppendPages - PageCount <= 0." for count <= 0. With
  // `zero_fill`, the new pages whose file page index is below `zero_fill_end` are zero-filled.
  bool AppendPages(TDIREntry& entry, int32_t count, bool zero_fill,
                   int64_t zero_fill_end = kAllPages);
  // Raises "TUserFilePageMapManager.DeletePagesFromEOF - File map not exists." for a file
  // without pages.
  bool DeletePagesFromEOF(TDIREntry& entry, int32_t count);

  int LastError() const { return last_error_; }
  int32_t CachedFileCount() const { return data_cache_.Count(); }
  int32_t EntriesPerMapPage() const { return pm_; }

 private:
  bool WriteMapPages(const TIntegerArray& map, const TIntegerArray& data, int32_t from);
  void Forget(int32_t first_map_page);
  bool ValidPage(int32_t page) const;

  TPageFileManager& file_;
  TFreeSpaceManager& free_space_;
  int32_t ds_ = 0;
  int32_t pm_ = 0;
  TSortedPtrArray<TIntegerArray> map_cache_;
  TSortedPtrArray<TIntegerArray> data_cache_;
  int last_error_ = 0;
};

}  // namespace hv
