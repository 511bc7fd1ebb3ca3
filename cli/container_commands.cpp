// hvdb sub-commands over single-file containers: create, ls, cat, put, rm, info.
// Every command takes --password P; errors print the engine's message and exit non-zero.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "engine/container/file_replace.h"
#include "engine/container/single_file_system.h"

namespace {

using hv::TESingleFileSystem;

// Each command builds its own container object, held by the unique_ptr until the command's lambda
// returns. The container is opened read-write only when `writable` is set.
std::unique_ptr<TESingleFileSystem> OpenContainer(const std::string& file, const std::string& pw,
                                                  bool writable) {
  return std::make_unique<TESingleFileSystem>(
      file, writable ? hv::kFileModeReadWrite : hv::kFileModeRead, false, pw);
}

// Prints the message on stderr and returns 1, so a command can end with `return Fail(...)` as its
// exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Used when EndChange returns false. A lock held by another program gives the engine's locked
// message; any other failure gives a message naming the container.
int ChangeFailed(const TESingleFileSystem& fs, const std::string& file) {
  return Fail(fs.ChangeLockedOut() ? std::string(hv::kLockedMessage)
                                   : "cannot save the changes in '" + file + "'");
}

// Lists `folder` (with a trailing separator, or empty for the root), each folder followed by
// its contents.
void List(TESingleFileSystem& fs, const std::string& folder, int depth) {
  // Bounds the recursion: the root is depth 0, so folders nested more than 64 levels below it are
  // not listed.
  if (depth > 64) return;
  hv::TESFSSearchRec rec;
  // Matches are collected and the search closed before any recursion, so each level's search
  // record is closed before the next level's FindFirst starts.
  std::vector<hv::TESFSFindData> found;
  // The loop runs while FindFirst and FindNext return 0. The pattern is the folder prefix plus
  // "*".
  for (int r = fs.FindFirst(folder + "*", hv::kFolderAttribute, rec); r == 0;
       r = fs.FindNext(rec)) {
    found.push_back(rec.FindData);
  }
  fs.FindClose(rec);
  for (const auto& d : found) {
    const bool is_dir = (d.Attributes & hv::kFolderAttribute) != 0;
    // A folder prints as "d" with size 0 and a trailing backslash; a file prints as "-" with its
    // size in a 12-wide column. For example, file "a.txt" of 1024 bytes in "docs\" prints "-
    // 1024  docs\a.txt".
    std::printf("%s %12lld  %s%s\n", is_dir ? "d" : "-",
                static_cast<long long>(is_dir ? 0 : d.FileSize), (folder + d.FileName).c_str(),
                is_dir ? "\\" : "");
    // The child prefix ends in a backslash, the form that `folder + "*"` and the printed paths
    // expect.
    if (is_dir) List(fs, folder + d.FileName + "\\", depth + 1);
  }
}

hv::cli::HvdbCommand create_cmd{
    "create", "create FILE [--password P] [--mode compact|normal|large]  new empty container",
    {"FILE", "--password P", "--mode M"}, [](hv::cli::Args& a) {
      const std::string pw = a.Option("password").value_or("");
      const std::string mode = a.Option("mode").value_or("normal");
      // Maps the mode word to a layout mode; any other word yields -1, which becomes a UsageError
      // and exit status 2.
      const int m = mode == "compact"  ? hv::dfmCompact
                    : mode == "normal" ? hv::dfmNormal
                    : mode == "large"  ? hv::dfmLarge
                                       : -1;
      if (m < 0) throw hv::cli::UsageError("unknown mode '" + mode + "' (compact, normal or large)");
      const hv::TPageLayout l = hv::PageLayoutForMode(m);
      // The object is only constructed and then destroyed at return. The create open mode, with
      // the page size and extent page count of the chosen layout, is all this command does to the
      // file.
      TESingleFileSystem fs(a.At(0, "FILE"), hv::kOpenModeCreate, false, pw, "", "", l.PageSize,
                            l.ExtentPageCount);
      return 0;
    }};

hv::cli::HvdbCommand ls_cmd{"ls", "ls FILE [--password P]  list the files of a container",
                            {"FILE", "--password P"}, [](hv::cli::Args& a) {
                              const std::string pw = a.Option("password").value_or("");
                              auto fs = OpenContainer(a.At(0, "FILE"), pw, false);
                              List(*fs, "", 0);
                              return 0;
                            }};

hv::cli::HvdbCommand cat_cmd{
    "cat", "cat FILE PATH [--password P]  write a file of a container to standard output",
    {"FILE", "PATH", "--password P"}, [](hv::cli::Args& a) {
      const std::string pw = a.Option("password").value_or("");
      auto fs = OpenContainer(a.At(0, "FILE"), pw, false);
      const std::string& path = a.At(1, "PATH");
      // The password is passed again for the entry itself. A negative handle is reported as a
      // missing entry.
      const int32_t h = fs->FileOpen(path, hv::kFileModeRead, pw);
      if (h < 0) return Fail("'" + path + "' not found in the container");
      // Copies in 64 KiB chunks until FileRead returns 0 or less. LastError then tells a read
      // error apart from the end of the entry.
      std::vector<uint8_t> buf(1 << 16);
      for (;;) {
        const int64_t n = fs->FileRead(h, buf);
        if (n <= 0) break;
        std::fwrite(buf.data(), 1, static_cast<size_t>(n), stdout);
      }
      // The error is taken before FileClose, so it reflects the reads.
      const int err = fs->LastError();
      fs->FileClose(h);
      if (err != 0) return Fail("read error " + std::to_string(err));
      return 0;
    }};

hv::cli::HvdbCommand put_cmd{
    "put", "put FILE PATH SRC [--password P]  store the disk file SRC as PATH in a container",
    {"FILE", "PATH", "SRC", "--password P"}, [](hv::cli::Args& a) {
      const std::string pw = a.Option("password").value_or("");
      const std::string& src = a.At(2, "SRC");
      // SRC is read whole before the container is opened for writing. An unreadable SRC therefore
      // fails without opening the container.
      std::ifstream in(src, std::ios::binary);
      if (!in) return Fail("cannot read '" + src + "'");
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      auto fs = OpenContainer(a.At(0, "FILE"), pw, true);
      // Replacing the entry is one change: after a crash the old entry or the new one.
      fs->BeginChange();
      const std::string& path = a.At(1, "PATH");
      // An existing entry is replaced only once the new contents are stored whole.
      const int rc = hv::ReplaceFileContents(*fs, path, bytes);
      // Disk-full gets its own message; every other non-zero code is printed by number below.
      if (rc == hv::kErrDiskFull) {
        return Fail("cannot store '" + path +
                    "': the container cannot grow, the volume is full (code -17); the old "
                    "entry is unchanged");
      }
      if (rc != 0) return Fail("cannot store '" + path + "' (code " + std::to_string(rc) + ")");
      // The change counts only once EndChange succeeds; a false return exits 1 through
      // ChangeFailed.
      if (!fs->EndChange()) return ChangeFailed(*fs, a.At(0, "FILE"));
      return 0;
    }};

hv::cli::HvdbCommand rm_cmd{
    "rm", "rm FILE PATH [--password P]  delete a file of a container",
    {"FILE", "PATH", "--password P"}, [](hv::cli::Args& a) {
      const std::string pw = a.Option("password").value_or("");
      auto fs = OpenContainer(a.At(0, "FILE"), pw, true);
      const std::string& path = a.At(1, "PATH");
      // The deletion sits between BeginChange and EndChange like put's replacement. A false
      // DeleteFile exits 1 with one message covering its causes.
      fs->BeginChange();
      if (!fs->DeleteFile(path)) {
        return Fail("cannot delete '" + path + "' (missing, open or a non-empty folder)");
      }
      if (!fs->EndChange()) return ChangeFailed(*fs, a.At(0, "FILE"));
      return 0;
    }};

hv::cli::HvdbCommand info_cmd{
    "info", "info FILE [--password P]  header fields, counts and encryption of a container",
    {"FILE", "--password P"}, [](hv::cli::Args& a) {
      const std::string pw = a.Option("password").value_or("");
      auto fs = OpenContainer(a.At(0, "FILE"), pw, false);
      // info reads the header, the directory table and the free-space map directly, without
      // opening any entry.
      const hv::TESFSHeader& h = fs->PageFile().Header();
      int files = 0, folders = 0, deleted = 0;
      int64_t bytes = 0;
      const hv::TDIRArray& t = fs->Directory().Table();
      // Each directory slot is counted exactly once. Deleted slots are counted first, whatever
      // their kind, then folders, then files, whose sizes are summed.
      for (int32_t i = 0; i < t.ItemCount(); ++i) {
        const hv::TDIREntry& e = t.ReadItem(i);
        if (e.Deleted) {
          ++deleted;
        } else if (e.IsDirectory()) {
          ++folders;
        } else {
          ++files;
          bytes += e.FileSize;
        }
      }
      int64_t free_pages = 0;
      // Counting starts at page 1, so page 0 is never counted as free. Each free page adds its
      // bool as 1.
      for (int32_t p = 1; p < h.PageCount; ++p) free_pages += fs->FreeSpace().IsPageFree(p);
      std::printf("Version            %.1f\n", static_cast<double>(h.Version));
      std::printf("PageSize           %d\n", h.PageSize);
      std::printf("ExtentPageCount    %d\n", h.ExtentPageCount);
      std::printf("FirstExtentPageNo  %d\n", h.FirstExtentPageNo);
      std::printf("PageCount          %d\n", h.PageCount);
      std::printf("PFSPageCount       %d\n", h.PFSPageCount);
      std::printf("GAMPageCount       %d\n", h.GAMPageCount);
      std::printf("DIRPageCount       %d\n", h.DIRPageCount);
      std::printf("FirstDIRPageNo     %d\n", h.FirstDIRPageNo);
      std::printf("DIRItemCount       %d\n", h.DIRItemCount);
      std::printf("Encrypted          %s\n", h.Encrypted ? "yes" : "no");
      std::printf("Files              %d (%lld bytes)\n", files, static_cast<long long>(bytes));
      std::printf("Folders            %d\n", folders);
      std::printf("Deleted entries    %d\n", deleted);
      std::printf("Free pages         %lld\n", static_cast<long long>(free_pages));
      // The size of the page file's underlying stream, in bytes.
      std::printf("Stream size        %lld\n", static_cast<long long>(fs->PageFile().StreamSize()));
      return 0;
    }};

}  // namespace
