/*
 * Holds the edited data in a private working file in the temporary directory, not in memory. Every
 * read goes through pread, mostly via a cache window, and every edit goes through a few raw
 * primitives (Resize, MoveTail, RawReplace and the nibble shifts) that move the file's tail in
 * place. Each public edit first pushes an undo entry onto one byte stack, then changes the data,
 * drops change marks from the first shifted byte on, and ends in AfterChange, which calls the
 * OnChange callback. Loading copies the source file into a fresh working file and saving copies
 * the working file back out. Line layout comes from either a fixed byte count per line or an
 * explicit list of line lengths.
 */
#include "tools/hexedit/hex_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace hv {
namespace {

constexpr int64_t kMoveBlock = 1 << 20;    // tail moves and copies go in 1 MB blocks
constexpr int64_t kNibbleBlock = 1 << 16;  // nibble shifts walk the data in 64 KB blocks
constexpr int64_t kFindBlock = 1 << 20;    // search reads 1 MB blocks

// Indexed by the kind byte of an undo entry, so the order must match TUndoKind.
const char* const kUndoDescriptions[] = {"Byte changed",      "Byte(s) removed", "Insert buffer",
                                         "Replace selection", "Append buffer",   "Insert nibble",
                                         "Delete nibble",     "Convert"};

// Stored as the first byte of every undo entry and chosen on in Undo.
enum TUndoKind {
  ukByteChanged = 0,
  ukBytesRemoved,
  ukInsertBuffer,
  ukReplaceSelection,
  ukAppendBuffer,
  ukInsertNibble,
  ukDeleteNibble,
  ukConvert
};

// Milliseconds truncated to 32 bits; used only as the starting number for working file names.
uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Little byte writer/reader for undo entries.
void PutI64(std::vector<uint8_t>& out, int64_t v) {
  // Copies the value in host byte order; entries are only read back by GetI64 in the same process.
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  out.insert(out.end(), b, b + 8);
}
int64_t GetI64(const uint8_t* p) {
  int64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Copies `count` bytes from one open file to another, both from offset 0.
bool CopyFileData(int src, int dst, int64_t count) {
  // copy_file_range advances inOff and outOff itself, so the read/write fallback carries on from
  // wherever the kernel copy stopped.
  off_t inOff = 0, outOff = 0;
  while (count > 0) {
    const ssize_t n = copy_file_range(src, &inOff, dst, &outOff, static_cast<size_t>(count), 0);
    if (n > 0) {
      count -= n;
      continue;
    }
    // Zero means the source ended before `count` bytes were copied, which counts as a failure.
    if (n == 0) return false;
    // Fall back to reading and writing where the kernel cannot copy between these files.
    std::vector<uint8_t> buf(kMoveBlock);
    while (count > 0) {
      const ssize_t r = pread(src, buf.data(), std::min<int64_t>(count, kMoveBlock), inOff);
      if (r <= 0) return false;
      if (pwrite(dst, buf.data(), r, outOff) != r) return false;
      inOff += r;
      outOff += r;
      count -= r;
    }
  }
  return true;
}

// Returns -1 for anything that is not a hex digit; callers use that both to reject input and to
// skip separators.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes UTF-8 into ANSI bytes ("?" for characters Windows-1252 lacks).
std::vector<uint8_t> Utf8ToAnsiBytes(std::string_view s) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    char32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0 && i + 3 < s.size() + 0) {
      len = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      len = 2;
      cp = c & 0x1F;
    }
    if (len > 1) {
      // A sequence cut off by the end of the input gives one "?" and ends the decoding.
      if (i + len > s.size()) {
        out.push_back('?');
        break;
      }
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    }
    // Bytes below 0x80 pass through unchanged; other code points go through UnicodeToAnsi, and a
    // negative answer becomes "?".
    const int a = c < 0x80 ? c : UnicodeToAnsi(cp);
    out.push_back(a < 0 ? '?' : static_cast<uint8_t>(a));
    i += len;
  }
  return out;
}

}  // namespace

// Fixed part of every undo entry.
struct THexDocument::TUndoHeader {
  // 37 bytes: kind, modified flag, caret position (8), caret area, caret nibble, selection flag
  // and the three selection positions (8 each).
  static constexpr size_t kSize = 1 + 1 + 8 + 1 + 1 + 1 + 8 * 3;
  uint8_t kind = 0;
  bool modified = false;
  THexCaret caret;
  THexSelection sel;

  void Write(std::vector<uint8_t>& out) const {
    out.push_back(kind);
    out.push_back(modified ? 1 : 0);
    PutI64(out, caret.Pos);
    out.push_back(caret.CharArea ? 1 : 0);
    out.push_back(static_cast<uint8_t>(caret.Nibble));
    out.push_back(sel.Active ? 1 : 0);
    PutI64(out, sel.Anchor);
    PutI64(out, sel.Start);
    PutI64(out, sel.End);
  }
  // The offsets here must mirror the order written by Write: 2 for the caret position, 10 and 11
  // for area and nibble, 12 for the selection flag, then 13, 21 and 29.
  void Read(const uint8_t* p) {
    kind = p[0];
    modified = p[1] != 0;
    caret.Pos = GetI64(p + 2);
    caret.CharArea = p[10] != 0;
    caret.Nibble = p[11];
    sel.Active = p[12] != 0;
    sel.Anchor = GetI64(p + 13);
    sel.Start = GetI64(p + 21);
    sel.End = GetI64(p + 29);
  }
};

// The working file exists from construction on; if none can be created, OpenWorkFile throws out of
// the constructor.
THexDocument::THexDocument() : cache_(kCacheSize) {
  OpenWorkFile();
}

