// Replacing a file of a container without losing it on the way.
//
// The new contents go to a new entry in the file's folder first; only when they are written
// whole does that entry take the old file's place. A write that fails (the container cannot
// grow: the volume is full) removes the new entry again and leaves the old file exactly as
// it was:
//
//   if (const int rc = ReplaceFileContents(fs, "notes\\a.txt", bytes); rc != 0) ...
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hv {

class TESingleFileSystem;

// Stores `bytes` as the file `path` (created when missing, its folders too). Returns 0, or
// the container's error code of the failure: -17 the container could not grow, -16 the old
// file is open, other negative codes as TESingleFileSystem::LastError gives them.
int ReplaceFileContents(TESingleFileSystem& fs, std::string_view path,
                        std::span<const uint8_t> bytes);

}  // namespace hv
