/*
 * Keeps each file's ordered lists of map pages and data pages, reading them from the on-disk chain
 * of map pages and writing that chain back after every change. GetMaps builds both lists once per
 * file and stores them in two caches keyed by the first map page. AppendPages, DeletePagesFromEOF,
 * Resize and PagesOfRange all edit or read those cached lists in place, so the pointers GetMaps
 * hands out are the live state. Pages are taken from and returned to the free-space manager, and
 * each change ends by rewriting only the map pages whose contents or links moved.
 */
#include "engine/container/page_map.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "engine/container/directory.h"
#include "engine/container/little_endian.h"

namespace hv {
namespace {

[[noreturn]] void Raise(const char* message) {
  throw std::runtime_error(message);
}

// Rounds a positive quotient up and treats a zero or negative size as needing nothing: with
// 4064-byte pages, CeilDiv(4065, 4064) = 2 and CeilDiv(0, 4064) = 0.
int64_t CeilDiv(int64_t a, int64_t b) {
  return a <= 0 ? 0 : (a + b - 1) / b;
}

// Caps a file's data page count so that every page index and count still fits in int32_t.
constexpr int64_t kMaxPages = std::numeric_limits<int32_t>::max();

}  // namespace

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& page_file,
                                                 TFreeSpaceManager& free_space)
    : file_(page_file), free_space_(free_space) {
  // Each map page slot is a 4-byte page number, so pm_ is how many data pages one map page can
  // list.
  ds_ = file_.PageDataSize();
  pm_ = ds_ / 4;
}

// Page 0 and the free-space bitmap pages can never belong to a file, and numbers at or past
// PageCount lie beyond the container.
bool TUserFilePageMapManager::ValidPage(int32_t page) const {
  return page >= 1 && page < file_.Header().PageCount && !free_space_.IsBitmapPage(page);
}

