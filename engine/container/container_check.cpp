/*
 * Checks a container by assigning every page to one owner (the header, the free-space bitmaps, the
 * directory chain, or each file's map and data pages). It then compares that ownership with the
 * free-space marks, page types and checksums, and collects every mismatch as a text violation.
 * SalvageContainer instead walks the directory and reads each live file whole through the source's
 * file interface. It writes each one under the same path into a newly created container inside one
 * BeginChange/EndChange pair, listing what was lost and why.
 */
#include "engine/container/container_check.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "engine/container/locale_text.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

// The path of entry `i` (UTF-8, "/" between folders), or empty when its parent chain is
// broken (a missing, deleted or looping parent).
std::string EntryPath(const TDIRManager& dir, int32_t i) {
  std::string path;
  // The visited set stops a parent cycle; without it, a loop of ParentIDs would never reach -1.
  std::set<int32_t> seen;
  for (int32_t at = i; at != -1;) {
    if (at < 0 || at >= dir.Table().ItemCount() || !seen.insert(at).second) return {};
    const TDIREntry& e = dir.ReadEntry(at);
    // The starting entry may be a file, but every ancestor must be a live folder.
    if (e.Deleted != 0 || (at != i && !e.IsDirectory())) return {};
    // Names are prepended, so for file "b" in folder "a" under the root, the path grows from "b"
    // to "a/b".
    path = path.empty() ? AnsiToUtf8(e.FileName) : AnsiToUtf8(e.FileName) + "/" + path;
    at = e.ParentID;
  }
  return path;
}

}  // namespace

