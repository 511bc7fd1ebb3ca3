// Directory entries of a container and their in-memory table (TDIRArray).
//
// An entry is 512 bytes (little-endian):
//   [0,4) FirstMapPageNo (-1: no pages)  [4,12) FileSize  [12,20) CreationTime
//   [20,28) LastWriteTime  [28,36) LastAccessTime (Windows file times, UTC)
//   [36,40) Attributes (16 = folder)  [40,44) ParentID (-1 = root)  [44,48) zero
//   [48,220) PasswordRecord  [220] IsFolder  [221] Deleted  [222] HasPassword  [223] zero
//   [224,484) FileName (Windows-1252, zero-terminated, at most 259 characters)  [484,512) zero
//
// TDIRArray holds every entry (deleted ones included) and two indexes over the live ones:
// by name (case-insensitive, locale-aware, as AnsiCompareText orders) and by parent folder
// (children of one folder come in name order).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/password_record.h"

namespace hv {

inline constexpr size_t kDIREntrySize = 512;
inline constexpr size_t kMaxFileNameLength = 259;
inline constexpr uint32_t kFolderAttribute = 16;

struct TDIREntry {
  int32_t FirstMapPageNo = -1;
  int64_t FileSize = 0;
  int64_t CreationTime = 0;
  int64_t LastWriteTime = 0;
  int64_t LastAccessTime = 0;
  uint32_t Attributes = 0;
  int32_t ParentID = -1;
  TPasswordRecord PasswordRecord{};
  uint8_t IsFolder = 0;
  uint8_t Deleted = 0;
  uint8_t HasPassword = 0;
  std::string FileName;  // Windows-1252 bytes

  bool IsDirectory() const { return IsFolder != 0 || (Attributes & kFolderAttribute) != 0; }
  void Encode(std::span<uint8_t, kDIREntrySize> out) const;
  // Lenient: a name without terminator is cut at 259 characters.
  static TDIREntry Decode(std::span<const uint8_t, kDIREntrySize> in);
};

// Cuts an ANSI name to the 259 characters an entry holds.
std::string CutFileName(std::string ansi_name);

class TDIRArray {
 public:
  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
  int32_t IndexedCount() const { return static_cast<int32_t>(by_name_.size()); }

  // Raises "TDIRArray.ReadItem - invalid itemNo = <i>" outside the table.
  const TDIREntry& ReadItem(int32_t i) const;
  // Appends an entry (indexed unless deleted); returns its number.
  int32_t AddItem(const TDIREntry& entry);
  // Replaces entry i and keeps both indexes right. Raises "TDIRArray.UpdateItem - invalid
  // itemNo = <i>" and the "old name/parentID position not found" errors.
  void UpdateItem(int32_t i, const TDIREntry& entry);
  // Reserves room for n entries; raises "TDIRArray.SetSize - newSize < itemCount error.
  // newSize = <n> itemCount = <count>" when n is below the entry count.
  void SetSize(int32_t n);
  void Clear();

  // Live entries whose name equals `utf8_name` case-insensitively, in index order.
  std::vector<int32_t> FindByName(std::string_view utf8_name) const;
  // Live entries whose ParentID is `parent`, in name order.
  std::span<const int32_t> Children(int32_t parent) const;
  // The name of entry i in UTF-8.
  const std::string& Utf8Name(int32_t i) const { return utf8_names_.at(static_cast<size_t>(i)); }
  // The first deleted entry, or -1.
  int32_t FirstDeleted() const;

 private:
  bool NameLess(int32_t a, int32_t b) const;
  bool ParentLess(int32_t a, int32_t b) const;
  bool Insert(std::vector<int32_t>& index, int32_t i, bool by_name);
  bool Remove(std::vector<int32_t>& index, int32_t i, bool by_name);

  std::vector<TDIREntry> items_;
  std::vector<std::string> utf8_names_;
  std::vector<int32_t> by_name_;
  std::vector<int32_t> by_parent_;
};

}  // namespace hv