void TUserFilePageMapManager::GetMaps(const TDIREntry& entry, TIntegerArray*& map_pages,
                                      TIntegerArray*& data_pages) {
  const int32_t first = entry.FirstMapPageNo;
  if (first == -1) {
    Raise("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
  }
  // Both caches are keyed by the first map page, so a list stays valid while that number does; a
  // later miss that clears the caches invalidates pointers handed out earlier.
  map_pages = map_cache_.Find(first);
  data_pages = data_cache_.Find(first);
  if (!map_pages || !data_pages) {
    // Only a miss empties a full cache, so lists just stored by AppendPages stay at hand.
    if (map_cache_.Count() > kCacheLimit || data_cache_.Count() > kCacheLimit) {
      map_cache_.Clear();
      data_cache_.Clear();
    }
    // n is the number of data pages the size needs and m the number of map pages listing them; for
    // a 5,000,000-byte file with 4064-byte pages, n = 1231 and m = 2.
    const int64_t n = CeilDiv(entry.FileSize, ds_);
    const int64_t m = CeilDiv(n, pm_);
    if (n > kMaxPages) Raise("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
    auto map = std::make_unique<TIntegerArray>();
    auto data = std::make_unique<TIntegerArray>();
    // A file of size zero still owns its first map page, so its map list holds just that page and
    // its data list stays empty.
    if (m == 0) {
      map->Add(first);
    } else {
      std::vector<uint8_t> buf(static_cast<size_t>(ds_));
      // Remembering visited map pages turns a chain that loops back on itself into an error
      // instead of an endless read.
      std::unordered_set<int32_t> seen;
      int32_t page = first;
      for (int64_t k = 0; k < m; ++k) {
        if (!ValidPage(page) || !seen.insert(page).second) {
          Raise("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        }
        TPageHeader hdr;
        if (!file_.ReadPage(page, hdr, buf, nullptr, ds_)) {
          Raise("TUserFilePageMapManager.GetMaps - Error on reading map page.");
        }
        map->Add(page);
        // Slots are read only until n pages are collected, so the unused tail of the last map page
        // is ignored.
        for (int32_t s = 0; s < pm_ && data->Count() < n; ++s) {
          const int32_t p = ReadLE<int32_t>(buf.data() + 4 * s);
          if (!ValidPage(p))
            Raise("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
          data->Add(p);
        }
        // The chain may run on past m pages; only an end (-1) reached before n pages are known is
        // an error.
        page = hdr.LinkPageNo;
        if (page == -1 && data->Count() < n) {
          Raise("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        }
      }
    }
    map_pages = map_cache_.Insert(first, std::move(map));
    data_pages = data_cache_.Insert(first, std::move(data));
  }
  // These checks also run on a cache hit, which rejects a list stored under a different first
  // page.
  if (!map_pages || map_pages->Empty()) {
    Raise("TUserFilePageMapManager.GetMaps - Cannot find UFPM page map");
  }
  if (!data_pages) Raise("TUserFilePageMapManager.GetMaps - Cannot find user file page map");
  if ((*map_pages)[0] != first) {
    Raise("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo");
  }
}

// Dropping both lists makes the next GetMaps rebuild them from disk.
void TUserFilePageMapManager::Forget(int32_t first_map_page) {
  if (map_cache_.Find(first_map_page)) map_cache_.Delete(first_map_page);
  if (data_cache_.Find(first_map_page)) data_cache_.Delete(first_map_page);
}

bool TUserFilePageMapManager::WriteMapPages(const TIntegerArray& map, const TIntegerArray& data,
                                            int32_t from) {
  std::vector<uint8_t> buf(static_cast<size_t>(ds_));
  for (int32_t j = std::max(from, 0); j < map.Count(); ++j) {
    // Each page is zeroed first so that slots past the end of the data list read as 0.
    std::fill(buf.begin(), buf.end(), 0);
    const int64_t lo = static_cast<int64_t>(j) * pm_;
    // Map page j lists data indices from j*pm_ on, at most pm_ of them; with pm_ = 1016 and 1500
    // data pages, page 1 gets indices 1016 to 1499 (484 slots).
    const int64_t hi = std::min<int64_t>(lo + pm_, data.Count());
    for (int64_t k = lo; k < hi; ++k) {
      WriteLE<int32_t>(buf.data() + 4 * (k - lo), data[static_cast<int32_t>(k)]);
    }
    TPageHeader hdr;
    hdr.LinkPageNo = j + 1 < map.Count() ? map[j + 1] : -1;
    hdr.PageType = kPageTypeUFPM;
    // A failed write stops here, with the earlier pages already written and the page file's error
    // kept.
    if (!file_.WritePage(map[j], hdr, buf, nullptr, ds_)) {
      last_error_ = file_.LastError();
      return false;
    }
  }
  return true;
}

bool TUserFilePageMapManager::AppendPages(TDIREntry& entry, int32_t count, bool zero_fill,
                                          int64_t zero_fill_end) {
  if (count <= 0) throw std::runtime_error("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
  last_error_ = 0;
  const int32_t old_first = entry.FirstMapPageNo;
  TIntegerArray* map = nullptr;
  TIntegerArray* data = nullptr;
  TIntegerArray new_maps;
  int32_t rewrite_from = 0;
  int32_t old_map_count = 0;
  // A file without pages gets enough map pages for all the new data pages at once, allocated near
  // page 1, and the first of them becomes FirstMapPageNo.
  if (old_first == -1) {
    if (!free_space_.GetPages(static_cast<int32_t>(CeilDiv(count, pm_)), 1, new_maps, false)) {
      last_error_ = kErrDiskFull;
      return false;
    }
    entry.FirstMapPageNo = new_maps[0];
    map =
        map_cache_.Insert(entry.FirstMapPageNo, std::make_unique<TIntegerArray>(new_maps.Items()));
    data = data_cache_.Insert(entry.FirstMapPageNo, std::make_unique<TIntegerArray>());
  } else {
    GetMaps(entry, map, data);
    if (static_cast<int64_t>(data->Count()) + count > kMaxPages) {
      last_error_ = kErrDiskFull;
      return false;
    }
    old_map_count = map->Count();
    // This is the number of extra map pages the grown list needs: with pm_ = 1016, 1000 existing
    // and 50 new data pages need ceil(1050/1016) = 2 map pages, so one more is taken.
    const int64_t extra = CeilDiv(static_cast<int64_t>(data->Count()) + count, pm_) - map->Count();
    // The old last map page is rewritten because new slots fill it and its link now points to the
    // first added map page.
    rewrite_from = map->Count() - 1;
    if (extra > 0) {
      if (!free_space_.GetPages(static_cast<int32_t>(extra), map->Last() + 1, new_maps, false)) {
        last_error_ = kErrDiskFull;
        return false;
      }
      map->AddRange(new_maps.Items());
    }
  }
  // New data pages are sought after the current last one so a file's pages stay close together; an
  // empty file starts the search at page 1.
  const int32_t hint = data->Empty() ? 1 : data->Last() + 1;
  const bool uniform = static_cast<int64_t>(data->Count()) + count > file_.ExtentPageCount();
  TIntegerArray new_data;
  if (!free_space_.GetPages(count, hint, new_data, uniform)) {
    // Give the map pages just taken back, and leave the file as it was.
    if (old_first == -1) {
      Forget(entry.FirstMapPageNo);
      entry.FirstMapPageNo = -1;
    } else {
      // Only the map pages added by this call are removed from the cached list, which returns the
      // list to its state before the call.
      map->DeleteLast(map->Count() - old_map_count);
    }
    free_space_.FreePages(new_maps);
    last_error_ = kErrDiskFull;
    return false;
  }
  // This is the file index of the first new page, used below to decide which new pages lie before
  // zero_fill_end.
  const int64_t first_new_index = data->Count();
  data->AddRange(new_data.Items());
  if (!WriteMapPages(*map, *data, rewrite_from)) {
    // The cached lists no longer match the map pages on disk, so they are dropped and will be
    // rebuilt from disk.
    Forget(entry.FirstMapPageNo);
    return false;
  }
  if (zero_fill) {
    // Only new pages whose file index is below zero_fill_end are cleared: with pages appended at
    // indices 10 to 14 and zero_fill_end 12, fill is 2 and pages 10 and 11 are zeroed.
    const int64_t fill = std::clamp<int64_t>(zero_fill_end - first_new_index, 0, new_data.Count());
    std::vector<uint8_t> zeros(static_cast<size_t>(ds_));
    for (int32_t p : new_data.Items().first(static_cast<size_t>(fill))) {
      std::fill(zeros.begin(), zeros.end(), 0);
      TPageHeader hdr;
      hdr.LinkPageNo = -1;
      hdr.PageType = kPageTypeData;
      hdr.EncryptionType = 0;
      if (!file_.WritePage(p, hdr, zeros, nullptr, ds_)) {
        last_error_ = file_.LastError();
        return false;
      }
    }
  }
  return true;
}

bool TUserFilePageMapManager::DeletePagesFromEOF(TDIREntry& entry, int32_t count) {
  if (entry.FirstMapPageNo == -1) {
    throw std::runtime_error("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
  }
  last_error_ = 0;
  TIntegerArray* map = nullptr;
  TIntegerArray* data = nullptr;
  GetMaps(entry, map, data);
  // Clamping makes a count larger than the file delete every data page and a negative count delete
  // none.
  count = std::clamp(count, 0, data->Count());
  const int32_t d = data->Count() - count;
  // d data pages remain, listed by c map pages; with pm_ = 1016, deleting 600 of 1500 leaves d =
  // 900 and c = 1, which releases map page 1 and data pages 900 to 1499.
  const auto c = static_cast<int32_t>(CeilDiv(d, pm_));
  TIntegerArray released;
  for (int32_t j = c; j < map->Count(); ++j) released.Add((*map)[j]);
  for (int32_t k = d; k < data->Count(); ++k) released.Add((*data)[k]);
  // The cached lists are trimmed before the pages are freed, so they never name freed pages.
  map->DeleteLast(map->Count() - c);
  data->DeleteLast(count);
  free_space_.FreePages(released);
  // With no data left, even the first map page is released and the entry goes back to having no
  // pages.
  if (c == 0) {
    Forget(entry.FirstMapPageNo);
    entry.FirstMapPageNo = -1;
    return true;
  }
  // Only the new last map page changes: its link becomes -1 and the slots of removed pages become
  // 0.
  return WriteMapPages(*map, *data, c - 1);
}

bool TUserFilePageMapManager::Resize(TDIREntry& entry, int64_t size, int64_t zero_fill_end) {
  last_error_ = 0;
  // kErrNotFound marks an invalid size, and no pages change.
  if (size < 0) {
    last_error_ = kErrNotFound;
    return false;
  }
  const int64_t need = CeilDiv(size, ds_);
  if (need > kMaxPages) {
    last_error_ = kErrDiskFull;
    return false;
  }
  if (entry.FirstMapPageNo == -1) {
    // A file with no pages that is to stay empty needs no map page.
    if (size == 0) return true;
    return AppendPages(entry, static_cast<int32_t>(need), true, zero_fill_end);
  }
  if (size == entry.FileSize) return true;
  TIntegerArray* map = nullptr;
  TIntegerArray* data = nullptr;
  GetMaps(entry, map, data);
  const int64_t have = data->Count();
  if (size < entry.FileSize) {
    // Shrinking within the last page keeps every page, because the page count drops only when
    // fewer pages cover the new size.
    if (have - need > 0) return DeletePagesFromEOF(entry, static_cast<int32_t>(have - need));
  } else if (need - have > 0) {
    // Growing inside the already allocated last page adds nothing.
    return AppendPages(entry, static_cast<int32_t>(need - have), true, zero_fill_end);
  }
  return true;
}

bool TUserFilePageMapManager::PagesOfRange(TDIREntry& entry, bool extend, int64_t count,
                                           int64_t position, TIntegerArray& pages,
                                           bool zero_fill_range) {
  pages.Clear();
  // A negative or overflowing range yields no pages but still counts as success.
  if (position < 0 || count < 0 || position > std::numeric_limits<int64_t>::max() - count) {
    return true;
  }
  if (extend && (entry.FirstMapPageNo == -1 || entry.FileSize < position + count)) {
    // Passing position / ds_ as zero_fill_end zeroes only the new pages before the one holding
    // position; the range's own pages and any after it are left for the caller to write.
    if (!Resize(entry, position + count, zero_fill_range ? kAllPages : position / ds_)) {
      return false;
    }
  }
  // Without extend, a file with no pages has nothing to list.
  if (entry.FirstMapPageNo == -1) return true;
  TIntegerArray* map = nullptr;
  TIntegerArray* data = nullptr;
  GetMaps(entry, map, data);
  const int64_t from = position / ds_;
  // The last page index is clamped so that a range past the end lists only existing pages;
  // position 4000 and count 100 with 4064-byte pages give pages 0 and 1.
  const int64_t to = std::min<int64_t>((position + count) / ds_, data->Count() - 1);
  for (int64_t k = from; k <= to; ++k) pages.Add((*data)[static_cast<int32_t>(k)]);
  return true;
}

}  // namespace hv