TContainerCheck CheckContainer(TESingleFileSystem& container) {
  TContainerCheck result;
  auto violation = [&](std::string what) { result.Violations.push_back(std::move(what)); };
  TPageFileManager& pf = container.PageFile();
  TFreeSpaceManager& fsm = container.FreeSpace();
  TDIRManager& dir = container.Directory();
  const TESFSHeader& h = pf.Header();
  result.Pages = h.PageCount;
  // The number of whole pages the file actually holds, used below to flag owned pages lying past
  // the end.
  const int64_t stream_pages = pf.StreamSize() / pf.PageSize();

  // Owner of every page: "" none yet.
  std::vector<std::string> owner(static_cast<size_t>(std::max(h.PageCount, 1)));
  // Records, for each owned page, the page type its owner implies; it stays 0 for unowned pages.
  std::vector<uint8_t> expected_type(owner.size(), 0);
  // Claims a page for `who`. A second claim, or a number outside the header's page count, is
  // reported and the first owner is kept.
  auto own = [&](int64_t page, const std::string& who, uint8_t type) {
    if (page < 0 || page >= h.PageCount) {
      violation(who + " uses page " + std::to_string(page) + ", outside the container (" +
                std::to_string(h.PageCount) + " pages)");
      return false;
    }
    std::string& slot = owner[static_cast<size_t>(page)];
    if (!slot.empty()) {
      violation("page " + std::to_string(page) + " is used by " + slot + " and by " + who);
      return false;
    }
    slot = who;
    expected_type[static_cast<size_t>(page)] = type;
    return true;
  };
  // Page 0 is claimed here and the page loop below starts at 1, so the header page is never read
  // or type-checked.
  owner[0] = "the header";
  for (int32_t p : fsm.PFSPages()) own(p, "the free-space map", kPageTypePFS);
  for (int32_t p : fsm.GAMPages()) {
    own(p, "the free-space map", kPageTypeGAM);
    // Each GAM page is followed by its SGAM page, so both are claimed.
    own(p + 1, "the free-space map", kPageTypeSGAM);
  }
  for (int32_t p : dir.Pages()) own(p, "the directory", kPageTypeDIR);
  if (static_cast<int32_t>(dir.Pages().size()) != h.DIRPageCount) {
    violation("the header counts " + std::to_string(h.DIRPageCount) +
              " directory pages, the chain holds " + std::to_string(dir.Pages().size()));
  }

  const int32_t ds = pf.PageDataSize();
  for (int32_t i = 0; i < dir.Table().ItemCount(); ++i) {
    const TDIREntry& e = dir.ReadEntry(i);
    if (e.Deleted != 0) continue;
    const std::string path = EntryPath(dir, i);
    const std::string shown = path.empty() ? "entry " + std::to_string(i) : path;
    if (path.empty()) violation(shown + " lies in no live folder");
    if (e.IsDirectory()) {
      ++result.Folders;
      continue;
    }
    ++result.Files;
    if (e.FileSize < 0) violation(shown + " has a negative size");
    // Rounds up. For example, with a 4 000-byte data area, a 10 000-byte file needs (10000 + 3999)
    // / 4000 = 3 pages.
    const int64_t needed = e.FileSize > 0 ? (e.FileSize + ds - 1) / ds : 0;
    // A FirstMapPageNo of -1 marks a file without a map chain, which is accepted only for an empty
    // file.
    if (e.FirstMapPageNo == -1) {
      if (needed > 0)
        violation(shown + " has " + std::to_string(e.FileSize) + " bytes but no pages");
      continue;
    }
    // Any exception from reading the maps becomes a violation for this entry, and the scan goes on
    // with the next one.
    try {
      TIntegerArray* maps = nullptr;
      TIntegerArray* data = nullptr;
      container.PageMaps().GetMaps(e, maps, data);
      for (int32_t p : maps->Items()) own(p, shown + " (map)", kPageTypeUFPM);
      for (int32_t p : data->Items()) own(p, shown, kPageTypeData);
      // Only a shortfall is reported; extra data pages are not.
      if (data->Count() < needed) {
        violation(shown + " has " + std::to_string(data->Count()) + " data pages, its " +
                  std::to_string(e.FileSize) + " bytes need " + std::to_string(needed));
      }
    } catch (const std::exception& ex) {
      violation(shown + ": " + ex.what());
    }
  }

  // The bitmaps against the owners, and each owned page's header and checksum.
  std::vector<uint8_t> data(static_cast<size_t>(ds));
  for (int32_t p = 1; p < h.PageCount; ++p) {
    const std::string& who = owner[static_cast<size_t>(p)];
    const bool bitmap = fsm.IsBitmapPage(p);
    // Pages before FirstExtentPageNo and the bitmap pages themselves are not compared with the
    // free marks.
    if (p >= h.FirstExtentPageNo && !bitmap) {
      const bool free = fsm.IsPageFree(p);
      if (free && !who.empty()) {
        violation("page " + std::to_string(p) + " of " + who + " is marked free");
      } else if (!free && who.empty()) {
        violation("page " + std::to_string(p) + " is marked in use but belongs to nothing");
      }
    }
    if (who.empty()) continue;
    // A page past the file's real length cannot be read, so only that fact is reported for it.
    if (p >= stream_pages) {
      violation("page " + std::to_string(p) + " of " + who + " lies beyond the end of the file");
      continue;
    }
    TPageHeader header;
    const uint8_t type = expected_type[static_cast<size_t>(p)];
    // The last ReadPage argument is -1 for directory, map and data pages, the kinds whose
    // checksums the check covers, and 0 for the rest.
    const bool checked = type == kPageTypeDIR || type == kPageTypeUFPM || type == kPageTypeData;
    // A read that fails only with kErrDecrypt is not reported and goes on to the page-type
    // comparison.
    if (!pf.ReadPage(p, header, data, nullptr, checked ? -1 : 0) && pf.LastError() != kErrDecrypt) {
      violation("page " + std::to_string(p) + " of " + who +
                (pf.LastError() == kErrChecksum ? ": checksum mismatch" : ": cannot be read"));
      continue;
    }
    if (header.PageType != type) {
      violation("page " + std::to_string(p) + " of " + who + " has page type " +
                std::to_string(header.PageType) + ", expected " + std::to_string(type));
    }
  }
  const int32_t extent = pf.ExtentPageCount();
  // A set GAM bit is read here as an extent marked free, so every non-bitmap page in it must be
  // free. One report per extent is enough, which is why the loop breaks.
  for (int32_t x = 0; x < fsm.ExtentCount(); ++x) {
    if (!fsm.GAMBit(x)) continue;
    for (int32_t k = 0; k < extent; ++k) {
      // Computed in 64 bits. For example, first extent page 8, 8 pages per extent, x = 2 and k = 3
      // give 8 + 16 + 3 = 27.
      const int64_t p = static_cast<int64_t>(h.FirstExtentPageNo) + int64_t{x} * extent + k;
      if (p >= h.PageCount || fsm.IsBitmapPage(static_cast<int32_t>(p))) continue;
      if (!fsm.IsPageFree(static_cast<int32_t>(p))) {
        violation("extent " + std::to_string(x) + " is marked free but page " + std::to_string(p) +
                  " is in use");
        break;
      }
    }
  }
  return result;
}

