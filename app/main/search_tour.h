// The title search, the platform list and the two filter windows in the scripted walk
// through the main window (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Saves DIR/console-search.png (the console page on one platform with a search applied),
// DIR/filter-condition.png and DIR/whats-new.png (both windows with results, a row
// selected). Leaves the lists as they were at start.
void TakeSearchPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

// Reports the median and worst of 20 runs: Enter in the title search box until the PC list
// is painted with the result, for a common fragment (the one of a few candidates whose share
// of the titles is nearest 5 %) and a rare one; a platform of the console list; and each
// filter window's button until its result list is painted.
void TimeSearches(TForm1& form, const TEditorTourSteps& steps);

}  // namespace hv
