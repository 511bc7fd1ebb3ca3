// Opens arbitrary bytes as a container, read-only without and with a password, lists every
// folder and reads every file; then, in memory, creates, grows, shrinks and deletes a file
// over whatever the bitmaps and the directory say. Errors must surface as exceptions or
// codes: no crash, hang or overrun.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/container/single_file_system.h"

namespace {

// The path is built once per process and carries the process id, so fuzzing processes running side
// by side each write their own file; an unset or empty TMPDIR falls back to /tmp.
const std::string& ScratchFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/hv-container-fuzz-" +
           std::to_string(::getpid()) + ".edb";
  }();
  return path;
}

// The budget is passed by reference and shared by the whole tree, so one large file can use up the
// 1 MiB for every file listed after it; recursion also stops below depth 8.
void ReadFolder(hv::TESingleFileSystem& fs, const std::string& folder, int depth, int64_t& budget) {
  if (depth > 8 || budget <= 0) return;
  hv::TESFSSearchRec rec;
  std::vector<hv::TESFSFindData> found;
  // Up to 256 entries are collected, and the search is closed before any of them is opened or
  // descended into.
  for (int r = fs.FindFirst(folder + "*", hv::kFolderAttribute, rec); r == 0 && found.size() < 256;
       r = fs.FindNext(rec)) {
    found.push_back(rec.FindData);
  }
  fs.FindClose(rec);
  std::vector<uint8_t> buf(8192);
  for (const auto& d : found) {
    const std::string path = folder + d.FileName;
    if (d.Attributes & hv::kFolderAttribute) {
      // Subfolders are searched with a backslash appended, the separator the container paths use.
      ReadFolder(fs, path + "\\", depth + 1, budget);
      continue;
    }
    try {
      const int32_t h = fs.FileOpen(path, hv::kFileModeRead);
      // A negative handle is an error code rather than an exception, so the entry is skipped.
      if (h < 0) continue;
      while (budget > 0) {
        const int64_t n = fs.FileRead(h, buf);
        if (n <= 0) break;
        budget -= n;
      }
      // After the loop has read to the end, a seek with offset -1 and origin 2 followed by one
      // more read exercises positioning on a file already consumed.
      fs.FileSeek(h, -1, 2);
      fs.FileRead(h, buf);
      fs.FileClose(h);
    } catch (const std::exception&) {
    }
  }
}

void ReadAll(const std::string& file, const char* password) {
  try {
    hv::TESingleFileSystem fs(file, hv::kFileModeRead, false, password);
    int64_t budget = 1 << 20;
    ReadFolder(fs, "", 0, budget);
  } catch (const std::exception&) {
  }
}

// The file is opened read-write with the password "fuzz", and every step runs over whatever the
// damaged bitmaps and directory already hold.
void Modify(const std::string& file) {
  try {
    hv::TESingleFileSystem fs(file, hv::kFileModeReadWrite, true, "fuzz");
    std::vector<uint8_t> bytes(9000, 0x42);
    // The first create comes before the folder "new" exists, so h may be an error; it is still
    // used below so that writes on a failed handle are exercised too.
    const int32_t h = fs.FileOpen("new\\fuzz.dat", hv::kOpenModeCreate);
    fs.Directory().ForceDirectories("new");
    const int32_t g = fs.FileOpen("new\\fuzz.dat", hv::kOpenModeCreate);
    // Each handle writes 9000 bytes, shrinks the file to 100, seeks to 20000 past the end and
    // writes again, which grows the file across a gap.
    for (int32_t x : {h, g}) {
      fs.FileWrite(x, bytes);
      fs.FileSetSize(x, 100);
      fs.FileSeek(x, 20000, 0);
      fs.FileWrite(x, bytes);
      fs.FileClose(x);
    }
    fs.RenameFile("new\\fuzz.dat", "moved.dat");
    fs.DeleteFile("moved.dat");
    // Whatever already exists is grown and released as well.
    hv::TESFSSearchRec rec;
    std::vector<std::string> names;
    for (int r = fs.FindFirst("*", 0, rec); r == 0 && names.size() < 16; r = fs.FindNext(rec)) {
      names.push_back(rec.Name);
    }
    // Each name gets its own try, so one damaged file does not stop the others from being grown,
    // cut to 5 bytes and deleted.
    for (const auto& n : names) {
      try {
        const int32_t x = fs.FileOpen(n, hv::kFileModeReadWrite, "fuzz");
        fs.FileWrite(x, bytes);
        fs.FileSetSize(x, 5);
        fs.FileClose(x);
        fs.DeleteFile(n);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

// The input is written to the scratch file, read once without and once with a password, then
// modified. The file is removed afterwards so the next input starts from nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = ScratchFile();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ReadAll(file, "");
  ReadAll(file, "fuzz");
  Modify(file);
  std::remove(file.c_str());
  return 0;
}
