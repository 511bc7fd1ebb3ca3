// THexDocument: the data behind the hex editor, usable without a screen.
//
// The data lives only in a working copy in the system's temporary directory (named with the
// millisecond tick count as eight hexadecimal digits and the extension ".hvw"); the original file
// is touched only when saving. Drawing reads through a 64 KB cache window over the working copy.
// The document also keeps the caret, the selection, the ten line markers, the optional table of
// variable line lengths, the set of bytes changed in overwrite mode and an undo stack of up to
// 100 entries, and implements the typing rules of both areas, so that every editing rule can be
// driven and tested without a control.
//
// Memory stays flat for files of any size: insertions and deletions move the tail of the working
// file in 1 MB blocks, nibble shifts walk the data in 64 KB blocks in place, and searching reads
// 1 MB blocks of its own (apart from the drawing cache, so that a search does not disturb it).
//
// Operations that change the data return false when refused (fixed size, read-only position);
// misuse of the interface throws std::invalid_argument with the control's messages.
#ifndef HV_TOOLS_HEXEDIT_HEX_DOCUMENT_H_
#define HV_TOOLS_HEXEDIT_HEX_DOCUMENT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hexedit/hex_translation.h"

namespace hv {

// Where a relative caret move counts from.
enum THexSeekOrigin { soFromBeginning, soFromCurrent, soFromEnd };

// Caret: byte position, area and, in the hexadecimal area, which of the byte's two cells.
struct THexCaret {
  int64_t Pos = 0;
  bool CharArea = false;  // false: hexadecimal area
  int Nibble = 0;         // 0 first cell, 1 second cell of the byte
  bool operator==(const THexCaret&) const = default;
};

// Selection of the bytes Start..End (both included), grown from Anchor.
struct THexSelection {
  bool Active = false;
  int64_t Anchor = 0, Start = 0, End = 0;
  bool operator==(const THexSelection&) const = default;
};

// A parsed search input: the bytes to find and whether case is ignored.
struct THexFindPattern {
  std::vector<uint8_t> Bytes;
  bool IgnoreCase = false;
};

class THexDocument {
 public:
  static constexpr int64_t kCacheSize = 65536;
  static constexpr int kMaxUndo = 100;

  // Creates an empty document "Untitled" on a new empty working file.
  THexDocument();
  ~THexDocument();  // closes and deletes the working file
  THexDocument(const THexDocument&) = delete;
  THexDocument& operator=(const THexDocument&) = delete;

  // ---- files ----
  // Loads `fileName` into a new working copy; false (document unchanged) when it cannot be
  // opened at all. A file that can only be read, or `readOnly`, gives a read-only view.
  bool LoadFromFile(const std::string& fileName, bool readOnly = false);
  // Starts a new, empty document under `fileName`.
  void CreateEmptyFile(const std::string& fileName);
  // Saves to `fileName` (with a backup of the loaded file when due); true on success.
  bool SaveToFile(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }
  const std::string& WorkingFileName() const { return workName_; }
  int64_t DataSize() const { return size_; }
  bool Modified() const { return modified_; }
  bool ReadOnlyView() const { return readOnly_; }
  void SetReadOnlyView(bool on);

  // ---- settings ----
  bool NoSizeChange = false;
  bool CreateBackup = true;
  std::string BackupExtension = ".bak";
  TTranslationType Translation = ttAnsi;
  bool SwapNibbles() const { return swapNibbles_; }
  void SetSwapNibbles(bool on);
  bool AllowInsertMode() const { return allowInsert_; }
  void SetAllowInsertMode(bool on);
  // Insert mode as toggled by the user, and whether it is in effect.
  bool InsertModeFlag() const { return insertFlag_; }
  void SetInsertMode(bool on);  // also clears the changed-byte set
  bool InsertMode() const { return insertFlag_ && allowInsert_ && !NoSizeChange; }

  // ---- caret and selection ----
  const THexCaret& Caret() const { return caret_; }
  int64_t GetCursorPos() const { return caret_.Pos; }
  // Puts the caret at `pos` (clamped to 0..size) without touching the selection.
  void SetCaret(int64_t pos, bool charArea, int nibble);
  // Caret moves. The strict form returns false when the target lies outside 0..size-1 (0..size
  // in insert mode); the clamping form moves as far as it can. Both clear the selection.
  bool Seek(int64_t offset, THexSeekOrigin origin);
  void SeekClamped(int64_t offset, THexSeekOrigin origin);

  const THexSelection& Selection() const { return sel_; }
  bool HasSelection() const { return sel_.Active; }
  int64_t SelStart() const { return sel_.Active ? sel_.Start : caret_.Pos; }
  int64_t SelEnd() const { return sel_.Active ? sel_.End : caret_.Pos; }
  int64_t SelCount() const { return sel_.Active ? sel_.End - sel_.Start + 1 : 0; }
  void SetSelStart(int64_t pos);  // "Invalid SelStart"
  void SetSelEnd(int64_t pos);    // "Invalid SelEnd"
  void Select(int64_t start, int64_t end);
  // Extends the selection from its anchor (the caret when none) to `pos`.
  void ExtendSelectionTo(int64_t pos);
  void ClearSelection();

