/*
 * Encodes and decodes fixed-size little-endian directory entries and keeps them in an array with
 * two sorted index vectors of item numbers: one by name, and one by parent then name. Adding,
 * updating and clearing keep both indexes in step with items_ and the cached UTF-8 names used for
 * comparison. Deleted entries are stored but left out of both indexes. FindByName and Children
 * binary-search these indexes for collation-equal names and for one parent's run.
 */
#include "engine/container/dir_array.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

// Writes the bytes least significant first, whatever the host order, through the unsigned type so
// that shifting negatives is defined. For example, int32_t 258 becomes 02 01 00 00.
template <class T>
void Put(uint8_t* out, T value) {
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T Get(const uint8_t* in) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // Reassembles least significant byte first; casting each byte to U before the shift keeps the
  // shift in U's width.
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
  return static_cast<T>(u);
}

}  // namespace

std::string CutFileName(std::string ansi_name) {
  // Truncation counts bytes of the ANSI string, not characters.
  if (ansi_name.size() > kMaxFileNameLength) ansi_name.resize(kMaxFileNameLength);
  return ansi_name;
}

void TDIREntry::Encode(std::span<uint8_t, kDIREntrySize> out) const {
  // Zero-filling first leaves the unused gaps and the tail of the name field zero, which Decode's
  // strnlen relies on for shorter names.
  std::fill(out.begin(), out.end(), 0);
  uint8_t* p = out.data();
  Put<int32_t>(p + 0, FirstMapPageNo);
  Put<int64_t>(p + 4, FileSize);
  Put<int64_t>(p + 12, CreationTime);
  Put<int64_t>(p + 20, LastWriteTime);
  Put<int64_t>(p + 28, LastAccessTime);
  Put<uint32_t>(p + 36, Attributes);
  Put<int32_t>(p + 40, ParentID);
  std::memcpy(p + 48, PasswordRecord.data(), PasswordRecord.size());
  p[220] = IsFolder;
  p[221] = Deleted;
  p[222] = HasPassword;
  const size_t n = std::min(FileName.size(), kMaxFileNameLength);
  std::memcpy(p + 224, FileName.data(), n);
}

TDIREntry TDIREntry::Decode(std::span<const uint8_t, kDIREntrySize> in) {
  const uint8_t* p = in.data();
  TDIREntry e;
  e.FirstMapPageNo = Get<int32_t>(p + 0);
  e.FileSize = Get<int64_t>(p + 4);
  e.CreationTime = Get<int64_t>(p + 12);
  e.LastWriteTime = Get<int64_t>(p + 20);
  e.LastAccessTime = Get<int64_t>(p + 28);
  e.Attributes = Get<uint32_t>(p + 36);
  e.ParentID = Get<int32_t>(p + 40);
  std::memcpy(e.PasswordRecord.data(), p + 48, e.PasswordRecord.size());
  e.IsFolder = p[220];
  e.Deleted = p[221];
  e.HasPassword = p[222];
  const char* name = reinterpret_cast<const char*>(p + 224);
  // strnlen stops at the first zero byte or at kMaxFileNameLength, so a name that fills the whole
  // field needs no terminator.
  e.FileName.assign(name, strnlen(name, kMaxFileNameLength));
  return e;
}