THexDocument::~THexDocument() {
  CloseWorkFile();
}

// O_EXCL makes creation fail when the name is taken, so the loop tries the next tick value; any
// error other than EEXIST stops at once and throws.
void THexDocument::OpenWorkFile() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  uint32_t tick = TickCount();
  for (int attempt = 0; attempt < 100000; ++attempt, ++tick) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X.hvw", tick);
    const std::string path = (dir / name).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      workName_ = path;
      size_ = 0;
      InvalidateCache();
      return;
    }
    if (errno != EEXIST) break;
  }
  throw std::runtime_error("Cannot create the working file in " + dir.string());
}

// The working file is unlinked after closing, and fd_ = -1 makes a second call do nothing.
void THexDocument::CloseWorkFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(workName_.c_str());
    fd_ = -1;
  }
}

void THexDocument::Notify() {
  if (OnChange) OnChange();
}

// Loops over short reads; a return of 0 (reading past the end) or an error throws instead of
// leaving the buffer partly filled.
void THexDocument::ReadAt(int64_t pos, uint8_t* buf, int64_t count) const {
  while (count > 0) {
    const ssize_t n = pread(fd_, buf, static_cast<size_t>(count), pos);
    if (n <= 0) throw std::runtime_error("Cannot read the working file");
    buf += n;
    pos += n;
    count -= n;
  }
}

void THexDocument::WriteAt(int64_t pos, const uint8_t* buf, int64_t count) {
  while (count > 0) {
    const ssize_t n = pwrite(fd_, buf, static_cast<size_t>(count), pos);
    if (n <= 0) throw std::runtime_error("Cannot write the working file");
    buf += n;
    pos += n;
    count -= n;
  }
}

// ftruncate pads a growing file with zero bytes or cuts a shrinking one; size_ follows the file.
void THexDocument::Resize(int64_t newSize) {
  if (ftruncate(fd_, newSize) != 0) throw std::runtime_error("Cannot resize the working file");
  size_ = newSize;
  InvalidateCache();
}

// Moves the bytes [from, size_) so they start at `to`. When nothing lies after `from`, only the
// size changes.
void THexDocument::MoveTail(int64_t from, int64_t to) {
  const int64_t count = size_ - from;
  if (to == from || count <= 0) {
    if (to != from) Resize(size_ + (to - from));
    return;
  }
  std::vector<uint8_t> buf(std::min(count, kMoveBlock));
  const auto block = static_cast<int64_t>(buf.size());
  // Copying from the end backwards keeps overlapping ranges intact: with from 10, to 11 and 5 tail
  // bytes, byte 14 goes to 15 before byte 13 overwrites 14. pwrite beyond the end extends the
  // file, so size_ is updated after the loop.
  if (to > from) {  // grows: move from the end backwards
    for (int64_t done = 0; done < count;) {
      const int64_t n = std::min(block, count - done);
      const int64_t src = from + count - done - n;
      ReadAt(src, buf.data(), n);
      WriteAt(src + (to - from), buf.data(), n);
      done += n;
    }
    size_ += to - from;
  } else {  // shrinks: move from the start forwards, then cut
    // Copying forwards is safe when shrinking because each target lies before its source; the
    // leftover end is cut by Resize.
    for (int64_t done = 0; done < count;) {
      const int64_t n = std::min(block, count - done);
      ReadAt(from + done, buf.data(), n);
      WriteAt(to + done, buf.data(), n);
      done += n;
    }
    Resize(size_ - (from - to));
  }
  InvalidateCache();
}

// The tail is moved first so the new bytes land in a gap exactly newLen long; e.g. replacing 2
// bytes by 5 shifts the tail 3 bytes right before writing.
void THexDocument::RawReplace(int64_t pos, int64_t oldLen, std::span<const uint8_t> data) {
  const auto newLen = static_cast<int64_t>(data.size());
  if (newLen != oldLen) MoveTail(pos + oldLen, pos + newLen);
  if (newLen > 0) WriteAt(pos, data.data(), newLen);
  InvalidateCache();
}

// Inserts a zero nibble at nibble index `nibble`; the data grows by one byte.
void THexDocument::RawInsertNibble(int64_t nibble) {
  const int64_t p = nibble / 2;
  const bool low = (nibble % 2) != 0;
  const int64_t oldSize = size_;
  Resize(oldSize + 1);
  // A nibble index at or past the end lands in the zero byte Resize already appended.
  if (p >= oldSize) return;  // appended zero byte
  std::vector<uint8_t> buf(kNibbleBlock);
  uint8_t prev = 0;  // old byte before the block
  for (int64_t i = p; i < oldSize;) {
    const int64_t n = std::min<int64_t>(kNibbleBlock, oldSize - i);
    ReadAt(i, buf.data(), n);
    for (int64_t k = 0; k < n; ++k) {
      const uint8_t old = buf[k];
      if (i + k == p) {
        buf[k] = low ? (old & 0xF0) : (old >> 4);
      } else {
        // The shift of prev leaves its high nibble above bit 7, and the uint8_t cast drops it.
        buf[k] = static_cast<uint8_t>((prev << 4) | (old >> 4));
      }
      prev = old;
    }
    WriteAt(i, buf.data(), n);
    i += n;
  }
  const uint8_t last = static_cast<uint8_t>(prev << 4);
  WriteAt(oldSize, &last, 1);
  InvalidateCache();
}

