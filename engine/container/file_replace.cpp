/*
 * Replaces a container file's contents by writing the bytes to a fresh staged file in the same
 * folder, then removing the old file and renaming the staged one onto the path. It returns 0 on
 * success or a container error code.
 */
#include "engine/container/file_replace.h"

#include <string>

#include "engine/container/single_file_system.h"

namespace hv {

int ReplaceFileContents(TESingleFileSystem& fs, std::string_view path,
                        std::span<const uint8_t> bytes) {
  // Either slash separates folders; "a\b\c.txt" gives the folder "a\b".
  const size_t sep = path.find_last_of("\\/");
  const std::string folder(sep == std::string_view::npos ? std::string_view()
                                                         : path.substr(0, sep));
  if (!folder.empty()) fs.Directory().ForceDirectories(folder);
  const std::string prefix = folder.empty() ? std::string() : folder + "\\";
  // A name no entry of the folder has.
  std::string staged;
  // The first unused ~putN.tmp name is chosen.
  for (int n = 0;; ++n) {
    staged = prefix + "~put" + std::to_string(n) + ".tmp";
    if (!fs.FileExists(staged)) break;
  }
  const int32_t h = fs.FileOpen(staged, kOpenModeCreate);
  if (h < 0) return fs.LastError() != 0 ? fs.LastError() : h;
  const int64_t written = fs.FileWrite(h, bytes);
  // The error is read before flush and close can change it.
  int error = fs.LastError();
  fs.FileFlush(h);
  fs.FileClose(h);
  if (written != static_cast<int64_t>(bytes.size())) {
    fs.DeleteFile(staged);
    return error != 0 ? error : kErrDataWriteShort;
  }
  // The old file must be removed before the rename; if it cannot be, the staged copy is deleted.
  if (fs.FileExists(path) && !fs.DeleteFile(path)) {
    fs.DeleteFile(staged);
    return kErrInUse;
  }
  // The staged entry keeps the new contents even when it cannot take the name.
  if (!fs.RenameFile(staged, path)) return kErrNotFound;
  return 0;
}

}  // namespace hv
