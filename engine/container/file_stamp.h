// TFileStamp: a name for the contents of a file at one moment.
//
// `store` is a number no other store of the process has, `generation` counts the store's
// changes, `file` tells the file within the store. Two equal stamps, taken at different
// times, mean the file's bytes did not change in between; a store gives stamps only while
// nobody outside it can change the file.
#pragma once

#include <cstdint>

namespace hv {

struct TFileStamp {
  uint64_t store = 0;
  uint64_t generation = 0;
  int64_t file = 0;
  bool operator==(const TFileStamp&) const = default;
};

}  // namespace hv
