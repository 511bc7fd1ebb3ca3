// A scripted walk through the running main window, for pictures and timings. Environment
// variables of the program switch it on (scripts/screenshots.sh and
// scripts/main-window-timing.sh set them); without them nothing happens.
//
//   HV_TOUR_SHOTS=DIR  once the window is shown: enters every page in tab order, selects a
//                      row of its list as a click does (the third row, or the last of a
//                      shorter list), saves what the display shows of the window as
//                      DIR/page1.png ... DIR/page6.png, then opens the four entry editors
//                      with a picture, a note and a file on their entry and saves them with
//                      the rating and statistics windows (editor_tour.h; this changes the
//                      entries: run it on a copy of the catalogue), then the three add
//                      dialogs and the favourites window (add_favourites_tour.h), then the
//                      console page on one platform with a search and both filter windows
//                      with results (search_tour.h), then the main window in four skins
//                      and without one (skin_tour.h), then the data exchange windows
//                      (exchange_tour.h), then closes the window.
//   HV_TOUR_TIMING=1   prints timings to standard error, one "timing:" line each, with wall
//                      and CPU milliseconds: creating the window (the catalogue opening, while
//                      the splash is up), showing it until the PC list is painted, the
//                      process's age at that moment, entering each page until its list is
//                      painted, selecting a row (the third, the last), and on the PC list:
//                      jumping to the end,
//                      Ctrl+End, paging down, and 200 drags of the scroll thumb from top to
//                      bottom (mean and worst); the entry editor: opening and OK (20 runs), a
//                      20 MB file to the base and back; the title search (a common and a
//                      rare fragment), a platform and the filter windows' buttons, each the
//                      median of 20 runs (search_tour.h); switching skins on the main
//                      window (skin_tour.h); then closes the window.
//
// Both may be set together (the timings come first).
#pragma once

#include <cstdint>

namespace hv {

class TForm1;

// Wall and process CPU clocks in nanoseconds.
struct TTourClock {
  int64_t wall_ns = 0;
  int64_t cpu_ns = 0;
  static TTourClock Now();
};

// Starts the walk when the environment asks for it. `created` is when the window's
// construction began.
void StartWindowTourFromEnvironment(TForm1& form, const TTourClock& created);

}  // namespace hv
