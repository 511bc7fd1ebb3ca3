// TESingleFileSystem: a small file system inside one container file.
//
// Opens or creates the container (page file, free-space manager, directory, page maps),
// checks its password, and offers files with numbered handles: create, open, read, write,
// seek, resize, close, delete, rename, exists and find. Handle numbers count up from 0 and are
// never reused while the container is open.
//
// File operations return codes and keep LastError instead of raising: -1 not found or
// cancelled, -6 unknown handle, -16 target in use, -17 the container could not grow (the
// disk-full callback is called), -18 the container was opened read-only, -7..-13 page errors.
// Construction raises (wrong password, bad header, and the errors of the layers below).
//
// Data pages are encrypted with the file's own key when it has a password, else with the
// container key when the container has one. Bytes beyond a file's size in its last page are
// kept zero, so a file that grows again reads zeros there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/cipher.h"
#include "engine/container/directory.h"
#include "engine/container/file_stamp.h"
#include "engine/container/free_space.h"
#include "engine/container/page_file.h"
#include "engine/container/page_map.h"
#include "engine/container/sorted_ptr_array.h"

namespace hv {

// Open modes (the platform's file-open values).
inline constexpr uint32_t kFileModeRead = 0x0000;
inline constexpr uint32_t kFileModeReadWrite = 0x0002;
inline constexpr uint32_t kFileModeExclusive = 0x0010;
inline constexpr uint32_t kFileModeShared = 0x0040;

// Texts of the container's file password prompt (shown by whoever fills the callback).
inline std::string PasswordPromptCaption(std::string_view path) {
  return "Password for \"" + std::string(path) + "\"";
}
inline constexpr std::string_view kPasswordPromptText = "Enter password: ";

struct TUserFileHandle {
  int32_t EntryNo = -1;
  int64_t Position = 0;
  uint32_t Mode = 0;
  std::optional<TRijndaelCipher> FileKey;  // set when the file has its own password
};

class TESingleFileSystem {
 public:
  using DiskFullCallback = std::function<void(TESingleFileSystem& container)>;
  // Fills `password` or sets `cancel`; called until the password opens the file or `cancel`.
  // Without a callback the prompt counts as cancelled (the engine shows no windows).
  using PasswordCallback = std::function<void(
      TESingleFileSystem& container, const std::string& path, std::string& password, bool& cancel)>;

  // Whether the container file has a password (header opened read-only).
  static bool IsEncrypted(const std::string& file_name);
  // True when the container has no password or `password` is right.
  static bool CheckPassword(const std::string& file_name, std::string_view password);

  // `mode` kOpenModeCreate creates (never checking a password); other values open (see
  // TPageFileManager). In memory, a container that exists on disk is loaded, never replaced,
  // and nothing is written back. Raises "TESingleFileSystem.Create - invalid password
  // specified, file name = "<name>"" for a wrong password.
  TESingleFileSystem(const std::string& file_name, uint32_t mode, bool in_memory,
                     std::string_view password = {}, std::string_view question = {},
                     std::string_view answer = {}, int32_t page_size = 4096,
                     int32_t extent_page_count = 8, int64_t part_size = -1);
  ~TESingleFileSystem();
  TESingleFileSystem(const TESingleFileSystem&) = delete;
  TESingleFileSystem& operator=(const TESingleFileSystem&) = delete;

  bool IsEncrypted() const { return page_file_->IsEncrypted(); }

  // A change spanning several operations (see TChangeJournal): after a crash the container
  // holds all of it or nothing. Outside such a change every FileFlush (and closing the
  // container) commits what was written since the last one. Changes nest; the outermost
  // EndChange commits and returns whether the change reached the disk.
  void BeginChange() { page_file_->BeginChange(); }
  bool EndChange() { return page_file_->EndChange(); }
  // Gives the open change up: nothing of it is committed; the next open rolls it back.
  void AbandonChange() { page_file_->AbandonChange(); }
  // Whether the last commit failed because another program's readers held the change lock.
  bool ChangeLockedOut() const { return page_file_->ChangeLockedOut(); }

  // The new entry's number, -16 when an existing file of that path is open, or a negative
  // directory code.
  int32_t FileCreate(std::string_view path, std::string_view password = {},
                     std::string_view question = {}, std::string_view answer = {});
  // A handle, or -1 (missing, a folder, or the password prompt was cancelled).
  int32_t FileOpen(std::string_view path, uint32_t mode, std::string_view password = {},
                   std::string_view question = {}, std::string_view answer = {});
  void FileClose(int32_t handle);
  int64_t FileRead(int32_t handle, std::span<uint8_t> buffer);
  int64_t FileWrite(int32_t handle, std::span<const uint8_t> buffer);
  // origin 0 start, 1 current, 2 end; positions beyond the end are allowed.
  int64_t FileSeek(int32_t handle, int64_t offset, int origin);
  int64_t FileSetSize(int32_t handle, int64_t size);
  // Commits the change made since the last flush (nothing while a BeginChange is open);
  // false with LastError -10 when it could not be made durable.
  bool FileFlush(int32_t handle);
  bool DeleteFile(std::string_view path);
  bool RenameFile(std::string_view old_path, std::string_view new_path);
  bool FileExists(std::string_view path) const;
  int FindFirst(std::string_view path, uint32_t attributes, TESFSSearchRec& rec) const;
  int FindNext(TESFSSearchRec& rec) const;
  void FindClose(TESFSSearchRec& rec) const;

  // What names the contents of the handle's file: equal stamps (of this or a later open of
  // the same file) mean equal bytes. None when another opener may change the container.
  std::optional<TFileStamp> ContentStamp(int32_t handle);

  int LastError() const { return last_error_; }
  void SetOnDiskFull(DiskFullCallback cb) { on_disk_full_ = std::move(cb); }
  void SetOnPassword(PasswordCallback cb) { on_password_ = std::move(cb); }

  // The layers, for tools and tests.
  TPageFileManager& PageFile() { return *page_file_; }
  const TPageFileManager& PageFile() const { return *page_file_; }
  TFreeSpaceManager& FreeSpace() { return *free_space_; }
  TDIRManager& Directory() { return *dir_; }
  const TDIRManager& Directory() const { return *dir_; }
  TUserFilePageMapManager& PageMaps() { return *maps_; }
  // The handle's record, or nullptr.
  const TUserFileHandle* Handle(int32_t handle) const { return handles_.Find(handle); }
  int32_t OpenHandleCount() const { return handles_.Count(); }
  const std::string& FileName() const { return file_name_; }

 private:
  const TRijndaelCipher* DataKey(const TUserFileHandle& h) const;
  void Failed(int code);
  bool ZeroTail(const TUserFileHandle& h, TDIREntry& entry, int64_t size);
  // Scratch space for `pages` whole pages (reused by reads and writes).
  std::span<uint8_t> RunBuffer(size_t pages);

  std::string file_name_;
  uint32_t mode_ = 0;
  bool in_memory_ = false;
  std::string password_;
  std::unique_ptr<TPageFileManager> page_file_;
  std::unique_ptr<TFreeSpaceManager> free_space_;
  std::unique_ptr<TDIRManager> dir_;
  std::unique_ptr<TUserFilePageMapManager> maps_;
  TSortedPtrArray<TUserFileHandle> handles_{1000};
  int last_error_ = 0;
  uint64_t changes_ = 0;  // files created, written, resized, deleted or renamed
  std::vector<uint8_t> run_buffer_;
  TIntegerArray read_pages_;  // the pages of the range a read is at (reused, as run_buffer_)
  DiskFullCallback on_disk_full_;
  PasswordCallback on_password_;
};

}  // namespace hv