// Removes the nibble at index `nibble`; the size stays and the data ends with a zero nibble.
void THexDocument::RawDeleteNibble(int64_t nibble) {
  const int64_t p = nibble / 2;
  const bool low = (nibble % 2) != 0;
  std::vector<uint8_t> buf(kNibbleBlock + 1);
  for (int64_t i = p; i < size_;) {
    const int64_t n = std::min<int64_t>(kNibbleBlock, size_ - i);
    const int64_t withNext = std::min<int64_t>(n + 1, size_ - i);
    ReadAt(i, buf.data(), withNext);
    // The last block has no next byte, so a zero supplies the final nibble.
    if (withNext == n) buf[n] = 0;
    for (int64_t k = 0; k < n; ++k) {
      const uint8_t next = buf[k + 1] >> 4;
      if (i + k == p && low) {
        buf[k] = static_cast<uint8_t>((buf[k] & 0xF0) | next);
      } else {
        buf[k] = static_cast<uint8_t>((buf[k] << 4) | next);
      }
    }
    WriteAt(i, buf.data(), n);
    i += n;
  }
  InvalidateCache();
}

// Bytes from `pos` on have moved or changed, so their change marks no longer point at the right
// data.
void THexDocument::DropChangedFrom(int64_t pos) {
  changed_.erase(changed_.lower_bound(pos), changed_.end());
}

// The caret is clamped because the edit may have shrunk the data below its position.
void THexDocument::AfterChange() {
  modified_ = true;
  if (caret_.Pos > size_) caret_.Pos = size_;
  Notify();
}

// An entry is header, payload, then a 4-byte total length that counts itself, so the stack can be
// walked backwards from its end.
void THexDocument::PushUndo(int kind, std::span<const uint8_t> payload) {
  TUndoHeader h;
  h.kind = static_cast<uint8_t>(kind);
  h.modified = modified_;
  h.caret = caret_;
  h.sel = sel_;
  const size_t start = undo_.size();
  h.Write(undo_);
  undo_.insert(undo_.end(), payload.begin(), payload.end());
  // For a changed byte the payload is 9 bytes, so total = 37 + 9 + 4 = 50.
  const auto total = static_cast<uint32_t>(undo_.size() - start + 4);
  uint8_t len[4];
  std::memcpy(len, &total, 4);
  undo_.insert(undo_.end(), len, len + 4);
  if (++undoCount_ > kMaxUndo) {
    // The oldest entry starts at 0; walk back from the end to find where the second begins.
    size_t off = undo_.size();
    for (int i = 0; i < undoCount_ - 1; ++i) {
      uint32_t l;
      std::memcpy(&l, undo_.data() + off - 4, 4);
      off -= l;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(off));
    --undoCount_;
  }
}

// The top entry starts `l` bytes before the end, and its first byte is the kind.
std::string THexDocument::UndoDescription() const {
  if (undoCount_ == 0) return "No Undo";
  uint32_t l;
  std::memcpy(&l, undo_.data() + undo_.size() - 4, 4);
  return kUndoDescriptions[undo_[undo_.size() - l]];
}

// Pops the top entry, reverses its edit by kind, then restores the caret, the selection and the
// modified flag saved from before that edit.
bool THexDocument::Undo() {
  if (undoCount_ == 0) return false;
  uint32_t total;
  std::memcpy(&total, undo_.data() + undo_.size() - 4, 4);
  const size_t start = undo_.size() - total;
  TUndoHeader h;
  h.Read(undo_.data() + start);
  const uint8_t* p = undo_.data() + start + TUndoHeader::kSize;
  const size_t payloadLen = total - TUndoHeader::kSize - 4;
  int64_t from = 0;
  switch (h.kind) {
    case ukByteChanged: {
      from = GetI64(p);
      WriteAt(from, p + 8, 1);
      // The size is unchanged, so the cached copy of that byte is patched instead of reloading the
      // cache.
      if (from >= cacheStart_ && from < cacheStart_ + cacheLen_) cache_[from - cacheStart_] = p[8];
      break;
    }
    case ukBytesRemoved:
      from = GetI64(p);
      // The payload holds the start followed by the removed bytes, which go back in at the same
      // place.
      RawReplace(from, 0, std::span<const uint8_t>(p + 8, payloadLen - 8));
      break;
    case ukInsertBuffer:
      from = GetI64(p);
      // Removes the inserted length at the insert position.
      RawReplace(from, GetI64(p + 8), {});
      break;
    case ukReplaceSelection:
      from = GetI64(p);
      // The payload holds start, new length and the old bytes: the new bytes are replaced by the
      // old ones.
      RawReplace(from, GetI64(p + 8), std::span<const uint8_t>(p + 16, payloadLen - 16));
      break;
    case ukAppendBuffer:
      from = GetI64(p);
      // Appended data is undone by cutting back to the old size.
      Resize(from);
      break;
    case ukInsertNibble: {
      const int64_t nibble = GetI64(p);
      from = nibble / 2;
      RawDeleteNibble(nibble);
      // RawDeleteNibble keeps the size, so the byte added by the insert is cut here.
      Resize(size_ - 1);
      break;
    }
    case ukDeleteNibble: {
      const int64_t nibble = GetI64(p);
      from = nibble / 2;
      RawInsertNibble(nibble);
      // The reinserted nibble is zero, so the saved original byte is written back over it; Resize
      // then drops the extra byte the delete had left at the end.
      WriteAt(from, p + 8, 1);
      Resize(size_ - 1);
      break;
    }
    case ukConvert:
      from = GetI64(p);
      WriteAt(from, p + 8, static_cast<int64_t>(payloadLen - 8));
      InvalidateCache();
      break;
  }
  undo_.resize(start);
  --undoCount_;
  caret_ = h.caret;
  sel_ = h.sel;
  modified_ = h.modified;
  if (caret_.Pos > size_) caret_.Pos = size_;
  // Change marks from the first byte the undone edit touched are dropped.
  DropChangedFrom(from);
  Notify();
  return true;
}

