// The consistency check of an open container, and salvage into a fresh one.
//
// CheckContainer walks the directory and every file's chain of map pages and compares what
// they use with the free-space bitmaps: every page in use belongs to exactly one owner (the
// header, a bitmap, the directory or one file's map or data pages), no owned page is marked
// free, no page is marked in use without an owner, an extent marked entirely free holds no
// page in use, owned pages lie inside the container and carry their page type, every file
// has at least the data pages its size needs and sits in a live folder, and the checksums of
// directory, map and data pages hold.
//
// SalvageContainer copies every file and folder it can read, whole, into a new container
// (same password and layout) and names each one it could not.
#pragma once

#include <string>
#include <vector>

namespace hv {

class TESingleFileSystem;

struct TContainerCheck {
  std::vector<std::string> Violations;
  int Files = 0;    // live files checked
  int Folders = 0;  // live folders
  int Pages = 0;    // pages counted by the header
};

// Reads every page of the container; never raises for damage it finds (each is a violation).
TContainerCheck CheckContainer(TESingleFileSystem& container);

struct TSalvage {
  std::vector<std::string> Saved;  // paths copied whole
  std::vector<std::string> Lost;   // "path: why" for each file that could not be copied
};

// Creates `target` (replacing a file there) with the page layout and password of `source` and
// copies into it what `source` still gives. Raises when `target` cannot be created.
TSalvage SalvageContainer(TESingleFileSystem& source, const std::string& target,
                          const std::string& password);

}  // namespace hv
