// Files through which the table engine reaches its data: one interface for files on disk, in
// memory and inside a container (TESFSFile, esfs_table_file.h).
//
// Positions and sizes are signed 32-bit in this layer. Read and Write return the bytes
// transferred; ReadBuffer and WriteBuffer transfer all or raise. A file belongs to the store
// that opened it (TAbstractPlainFileSystem); the store frees it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/container/file_stamp.h"

namespace hv {

class TAbstractPlainFileSystem;

class TAbstractFile {
 public:
  TAbstractFile(TAbstractPlainFileSystem* owner, std::string file_name, bool exclusive,
                bool read_only);
  virtual ~TAbstractFile() = default;
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  // Changing the exclusive or read-only flag of an open disk or container file closes and
  // reopens it (never creating) at the same position.
  virtual void SetExclusive(bool exclusive);
  virtual void SetPosition(int32_t position) { Seek(position, 0); }
  virtual int32_t GetPosition() { return Seek(0, 1); }
  virtual void SetReadOnly(bool read_only);
  virtual void SetSize(int32_t size) = 0;
  virtual int32_t GetSize();  // seeks to the end and back
  virtual void SetTemporary(bool temporary) { temporary_ = temporary; }
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Opens the file. Disk and container files: with `create` raise "Cannot create file "<path>""
  // on failure; without, a file that cannot be opened for writing is opened read-only (the
  // read-only flag stays set), else "Cannot open file "<path>"" is raised.
  virtual void Open(bool create) = 0;
  virtual int32_t Read(std::span<uint8_t> buffer) = 0;
  // origin 0 from the start, 1 from the position, 2 from the end; returns the new position.
  virtual int32_t Seek(int32_t offset, int origin) = 0;
  virtual int32_t Write(std::span<const uint8_t> buffer) = 0;
  virtual bool IsOpen() const = 0;
  // A stamp of the file's present contents (see TFileStamp), when the file's store can
  // promise that only this process changes it; none by default.
  virtual std::optional<TFileStamp> ContentStamp() { return std::nullopt; }

  // "TAbstractFile.ReadBuffer - Stream read error" / "TAbstractFile.WriteBuffer - Stream write
  // error" on a short transfer.
  void ReadBuffer(std::span<uint8_t> buffer);
  void WriteBuffer(std::span<const uint8_t> buffer);
  // Copies `count` bytes from `source` at its position, or with count 0 all of `source` from
  // its start, in chunks of at most 61440 bytes; returns the count copied.
  int32_t CopyFrom(TAbstractFile& source, int32_t count);

  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string name) { file_name_ = std::move(name); }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return read_only_; }
  bool Temporary() const { return temporary_; }
  TAbstractPlainFileSystem* Owner() const { return owner_; }

 protected:
  void Reopen();
  // Shared by disk and container files: create, or open with the read-only fallback.
  void OpenWithFallback(bool create, const std::string& shown_path,
                        const std::function<bool(bool create)>& try_open);

  TAbstractPlainFileSystem* owner_;
  std::string file_name_;
  bool exclusive_;
  bool read_only_;
  bool temporary_ = false;
};

// A file in a directory on disk: the full path is the store's directory + name. A temporary
// file is deleted when it is closed.
class TDiskFile : public TAbstractFile {
 public:
  TDiskFile(TAbstractPlainFileSystem* owner, std::string directory, std::string file_name,
            bool exclusive, bool read_only);
  ~TDiskFile() override;

  void SetSize(int32_t size) override;
  void Close() override;  // flushes first
  void Flush() override;
  void Open(bool create) override;
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Seek(int32_t offset, int origin) override;
  // An empty buffer truncates the file at the position.
  int32_t Write(std::span<const uint8_t> buffer) override;
  bool IsOpen() const override { return fd_ >= 0; }

  std::string FullPath() const;
  // Closes the handle without deleting a temporary file.
  void CloseKeepingFile();

 private:
  bool TryOpen(bool create);

  std::string directory_;
  int fd_ = -1;
};

// A growable memory buffer. Open only with create ("TMemoryFile.Open - File cannot be open,
// only creation is available."); Close discards the contents; Flush does nothing.
class TMemoryFile : public TAbstractFile {
 public:
  TMemoryFile(TAbstractPlainFileSystem* owner, std::string file_name, bool exclusive,
              bool read_only);
  ~TMemoryFile() override;
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  void SetExclusive(bool exclusive) override { exclusive_ = exclusive; }
  void SetReadOnly(bool read_only) override { read_only_ = read_only; }
  void SetSize(int32_t size) override;
  void Close() override;
  void Flush() override {}
  void Open(bool create) override;
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Seek(int32_t offset, int origin) override;
  int32_t Write(std::span<const uint8_t> buffer) override;
  bool IsOpen() const override { return open_; }

 private:
  // Gives back the chunks from index `first` on.
  void Release(size_t first);
  // Clears the bytes in [from, to) that lie in chunks already taken.
  void Clear(int64_t from, int64_t to);

  // The contents in pooled chunks of kPooledChunkBytes; a chunk not taken yet reads as
  // zeros. Bytes of the last chunk beyond size_ are undefined until the file grows over them.
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  int64_t size_ = 0;
  int32_t position_ = 0;
  bool open_ = false;
};

}  // namespace hv
