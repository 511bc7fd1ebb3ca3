// The page of the main window the user is on. The numbers are stored nowhere but are the
// ones every window compares against, so they keep their historic values.
#pragma once

namespace hv {

enum class ViewCode : int {
  PcCheats = 1,
  PcWalkthrough = 2,
  SearchEngine = 3,
  Links = 5,
  Console = 6,
  OwnBase = 9,
};

}  // namespace hv