// ---- files ----

bool THexDocument::LoadFromFile(const std::string& fileName, bool readOnly) {
  const int src = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (src < 0) return false;
  struct stat st {};
  if (fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(src);
    return false;
  }
  // A file the process cannot write opens read-only even when readOnly is false.
  const bool writable = ::access(fileName.c_str(), W_OK) == 0;
  // The copy goes to a new working file; the current document stays intact if it fails.
  const int oldFd = fd_;
  const std::string oldName = workName_;
  const int64_t oldSize = size_;
  OpenWorkFile();
  const bool copied = CopyFileData(src, fd_, st.st_size);
  ::close(src);
  if (!copied) {
    CloseWorkFile();
    fd_ = oldFd;
    workName_ = oldName;
    size_ = oldSize;
    InvalidateCache();
    return false;
  }
  ::close(oldFd);
  ::unlink(oldName.c_str());
  size_ = st.st_size;
  fileName_ = fileName;
  readOnly_ = readOnly || !writable;
  modified_ = false;
  changed_.clear();
  undo_.clear();
  undoCount_ = 0;
  caret_ = THexCaret{};
  sel_ = THexSelection{};
  // All ten markers go back to -1.
  std::fill(std::begin(markers_), std::end(markers_), -1);
  InvalidateCache();
  Notify();
  return true;
}

// Swaps in an empty working file and records the name; nothing is written to `fileName` until
// SaveToFile.
void THexDocument::CreateEmptyFile(const std::string& fileName) {
  CloseWorkFile();
  OpenWorkFile();
  fileName_ = fileName;
  readOnly_ = false;
  modified_ = false;
  changed_.clear();
  undo_.clear();
  undoCount_ = 0;
  caret_ = THexCaret{};
  sel_ = THexSelection{};
  std::fill(std::begin(markers_), std::end(markers_), -1);
  Notify();
}

bool THexDocument::SaveToFile(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A backup is made only when modified data is saved over the loaded file and that file exists; a
  // failed backup returns before the target is touched.
  if (CreateBackup && modified_ && fileName == fileName_ && fs::exists(fileName, ec)) {
    fs::path backup(fileName);
    backup.replace_extension(BackupExtension);
    if (!fs::copy_file(fileName, backup, fs::copy_options::overwrite_existing, ec) || ec) {
      return false;
    }
  }
  // O_TRUNC empties the target before the copy, which is why a failed copy below leaves it
  // incomplete.
  const int dst = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (dst < 0) return false;
  const bool ok = CopyFileData(fd_, dst, size_);
  if (::close(dst) != 0 || !ok) {
    // The target may now be cut short: only the working copy holds the data, so the document
    // counts as modified and closing asks to save it.
    modified_ = true;
    Notify();
    return false;
  }
  // After a successful save the change marks clear and the saved name becomes the document's file.
  changed_.clear();
  modified_ = false;
  readOnly_ = false;
  fileName_ = fileName;
  Notify();
  return true;
}

void THexDocument::SetReadOnlyView(bool on) {
  readOnly_ = on;
  Notify();
}

// ---- settings ----

void THexDocument::SetSwapNibbles(bool on) {
  swapNibbles_ = on;
  Notify();
}

void THexDocument::SetAllowInsertMode(bool on) {
  allowInsert_ = on;
  Notify();
}

// Switching mode drops all change marks; WriteByte records marks only in overwrite mode.
void THexDocument::SetInsertMode(bool on) {
  insertFlag_ = on;
  changed_.clear();
  Notify();
}

// ---- caret and selection ----

void THexDocument::SetCaret(int64_t pos, bool charArea, int nibble) {
  // size_ itself is allowed, the position just after the last byte; the nibble is always 0 in the
  // character area and otherwise 0 or 1.
  caret_.Pos = std::clamp<int64_t>(pos, 0, size_);
  caret_.CharArea = charArea;
  caret_.Nibble = charArea ? 0 : (nibble != 0 ? 1 : 0);
  Notify();
}

// Any origin other than the start or the caret counts from size_. In overwrite mode the last byte
// is the limit: with 100 bytes, Seek(0, soFromEnd) targets 100 and fails.
bool THexDocument::Seek(int64_t offset, THexSeekOrigin origin) {
  const int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? caret_.Pos : size_;
  const int64_t target = base + offset;
  const int64_t last = InsertMode() ? size_ : size_ - 1;
  if (target < 0 || target > last) return false;
  sel_ = THexSelection{};
  caret_.Pos = target;
  caret_.Nibble = 0;
  Notify();
  return true;
}

// Like Seek but clamps instead of failing; the max with 0 keeps an empty document at position 0.
void THexDocument::SeekClamped(int64_t offset, THexSeekOrigin origin) {
  const int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? caret_.Pos : size_;
  const int64_t last = std::max<int64_t>(0, InsertMode() ? size_ : size_ - 1);
  sel_ = THexSelection{};
  caret_.Pos = std::clamp<int64_t>(base + offset, 0, last);
  caret_.Nibble = 0;
  Notify();
}

void THexDocument::SetSelStart(int64_t pos) {
  if (pos < 0 || pos >= size_) throw std::invalid_argument("Invalid SelStart");
  // A current selection keeps its end when that is past `pos`; the anchor moves to `pos`.
  const int64_t end = sel_.Active ? std::max(sel_.End, pos) : pos;
  sel_ = THexSelection{true, pos, pos, end};
  Notify();
}