const TDIREntry& TDIRArray::ReadItem(int32_t i) const {
  if (i < 0 || i >= ItemCount()) {
    throw std::runtime_error("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(i));
  }
  return items_[static_cast<size_t>(i)];
}

bool TDIRArray::NameLess(int32_t a, int32_t b) const {
  const int c =
      AnsiCompareText(utf8_names_[static_cast<size_t>(a)], utf8_names_[static_cast<size_t>(b)]);
  // Ties between collation-equal names fall back to the item number, making the order total so
  // that lower_bound in Insert and Remove finds one exact slot.
  return c != 0 ? c < 0 : a < b;
}

bool TDIRArray::ParentLess(int32_t a, int32_t b) const {
  const int32_t pa = items_[static_cast<size_t>(a)].ParentID;
  const int32_t pb = items_[static_cast<size_t>(b)].ParentID;
  // Groups the children of one parent together, in name order within each group, which Children
  // relies on.
  if (pa != pb) return pa < pb;
  return NameLess(a, b);
}

bool TDIRArray::Insert(std::vector<int32_t>& index, int32_t i, bool by_name) {
  auto less = [&](int32_t a, int32_t b) { return by_name ? NameLess(a, b) : ParentLess(a, b); };
  index.insert(std::lower_bound(index.begin(), index.end(), i, less), i);
  return true;
}

bool TDIRArray::Remove(std::vector<int32_t>& index, int32_t i, bool by_name) {
  auto less = [&](int32_t a, int32_t b) { return by_name ? NameLess(a, b) : ParentLess(a, b); };
  auto it = std::lower_bound(index.begin(), index.end(), i, less);
  // The order depends on the collation; should it have changed since the entry was indexed,
  // look the entry up one by one.
  if (it == index.end() || *it != i) it = std::find(index.begin(), index.end(), i);
  if (it == index.end()) return false;
  index.erase(it);
  return true;
}

int32_t TDIRArray::AddItem(const TDIREntry& entry) {
  const auto i = static_cast<int32_t>(items_.size());
  items_.push_back(entry);
  items_.back().FileName = CutFileName(entry.FileName);
  utf8_names_.push_back(AnsiToUtf8(items_.back().FileName));
  // Deleted entries keep their slot and name but are absent from both indexes.
  if (!entry.Deleted) {
    Insert(by_name_, i, true);
    Insert(by_parent_, i, false);
  }
  return i;
}

void TDIRArray::UpdateItem(int32_t i, const TDIREntry& entry) {
  if (i < 0 || i >= ItemCount()) {
    throw std::runtime_error("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(i));
  }
  const auto k = static_cast<size_t>(i);
  // The old positions must be removed before items_[k] is overwritten, because the comparators
  // read the stored name and ParentID.
  if (!items_[k].Deleted) {
    if (!Remove(by_name_, i, true)) {
      throw std::runtime_error("TDIRArray.UpdateItem - old name position not found. Position = " +
                               std::to_string(i) + ", ItemCount = " + std::to_string(ItemCount()) +
                               ", FileName = \"" + utf8_names_[k] + "\"");
    }
    if (!Remove(by_parent_, i, false)) {
      // Restores the name index so the two indexes stay consistent when the parent lookup fails.
      Insert(by_name_, i, true);
      throw std::runtime_error(
          "TDIRArray.UpdateItem - old parentID position not found. Position = " +
          std::to_string(i) + ", ItemCount = " + std::to_string(ItemCount()) +
          ", ParentID = " + std::to_string(items_[k].ParentID));
    }
  }
  items_[k] = entry;
  items_[k].FileName = CutFileName(entry.FileName);
  utf8_names_[k] = AnsiToUtf8(items_[k].FileName);
  if (!entry.Deleted) {
    Insert(by_name_, i, true);
    Insert(by_parent_, i, false);
  }
}

void TDIRArray::SetSize(int32_t n) {
  if (n < ItemCount()) {
    throw std::runtime_error("TDIRArray.SetSize - newSize < itemCount error.  newSize = " +
                             std::to_string(n) + " itemCount = " + std::to_string(ItemCount()));
  }
  // Only reserves capacity; no items are added.
  items_.reserve(static_cast<size_t>(n));
  utf8_names_.reserve(static_cast<size_t>(n));
}

void TDIRArray::Clear() {
  items_.clear();
  utf8_names_.clear();
  by_name_.clear();
  by_parent_.clear();
}

std::vector<int32_t> TDIRArray::FindByName(std::string_view utf8_name) const {
  // Uses a comparator mixing an item number with a name to find the first index slot whose name
  // does not collate before `utf8_name`. All collation-equal names follow it contiguously.
  auto lower = std::lower_bound(
      by_name_.begin(), by_name_.end(), utf8_name, [&](int32_t a, std::string_view name) {
        return AnsiCompareText(utf8_names_[static_cast<size_t>(a)], name) < 0;
      });
  std::vector<int32_t> found;
  // Collects the whole run of equal names, which may hold several entries, for example the same
  // name in different folders.
  for (auto it = lower; it != by_name_.end(); ++it) {
    if (AnsiCompareText(utf8_names_[static_cast<size_t>(*it)], utf8_name) != 0) break;
    found.push_back(*it);
  }
  return found;
}

std::span<const int32_t> TDIRArray::Children(int32_t parent) const {
  auto pid = [&](int32_t a) { return items_[static_cast<size_t>(a)].ParentID; };
  // Two partition points bound the run of items with this ParentID. The result is a view into
  // by_parent_, valid only until that index next changes.
  const auto lo = std::partition_point(by_parent_.begin(), by_parent_.end(),
                                       [&](int32_t a) { return pid(a) < parent; });
  const auto hi =
      std::partition_point(lo, by_parent_.end(), [&](int32_t a) { return pid(a) == parent; });
  return {by_parent_.data() + (lo - by_parent_.begin()), static_cast<size_t>(hi - lo)};
}

int32_t TDIRArray::FirstDeleted() const {
  // A linear scan that returns the lowest-numbered deleted slot, or -1 when none exists.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Deleted) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace hv
