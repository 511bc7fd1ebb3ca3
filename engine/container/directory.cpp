/*
 * Keeps a container's directory. Load reads the chain of directory pages into the in-memory table.
 * After that, every change goes through WriteItem or AddItem, which update the table first and
 * then rewrite the whole directory page that holds the entry. FindEntry resolves paths by walking
 * their components from the root or the current folder against the table's name index; creating,
 * renaming, opening and forcing folders all resolve paths this way before writing. Open counts per
 * entry are kept only in memory, parallel to the table, and block renames while they are nonzero.
 * A find takes a snapshot of a folder's matching children at FindFirst and hands them out one at a
 * time.
 */
#include "engine/container/directory.h"

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <unordered_set>

#include "engine/container/locale_text.h"
#include "engine/container/password_record.h"

namespace hv {
namespace {

// Process-wide and atomic, so threads can set and read it without a lock.
std::atomic<int32_t> g_uniform_threshold{8};

constexpr int64_t kFileTimeUnixOffset = 116444736000000000LL;  // 1601 -> 1970, 100 ns units

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

[[noreturn]] void Raise(const std::string& message) {
  throw std::runtime_error(message);
}

// A path component as the directory stores and compares it: Windows-1252, at most 259
// characters, compared in UTF-8.
std::string NormalizedName(std::string_view component) {
  // The round trip gives a looked-up component the same cut to 259 characters as a stored name, so
  // a component longer than that still finds the entry made from it.
  return AnsiToUtf8(CutFileName(Utf8ToAnsi(component)));
}

bool SameChar(unsigned char a, unsigned char b) {
  // Example: 'a' (97) and 'A' (65) differ by 32, and 97 & 65 = 65 is above 64, so they match. '`'
  // (96) and '@' (64) also differ by 32, but 96 & 64 = 64, so they do not.
  if (a == b) return true;
  const int diff = a > b ? a - b : b - a;
  return diff == 32 && (a & b) > 64;
}

}  // namespace

void SetDirectoryUniformThreshold(int32_t pages) {
  g_uniform_threshold = pages;
}
int32_t DirectoryUniformThreshold() {
  return g_uniform_threshold;
}

int64_t FileTimeNow() {
  // Clearing the lowest bit rounds down to an even second (1001 becomes 1000), so two calls within
  // the same 2-second step return equal values.
  const std::time_t now = std::time(nullptr) & ~static_cast<std::time_t>(1);
  return static_cast<int64_t>(now) * 10000000LL + kFileTimeUnixOffset;
}

int32_t FileTimeToDosDateTime(int64_t file_time) {
  // Times before the Unix epoch would become negative time_t values, so they give 0.
  if (file_time < kFileTimeUnixOffset) return 0;
  const std::time_t t = static_cast<std::time_t>((file_time - kFileTimeUnixOffset) / 10000000LL);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  const int year = tm.tm_year + 1900;
  // The DOS year field holds 7 bits counted from 1980, so only offsets 0 to 127 fit.
  if (year < 1980 || year > 2107) return 0;
  const uint32_t date =
      static_cast<uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const uint32_t time =
      static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return static_cast<int32_t>(date << 16 | time);
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  // Returns before the table is built, so it also matches names that have no dot.
  if (pattern == "*.*") return true;
  // match[i][j]: name from i matches pattern from j (filled from the back; no backtracking
  // blow-up on patterns with many stars).
  const size_t n = name.size(), m = pattern.size();
  // Uses (n+1)(m+1) bytes: a 259-character name against a 10-character pattern takes 2860.
  std::vector<uint8_t> match((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint8_t& { return match[i * (m + 1) + j]; };
  // Both loops run backwards because each cell reads only cells at a larger i or j, and those are
  // already filled.
  for (size_t j = m + 1; j-- > 0;) {
    for (size_t i = n + 1; i-- > 0;) {
      bool ok;
      if (j == m) {
        ok = i == n;
      } else if (pattern.substr(j) == "*") {
        ok = true;
      } else if (i == n) {
        ok = false;  // the name ends while pattern characters remain
      } else if (pattern[j] == '*') {
        ok = false;  // the rest of the pattern against the rest of the name from i on
        // Tries each split point k from i up to the last character; the star takes name[i..k) and
        // the rest of the pattern must match from k.
        for (size_t k = i; k < n && !ok; ++k) ok = at(k, j + 1);
      } else {
        ok = (pattern[j] == '?' || SameChar(static_cast<unsigned char>(pattern[j]),
                                            static_cast<unsigned char>(name[i]))) &&
             at(i + 1, j + 1);
      }
      at(i, j) = ok;
    }
  }
  return at(0, 0);
}

TDIRManager::TDIRManager(TPageFileManager& page_file, TFreeSpaceManager& free_space)
    : file_(page_file), free_space_(free_space) {
  // Entries per page: page data of 3584 bytes gives 7. Load needs this set first, because it
  // rejects values below 1.
  pe_ = file_.PageDataSize() / static_cast<int32_t>(kDIREntrySize);
  Load();
}

void TDIRManager::Load() {
  const TESFSHeader& h = file_.Header();
  table_.Clear();
  pages_.clear();
  open_counts_.clear();
  // Checks run before anything is allocated. Example: 3 pages of 7 allow at most 21 entries; the
  // product is formed in 64 bits so it cannot overflow.
  if (pe_ < 1 || h.DIRPageCount < 0 || h.DIRItemCount < 0 || h.DIRPageCount >= h.PageCount ||
      static_cast<int64_t>(h.DIRItemCount) > static_cast<int64_t>(h.DIRPageCount) * pe_) {
    Raise("TDIRManager.Load - invalid directory counts in the container header.");
  }
  table_.SetSize(h.DIRItemCount);
  const size_t page_bytes = static_cast<size_t>(pe_) * kDIREntrySize;
  std::vector<uint8_t> buf(page_bytes);
  // `seen` makes a looping chain fail instead of reading the same pages DIRPageCount times; page 0
  // and bitmap pages are refused as directory pages.
  std::unordered_set<int32_t> seen;
  int32_t page = h.FirstDIRPageNo;
  for (int32_t k = 0; k < h.DIRPageCount; ++k) {
    TPageHeader hdr;
    if (page < 1 || page >= h.PageCount || !seen.insert(page).second ||
        free_space_.IsBitmapPage(page) ||
        !file_.ReadPage(page, hdr, buf, nullptr, static_cast<int32_t>(page_bytes))) {
      Raise("TDIRManager.Load - can not load page, pageNo = " + std::to_string(page));
    }
    pages_.push_back(page);
    // The last page may be only partly used; slots past DIRItemCount are not decoded.
    for (int32_t s = 0; s < pe_ && table_.ItemCount() < h.DIRItemCount; ++s) {
      std::span<const uint8_t, kDIREntrySize> raw(buf.data() + s * kDIREntrySize, kDIREntrySize);
      table_.AddItem(TDIREntry::Decode(raw));
    }
    // The header's page count, not a -1 link, ends the walk.
    page = hdr.LinkPageNo;
  }
  // Every loaded entry starts unopened, and this vector stays the same length as the table.
  open_counts_.assign(static_cast<size_t>(table_.ItemCount()), 0);
}

void TDIRManager::SplitPath(std::string_view path, std::string_view& folder, std::string_view& name,
                            bool ignore_trailing) {
  // Requiring size above 1 keeps a lone "\" intact.
  if (ignore_trailing && path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
  size_t pos = path.size();
  while (pos > 0 && !IsSeparator(path[pos - 1])) --pos;
  if (pos == 0) {
    folder = {};
  } else {
    // Examples: "a\b\c" gives folder "a\b" and name "c"; "\x" gives folder "\" and name "x"; "x"
    // gives an empty folder, which callers resolve to the current folder.
    folder = path.substr(0, pos == 1 ? 1 : pos - 1);  // "\name" -> folder "\"
  }
  name = path.substr(pos);
}

int32_t TDIRManager::FindEntry(std::string_view path) const {
  if (path.empty()) return kErrNoName;
  if (path == "\\" || path == "/") return -1;
  int32_t cur = current_;
  size_t pos = 0;
  if (IsSeparator(path[0])) {
    cur = -1;
    pos = 1;
  }
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view comp = path.substr(pos, end - pos);
    if (comp.empty()) return kErrNoName;  // two separators in a row
    if (comp == "..") {
      // ".." at the root stays at the root.
      if (cur != -1) {
        if (cur < -1 || cur >= table_.ItemCount()) return kErrNotInFolder;
        cur = table_.ReadItem(cur).ParentID;
      }
    } else {
      // FindByName searches every live entry, so a name that exists only in other folders yields
      // -3 rather than -2.
      const std::vector<int32_t> found = table_.FindByName(NormalizedName(comp));
      if (found.empty()) return kErrNoName;
      int32_t next = kErrNotInFolder;
      for (int32_t i : found) {
        if (table_.ReadItem(i).ParentID == cur) {
          next = i;
          break;
        }
      }
      if (next == kErrNotInFolder) return kErrNotInFolder;
      cur = next;
    }
    pos = end + 1;  // a trailing separator ends the walk
  }
  if (cur < -1 || cur >= table_.ItemCount()) return kErrNotInFolder;
  return cur;
}

void TDIRManager::WriteDirPage(int32_t page_index, bool keep_link, const char* load_msg,
                               const char* save_msg) {
  const int32_t page = pages_.at(static_cast<size_t>(page_index));
  TPageHeader hdr;
  hdr.LinkPageNo = -1;
  if (keep_link) {
    std::span<uint8_t> none;
    // Only the page header is read (zero-length data), so the rewritten page keeps its link in the
    // chain; without it LinkPageNo stays -1 and the chain ends at this page.
    if (!file_.ReadPage(page, hdr, none, nullptr, 0)) Raise(load_msg + std::to_string(page));
  }
  hdr.PageType = kPageTypeDIR;
  hdr.EncryptionType = file_.IsEncrypted() ? 1 : 0;
  hdr.ChecksumType = 0;
  // The page is rebuilt from the table; slots past the last entry are written as zeros.
  std::vector<uint8_t> buf(static_cast<size_t>(pe_) * kDIREntrySize, 0);
  for (int32_t s = 0; s < pe_; ++s) {
    // Entry i lives on page i / pe_ at slot i % pe_.
    const int32_t i = page_index * pe_ + s;
    if (i >= table_.ItemCount()) break;
    std::span<uint8_t, kDIREntrySize> raw(buf.data() + s * kDIREntrySize, kDIREntrySize);
    table_.ReadItem(i).Encode(raw);
  }
  if (!file_.WritePage(page, hdr, buf, nullptr, static_cast<int32_t>(buf.size()))) {
    Raise(save_msg + std::to_string(page));
  }
}

void TDIRManager::WriteItem(int32_t i, const TDIREntry& entry) {
  // The table is updated before the page is encoded, because WriteDirPage reads the entries from
  // it.
  table_.UpdateItem(i, entry);
  // AddItem may reuse a deleted slot for another entry, which must start unopened.
  if (entry.Deleted) open_counts_.at(static_cast<size_t>(i)) = 0;
  WriteDirPage(i / pe_, true, "TDIRManager.WriteItem - can not load  page, pageNo = ",
               "TDIRManager.WriteItem - can not save page, pageNo = ");
}

bool TDIRManager::AddItem(const TDIREntry& entry, int32_t* index) {
  // Reusing a slot changes neither the counts nor the header.
  const int32_t reuse = table_.FirstDeleted();
  if (reuse >= 0) {
    WriteItem(reuse, entry);
    if (index) *index = reuse;
    return true;
  }
  TESFSHeader& h = file_.Header();
  // The chain is full exactly when every slot is used: 2 pages of 7 holding 14 entries need a
  // third page.
  if (static_cast<int64_t>(h.DIRItemCount) == static_cast<int64_t>(h.DIRPageCount) * pe_) {
    const int32_t hint = pages_.empty() ? h.FirstExtentPageNo : pages_.back();
    TIntegerArray got;
    if (!free_space_.GetPages(1, hint, got, h.DIRPageCount > DirectoryUniformThreshold())) {
      last_error_ = kErrDiskFull;
      return false;
    }
    const int32_t new_page = got[0];
    if (!pages_.empty()) {
      const int32_t last = pages_.back();
      TPageHeader hdr;
      // Only the header of the old last page is rewritten (zero-length data), to point at the new
      // page.
      std::span<uint8_t> none;
      if (!file_.ReadPage(last, hdr, none, nullptr, 0)) {
        Raise("TDIRManager.AddItem - can not load last page, pageNo = " + std::to_string(last));
      }
      hdr.LinkPageNo = new_page;
      if (!file_.WritePage(last, hdr, none, nullptr, 0)) {
        Raise("TDIRManager.AddItem - can not save last page, pageNo = " + std::to_string(last));
      }
    } else {
      h.FirstDIRPageNo = new_page;
    }
    ++h.DIRPageCount;
    pages_.push_back(new_page);
  }
  ++h.DIRItemCount;
  const int32_t i = table_.AddItem(entry);
  open_counts_.push_back(0);
  // Slot 0 of a new page (i = 14 with 7 per page) has no header to read yet, so it gets link -1;
  // any other slot keeps its page's link.
  WriteDirPage(i / pe_, i % pe_ != 0, "TDIRManager.AddItem - can not load  page, pageNo = ",
               "TDIRManager.AddItem - can not save page, pageNo = ");
  file_.SaveHeader();
  if (index) *index = i;
  return true;
}

int32_t TDIRManager::ResolveFolder(std::string_view folder) const {
  return folder.empty() ? current_ : FindEntry(folder);
}

int32_t TDIRManager::NewEntry(std::string_view path, bool folder, std::string_view password,
                              std::string_view question, std::string_view answer) {
  if (path == "\\" || path == "/") return last_error_ = kErrNotFound;
  std::string_view dir, name;
  SplitPath(path, dir, name, true);
  // The trailing separator is ignored, so "a\b\" creates "b" in "a".
  if (name.empty() || name == "." || name == "..") return last_error_ = kErrNoName;
  const int32_t parent = ResolveFolder(dir);
  // A -2 or -3 from resolving the folder is passed through; -1 (the root) is a valid parent.
  if (parent < -1) return last_error_ = parent;
  TDIREntry e;
  e.FileName = CutFileName(Utf8ToAnsi(name));
  e.ParentID = parent;
  e.FirstMapPageNo = -1;
  e.CreationTime = e.LastWriteTime = e.LastAccessTime = FileTimeNow();
  if (folder) {
    e.Attributes = kFolderAttribute;
    e.IsFolder = 1;
  } else if (!password.empty()) {
    e.HasPassword = 1;
    BuildPasswordRecord(e.PasswordRecord, password, question, answer);
  }
  int32_t index = -1;
  if (!AddItem(e, &index)) return last_error_;
  return index;
}

int32_t TDIRManager::CreateFileEntry(std::string_view path, std::string_view password,
                                     std::string_view question, std::string_view answer) {
  if (!Writable()) return last_error_ = kErrReadOnly;
  return NewEntry(path, false, password, question, answer);
}

int32_t TDIRManager::CreateFolder(std::string_view path) {
  const int32_t existing = FindEntry(path);
  // An existing folder is returned even from a read-only container; a file of that name does not
  // count as a folder.
  if (existing >= 0 && table_.ReadItem(existing).IsDirectory()) return existing;
  if (!Writable()) return last_error_ = kErrReadOnly;
  return NewEntry(path, true, {}, {}, {});
}

bool TDIRManager::ForceDirs(std::string_view path, int depth) {
  while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
  if (path.empty() || path == "\\" || path == "/" || path == ".") return true;
  // Caps the recursion, which goes one level per component.
  if (depth > 512) return false;
  const int32_t found = FindEntry(path);
  if (found == -1) return true;
  if (found >= 0) return table_.ReadItem(found).IsDirectory();
  std::string_view parent, name;
  SplitPath(path, parent, name, false);
  // Parents are made first, outside in; an empty parent means the current folder.
  if (!parent.empty() && !ForceDirs(parent, depth + 1)) return false;
  return CreateFolder(path) >= 0;
}

void TDIRManager::ForceDirectories(std::string_view path) {
  if (!ForceDirs(path, 0)) Raise("TDIRManager.ForceDirectories - ForceDirectories error!");
}

bool TDIRManager::FolderExists(std::string_view path) const {
  if (path == "\\" || path == "/" || path == ".") return true;
  TESFSSearchRec rec;
  // The last component is matched like a find pattern, and only the first match in name order is
  // checked for the folder bit.
  return FindFirst(path, kFolderAttribute, rec) == 0 && (rec.Attr & kFolderAttribute) != 0;
}

bool TDIRManager::Rename(std::string_view old_path, std::string_view new_path) {
  if (!Writable()) return false;
  // A result of -1 or above means the target resolves (the root included); AnsiSameText still
  // allows a case-only rename of the same path.
  if (FindEntry(new_path) >= -1 && !AnsiSameText(old_path, new_path)) return false;
  const int32_t i = FindEntry(old_path);
  if (i < 0 || OpenCount(i) > 0) return false;
  std::string_view dir, name;
  SplitPath(new_path, dir, name, true);
  if (name.empty() || name == "." || name == "..") return false;
  int32_t parent = ResolveFolder(dir);
  if (parent < -1) {
    if (!ForceDirs(dir, 0)) return false;
    parent = ResolveFolder(dir);
    if (parent < -1) return false;
  }
  // A folder must not move into itself or below itself.
  for (int32_t p = parent, steps = 0; p >= 0 && steps <= table_.ItemCount(); ++steps) {
    if (p == i) return false;
    p = table_.ReadItem(p).ParentID;
    if (p >= table_.ItemCount()) break;
  }
  TDIREntry e = table_.ReadItem(i);
  // The slot is written twice: first marked deleted under its old name and parent, then live under
  // the new ones.
  e.Deleted = 1;
  WriteItem(i, e);
  e.Deleted = 0;
  e.ParentID = parent;
  e.FileName = CutFileName(Utf8ToAnsi(name));
  // CreationTime is kept.
  e.LastWriteTime = e.LastAccessTime = FileTimeNow();
  WriteItem(i, e);
  return true;
}

int32_t TDIRManager::OpenEntry(std::string_view path, std::string_view password,
                               std::optional<TRijndaelCipher>& file_key) {
  // Reset first, so a failed open never leaves an earlier key in place.
  file_key.reset();
  const int32_t i = FindEntry(path);
  if (i < 0) return kErrNotFound;
  TDIREntry e = table_.ReadItem(i);
  if (e.IsDirectory()) return kErrNotFound;
  if (e.HasPassword) {
    const std::optional<std::string> key = OpenPasswordRecord(e.PasswordRecord, password);
    if (!key) return kErrNotFound;
    file_key.emplace(*key);
  }
  // Counted even in a read-only container, where no time is written.
  ++open_counts_.at(static_cast<size_t>(i));
  // The time has two-second steps: an entry opened again within the same step already
  // holds it, and writing it once more would only make the file wait for the disk.
  if (const int64_t now = FileTimeNow(); Writable() && e.LastAccessTime != now) {
    e.LastAccessTime = now;
    WriteItem(i, e);
  }
  return i;
}

void TDIRManager::CloseEntry(int32_t i) {
  if (i >= 0 && static_cast<size_t>(i) < open_counts_.size() &&
      open_counts_[static_cast<size_t>(i)] > 0) {
    --open_counts_[static_cast<size_t>(i)];
  }
}

bool TDIRManager::CheckFilePassword(std::string_view path, std::string_view password) const {
  const int32_t i = FindEntry(path);
  // A path that resolves to no entry passes.
  if (i < 0) return true;
  const TDIREntry& e = table_.ReadItem(i);
  if (!e.HasPassword) return true;
  return OpenPasswordRecord(e.PasswordRecord, password).has_value();
}

int32_t TDIRManager::OpenCount(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= open_counts_.size()) return 0;
  return open_counts_[static_cast<size_t>(i)];
}

namespace {

void FillSearchRec(const TESFSFindData& d, TESFSSearchRec& rec) {
  rec.Time = FileTimeToDosDateTime(d.LastWriteTime);
  // Keeps the low 32 bits only: a 5 GiB file reports 1073741824.
  rec.Size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(d.FileSize)));
  rec.Attr = d.Attributes;
  rec.Name = d.FileName;
  rec.FindData = d;
}

}  // namespace

