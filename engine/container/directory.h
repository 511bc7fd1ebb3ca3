// TDIRManager: the directory of a container.
//
// One 512-byte entry (TDIREntry) per file or folder, stored in a chain of directory pages
// (PageDataSize / 512 entries per page: 1 in dfmCompact, 7 in dfmNormal, 15 in dfmLarge) that
// starts at the header's FirstDIRPageNo; DIRPageCount pages hold DIRItemCount entries, deleted
// ones included. The whole directory lives in memory (TDIRArray); every change is written
// through at once. Directory pages are encrypted with the container key when the container
// has a password.
//
// Paths are UTF-8, relative to the current folder (always the root, entry -1); "\" and "/"
// both separate components; names are stored in Windows-1252 and compared case-insensitively.
// Lookup results: an entry number, -1 for the root, -2 when a name is used nowhere (or the path
// is malformed), -3 when the name exists but not in the folder walked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/cipher.h"
#include "engine/container/dir_array.h"
#include "engine/container/free_space.h"
#include "engine/container/page_file.h"

namespace hv {

// Error codes of the container's file operations.
inline constexpr int kErrNotFound = -1;
inline constexpr int kErrNoName = -2;
inline constexpr int kErrNotInFolder = -3;
inline constexpr int kErrFindClosed = -4;
inline constexpr int kErrNoMoreFiles = -5;
inline constexpr int kErrUnknownHandle = -6;
inline constexpr int kErrInUse = -16;
inline constexpr int kErrDiskFull = -17;
inline constexpr int kErrReadOnly = -18;  // a change asked of a container opened read-only

// Above this many directory pages, a new directory page takes a whole extent. Process-wide:
// the extent page count of the mode most recently used to create or open a container store
// (8 until one is set).
void SetDirectoryUniformThreshold(int32_t pages);
int32_t DirectoryUniformThreshold();

// Windows file time (UTC, 100 ns since 1601) of the local clock now, at the 2-second
// resolution of a DOS date and time.
int64_t FileTimeNow();
// Local DOS date (high word) and time (low word) of a file time; 0 when out of range.
int32_t FileTimeToDosDateTime(int64_t file_time);

// Name against pattern, both Windows-1252. "*.*" and a remaining "*" match everything; "?"
// matches any one character; "*" followed by more pattern matches when that rest matches the
// name from one of its remaining characters on; other characters match when equal or when
// their codes differ by 32 and their bitwise AND is above 64 (letter case, also "[" / "{").
bool MatchesFilePattern(std::string_view ansi_name, std::string_view ansi_pattern);

struct TESFSFindData {
  uint32_t Attributes = 0;
  int64_t CreationTime = 0;
  int64_t LastAccessTime = 0;
  int64_t LastWriteTime = 0;
  int64_t FileSize = 0;
  std::string FileName;  // UTF-8
};

// A find in progress (FindFirst / FindNext / FindClose).
struct TESFSSearchRec {
  int32_t Time = 0;  // last write time, local DOS date and time
  int32_t Size = 0;  // low 32 bits of the size
  uint32_t Attr = 0;
  std::string Name;  // UTF-8
  TESFSFindData FindData;

  std::vector<TESFSFindData> Matches;  // taken at FindFirst
  size_t Next = 0;
  bool Open = false;
};

class TDIRManager {
 public:
  TDIRManager(TPageFileManager& page_file, TFreeSpaceManager& free_space);

  // Reads the directory pages. Raises "TDIRManager.Load - can not load page, pageNo = <n>"
  // (also for a chain that loops or leaves the file) and "TDIRManager.Load - invalid
  // directory counts in the container header." when DIRItemCount does not fit the pages.
  void Load();

  int32_t FindEntry(std::string_view path) const;
  const TDIREntry& ReadEntry(int32_t i) const { return table_.ReadItem(i); }
  const TDIRArray& Table() const { return table_; }
  // Updates entry i in memory and on its directory page.
  void WriteItem(int32_t i, const TDIREntry& entry);
  // Stores a new entry in the first deleted slot or at the end (growing the chain by one
  // page when the last is full); false with LastError -17 when the container cannot grow.
  // The entry's number is stored in *index when given.
  bool AddItem(const TDIREntry& entry, int32_t* index = nullptr);

  // Creates a file entry; returns its number or a negative code (-1 for the root path,
  // -2/-3 when the folder is missing, -17 when the container cannot grow).
  int32_t CreateFileEntry(std::string_view path, std::string_view password,
                          std::string_view question, std::string_view answer);
  // Creates a folder unless it exists; returns its number or a negative code.
  int32_t CreateFolder(std::string_view path);
  // Creates every missing folder of `path`, outside in; raises "TDIRManager.ForceDirectories
  // - ForceDirectories error!" when one cannot be made.
  void ForceDirectories(std::string_view path);
  bool FolderExists(std::string_view path) const;
  // Renames or moves an entry; refused (false) when the target exists (unless only the letter
  // case differs), the entry is missing or open, or a folder would move into itself.
  bool Rename(std::string_view old_path, std::string_view new_path);

  // Opens a file entry: its number, or -1 for a folder, a missing entry or a password that
  // does not open the file's record. Sets `file_key` for a file with its own password.
  int32_t OpenEntry(std::string_view path, std::string_view password,
                    std::optional<TRijndaelCipher>& file_key);
  void CloseEntry(int32_t i);
  // True unless the path names a file with its own password that `password` does not open.
  bool CheckFilePassword(std::string_view path, std::string_view password) const;
  int32_t OpenCount(int32_t i) const;

  int FindFirst(std::string_view path, uint32_t attributes, TESFSSearchRec& rec) const;
  int FindNext(TESFSSearchRec& rec) const;
  void FindClose(TESFSSearchRec& rec) const;

  int LastError() const { return last_error_; }
  int32_t EntriesPerPage() const { return pe_; }
  const std::vector<int32_t>& Pages() const { return pages_; }

 private:
  // Folder part and last component of a path (one trailing separator ignored).
  static void SplitPath(std::string_view path, std::string_view& folder, std::string_view& name,
                        bool ignore_trailing);
  int32_t ResolveFolder(std::string_view folder) const;
  int32_t NewEntry(std::string_view path, bool folder, std::string_view password,
                   std::string_view question, std::string_view answer);
  bool ForceDirs(std::string_view path, int depth);
  void WriteDirPage(int32_t page_index, bool keep_link, const char* load_msg, const char* save_msg);
  bool Writable() const { return !file_.ReadOnly(); }

  TPageFileManager& file_;
  TFreeSpaceManager& free_space_;
  TDIRArray table_;
  std::vector<int32_t> pages_;
  std::vector<int32_t> open_counts_;
  int32_t pe_ = 0;
  int32_t current_ = -1;
  int last_error_ = 0;
};

}  // namespace hv