void THexDocument::SetSelEnd(int64_t pos) {
  if (pos < 0 || pos >= size_) throw std::invalid_argument("Invalid SelEnd");
  const int64_t start = sel_.Active ? std::min(sel_.Start, pos) : pos;
  sel_ = THexSelection{true, start, start, pos};
  Notify();
}

void THexDocument::Select(int64_t start, int64_t end) {
  if (start < 0 || start >= size_) throw std::invalid_argument("Invalid SelStart");
  if (end < 0 || end >= size_) throw std::invalid_argument("Invalid SelEnd");
  // The anchor stays at `start` even when `start` is after `end`.
  sel_ = THexSelection{true, start, std::min(start, end), std::max(start, end)};
  Notify();
}

void THexDocument::ExtendSelectionTo(int64_t pos) {
  if (size_ == 0) return;
  // Without a selection the anchor is the caret, pulled back to the last byte when the caret sits
  // at size_.
  const int64_t anchor = sel_.Active ? sel_.Anchor : std::min(caret_.Pos, size_ - 1);
  pos = std::clamp<int64_t>(pos, 0, size_ - 1);
  sel_ = THexSelection{true, anchor, std::min(anchor, pos), std::max(anchor, pos)};
  Notify();
}

void THexDocument::ClearSelection() {
  if (!sel_.Active) return;
  sel_ = THexSelection{};
  Notify();
}

// ---- reading ----

const uint8_t* THexDocument::CacheRange(int64_t pos, int64_t count) {
  if (pos < 0 || pos >= size_) return nullptr;
  const int64_t end = std::min(size_, pos + std::max<int64_t>(count, 1));
  if (cacheLen_ == 0 || pos < cacheStart_ || end > cacheStart_ + cacheLen_) {
    cacheStart_ = std::max<int64_t>(0, pos - kCacheSize / 2);
    cacheLen_ = std::min(kCacheSize, size_ - cacheStart_);
    ReadAt(cacheStart_, cache_.data(), cacheLen_);
    ++cacheLoads_;
  }
  return cache_.data() + (pos - cacheStart_);
}

uint8_t THexDocument::ByteAt(int64_t pos) {
  const uint8_t* p = CacheRange(pos, 1);
  if (p == nullptr) throw std::out_of_range("Byte position outside the data");
  return *p;
}