TSalvage SalvageContainer(TESingleFileSystem& source, const std::string& target,
                          const std::string& password) {
  TSalvage result;
  const TPageFileManager& pf = source.PageFile();
  // Uses the same page size and extent size as the source; kOpenModeCreate replaces a file already
  // at `target`.
  TESingleFileSystem out(target, kOpenModeCreate, false, password, "", "", pf.PageSize(),
                         pf.ExtentPageCount());
  // All writes to the new container fall between BeginChange and EndChange; a false from EndChange
  // at the end raises.
  out.BeginChange();
  TDIRManager& dir = source.Directory();
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < dir.Table().ItemCount(); ++i) {
    const TDIREntry& e = dir.ReadEntry(i);
    if (e.Deleted != 0) continue;
    const std::string path = EntryPath(dir, i);
    // An entry with a broken parent chain has no path to open it by, so it is listed as lost.
    if (path.empty()) {
      result.Lost.push_back("entry " + std::to_string(i) + " (" + AnsiToUtf8(e.FileName) +
                            "): lies in no live folder");
      continue;
    }
    if (e.IsDirectory()) {
      // Folders are recreated even when they end up empty.
      out.Directory().ForceDirectories(path);
      continue;
    }
    try {
      const int32_t h = source.FileOpen(path, kFileModeRead);
      // A negative handle means the file cannot be opened; the message suggests a per-file
      // password as one cause.
      if (h < 0) {
        result.Lost.push_back(path + ": cannot be opened (a password of its own?)");
        continue;
      }
      // Sized from the directory's FileSize, with a negative size read as 0. A short read below
      // means the file gives fewer bytes than recorded.
      bytes.assign(static_cast<size_t>(std::max<int64_t>(e.FileSize, 0)), 0);
      const int64_t got = source.FileRead(h, bytes);
      source.FileClose(h);
      if (got != static_cast<int64_t>(bytes.size())) {
        result.Lost.push_back(path + ": only " + std::to_string(std::max<int64_t>(got, 0)) +
                              " of " + std::to_string(bytes.size()) + " bytes can be read");
        continue;
      }
      // Parent folders are forced again for each file, because directory order does not put a
      // folder's entry before the entries of its files.
      if (const auto slash = path.find_last_of('/'); slash != std::string::npos)
        out.Directory().ForceDirectories(path.substr(0, slash));
      const int32_t w = out.FileOpen(path, kOpenModeCreate);
      const bool written = w >= 0 && out.FileWrite(w, bytes) == static_cast<int64_t>(bytes.size());
      // The handle is closed even when the write fell short.
      if (w >= 0) out.FileClose(w);
      if (!written) {
        result.Lost.push_back(path + ": cannot be written to the new container");
        continue;
      }
      result.Saved.push_back(path);
    } catch (const std::exception& ex) {
      // An exception for one file is recorded, and the remaining entries are still copied.
      result.Lost.push_back(path + ": " + ex.what());
    }
  }
  if (!out.EndChange()) throw std::runtime_error("Cannot save the changes in \"" + target + "\"");
  return result;
}

}  // namespace hv