int TDIRManager::FindFirst(std::string_view path, uint32_t attributes, TESFSSearchRec& rec) const {
  rec.Matches.clear();
  rec.Next = 0;
  rec.Open = false;
  std::string_view dir, pattern;
  SplitPath(path, dir, pattern, false);
  const int32_t folder = ResolveFolder(dir);
  // Any unresolved folder gives -2, whether the lookup gave -2 or -3.
  if (folder < -1) return kErrNoName;
  // Bits of 0x1E that the caller did not ask for exclude an entry. Asking with 16 leaves 0x0E, so
  // folders are kept; asking with 0 drops them.
  const uint32_t excluded = 0x1E & ~attributes;
  // Patterns are matched against the stored Windows-1252 name, and names are handed back in UTF-8.
  const std::string ansi_pattern = Utf8ToAnsi(pattern);
  // Children come in name order, so the matches do too.
  for (int32_t i : table_.Children(folder)) {
    const TDIREntry& e = table_.ReadItem(i);
    if ((e.Attributes & excluded) != 0) continue;
    if (!MatchesFilePattern(e.FileName, ansi_pattern)) continue;
    TESFSFindData d;
    d.Attributes = e.Attributes;
    d.CreationTime = e.CreationTime;
    d.LastAccessTime = e.LastAccessTime;
    d.LastWriteTime = e.LastWriteTime;
    d.FileSize = e.FileSize;
    d.FileName = table_.Utf8Name(i);
    rec.Matches.push_back(std::move(d));
  }
  if (rec.Matches.empty()) return kErrNoMoreFiles;
  rec.Open = true;
  FillSearchRec(rec.Matches[0], rec);
  rec.Next = 1;
  return 0;
}

int TDIRManager::FindNext(TESFSSearchRec& rec) const {
  if (!rec.Open) return kErrFindClosed;
  // Past the last match this returns -5; after FindClose it returns -4.
  if (rec.Next >= rec.Matches.size()) return kErrNoMoreFiles;
  FillSearchRec(rec.Matches[rec.Next++], rec);
  return 0;
}

void TDIRManager::FindClose(TESFSSearchRec& rec) const {
  rec.Matches.clear();
  rec.Next = 0;
  rec.Open = false;
}

}  // namespace hv