// Reads straight from the working file, bypassing the cache; the count is cut at the end of the
// data.
std::vector<uint8_t> THexDocument::BufferFromFile(int64_t pos, int64_t count) {
  if (pos < 0 || pos >= size_ || count < 0) {
    throw std::invalid_argument("Invalid BufferFromFile argument");
  }
  std::vector<uint8_t> out(static_cast<size_t>(std::min(count, size_ - pos)));
  ReadAt(pos, out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// ---- editing ----

bool THexDocument::WriteByte(int64_t pos, uint8_t value) {
  if (pos < 0 || pos >= size_) return false;
  const uint8_t old = ByteAt(pos);
  if (old == value) return false;
  std::vector<uint8_t> payload;
  PutI64(payload, pos);
  payload.push_back(old);
  PushUndo(ukByteChanged, payload);
  WriteAt(pos, &value, 1);
  if (pos >= cacheStart_ && pos < cacheStart_ + cacheLen_) cache_[pos - cacheStart_] = value;
  if (!InsertMode()) changed_.insert(pos);
  AfterChange();
  return true;
}

// pos == size_ is allowed and inserts at the end; NoSizeChange blocks every insert.
bool THexDocument::InsertBuffer(std::span<const uint8_t> data, int64_t pos) {
  if (NoSizeChange || data.empty() || pos < 0 || pos > size_) return false;
  std::vector<uint8_t> payload;
  PutI64(payload, pos);
  PutI64(payload, static_cast<int64_t>(data.size()));
  PushUndo(ukInsertBuffer, payload);
  RawReplace(pos, 0, data);
  DropChangedFrom(pos);
  AfterChange();
  return true;
}

bool THexDocument::AppendBuffer(std::span<const uint8_t> data) {
  if (NoSizeChange || data.empty()) return false;
  std::vector<uint8_t> payload;
  PutI64(payload, size_);
  PushUndo(ukAppendBuffer, payload);
  const int64_t at = size_;
  // pwrite past the end extends the working file, so no Resize is needed.
  WriteAt(at, data.data(), static_cast<int64_t>(data.size()));
  size_ = at + static_cast<int64_t>(data.size());
  InvalidateCache();
  AfterChange();
  return true;
}

// Without a selection the data is inserted at the caret. With NoSizeChange the data is cut to the
// selection length and only that many bytes are replaced: a 4-byte selection and 6 bytes writes 4,
// while 2 bytes replaces just the first 2.
bool THexDocument::ReplaceSelection(std::span<const uint8_t> data) {
  if (!sel_.Active) {
    if (!InsertBuffer(data, caret_.Pos)) return false;
    caret_.Pos = std::min(caret_.Pos + static_cast<int64_t>(data.size()), size_);
    caret_.Nibble = 0;
    Notify();
    return true;
  }
  const int64_t start = sel_.Start;
  int64_t oldLen = sel_.End - sel_.Start + 1;
  if (NoSizeChange) {
    if (data.empty()) return false;
    if (static_cast<int64_t>(data.size()) > oldLen) data = data.first(oldLen);
    oldLen = static_cast<int64_t>(data.size());
  }
  // An empty replacement deletes the selection and records that as its own undo entry.
  if (data.empty()) return DeleteSelection();
  std::vector<uint8_t> payload;
  PutI64(payload, start);
  PutI64(payload, static_cast<int64_t>(data.size()));
  const size_t head = payload.size();
  payload.resize(head + static_cast<size_t>(oldLen));
  ReadAt(start, payload.data() + head, oldLen);
  PushUndo(ukReplaceSelection, payload);
  RawReplace(start, oldLen, data);
  DropChangedFrom(start);
  sel_ = THexSelection{};
  caret_.Pos = std::min(start + static_cast<int64_t>(data.size()), size_);
  caret_.Nibble = 0;
  AfterChange();
  return true;
}

bool THexDocument::DeleteSelection() {
  if (NoSizeChange || !sel_.Active) return false;
  const int64_t start = sel_.Start;
  const int64_t len = sel_.End - sel_.Start + 1;
  std::vector<uint8_t> payload;
  PutI64(payload, start);
  payload.resize(8 + static_cast<size_t>(len));
  ReadAt(start, payload.data() + 8, len);
  PushUndo(ukBytesRemoved, payload);
  RawReplace(start, len, {});
  DropChangedFrom(start);
  sel_ = THexSelection{};
  caret_.Pos = start;
  caret_.Nibble = 0;
  AfterChange();
  return true;
}

// Maps the caret's hex cell to a data nibble (0 high, 1 low); with swapped nibbles cell 0 is the
// low nibble.
int THexDocument::DataNibble() const {
  if (caret_.CharArea) return 0;
  return (caret_.Nibble == 0) != swapNibbles_ ? 0 : 1;
}

bool THexDocument::InsertNibble() {
  if (NoSizeChange || caret_.Pos > size_) return false;
  // At the end the nibble index 2 * size_ appends a zero byte.
  const int64_t nibble = caret_.Pos >= size_ ? 2 * size_ : 2 * caret_.Pos + DataNibble();
  std::vector<uint8_t> payload;
  PutI64(payload, nibble);
  PushUndo(ukInsertNibble, payload);
  RawInsertNibble(nibble);
  DropChangedFrom(nibble / 2);
  AfterChange();
  return true;
}

bool THexDocument::DeleteNibble() {
  if (NoSizeChange || caret_.Pos >= size_) return false;
  const int64_t nibble = 2 * caret_.Pos + DataNibble();
  std::vector<uint8_t> payload;
  PutI64(payload, nibble);
  // The byte under the caret is saved so Undo can restore it exactly.
  payload.push_back(ByteAt(caret_.Pos));
  PushUndo(ukDeleteNibble, payload);
  RawDeleteNibble(nibble);
  DropChangedFrom(nibble / 2);
  AfterChange();
  return true;
}

// The whole old range goes into the undo entry before conversion, which then runs in blocks of at
// most 1 MB.
bool THexDocument::ConvertRange(int64_t start, int64_t end, TCodePage from, TCodePage to) {
  if (start < 0 || end >= size_ || start > end) return false;
  std::vector<uint8_t> payload;
  PutI64(payload, start);
  std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(end - start + 1, kMoveBlock)));
  const size_t head = payload.size();
  payload.resize(head + static_cast<size_t>(end - start + 1));
  ReadAt(start, payload.data() + head, end - start + 1);
  PushUndo(ukConvert, payload);
  for (int64_t pos = start; pos <= end;) {
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(block.size()), end - pos + 1);
    ReadAt(pos, block.data(), n);
    for (int64_t k = 0; k < n; ++k) block[k] = ConvertCodePageByte(block[k], from, to);
    WriteAt(pos, block.data(), n);
    pos += n;
  }
  InvalidateCache();
  AfterChange();
  return true;
}

// An empty document takes the data by appending; otherwise everything is selected and replaced, so
// NoSizeChange limits the result to the current size.
bool THexDocument::ReplaceAll(std::span<const uint8_t> data) {
  if (size_ == 0) {
    if (!AppendBuffer(data)) return false;
    caret_ = THexCaret{};
    Notify();
    return true;
  }
  sel_ = THexSelection{true, 0, 0, size_ - 1};
  const bool ok = ReplaceSelection(data);
  sel_ = THexSelection{};
  caret_ = THexCaret{};
  Notify();
  return ok;
}

// ---- typing ----

void THexDocument::MoveCaretRightAfterTyping() {
  if (!caret_.CharArea && caret_.Nibble == 0) {
    caret_.Nibble = 1;
  } else {
    caret_.Pos = std::min(caret_.Pos + 1, size_);
    caret_.Nibble = 0;
  }
}

// A selection makes typing start at the first cell. Overwrite changes one nibble of the byte under
// the caret. Insert mode replaces a selection with one new byte, inserts a new byte at the first
// cell or at the end, and at the second cell fills the low nibble of the existing byte.
bool THexDocument::TypeHexDigit(char digit) {
  const int v = HexValue(digit);
  if (v < 0 || caret_.CharArea) return false;
  const int firstCell = sel_.Active ? 0 : caret_.Nibble;
  // Which data nibble the typed cell stands for.
  const bool high = (firstCell == 0) != swapNibbles_;
  auto withNibble = [&](uint8_t old) {
    return high ? static_cast<uint8_t>((old & 0x0F) | (v << 4))
                : static_cast<uint8_t>((old & 0xF0) | v);
  };
  if (!InsertMode()) {
    if (caret_.Pos >= size_) return false;
    sel_ = THexSelection{};
    caret_.Nibble = firstCell;
    WriteByte(caret_.Pos, withNibble(ByteAt(caret_.Pos)));
    MoveCaretRightAfterTyping();
    Notify();
    return true;
  }
  if (sel_.Active) {
    const int64_t start = sel_.Start;
    const uint8_t b = withNibble(0);
    if (!ReplaceSelection(std::span<const uint8_t>(&b, 1))) return false;
    caret_ = THexCaret{start, false, 1};
    Notify();
    return true;
  }
  if (caret_.Nibble == 0 || caret_.Pos >= size_) {
    const uint8_t b = withNibble(0);
    const int64_t pos = caret_.Pos;
    const bool ok = pos >= size_ ? AppendBuffer(std::span<const uint8_t>(&b, 1))
                                 : InsertBuffer(std::span<const uint8_t>(&b, 1), pos);
    if (!ok) return false;
    caret_ = THexCaret{pos, false, 1};
    Notify();
    return true;
  }
  const int64_t pos = caret_.Pos;
  WriteByte(pos, withNibble(ByteAt(pos)));
  // Typing "4" then "1" at the end in insert mode appends 40, fills it to 41, and here also
  // appends a zero byte before the caret moves past 41.
  if (pos == size_ - 1) {
    const uint8_t zero = 0;
    AppendBuffer(std::span<const uint8_t>(&zero, 1));
  }
  caret_ = THexCaret{pos + 1, false, 0};
  Notify();
  return true;
}