  // ---- reading ----
  // The byte at `pos` (< size) through the cache.
  uint8_t ByteAt(int64_t pos);
  // Makes sure pos..pos+count-1 (clipped to the data) lies in the cache window and returns a
  // pointer to byte `pos` in it. The window is reloaded to start 32768 bytes before `pos`.
  const uint8_t* CacheRange(int64_t pos, int64_t count);
  // A copy of `count` bytes from `pos` ("Invalid BufferFromFile argument" for a bad start);
  // the count is clipped to the data.
  std::vector<uint8_t> BufferFromFile(int64_t pos, int64_t count);
  int64_t CacheStart() const { return cacheStart_; }
  int64_t CacheLength() const { return cacheLen_; }
  int64_t CacheLoads() const { return cacheLoads_; }
  // Whether the byte at `pos` was overwritten (overwrite mode) since load, save or mode change.
  bool IsChanged(int64_t pos) const { return changed_.count(pos) != 0; }
  bool HasChangedBytes() const { return !changed_.empty(); }

  // ---- editing; each records one undo entry ----
  bool WriteByte(int64_t pos, uint8_t value);  // overwrite in place ("Byte changed")
  bool InsertBuffer(std::span<const uint8_t> data, int64_t pos);
  bool AppendBuffer(std::span<const uint8_t> data);
  // Replaces the selection (inserts at the caret without one). With NoSizeChange a longer buffer
  // is cut to the selection and a shorter one shrinks the selection to its length.
  bool ReplaceSelection(std::span<const uint8_t> data);
  bool DeleteSelection();
  bool InsertNibble();  // at the caret nibble (high nibble in the character area)
  bool DeleteNibble();
  bool ConvertRange(int64_t start, int64_t end, TCodePage from, TCodePage to);
  // Replaces the whole data (as one replace or append entry).
  bool ReplaceAll(std::span<const uint8_t> data);

  // ---- typing ----
  // A hexadecimal digit typed in the hexadecimal area; false when ignored.
  bool TypeHexDigit(char digit);
  // An ANSI character typed in the character area; `altCode` for an Alt+number entry.
  bool TypeChar(uint8_t ansi, bool altCode = false);
  bool DeleteKey(bool ctrl);  // the Delete key
  bool BackspaceKey();

  // ---- undo ----
  bool CanUndo() const { return undoCount_ > 0; }
  int UndoCount() const { return undoCount_; }
  // Description of the next undo, "No Undo" when there is none.
  std::string UndoDescription() const;
  bool Undo();

  // ---- find ----
  // Parses the search input (t..., T..., or hexadecimal digits); nullopt when empty.
  static std::optional<THexFindPattern> ParseFindInput(std::string_view input,
                                                       TTranslationType translation);
  // First hit at or after `from`, or -1.
  int64_t Find(const THexFindPattern& pattern, int64_t from);

  // ---- hexadecimal text ----
  static std::string BytesToHex(std::span<const uint8_t> data, bool swapNibbles);
  static std::vector<uint8_t> HexToBytes(std::string_view text, bool swapNibbles);
  std::string GetAsHex();  // the whole data, nibble order after SwapNibbles
  bool SetAsHex(std::string_view text);
  bool SetAsText(std::string_view ansiText);

  // Goto input: a leading 0x is read as "$" (hexadecimal); unreadable text gives -1.
  static int64_t ParseGotoPosition(std::string_view text);

  // ---- lines and markers ----
  int BytesPerLine() const { return bytesPerLine_; }
  void SetBytesPerLine(int count);  // "Invalid BytesPerLine argument"; ends variable lengths
  // Switches variable line lengths on with these lengths ("Invalid Line Length argument"),
  // or off with an empty list.
  void SetLineLengths(const std::vector<int>& lengths);
  bool VariableLines() const { return !lineStarts_.empty(); }
  int64_t LineStart(int64_t line) const;
  int LineLength(int64_t line) const;  // capacity of the line, not clipped to the data
  int64_t LineOf(int64_t pos) const;
  int64_t LineCount() const;                // lines that hold data or the caret position after it
  void SetMarker(int index, int64_t line);  // "SetMarker : Invalid marker index"; -1 clears
  int64_t Marker(int index) const;

  // Called synchronously after every change of caret, selection, undo or modified state.
  std::function<void()> OnChange;

 private:
  struct TUndoHeader;
  void Notify();
  void OpenWorkFile();
  void CloseWorkFile();
  void ReadAt(int64_t pos, uint8_t* buf, int64_t count) const;
  void WriteAt(int64_t pos, const uint8_t* buf, int64_t count);
  void Resize(int64_t newSize);
  // Moves the bytes from `from` to the end so they start at `to`, then fixes the size.
  void MoveTail(int64_t from, int64_t to);
  void RawReplace(int64_t pos, int64_t oldLen, std::span<const uint8_t> data);
  void RawInsertNibble(int64_t nibble);
  void RawDeleteNibble(int64_t nibble);
  void InvalidateCache() { cacheLen_ = 0; }
  void DropChangedFrom(int64_t pos);
  void AfterChange();
  void PushUndo(int kind, std::span<const uint8_t> payload);
  int DataNibble() const;  // 0 high, 1 low nibble under the caret
  void MoveCaretRightAfterTyping();

  std::string fileName_ = "Untitled";
  std::string workName_;
  int fd_ = -1;
  int64_t size_ = 0;
  bool modified_ = false;
  bool readOnly_ = false;
  bool swapNibbles_ = false;
  bool allowInsert_ = false;
  bool insertFlag_ = false;
  THexCaret caret_;
  THexSelection sel_;
  std::set<int64_t> changed_;
  std::vector<uint8_t> cache_;
  int64_t cacheStart_ = 0, cacheLen_ = 0, cacheLoads_ = 0;
  std::vector<uint8_t> undo_;
  int undoCount_ = 0;
  int bytesPerLine_ = 16;
  std::vector<int64_t> lineStarts_;  // start of line i; one more entry than lengths
  int64_t markers_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_HEX_DOCUMENT_H_