// Alt codes enter their byte unchanged; other input goes through the translation table, and
// results below 32 (including negative ones) are refused.
bool THexDocument::TypeChar(uint8_t ansi, bool altCode) {
  int b = ansi;
  if (!altCode) {
    b = EntryByte(ansi, Translation);
    if (b < 32) return false;
  }
  const auto value = static_cast<uint8_t>(b);
  const std::span<const uint8_t> one(&value, 1);
  if (!InsertMode()) {
    if (caret_.Pos >= size_) return false;
    sel_ = THexSelection{};
    WriteByte(caret_.Pos, value);
    caret_.Pos = std::min(caret_.Pos + 1, size_);
    Notify();
    return true;
  }
  if (sel_.Active) {
    const int64_t start = sel_.Start;
    if (!ReplaceSelection(one)) return false;
    caret_ = THexCaret{start + 1, true, 0};
    Notify();
    return true;
  }
  const int64_t pos = caret_.Pos;
  const bool ok = pos >= size_ ? AppendBuffer(one) : InsertBuffer(one, pos);
  if (!ok) return false;
  caret_ = THexCaret{pos + 1, true, 0};
  Notify();
  return true;
}

// Ctrl deletes the selection in either mode; without Ctrl, overwrite mode never deletes.
bool THexDocument::DeleteKey(bool ctrl) {
  if (ctrl || (InsertMode() && sel_.Active)) return DeleteSelection();
  if (!InsertMode() || caret_.Pos >= size_) return false;
  const THexCaret keep = caret_;
  sel_ = THexSelection{true, caret_.Pos, caret_.Pos, caret_.Pos};
  const bool ok = DeleteSelection();
  caret_ = THexCaret{std::min(keep.Pos, size_), keep.CharArea, 0};
  Notify();
  return ok;
}

bool THexDocument::BackspaceKey() {
  if (!InsertMode()) return false;
  // A selection is removed on its own; only without one does the byte before the caret go.
  if (sel_.Active) return DeleteSelection();
  // The caret is not moved by the nested DeleteSelection; it is set to the removed byte's position
  // afterwards.
  if (caret_.Pos == 0 || caret_.Pos > size_) return false;
  const bool charArea = caret_.CharArea;
  const int64_t pos = caret_.Pos - 1;
  sel_ = THexSelection{true, pos, pos, pos};
  const bool ok = DeleteSelection();
  caret_ = THexCaret{pos, charArea, 0};
  Notify();
  return ok;
}

// ---- find ----

std::optional<THexFindPattern> THexDocument::ParseFindInput(std::string_view input,
                                                            TTranslationType translation) {
  THexFindPattern pattern;
  if (!input.empty() && (input[0] == 't' || input[0] == 'T')) {
    pattern.IgnoreCase = input[0] == 'T';
    for (const uint8_t ansi : Utf8ToAnsiBytes(input.substr(1))) {
      const int b = EntryByte(ansi, translation);
      // A byte that has no translation is searched as typed.
      const auto byte = static_cast<uint8_t>(b < 0 ? ansi : b);
      pattern.Bytes.push_back(pattern.IgnoreCase ? AnsiLowerByte(byte) : byte);
    }
  } else {
    std::string digits;
    for (const char c : input) {
      if (HexValue(c) >= 0) digits.push_back(c);
    }
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
    for (size_t i = 0; i < digits.size(); i += 2) {
      pattern.Bytes.push_back(
          static_cast<uint8_t>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    }
  }
  if (pattern.Bytes.empty()) return std::nullopt;
  return pattern;
}

// Blocks overlap by len - 1 bytes so a match crossing a block edge is still found; for a 20-byte
// pattern each read starts 19 bytes before the end of the previous block. For IgnoreCase the data
// is lowered with the same table that lowered the pattern.
int64_t THexDocument::Find(const THexFindPattern& pattern, int64_t from) {
  const auto len = static_cast<int64_t>(pattern.Bytes.size());
  if (len == 0 || from < 0) return -1;
  std::vector<uint8_t> buf(static_cast<size_t>(kFindBlock + len));
  const TByteTable& lower = AnsiLowerTable();
  for (int64_t pos = from; pos + len <= size_;) {
    const int64_t n = std::min<int64_t>(kFindBlock + len - 1, size_ - pos);
    ReadAt(pos, buf.data(), n);
    if (pattern.IgnoreCase) {
      uint8_t* data = buf.data();
      for (int64_t k = 0; k < n; ++k) data[k] = lower[data[k]];
    }
    const void* hit =
        memmem(buf.data(), static_cast<size_t>(n), pattern.Bytes.data(), static_cast<size_t>(len));
    if (hit != nullptr) return pos + (static_cast<const uint8_t*>(hit) - buf.data());
    // The last block reached the end of the data, so there is nothing more to read.
    if (pos + n >= size_) break;
    pos += n - (len - 1);
  }
  return -1;
}

// ---- hexadecimal text ----

std::string THexDocument::BytesToHex(std::span<const uint8_t> data, bool swapNibbles) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (const uint8_t b : data) {
    const char hi = kDigits[b >> 4], lo = kDigits[b & 15];
    out.push_back(swapNibbles ? lo : hi);
    out.push_back(swapNibbles ? hi : lo);
  }
  return out;
}

// Non-hex characters are skipped and a last unpaired digit is dropped: "1 2 3" gives the single
// byte 12.
std::vector<uint8_t> THexDocument::HexToBytes(std::string_view text, bool swapNibbles) {
  std::vector<uint8_t> out;
  int first = -1;
  for (const char c : text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (first < 0) {
      first = v;
    } else {
      out.push_back(static_cast<uint8_t>(swapNibbles ? v * 16 + first : first * 16 + v));
      first = -1;
    }
  }
  return out;
}

// Builds the whole document as text in memory, two characters per byte.
std::string THexDocument::GetAsHex() {
  std::string out;
  out.reserve(static_cast<size_t>(size_) * 2);
  std::vector<uint8_t> buf(kMoveBlock);
  for (int64_t pos = 0; pos < size_;) {
    const int64_t n = std::min<int64_t>(kMoveBlock, size_ - pos);
    ReadAt(pos, buf.data(), n);
    out += BytesToHex(std::span<const uint8_t>(buf.data(), n), swapNibbles_);
    pos += n;
  }
  return out;
}

bool THexDocument::SetAsHex(std::string_view text) {
  return ReplaceAll(HexToBytes(text, swapNibbles_));
}

bool THexDocument::SetAsText(std::string_view ansiText) {
  return ReplaceAll(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ansiText.data()), ansiText.size()));
}

// Accepts surrounding spaces, a sign, and decimal, "0x" or "$" hex; any invalid or overflowing
// input returns -1.
int64_t THexDocument::ParseGotoPosition(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  }
  if (text.empty()) return -1;
  int64_t value = 0;
  for (const char c : text) {
    const int d = HexValue(c);
    // HexValue also accepts letters, so d >= base rejects them in decimal; the next check stops
    // the value from passing INT64_MAX.
    if (d < 0 || d >= base) return -1;
    if (value > (INT64_MAX - d) / base) return -1;
    value = value * base + d;
  }
  return negative ? -value : value;
}

// ---- lines and markers ----

void THexDocument::SetBytesPerLine(int count) {
  if (count < 1 || count > 256) throw std::invalid_argument("Invalid BytesPerLine argument");
  bytesPerLine_ = count;
  lineStarts_.clear();
  Notify();
}

// lineStarts_ gets the running starts, one more than the lengths: {4, 8} gives 0, 4, 12. Lines
// after those continue at bytesPerLine_ each.
void THexDocument::SetLineLengths(const std::vector<int>& lengths) {
  for (const int l : lengths) {
    if (l < 1 || l > bytesPerLine_) throw std::invalid_argument("Invalid Line Length argument");
  }
  lineStarts_.clear();
  if (!lengths.empty()) {
    lineStarts_.reserve(lengths.size() + 1);
    int64_t start = 0;
    lineStarts_.push_back(0);
    for (const int l : lengths) lineStarts_.push_back(start += l);
  }
  Notify();
}

int64_t THexDocument::LineStart(int64_t line) const {
  if (lineStarts_.empty()) return line * bytesPerLine_;
  const auto last = static_cast<int64_t>(lineStarts_.size()) - 1;
  if (line <= last) return lineStarts_[static_cast<size_t>(line)];
  return lineStarts_.back() + (line - last) * bytesPerLine_;
}

int THexDocument::LineLength(int64_t line) const {
  if (!lineStarts_.empty() && line + 1 < static_cast<int64_t>(lineStarts_.size())) {
    return static_cast<int>(lineStarts_[static_cast<size_t>(line + 1)] -
                            lineStarts_[static_cast<size_t>(line)]);
  }
  return bytesPerLine_;
}

int64_t THexDocument::LineOf(int64_t pos) const {
  if (lineStarts_.empty()) return pos / bytesPerLine_;
  if (pos < lineStarts_.back()) {
    return std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos) - lineStarts_.begin() - 1;
  }
  const auto last = static_cast<int64_t>(lineStarts_.size()) - 1;
  return last + (pos - lineStarts_.back()) / bytesPerLine_;
}

// An empty document has one line; an extra line counts when the caret may sit at size_, in insert
// mode or when it is already there.
int64_t THexDocument::LineCount() const {
  if (size_ == 0) return 1;
  const bool caretLine = InsertMode() || caret_.Pos >= size_;
  return (caretLine ? LineOf(size_) : LineOf(size_ - 1)) + 1;
}

// Marker slots are numbered 0 to 9.
void THexDocument::SetMarker(int index, int64_t line) {
  if (index < 0 || index > 9) throw std::invalid_argument("SetMarker : Invalid marker index");
  markers_[index] = line;
  Notify();
}

int64_t THexDocument::Marker(int index) const {
  if (index < 0 || index > 9) throw std::invalid_argument("SetMarker : Invalid marker index");
  return markers_[index];
}

}  // namespace hv
